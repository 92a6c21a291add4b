// SPDX-License-Identifier: GPL-3.0-or-later
// The shared pieces of the web pages, in the exact mark-up every page of the web access shows.
#include "PageFrame.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

namespace ostrel::webaccess {

// Supplies the pieces that pages are put together from: document head and foot, banner, table
// cells and rows, links, buttons and pop-up scripts, along with the check of which sites a client
// may see. HTMLHeader leaves BODY open, so the page's content follows it and HTMLFooter closes the
// document. Colours come from one checked set made at construction. The append and build functions
// write into a Markup the caller owns, and their value-returning partners wrap them. Markup
// arguments are written as they stand, so outside text has to be escaped before it is passed in.
WebColours::WebColours(const core::GlobalSettings& s)
    : backColor(Markup::colour(s.WebColBackColor, "#FFFFFF")),
      tableHeading(Markup::colour(s.WebColTableHeading, "#2660DD")), grid(Markup::colour(s.WebColGrid, "#808080")),
      gridBack(Markup::colour(s.WebColGridBack, "#FFFFFF")), gridHeader(Markup::colour(s.WebColGridHeader, "#ECE9D8")),
      liteBorder(Markup::colour(s.WebColLiteBorder, "#1F77F6")),
      darkBorder(Markup::colour(s.WebColDarkBorder, "#00138C")),
      buttonFace(Markup::colour(s.WebColButtonFace, "#E1E6E8")),
      buttonHighlight(Markup::colour(s.WebColButtonHighlight, "#C1D2EE")),
      buttonBorder(Markup::colour(s.WebColButtonBorder, "#316AC5"))
{}

// The colours are read from the settings once, here; the page functions use this set and do not go
// back to the settings.
PageFrame::PageFrame(const PageContext& context) : m_context(context), m_colours(context.settings) {}

// The result is already escaped and can be joined straight into a page; escaping it again would
// show "&amp;" to the reader.
Markup PageFrame::appTitle() const { return Markup::text(m_context.branding.AppTitle); }

// Everything up to the open BODY tag. An empty title or background selects the default one, and
// unless noRefresh is set the browser reloads the page every 30 seconds.
Markup PageFrame::HTMLHeader(const Markup& title, bool noRefresh, const Markup& background) const
{
    Markup out("<HTML>\r\n<HEAD>\r\n<META http-equiv=\"Content-Type\" content=\"text/html\">\r\n");
    if (!noRefresh)
        out += "<META http-equiv=\"Refresh\" content=\"30\">\r\n";
    out += NoCacheMeta();
    out += "<TITLE>";
    out += title.empty() ? appTitle() + " - Real Time Web Server Monitor" : title;
    out += "</TITLE>\r\n";
    out += StyleSheet();
    out += "</HEAD>\r\n<BODY bgcolor=\"";
    out += background.empty() ? m_colours.backColor : background;
    out += "\" style=\"font-family: Tahoma, Trebuchet MS,  Arial; font-size: 10pt\" topmargin=\"0\" "
           "leftmargin=\"0\">\r\n";
    return out;
}

Markup PageFrame::HTMLFooter() const
{
    return Markup("</BODY>\r\n<HEAD>\r\n") + NoCacheMeta() + "</HEAD>\r\n</HTML>\r\n";
}

// "-1" is not a valid date, and HTTP has caches treat such an Expires value as already past.
Markup PageFrame::NoCacheMeta()
{
    return Markup("<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">\r\n"
                  "<META HTTP-EQUIV=\"Expires\" CONTENT=\"-1\">\r\n");
}

// The HTML comment around the rules keeps browsers that don't know STYLE from showing them as
// text.
Markup PageFrame::StyleSheet()
{
    return Markup("<STYLE TYPE=\"text/css\">\r\n"
                  "<!--\r\n"
                  "a:link       { color: #003477 }\r\n"
                  "a:visited    { color: #002477 }\r\n"
                  "a:hover      {\r\n"
                  "color : #630000;\r\n"
                  "text-decoration : underline;\r\n"
                  "}\r\n"
                  "-->\r\n"
                  "</STYLE>\r\n");
}

// WML is XML, so the meta tag has to close itself with "/>". WMLFooter closes the wml element
// opened here.
Markup PageFrame::WMLHeader()
{
    return Markup("<wml>\r\n<head>\r\n<meta http-equiv=\"Cache-Control\" content=\"no-cache\" />\r\n</head>\r\n");
}

Markup PageFrame::WMLFooter() { return Markup("</wml>\r\n"); }

Markup PageFrame::PageBanner(const WebClient& client) const
{
    Markup user;
    if (client.IsWebClient) {
        // The login state is tested before the name, because an empty name means "Default" only
        // for a client that is logged on. For a client that is not a web client the field stays
        // blank.
        if (!client.LoggedOn)
            user = Markup("Not Logged On");
        else if (client.UserName.empty())
            user = Markup("User: Default");
        else
            user = Markup("User: ") + Markup::text(client.UserName);
    }
    Markup out("<table border=\"1\" width=\"100%\" bgcolor=\"#2E53AB\"");
    out += TableStyle();
    out += " cellspacing=\"0\" cellpadding=\"5\">\r\n<tr>\r\n<td valign=\"top\">\r\n"
           "<p align=\"left\"><font color=\"#FFFFFF\"><font face=\"Arial\" size=\"4\"><b>";
    out += appTitle();
    out += " Web Access</b></font><br></td>\r\n<td valign=\"top\">\r\n<p align=\"right\"><font color=\"#FFFFFF\">";
    out += Markup::text(values::GeneralDate(m_context.clock.now()));
    out += "<br><br>";
    out += user;
    out += "</td>\r\n</tr>\r\n</table>\r\n<p>\r\n";
    return out;
}

Markup PageFrame::PoweredByFooter() const
{
    const Markup domain = Markup::text(m_context.branding.AppDomain);
    Markup out("<p align=\"center\"><font size=\"1\">Powered by ");
    out += appTitle();
    out += " Version ";
    out += Markup::text(m_context.state.VersionText);
    out += ". <br>For more information go to ";
    // With no caption given, the link shows the domain itself as its text.
    out += MakeLink(domain);
    out += "</font><br>";
    out += ImageLink("applogo.gif", domain);
    out += "</p>\r\n";
    return out;
}

// Light left and top edges with dark right and bottom ones give the table a raised look. Only the
// style attribute is returned, so the caller supplies the rest of the tag and its closing ">".
Markup PageFrame::TableStyle() const
{
    const WebColours& c = m_colours;
    return Markup("style=\"border-left:2px solid ") + c.liteBorder + "; border-right:2px solid " + c.darkBorder +
        "; border-top:2px solid " + c.liteBorder + "; border-bottom:2px solid " + c.darkBorder +
        "; font-family:  Tahoma,  MS Sans Serif,  Arial; font-size: 8pt; border-collapse:collapse\"";
}

Markup PageFrame::AddTableCell(const Markup& text, const Cell& cell) const
{
    Markup out;
    // Room for the tags and attributes around the text, so that a usual cell is built without
    // growing the buffer.
    out.reserve(160 + text.size());
    appendTableCell(out, text, cell);
    return out;
}

void PageFrame::appendTableCell(Markup& out, const Markup& text, const Cell& cell) const
{
    out += "<td";
    // A span of zero or less means an ordinary cell without a colspan.
    if (cell.span > 0) {
        out += " colspan=\"";
        out.appendNumber(cell.span);
        out += "\" ";
    }
    if (cell.align == Align::Right)
        out += " align=\"right\"";
    else if (cell.align == Align::Center)
        out += " align=\"center\"";
    // The colour is settled once and used for both the cell and its hover script, so the cell gets
    // its own colour back when the mouse leaves.
    const Markup& background = cell.background.empty() ? m_colours.gridBack : cell.background;
    out += " bgcolor=\"";
    out += background;
    out += "\" ";
    // Cells that are empty or hold just "-" don't light up under the mouse.
    if (cell.highlight && !text.empty() && text.str() != "-")
        appendHoverAttributes(out, background);
    out += ">";
    if (!cell.fontColour.empty()) {
        out += " <font color=\"";
        out += cell.fontColour;
        out += "\">";
    }
    if (cell.bold)
        out += "<b>";
    // A zero in a right-aligned column is shown as blank, while a left-aligned or centred "0" is
    // printed. The whole text is compared, so "0.0" is printed too. The "&nbsp;" keeps the cell
    // from being empty, which older browsers draw without its border.
    const bool blank = text.empty() || (cell.align == Align::Right && text.str() == "0");
    if (blank)
        out += "&nbsp;";
    else
        out += text;
    if (cell.bold)
        out += "</b>";
    if (!cell.fontColour.empty())
        out += "</font>";
    out += "</td>";
}

// The value spans two columns, so the row fills a table three columns wide.
Markup PageFrame::AddTableRow(const Markup& label, const Markup& value, bool highlight) const
{
    return Markup("<tr>") + AddTableCell(label, {.background = m_colours.gridHeader}) +
        AddTableCell(value, {.highlight = highlight, .span = 2}) + "</tr>\r\n";
}

Markup PageFrame::AddHeaderRow(const Markup& text, int16_t span, HeaderStyle style) const
{
    // The colour is written without quotes, which works because Markup::colour lets only a
    // "#RRGGBB" setting or its default through, neither with a blank in it.
    Markup colour = Markup("bgcolor=") + m_colours.tableHeading;
    Markup shown = WhiteText(text);
    // white is tested first and wins when gridHeader is set as well.
    if (style.white) {
        colour = Markup("bgcolor=\"#FFFFFF\"");
        shown = BlackText(text);
    } else if (style.gridHeader) {
        colour = Markup("bgcolor=") + m_colours.gridHeader;
        shown = BlackText(text);
    }
    Markup out = Markup("<tr><td colspan=\"") + Markup::number(span) + "\" " + colour + " height=\"30\">";
    if (style.bold)
        out += "<b>";
    out += shown;
    if (style.bold)
        out += "</b>";
    out += "</td>\r\n</tr>\r\n";
    return out;
}

Markup PageFrame::WhiteText(const Markup& text)
{
    Markup out("<font color=\"#FFFFFF\">");
    if (!text.empty())
        out += text + "</font>";
    return out;
}

Markup PageFrame::BlackText(const Markup& text)
{
    Markup out("<font color=\"#000000\">");
    if (!text.empty())
        out += text + "</font>";
    return out;
}

Markup PageFrame::HoverAttributes(const Markup& background) const
{
    Markup out;
    appendHoverAttributes(out, background);
    return out;
}

// The script sits in single quotes and the colours inside it in double quotes, so a background
// containing either would break the attribute. With the default colours and an empty background,
// the cell turns "#C1D2EE" under the mouse and "#E1E6E8" afterwards.
void PageFrame::appendHoverAttributes(Markup& out, const Markup& background) const
{
    out += " onMouseover='this.bgColor=\"";
    out += m_colours.buttonHighlight;
    out += "\"'  onMouseout='this.bgColor=\"";
    out += background.empty() ? m_colours.buttonFace : background;
    out += "\"' ";
}

Markup PageFrame::ProductLink() const
{
    return Markup(" <a href=\"") + Markup::text(m_context.branding.AppDomain) + "\"><b>" + appTitle() + "</b></a> ";
}

Markup PageFrame::MakeLink(const Markup& target, const Markup& caption, const LinkOptions& options)
{
    Markup out;
    appendLink(out, target, caption, options);
    return out;
}

void PageFrame::appendLink(Markup& out, const Markup& target, const Markup& caption, const LinkOptions& options)
{
    // Without a target nothing is written, not even the caption, so a caller that still wants the
    // text shown must add it itself.
    if (target.empty())
        return;
    if (options.tooltip.empty()) {
        out += "<a";
    } else {
        out += "<a title=\"";
        out += options.tooltip;
        out += "\"";
    }
    out += " href=\"";
    out += target;
    out += "\"";
    if (options.newWindow)
        out += " target=\"_blank\"";
    if (options.noUnderline)
        out += " style=\"text-decoration: none\" ";
    out += ">";
    // An empty caption shows the target, and "0" becomes a blank that is still a link, in line
    // with the blank zeros of table cells.
    if (caption.empty())
        out += target;
    else if (caption.str() == "0")
        out += "&nbsp;";
    else
        out += caption;
    out += "</a>";
}

Markup PageFrame::MakeLink(const Markup& target, const Markup& caption) { return MakeLink(target, caption, {}); }

// An address webTarget refuses is still shown, but as escaped text that can't be clicked. An
// accepted one is its own caption.
Markup PageFrame::outsideLink(std::string_view url, const Markup& tooltip)
{
    if (auto target = webTarget(url))
        return MakeLink(*target, {}, {.tooltip = tooltip});
    return Markup::text(url);
}

// The image name is escaped here, but link is written as given and must be escaped already. A
// linked image opens in a new window.
Markup PageFrame::ImageLink(std::string_view image, const Markup& link)
{
    Markup out = Markup("<img src=\"") + Markup::text(image) + "\" border=\"0\">";
    if (!link.empty())
        out = Markup("<a href=\"") + link + "\" target=\"_blank\">" + out + "</a>";
    return out;
}

// The button is a table of one cell. Passing no background to the hover script makes the cell
// return to buttonFace, the colour it starts with. The whole cell lights up, but only the caption
// is the link.
Markup PageFrame::PageButton(const Markup& caption, const Markup& target) const
{
    return Markup("<table border=\"1\" cellpadding=\"2\" cellspacing=\"0\" style=\"border:1px solid ") +
        m_colours.buttonBorder +
        "; border-collapse: collapse; font-family:Tahoma; font-size:8pt\" width=\"85\">\r\n<tr>\r\n<td bgcolor=\"" +
        m_colours.buttonFace + "\"" + HoverAttributes({}) + " align=\"center\">\r\n" +
        MakeLink(target, caption, {.noUnderline = true}) + "</td>\r\n</tr>\r\n</table>\r\n";
}

Markup PageFrame::BackToSitesBar(const WebClient& client) const
{
    return Markup("<p align=\"center\">") + PageButton(Markup("Back"), path(client) + "?SITES") + "</p>\r\n";
}

Markup PageFrame::BackToSiteBar(const WebClient& client, std::string_view domain) const
{
    return Markup("<p align=\"center\">") + PageButton(Markup("Back"), selfLink(client, "?SITETABLE&site=", domain)) +
        "</p>\r\n";
}

Markup PageFrame::LogOffBar(const WebClient& client) const
{
    return Markup("<p align=\"center\">") + PageButton(Markup("Log Off"), path(client) + "?LOGOFF") + "</p>\r\n";
}

// The scripts from visitDetailsScript and previousVisitsScript call openUIWindow, so a page that
// uses them must include this block. The window has a fixed name, so a second click loads into the
// window already open.
Markup PageFrame::OpenWindowScript()
{
    return Markup("<script language=\"JavaScript\">\r\n"
                  "<!--\r\n"
                  "function openUIWindow(NewPage)\r\n"
                  "{\r\n"
                  "new_win = window.open(\"\",\"new_win\",\"top=50px,left=25px,width=650px,height=400px,"
                  "toolbar=yes,menubar=no,location=no,status=no,directories=no,scrollbars=yes,resizable=yes\");\r\n"
                  "new_win.location.href = NewPage;\r\n"
                  "}\r\n"
                  "// -->\r\n"
                  "</script>\r\n");
}

// Site numbers start at 1, which leaves 0 free to mean "not found". Case and outer blanks are
// ignored and the first match wins. Removed sites are matched too; leaving them out is up to
// visible().
int32_t PageFrame::FindSiteByDomain(std::string_view domain) const
{
    const std::string wanted = values::toUpper(values::trim(domain));
    for (int32_t n = 1; n <= m_context.sites.SiteCount(); ++n) {
        if (values::toUpper(values::trim(m_context.sites.site(n).Domain)) == wanted)
            return n;
    }
    return 0;
}

bool PageFrame::visible(const WebClient& client, int32_t site) const
{
    // The range test has to come before site() is called with the number.
    if (site < 1 || site > m_context.sites.SiteCount())
        return false;
    const core::SiteRecord& record = m_context.sites.site(site);
    // A site the user removed is gone for every page, as for the rest of the monitor.
    if (record.Deleted)
        return false;
    // A client that is not a web client sees each site that isn't removed, whatever its WebAccess
    // and account say.
    if (!client.IsWebClient)
        return true;
    if (!record.WebAccess)
        return false;
    if (client.AllSites)
        return true;
    // The site's own account, compared as the login compares it: a site without an account name
    // is open to all-sites logins only.
    const std::string user = values::toUpper(values::trim(record.WebUserName));
    // The name ignores case and outer blanks, so "shop " matches "SHOP", but the password must
    // match exactly.
    return !user.empty() && user == values::toUpper(values::trim(client.UserName)) &&
        record.WebPassword == client.Password;
}

// An unknown domain and a site the client may not see both give 0, so the caller can't tell them
// apart.
int32_t PageFrame::findVisibleSite(const WebClient& client, std::string_view domain) const
{
    const int32_t site = FindSiteByDomain(domain);
    return site != 0 && visible(client, site) ? site : 0;
}

Markup PageFrame::NotMonitoredPage(std::string_view domain) const
{
    return HTMLHeader() + "<p>The Domain: <b>" + Markup::text(domain) + "</b> is not being monitored by " + appTitle() +
        HTMLFooter();
}

Markup PageFrame::headingDomain(const core::SiteRecord& site) const
{
    std::string d = site.Domain;
    if (values::startsWithNoCase(d, "www"))
        d = "http://" + d;
    if (d.starts_with("http://"))
        return Markup("<a href=\"") + Markup::text(d) + "\">" + Markup::text(site.Domain) + "</a>";
    return Markup::text(d);
}

Markup PageFrame::path(const WebClient& client) { return Markup::text(client.Path); }

// Encoding the value keeps it in one piece: "a&b" becomes "a%26b" and can't start a second query
// parameter. The command is a Literal and so is fixed at compile time.
Markup PageFrame::selfLink(const WebClient& client, Literal command, std::string_view value)
{
    return path(client) + command + Markup::text(percentEncode(value));
}

namespace {

/// "javascript:openUIWindow('" & command & domain ":" & address, closed by the caller with "')":
/// the query holds a percent-encoded domain and an address checked by the caller, so nothing in
/// it can end the script string.
void openPopUp(Markup& out, Literal command, std::string_view encodedDomain, std::string_view address)
{
    out += "javascript:openUIWindow('";
    out += command;
    out.appendText(encodedDomain);
    // An IPv6 address has colons of its own, but one in the domain arrives as "%3A", so the first
    // colon after "domain=" is the separator.
    out += ":";
    out.appendText(address);
}

}  // namespace

// Encodes the domain itself. A caller with many rows for one site can encode it once and call
// buildVisitDetailsScript for each row.
Markup PageFrame::visitDetailsScript(std::string_view domain, std::string_view address, int32_t visitNo)
{
    Markup out;
    buildVisitDetailsScript(out, percentEncode(domain), address, visitNo);
    return out;
}

Markup PageFrame::previousVisitsScript(std::string_view domain, std::string_view address)
{
    Markup out;
    buildPreviousVisitsScript(out, percentEncode(domain), address);
    return out;
}

void PageFrame::buildVisitDetailsScript(
    Markup& out, std::string_view encodedDomain, std::string_view address, int32_t visitNo)
{
    // Replaces what the caller's buffer held. If the address is refused, out stays empty, and
    // appendLink writes no link for an empty target.
    out.clear();
    if (!isAddress(address))
        return;
    openPopUp(out, "?VISITOR&domain=", encodedDomain, address);
    // The visit number follows the address after "!" and then the script string is closed, so
    // visit 12 ends in "!12')".
    out += "!";
    out.appendNumber(visitNo);
    out += "')";
}

// Works like buildVisitDetailsScript but carries no visit number, so the query ends with the
// address.
void PageFrame::buildPreviousVisitsScript(Markup& out, std::string_view encodedDomain, std::string_view address)
{
    out.clear();
    if (!isAddress(address))
        return;
    openPopUp(out, "?PREVIOUS&domain=", encodedDomain, address);
    out += "')";
}

void PageFrame::report(std::string_view label, std::string_view message) const
{
    // Without an error reporter the message is dropped and the page carries on.
    if (m_context.errors)
        m_context.errors->ReportError(label, false, values::Error{0, std::string(message)});
}

}  // namespace ostrel::webaccess
