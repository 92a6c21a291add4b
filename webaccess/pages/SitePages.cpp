// SPDX-License-Identifier: GPL-3.0-or-later
// The sites page, the WML sites deck and the live visitor tables, from the site table and the
// open visits.
#include "WebPages.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

namespace ostrel::webaccess {

namespace {

// Must equal the entries in HEADINGS and the cells AddVisitorRow writes, because the full-width
// rows of the visitor table span this many columns.
constexpr int16_t VISITOR_COLUMNS = 9;
constexpr size_t DISPLAY_NAME_CHARACTERS = 50;

/// The first `count` characters of a UTF-8 text.
std::string_view firstCharacters(std::string_view text, size_t count)
{
    // Bytes of the form 10xxxxxx continue a character, so they are passed over and the cut falls
    // just before a lead byte. With count 2, "aéb" (bytes 61 C3 A9 62) counts at 61 and C3, skips
    // A9 and stops at 62, giving "aé" in three bytes. A shorter text comes back whole.
    size_t at = 0;
    for (size_t seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == count)
            break;
    }
    return text.substr(0, at);
}

/// The name a visitor row shows: the friendly name, else the DNS group, else the host name.
std::string_view displayName(const core::CurrentVisitor& visitor)
{
    // The later assignments override the earlier ones, so the order of the tests sets the
    // precedence. The result is a view into the visitor's own strings and must not outlive the
    // visitor.
    std::string_view name = visitor.DNS;
    if (!visitor.GroupName.empty())
        name = visitor.GroupName;
    if (!visitor.FriendlyName.empty())
        name = visitor.FriendlyName;
    return firstCharacters(name, DISPLAY_NAME_CHARACTERS);
}

/// The address of a page of the site: "http://" before a domain beginning with "www", and one
/// "/" between the domain and the page. `address` is the caller's buffer.
Markup pageAddress(std::string& address, std::string_view domain, std::string_view page)
{
    address.clear();
    if (values::startsWithNoCase(domain, "www"))
        address += "http://";
    address += domain;
    if (!address.ends_with('/'))
        address += '/';
    address += page;
    // An address that webTarget does not accept is handed to relativeTarget instead, so the caller
    // gets a target either way.
    if (auto web = webTarget(address))
        return std::move(*web);
    return relativeTarget(address);
}

/// Bytes of one row of the visitor table, to reserve the page's text at once.
constexpr size_t ROW_BYTES = 1400;

}  // namespace

// Scratch space for the rows of one siteTable call, passed from row to row so that the strings can
// be reused. Nothing here carries meaning between rows except encodedDomain, which belongs to
// encodedSite; the texts are emptied before each use. Site numbers start at 1, so the initial 0
// makes the first row encode its domain.
struct WebPages::RowBuffers {
    std::string encodedDomain;  ///< the row's site domain, percent-encoded for the pop-up links
    int32_t encodedSite = 0;
    Markup cell, script, caption;
    std::string address;
};

WebPages::WebPages(const PageContext& context) : m_context(context), m_frame(context) {}

std::string WebPages::SitesTable(const WebClient& client) const
{
    // A caller that is not a web client gets an empty string and a report in place of a page.
    if (!client.IsWebClient) {
        m_frame.report("Interface.SitesTable", "Subscript out of range");
        return {};
    }
    return (client.IsWAP ? sitesDeck(client) : sitesPage(client)).str();
}

// Writes one row for each site the client may see, adding up the totals on the way, then a total
// row and the footers. The number of columns depends on NoSpiders, which is tested again for the
// heading, the rows and the totals; these places must change together.
Markup WebPages::sitesPage(const WebClient& client) const
{
    const core::GlobalSettings& settings = m_context.settings;
    const core::SiteTable& sites = m_context.sites;
    const WebColours& colours = m_frame.colours();
    // The head goes first, so the page is written into one text from the start.
    Markup page = m_frame.HTMLHeader();
    page.reserve(32 * 1024);
    page += m_frame.PageBanner(client);
    page += "<center>\r\n";

    std::string logo;
    if (settings.WebAccess && !client.AllSites) {
        // Looks for the logo of the account that is logged in. User names are compared trimmed and
        // upper-cased, passwords exactly, and a site without a user name is passed over. The loop
        // runs to the end, so when several sites share the account the last one decides.
        for (const core::SiteRecord& site : sites.Sites) {
            const std::string user = values::toUpper(values::trim(site.WebUserName));
            if (!user.empty() && user == values::toUpper(values::trim(client.UserName)) &&
                site.WebPassword == client.Password)
                logo = site.WebLogo;
        }
    }
    // Covers both a login without a matching site and a matching site that has no logo of its own.
    if (logo.empty())
        logo = settings.WebLogo;
    if (!logo.empty())
        page += PageFrame::ImageLink(logo) + "<p>";

    page += Markup("<table border=\"1\" bgcolor=\"#FFFFFF\" cellspacing=\"0\" cellpadding=\"3\" "
                   "bordercolorlight=\"#808080\" bordercolordark=\"#FFFFFF\" ") +
        m_frame.TableStyle() + "> \r\n";
    // Eight columns with the Spiders column, seven without it. The heading and closing rows span
    // this number.
    const int16_t columns = settings.NoSpiders ? 7 : 8;
    if (settings.WebAccess && !client.AllSites)
        page += m_frame.AddHeaderRow(Markup("Your Monitored Sites"), columns, {.bold = true});
    else
        page += m_frame.AddHeaderRow(
            Markup("Sites Being Monitored By ") + m_frame.appTitle() + " On This Server", columns, {.bold = true});

    const Cell heading{.background = colours.gridHeader};
    const Cell right{.align = Align::Right};
    const Cell rightLink{.align = Align::Right, .highlight = true};
    page += Markup("<tr>\r\n") + m_frame.AddTableCell(Markup("No"), heading) +
        m_frame.AddTableCell(Markup("Site"), heading);
    for (Literal title : {Literal("Active Visitors"), Literal("Total Today")})
        m_frame.appendTableCell(page, Markup(title), {.align = Align::Right, .background = colours.gridHeader});
    m_frame.appendTableCell(page, Markup("Last Access"), {.align = Align::Center, .background = colours.gridHeader});
    for (Literal title : {Literal("Today's Alerts"), Literal("Exceptions"), Literal("Spiders")}) {
        // Leaves out the heading of the column that the rows and the total row also drop under
        // NoSpiders.
        if (settings.NoSpiders && title.text == "Spiders")
            continue;
        m_frame.appendTableCell(page, Markup(title), {.align = Align::Right, .background = colours.gridHeader});
    }
    page += "</tr>\r\n";

    int64_t now = 0, today = 0, alerts = 0, exceptions = 0, spiders = 0;
    for (int32_t n = 1; n <= sites.SiteCount(); ++n) {
        const core::SiteRecord& site = sites.site(n);
        // Checks WebAccess as well as visible(), since visible() lets callers that are not web
        // clients see every site. The row shows the site's own number n, so hidden sites leave
        // gaps: with site 2 hidden, the rows read 1, 3.
        if (!site.WebAccess || !m_frame.visible(client, n))
            continue;
        page += Markup("<tr>\r\n") + m_frame.AddTableCell(Markup::number(n), right);
        m_frame.appendTableCell(page,
            PageFrame::MakeLink(
                PageFrame::selfLink(client, "?SITETABLE&site=", site.Domain), Markup::text(site.Domain)),
            {.highlight = true});
        // A paused site shows the notice in place of its count, but its CurrentVisitors are still
        // added to the total below.
        if (site.Paused)
            m_frame.appendTableCell(page, Markup("[Monitoring Paused]"), {.align = Align::Center});
        else
            m_frame.appendTableCell(page, Markup::number(site.CurrentVisitors), right);
        m_frame.appendTableCell(page, Markup::number(site.DayVisitors), right);
        m_frame.appendTableCell(
            page, Markup::text(values::GeneralDate(site.LastReadDateTime)), {.align = Align::Center});
        m_frame.appendTableCell(page,
            PageFrame::MakeLink(PageFrame::selfLink(client, "?ALERTS&site=", site.Domain),
                Markup::number(site.DayAlerts), {.tooltip = Markup("Click To View Today's Alerts")}),
            rightLink);
        m_frame.appendTableCell(page,
            PageFrame::MakeLink(PageFrame::selfLink(client, "?EXCEPT&site=", site.Domain),
                Markup::number(site.DayExceptions), {.tooltip = Markup("Click To View Exceptions Raised Today")}),
            rightLink);
        if (!settings.NoSpiders)
            m_frame.appendTableCell(page,
                PageFrame::MakeLink(PageFrame::selfLink(client, "?SPIDERS&site=", site.Domain),
                    Markup::number(site.DaySpiders), {.tooltip = Markup("Click To View Today's Spiders")}),
                rightLink);
        page += "</tr>\r\n";
        // The totals cover the rows shown, not the whole server. They are 64-bit, which leaves
        // room for sums of many sites' counters.
        now += site.CurrentVisitors;
        today += site.DayVisitors;
        alerts += site.DayAlerts;
        exceptions += site.DayExceptions;
        spiders += site.DaySpiders;
    }

    // The empty cells stand under "No" and "Last Access", which have no total, and keep the sums
    // below their own columns.
    page += Markup("<tr>\r\n") + m_frame.AddTableCell({}) + m_frame.AddTableCell(Markup("Total")) +
        m_frame.AddTableCell(Markup::number(now), right) + m_frame.AddTableCell(Markup::number(today), right) +
        m_frame.AddTableCell({}) + m_frame.AddTableCell(Markup::number(alerts), right) +
        m_frame.AddTableCell(Markup::number(exceptions), right);
    if (!settings.NoSpiders)
        m_frame.appendTableCell(page, Markup::number(spiders), right);
    page += "</tr>\r\n";
    page += m_frame.AddHeaderRow(
        Markup("Click a site to view active visitors. Click site Totals to view today's details. "), columns,
        {.gridHeader = true});
    page += "</table></center>\r\n<p>\r\n";
    page += ReadWebFooter();
    if (settings.WebAccessControl)
        page += m_frame.LogOffBar(client);
    page += m_frame.PoweredByFooter();
    page += m_frame.HTMLFooter();
    return page;
}

// The deck is a list card followed by one card per listed site, all in one reply, so that moving
// between them needs no further request. Text from the settings and the site table is converted
// with the Wml language rather than the default one.
Markup WebPages::sitesDeck(const WebClient& client) const
{
    constexpr auto WML = MarkupLanguage::Wml;
    const core::SiteTable& sites = m_context.sites;
    Markup deck = PageFrame::WMLHeader() + "<card id=\"sites\" title=\"" +
        Markup::text(m_context.branding.AppTitle, WML) + " WAP\"> \r\n";
    // The first card is already open at this point, so this early return closes it before adding
    // the deck's foot.
    if (!m_context.settings.WAPAccess)
        return deck + "<p>WAP access is not enabled on this server.</p>\r\n</card>\r\n" + PageFrame::WMLFooter();

    deck += "<p mode=\"nowrap\">\r\n<small>\r\n<table title=\"Monitored Sites\" columns=\"4\" align=\"LRRR\">\r\n"
            "<tr><td>Site</td><td>Now</td><td>Alerts</td><td>Exc</td></tr>\r\n";
    // Remembers the listed sites so that the second pass writes a card for exactly those. Each
    // "#site" link in the list thus has its target, and the access test is made in one place.
    std::vector<int32_t> shown;
    for (int32_t n = 1; n <= sites.SiteCount(); ++n) {
        const core::SiteRecord& site = sites.site(n);
        if (!site.WebAccess || !m_frame.visible(client, n))
            continue;
        shown.push_back(n);
        // The link and the card id below are built from the same number: site 3 is listed with
        // "#site3" and its card has the id "site3". Change both together.
        deck += Markup("<tr>\r\n<td><a href=\"#site") + Markup::number(n) + "\">" + Markup::text(site.Name, WML) +
            "</a></td>\r\n<td>" + Markup::number(site.CurrentVisitors) + "</td><td>" + Markup::number(site.DayAlerts) +
            "</td>\r\n<td>" + Markup::number(site.DayExceptions) + "</td>\r\n</tr>\r\n";
    }
    deck += "</table>\r\n</small>\r\n</p>\r\n</card>\r\n\r\n";

    for (int32_t n : shown) {
        const core::SiteRecord& site = sites.site(n);
        deck += Markup("<card id=\"site") + Markup::number(n) + "\" title=\"" + Markup::text(site.Name, WML) +
            "\">\r\n<do type=\"accept\" label=\"Sites\" >\r\n<go href=\"#sites\" />\r\n</do>\r\n";
        // Without visitors the card shows the date and time of the site's last read in place of an
        // empty table.
        if (site.CurrentVisitors < 1) {
            deck += Markup("<p>No current visitors since ") +
                Markup::text(values::Format(site.LastReadDateTime, "Short Date"), WML) + " " +
                Markup::text(values::Format(site.LastReadDateTime, "hh:mm:ss"), WML) + "</p>\r\n";
        } else {
            deck += "<p align=\"left\" mode=\"nowrap\">\r\n<small>\r\n<table title=\"Current Visitors\" "
                    "columns=\"3\">\r\n<tr><td>No.</td><td>DNS</td><td>Page</td></tr>\r\n";
            for (const core::CurrentVisitor& visitor : m_context.visitors) {
                // The open visits of all sites are in one list, so each card walks the whole list
                // and picks its own.
                if (visitor.SiteNumber != n)
                    continue;
                deck += Markup("<tr>\r\n<td>") + Markup::number(visitor.VisitorNumber) + "</td>\r\n<td>" +
                    Markup::text(visitor.DNS, WML) + "</td>\r\n<td>" + Markup::text(visitor.CurrentPage, WML) +
                    "</td>\r\n</tr>\r\n";
            }
            deck += "</table>\r\n</small>\r\n</p>\r\n";
        }
        deck += "</card>\r\n\r\n";
    }
    return deck + PageFrame::WMLFooter();
}

// The trimmed, upper-cased domain selects the form of the page: "ALL" gives one table of all
// visible sites with a grand total, an empty domain gives a separate table per site, and anything
// else gives the one matching site or the not-monitored page. A site whose domain is really "ALL"
// could not be asked for alone.
std::string WebPages::VisitorsTable(const WebClient& client, std::string_view domain) const
{
    Markup page = m_frame.HTMLHeader(m_frame.appTitle() + ": " + Markup::text(domain)) + m_frame.PageBanner(client);
    const std::string wanted = values::toUpper(values::trim(domain));
    const core::SiteTable& sites = m_context.sites;
    // A size estimate to avoid repeated growth, not a limit. Ten visitors reserve 16384 + 10 *
    // 1400 = 30384 bytes beyond the text already written.
    page.reserve(page.size() + 16 * 1024 + ROW_BYTES * size_t(m_context.visitors.CurrentVisitorCount()));
    if (wanted == "ALL") {
        siteTable(page, client, 0);
    } else if (wanted.empty()) {
        // Sites the client may not see need no test here, because siteTable returns for them
        // without writing anything.
        for (int32_t n = 1; n <= sites.SiteCount(); ++n)
            siteTable(page, client, n);
    } else {
        // The first match ends the loop. The WebAccess test applies to every caller here,
        // including those for which visible() holds back no site.
        int32_t found = 0;
        for (int32_t n = 1; n <= sites.SiteCount() && found == 0; ++n) {
            const core::SiteRecord& site = sites.site(n);
            if (site.WebAccess && m_frame.visible(client, n) && values::toUpper(values::trim(site.Domain)) == wanted)
                found = n;
        }
        if (found != 0)
            siteTable(page, client, found);
        else
            page += m_frame.NotMonitoredPage(domain);
    }
    page += PageFrame::OpenWindowScript();
    page += m_frame.HTMLFooter();
    return std::move(page).str();
}

// Returns the table alone, without page head, foot or pop-up script. The text is empty when the
// number is out of range or the client may not see the site.
std::string WebPages::SiteTable(const WebClient& client, int32_t logNo) const
{
    Markup out;
    siteTable(out, client, logNo);
    return std::move(out).str();
}

// Appends one table to the caller's text. A logNo from 1 up selects a single site, with its own
// closing row and logo; 0 puts all visible sites into one table with a grand total.
void WebPages::siteTable(Markup& out, const WebClient& client, int32_t logNo) const
{
    const core::SiteTable& sites = m_context.sites;
    // The range is checked before the number is used to look up a site. Zero passes, as it stands
    // for all sites.
    if (logNo < 0 || logNo > sites.SiteCount()) {
        m_frame.report("Interface.SiteTable", "Subscript out of range");
        return;
    }
    if (logNo >= 1 && !m_frame.visible(client, logNo))
        return;
    // Bars need a web client's slot; callers from D-Bus ask with 0 (no bars) or below (no button).
    const bool bars = client.IsWebClient;
    if (bars)
        out += Markup("<center>") + m_frame.BackToSitesBar(client) + "\r\n";
    const WebColours& colours = m_frame.colours();
    out += Markup("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"  bgcolor=\"") + colours.gridBack +
        "\" bordercolorlight=\"" + colours.grid + "\" bordercolordark=\"#FFFFFF\" " + m_frame.TableStyle() + "> \r\n";

    RowBuffers buffers;
    // Writes one site's visitors by walking the whole 1-based list. Calling it site by site groups
    // the rows, which lets AddVisitorRow keep a domain's encoded form from one row to the next.
    const auto visitorRows = [&](int32_t site) {
        for (int32_t i = 1; i <= m_context.visitors.CurrentVisitorCount(); ++i) {
            if (m_context.visitors[i].SiteNumber == site)
                AddVisitorRow(out, i, buffers);
        }
    };
    if (logNo >= 1) {
        const core::SiteRecord& site = sites.site(logNo);
        out += AddVisitorsHeader(logNo);
        visitorRows(logNo);
        Markup closing = Markup::number(site.CurrentVisitors);
        // A negative client number leaves out the hint about clicking as well as the button.
        if (client.ClientNo < 0) {
            closing += " Active Visitors.";
        } else {
            closing += " Active Visitors. Click the Visitor Number to view details of pages viewed so far. ";
            if (site.WebReferrers)
                closing += m_frame.PageButton(
                    Markup("Top Referrers"), PageFrame::selfLink(client, "?REFER&domain=", site.Domain));
        }
        out += m_frame.AddHeaderRow(closing, VISITOR_COLUMNS, {.gridHeader = true});
    } else {
        // Sums the sites that get a section, so hidden sites do not count. Sections of 3 and 4
        // visitors end with "7 Total Active Visitors".
        int64_t total = 0;
        for (int32_t n = 1; n <= sites.SiteCount(); ++n) {
            if (!m_frame.visible(client, n))
                continue;
            out += AddVisitorsHeader(n);
            visitorRows(n);
            // With both flags set, white wins, which sets the closing row of each site apart from
            // the grand total in the grid header colour.
            out += m_frame.AddHeaderRow(Markup::number(sites.site(n).CurrentVisitors) + " Active Visitors",
                VISITOR_COLUMNS, {.gridHeader = true, .white = true});
            total += sites.site(n).CurrentVisitors;
        }
        out += m_frame.AddHeaderRow(
            Markup::number(total) + " Total Active Visitors", VISITOR_COLUMNS, {.bold = true, .gridHeader = true});
    }
    out += "</table>\r\n";
    // The all-sites table has no single site to take a logo from, so it shows none.
    if (logNo >= 1 && !sites.site(logNo).WebLogo.empty())
        out += Markup("<p>") + PageFrame::ImageLink(sites.site(logNo).WebLogo);
    out += "</center>\r\n";
    if (bars)
        out += m_frame.BackToSitesBar(client) + "\r\n";
    out += "\r\n";
}

// Opens a site's section with a title row and the column headings. In the all-sites table this is
// repeated for each visible site. The site number must be valid, as it is used without a check.
Markup WebPages::AddVisitorsHeader(int32_t logNo) const
{
    const core::SiteRecord& site = m_context.sites.site(logNo);
    const WebColours& colours = m_frame.colours();
    Markup out = m_frame.AddHeaderRow(m_frame.ProductLink() + ":" + m_frame.headingDomain(site) +
            " [Total Visitors Today: " + Markup::number(site.DayVisitors) + "]",
        VISITOR_COLUMNS, {.bold = true});
    struct Heading {
        Literal title;
        Align align;
    };
    // The order and number of entries must match the cells of AddVisitorRow, or the headings stand
    // over the wrong columns.
    static constexpr Heading HEADINGS[] = {{"No", Align::Left}, {"Visit", Align::Right}, {"DNS Name", Align::Left},
        {"On Page", Align::Left}, {"Start Time", Align::Center}, {"Last Time", Align::Center}, {"Browser", Align::Left},
        {"Loc", Align::Left}, {"Referrer", Align::Left}};
    out += "<tr>\r\n";
    for (const Heading& h : HEADINGS)
        out += m_frame.AddTableCell(Markup(h.title), {.align = h.align, .background = colours.gridHeader});
    out += "</tr>";
    return out;
}

// Appends one row for a 1-based index into the open visits. The visitor's SiteNumber must name a
// site in the table, because the domain is taken from there.
void WebPages::AddVisitorRow(Markup& out, int32_t visitorIndex, RowBuffers& buffers) const
{
    const core::CurrentVisitor& visitor = m_context.visitors[visitorIndex];
    const std::string& domain = m_context.sites.site(visitor.SiteNumber).Domain;
    // Encodes the domain when the site differs from that of the previous row. Two visitors of site
    // 2 followed by one of site 5 need two encodings, not three.
    if (buffers.encodedSite != visitor.SiteNumber) {
        buffers.encodedDomain = percentEncode(domain);
        buffers.encodedSite = visitor.SiteNumber;
    }
    Markup& cell = buffers.cell;
    Markup& caption = buffers.caption;
    out += "<tr>\r\n";

    // A number that opens a pop-up, or the number alone when the address cannot go into a script.
    const auto popUpCell = [&](int64_t number, Literal tooltip) {
        caption.clear();
        caption.appendNumber(number);
        cell.clear();
        if (buffers.script.empty())
            cell += caption;
        else
            PageFrame::appendLink(cell, buffers.script, caption, {.tooltip = Markup(tooltip)});
        m_frame.appendTableCell(out, cell, {.highlight = true});
    };
    // popUpCell reads the script from the shared buffers, so each script must be built just before
    // its own call; swapping these steps would link a number to the wrong pop-up. The first cell
    // shows VisitorNumber, but its script carries VisitNumber.
    PageFrame::buildVisitDetailsScript(buffers.script, buffers.encodedDomain, visitor.IPAddress, visitor.VisitNumber);
    popUpCell(visitor.VisitorNumber, "Click To View Visit Details");
    PageFrame::buildPreviousVisitsScript(buffers.script, buffers.encodedDomain, visitor.IPAddress);
    popUpCell(visitor.VisitNumber, "Click To View Previous Visits");

    cell.clear();
    cell.appendText(displayName(visitor));
    // An idle visitor's name is shown in red; the empty colour leaves the page's own.
    m_frame.appendTableCell(out, cell, {.fontColour = visitor.Idle ? Markup("#FF0000") : Markup()});

    caption.clear();
    caption.appendText(visitor.CurrentPage);
    cell.clear();
    // The caption is the page as recorded, while the target has the domain in front. When
    // CurrentPage is empty the caption is too, and the link then shows its target.
    PageFrame::appendLink(cell, pageAddress(buffers.address, domain, visitor.CurrentPage), caption, {});
    // A last status of 404 marks the cell red; for other values the empty background falls back to
    // the grid colour.
    m_frame.appendTableCell(
        out, cell, {.background = visitor.LastStatus == 404 ? Markup("Red") : Markup(), .highlight = true});

    // Start before last hit, in the order of the two time headings.
    for (const values::Date time : {visitor.StartTime, visitor.LastHitTime}) {
        cell.clear();
        cell.appendText(time.toTimeText());
        m_frame.appendTableCell(out, cell);
    }
    cell.clear();
    // For a spider the fixed word takes the place of the browser text.
    if (visitor.IsSpider)
        cell += "Spider";
    else
        cell.appendText(visitor.Browser);
    m_frame.appendTableCell(out, cell);
    cell.clear();
    cell.appendText(visitor.CountryName);
    m_frame.appendTableCell(out, cell);
    m_frame.appendTableCell(out, PageFrame::outsideLink(visitor.Referrer), {.highlight = true});
    out += "</tr>";
}

}  // namespace ostrel::webaccess
