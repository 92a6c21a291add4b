// SPDX-License-Identifier: GPL-3.0-or-later
// The sites page, the WML sites deck and the live visitor tables, from the site table and the
// open visits.
#include "WebPages.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

namespace ostrel::webaccess {

namespace {

constexpr int16_t VISITOR_COLUMNS = 9;
constexpr size_t DISPLAY_NAME_CHARACTERS = 50;

/// The first `count` characters of a UTF-8 text.
std::string_view firstCharacters(std::string_view text, size_t count)
{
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
    std::string_view name = visitor.DNS;
    if (!visitor.GroupName.empty())
        name = visitor.GroupName;
    if (!visitor.FriendlyName.empty())
        name = visitor.FriendlyName;
    return firstCharacters(name, DISPLAY_NAME_CHARACTERS);
}

/// The address of a page of the site: "http://" before a domain beginning with "www", and one
/// "/" between the domain and the page.
Markup pageAddress(std::string_view domain, std::string_view page)
{
    std::string address(domain);
    if (values::startsWithNoCase(address, "www"))
        address = "http://" + address;
    if (!address.ends_with('/'))
        address += '/';
    address += page;
    if (auto web = webTarget(address))
        return *web;
    return relativeTarget(address);
}

Markup hms(values::Date time) { return Markup::text(values::Format(time, "hh:mm:ss")); }

}  // namespace

WebPages::WebPages(const PageContext& context) : m_context(context), m_frame(context) {}

std::string WebPages::SitesTable(const WebClient& client) const
{
    if (!client.IsWebClient) {
        m_frame.report("Interface.SitesTable", "Subscript out of range");
        return {};
    }
    return (client.IsWAP ? sitesDeck(client) : sitesPage(client)).str();
}

Markup WebPages::sitesPage(const WebClient& client) const
{
    const core::GlobalSettings& settings = m_context.settings;
    const core::SiteTable& sites = m_context.sites;
    const WebColours& colours = m_frame.colours();
    Markup page = m_frame.PageBanner(client) + "<center>\r\n";

    std::string logo;
    if (settings.WebAccess && !client.AllSites) {
        for (const core::SiteRecord& site : sites.Sites) {
            const std::string user = values::toUpper(values::trim(site.WebUserName));
            if (!user.empty() && user == values::toUpper(values::trim(client.UserName)) &&
                site.WebPassword == client.Password)
                logo = site.WebLogo;
        }
    }
    if (logo.empty())
        logo = settings.WebLogo;
    if (!logo.empty())
        page += PageFrame::ImageLink(logo) + "<p>";

    page += Markup("<table border=\"1\" bgcolor=\"#FFFFFF\" cellspacing=\"0\" cellpadding=\"3\" "
                   "bordercolorlight=\"#808080\" bordercolordark=\"#FFFFFF\" ") +
        m_frame.TableStyle() + "> \r\n";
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
        page += m_frame.AddTableCell(Markup(title), {.align = Align::Right, .background = colours.gridHeader});
    page += m_frame.AddTableCell(Markup("Last Access"), {.align = Align::Center, .background = colours.gridHeader});
    for (Literal title : {Literal("Today's Alerts"), Literal("Exceptions"), Literal("Spiders")}) {
        if (settings.NoSpiders && title.text == "Spiders")
            continue;
        page += m_frame.AddTableCell(Markup(title), {.align = Align::Right, .background = colours.gridHeader});
    }
    page += "</tr>\r\n";

    int64_t now = 0, today = 0, alerts = 0, exceptions = 0, spiders = 0;
    for (int32_t n = 1; n <= sites.SiteCount(); ++n) {
        const core::SiteRecord& site = sites.site(n);
        if (!site.WebAccess || !m_frame.visible(client, n))
            continue;
        page += Markup("<tr>\r\n") + m_frame.AddTableCell(Markup::number(n), right);
        page += m_frame.AddTableCell(PageFrame::MakeLink(PageFrame::selfLink(client, "?SITETABLE&site=", site.Domain),
                                         Markup::text(site.Domain)),
            {.highlight = true});
        if (site.Paused)
            page += m_frame.AddTableCell(Markup("[Monitoring Paused]"), {.align = Align::Center});
        else
            page += m_frame.AddTableCell(Markup::number(site.CurrentVisitors), right);
        page += m_frame.AddTableCell(Markup::number(site.DayVisitors), right);
        page +=
            m_frame.AddTableCell(Markup::text(values::GeneralDate(site.LastReadDateTime)), {.align = Align::Center});
        page += m_frame.AddTableCell(
            PageFrame::MakeLink(PageFrame::selfLink(client, "?ALERTS&site=", site.Domain),
                Markup::number(site.DayAlerts), {.tooltip = Markup("Click To View Today's Alerts")}),
            rightLink);
        page += m_frame.AddTableCell(
            PageFrame::MakeLink(PageFrame::selfLink(client, "?EXCEPT&site=", site.Domain),
                Markup::number(site.DayExceptions), {.tooltip = Markup("Click To View Exceptions Raised Today")}),
            rightLink);
        if (!settings.NoSpiders)
            page += m_frame.AddTableCell(
                PageFrame::MakeLink(PageFrame::selfLink(client, "?SPIDERS&site=", site.Domain),
                    Markup::number(site.DaySpiders), {.tooltip = Markup("Click To View Today's Spiders")}),
                rightLink);
        page += "</tr>\r\n";
        now += site.CurrentVisitors;
        today += site.DayVisitors;
        alerts += site.DayAlerts;
        exceptions += site.DayExceptions;
        spiders += site.DaySpiders;
    }

    page += Markup("<tr>\r\n") + m_frame.AddTableCell({}) + m_frame.AddTableCell(Markup("Total")) +
        m_frame.AddTableCell(Markup::number(now), right) + m_frame.AddTableCell(Markup::number(today), right) +
        m_frame.AddTableCell({}) + m_frame.AddTableCell(Markup::number(alerts), right) +
        m_frame.AddTableCell(Markup::number(exceptions), right);
    if (!settings.NoSpiders)
        page += m_frame.AddTableCell(Markup::number(spiders), right);
    page += "</tr>\r\n";
    page += m_frame.AddHeaderRow(
        Markup("Click a site to view active visitors. Click site Totals to view today's details. "), columns,
        {.gridHeader = true});
    page += "</table></center>\r\n<p>\r\n";
    page += ReadWebFooter();
    if (settings.WebAccessControl)
        page += m_frame.LogOffBar(client);
    page += m_frame.PoweredByFooter();
    return m_frame.HTMLHeader() + page + m_frame.HTMLFooter();
}

Markup WebPages::sitesDeck(const WebClient& client) const
{
    constexpr auto WML = MarkupLanguage::Wml;
    const core::SiteTable& sites = m_context.sites;
    Markup deck = PageFrame::WMLHeader() + "<card id=\"sites\" title=\"" +
        Markup::text(m_context.branding.AppTitle, WML) + " WAP\"> \r\n";
    if (!m_context.settings.WAPAccess)
        return deck + "<p>WAP access is not enabled on this server.</p>\r\n</card>\r\n" + PageFrame::WMLFooter();

    deck += "<p mode=\"nowrap\">\r\n<small>\r\n<table title=\"Monitored Sites\" columns=\"4\" align=\"LRRR\">\r\n"
            "<tr><td>Site</td><td>Now</td><td>Alerts</td><td>Exc</td></tr>\r\n";
    std::vector<int32_t> shown;
    for (int32_t n = 1; n <= sites.SiteCount(); ++n) {
        const core::SiteRecord& site = sites.site(n);
        if (!site.WebAccess || !m_frame.visible(client, n))
            continue;
        shown.push_back(n);
        deck += Markup("<tr>\r\n<td><a href=\"#site") + Markup::number(n) + "\">" + Markup::text(site.Name, WML) +
            "</a></td>\r\n<td>" + Markup::number(site.CurrentVisitors) + "</td><td>" + Markup::number(site.DayAlerts) +
            "</td>\r\n<td>" + Markup::number(site.DayExceptions) + "</td>\r\n</tr>\r\n";
    }
    deck += "</table>\r\n</small>\r\n</p>\r\n</card>\r\n\r\n";

    for (int32_t n : shown) {
        const core::SiteRecord& site = sites.site(n);
        deck += Markup("<card id=\"site") + Markup::number(n) + "\" title=\"" + Markup::text(site.Name, WML) +
            "\">\r\n<do type=\"accept\" label=\"Sites\" >\r\n<go href=\"#sites\" />\r\n</do>\r\n";
        if (site.CurrentVisitors < 1) {
            deck += Markup("<p>No current visitors since ") +
                Markup::text(values::Format(site.LastReadDateTime, "Short Date"), WML) + " " +
                Markup::text(values::Format(site.LastReadDateTime, "hh:mm:ss"), WML) + "</p>\r\n";
        } else {
            deck += "<p align=\"left\" mode=\"nowrap\">\r\n<small>\r\n<table title=\"Current Visitors\" "
                    "columns=\"3\">\r\n<tr><td>No.</td><td>DNS</td><td>Page</td></tr>\r\n";
            for (const core::CurrentVisitor& visitor : m_context.visitors) {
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

std::string WebPages::VisitorsTable(const WebClient& client, std::string_view domain) const
{
    Markup page = m_frame.HTMLHeader(m_frame.appTitle() + ": " + Markup::text(domain)) + m_frame.PageBanner(client);
    const std::string wanted = values::toUpper(values::trim(domain));
    const core::SiteTable& sites = m_context.sites;
    if (wanted == "ALL") {
        page += siteTable(client, 0);
    } else if (wanted.empty()) {
        for (int32_t n = 1; n <= sites.SiteCount(); ++n)
            page += siteTable(client, n);
    } else {
        int32_t found = 0;
        for (int32_t n = 1; n <= sites.SiteCount() && found == 0; ++n) {
            const core::SiteRecord& site = sites.site(n);
            if (site.WebAccess && m_frame.visible(client, n) && values::toUpper(values::trim(site.Domain)) == wanted)
                found = n;
        }
        page += found != 0 ? siteTable(client, found) : m_frame.NotMonitoredPage(domain);
    }
    page += PageFrame::OpenWindowScript();
    page += m_frame.HTMLFooter();
    return std::move(page).str();
}

std::string WebPages::SiteTable(const WebClient& client, int32_t logNo) const { return siteTable(client, logNo).str(); }

Markup WebPages::siteTable(const WebClient& client, int32_t logNo) const
{
    const core::SiteTable& sites = m_context.sites;
    if (logNo < 0 || logNo > sites.SiteCount()) {
        m_frame.report("Interface.SiteTable", "Subscript out of range");
        return {};
    }
    if (logNo >= 1 && !m_frame.visible(client, logNo))
        return {};
    // Bars need a web client's slot; callers from D-Bus ask with 0 (no bars) or below (no button).
    const bool bars = client.IsWebClient;
    Markup out;
    if (bars)
        out += Markup("<center>") + m_frame.BackToSitesBar(client) + "\r\n";
    const WebColours& colours = m_frame.colours();
    out += Markup("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"  bgcolor=\"") + colours.gridBack +
        "\" bordercolorlight=\"" + colours.grid + "\" bordercolordark=\"#FFFFFF\" " + m_frame.TableStyle() + "> \r\n";

    const auto visitorRows = [&](int32_t site) {
        for (int32_t i = 1; i <= m_context.visitors.CurrentVisitorCount(); ++i) {
            if (m_context.visitors[i].SiteNumber == site)
                out += AddVisitorRow(i);
        }
    };
    if (logNo >= 1) {
        const core::SiteRecord& site = sites.site(logNo);
        out += AddVisitorsHeader(logNo);
        visitorRows(logNo);
        Markup closing = Markup::number(site.CurrentVisitors);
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
        int64_t total = 0;
        for (int32_t n = 1; n <= sites.SiteCount(); ++n) {
            if (!m_frame.visible(client, n))
                continue;
            out += AddVisitorsHeader(n);
            visitorRows(n);
            out += m_frame.AddHeaderRow(Markup::number(sites.site(n).CurrentVisitors) + " Active Visitors",
                VISITOR_COLUMNS, {.gridHeader = true, .white = true});
            total += sites.site(n).CurrentVisitors;
        }
        out += m_frame.AddHeaderRow(
            Markup::number(total) + " Total Active Visitors", VISITOR_COLUMNS, {.bold = true, .gridHeader = true});
    }
    out += "</table>\r\n";
    if (logNo >= 1 && !sites.site(logNo).WebLogo.empty())
        out += Markup("<p>") + PageFrame::ImageLink(sites.site(logNo).WebLogo);
    out += "</center>\r\n";
    if (bars)
        out += m_frame.BackToSitesBar(client) + "\r\n";
    out += "\r\n";
    return out;
}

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
    static constexpr Heading HEADINGS[] = {{"No", Align::Left}, {"Visit", Align::Right}, {"DNS Name", Align::Left},
        {"On Page", Align::Left}, {"Start Time", Align::Center}, {"Last Time", Align::Center}, {"Browser", Align::Left},
        {"Loc", Align::Left}, {"Referrer", Align::Left}};
    out += "<tr>\r\n";
    for (const Heading& h : HEADINGS)
        out += m_frame.AddTableCell(Markup(h.title), {.align = h.align, .background = colours.gridHeader});
    out += "</tr>";
    return out;
}

Markup WebPages::AddVisitorRow(int32_t visitorIndex) const
{
    const core::CurrentVisitor& visitor = m_context.visitors[visitorIndex];
    const std::string& domain = m_context.sites.site(visitor.SiteNumber).Domain;
    Markup out("<tr>\r\n");
    out.reserve(2048);
    const Markup number = Markup::number(visitor.VisitorNumber);
    const Markup details = PageFrame::visitDetailsScript(domain, visitor.IPAddress, visitor.VisitNumber);
    out += m_frame.AddTableCell(details.empty()
            ? number
            : PageFrame::MakeLink(details, number, {.tooltip = Markup("Click To View Visit Details")}),
        {.highlight = true});
    const Markup visit = Markup::number(visitor.VisitNumber);
    const Markup previous = PageFrame::previousVisitsScript(domain, visitor.IPAddress);
    out += m_frame.AddTableCell(previous.empty()
            ? visit
            : PageFrame::MakeLink(previous, visit, {.tooltip = Markup("Click To View Previous Visits")}),
        {.highlight = true});
    out += m_frame.AddTableCell(
        Markup::text(displayName(visitor)), {.fontColour = visitor.Idle ? Markup("#FF0000") : Markup()});
    out += m_frame.AddTableCell(
        PageFrame::MakeLink(pageAddress(domain, visitor.CurrentPage), Markup::text(visitor.CurrentPage)),
        {.background = visitor.LastStatus == 404 ? Markup("Red") : Markup(), .highlight = true});
    out += m_frame.AddTableCell(hms(visitor.StartTime));
    out += m_frame.AddTableCell(hms(visitor.LastHitTime));
    out += m_frame.AddTableCell(visitor.IsSpider ? Markup("Spider") : Markup::text(visitor.Browser));
    out += m_frame.AddTableCell(Markup::text(visitor.CountryName));
    out += m_frame.AddTableCell(PageFrame::outsideLink(visitor.Referrer), {.highlight = true});
    out += "</tr>";
    return out;
}

}  // namespace ostrel::webaccess
