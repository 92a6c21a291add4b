// SPDX-License-Identifier: GPL-3.0-or-later
// Today's alerts (with the alert-types list), spiders and exceptions of one site, copied from the
// main window's grids so that they show what the desktop shows, and the optional page footer.
#include "WebPages.h"

#include "core/SharedHelpers.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <fstream>

namespace ostrel::webaccess {

namespace {

/// The footer is the operator's own file; more than this is not a footer.
constexpr std::streamsize MAX_FOOTER_BYTES = 1 << 20;

// One column of a heading row. The number of these given to headings() must equal the column count
// that the same page passes to AddHeaderRow: 3 for alert types, 8 for alerts, 7 for spiders, 4 for
// exceptions.
struct Heading {
    Literal title;
    Align align;
};

// Writes one complete table row. Titles are literals and become Markup directly, while values from
// the grids go through Markup::text.
Markup headings(const PageFrame& frame, std::initializer_list<Heading> list)
{
    Markup out("<tr>\r\n");
    for (const Heading& h : list)
        out += frame.AddTableCell(Markup(h.title), {.align = h.align, .background = frame.colours().gridHeader});
    return out + "</tr>\r\n";
}

/// A counter as the headings write it, after one blank.
Markup count(int64_t n) { return Markup(" ") + Markup::number(n); }

/// The date and time of a grid cell, as the engine wrote it (values::Format's "Short Date" and
/// "hh:mm:ss", or GeneralDate: both the locale-free ISO form); nullopt for any other text.
std::optional<values::Date> cellTime(const core::Grid& grid, int row, int col)
{
    return values::Date::parseIso(grid.text(row, col));
}

/// The rows of `grid` of the site that are of `today`, each with its date and time.
template <class Row>
void todaysRows(const core::Grid& grid, int32_t site, values::Date today, int timeCol, Row&& row)
{
    // Starts after the fixed rows. The grid's row index is passed on unchanged and printed in the
    // "No" column, so numbers can have gaps: if row 2 belongs to another site, the page shows 1
    // and 3.
    for (int r = grid.fixedRows(); r < grid.rowCount(); ++r) {
        if (values::Val(grid.text(r, core::SITE_NUMBER_COL)) != site)
            continue;
        const std::optional<values::Date> time = cellTime(grid, r, timeCol);
        // A time that cannot be parsed drops the row. The clock part is removed before comparing,
        // so 23:59 today still matches. `today` comes from the program's state, not from the
        // system clock.
        if (time && time->dateOnly() == today)
            row(r, *time);
    }
}

Markup hms(values::Date time) { return Markup::text(values::Format(time, "hh:mm:ss")); }

}  // namespace

// The common start of the pages here. A caller must test `site` first: 0 means that no such site
// is visible to this client, and `page` then already holds the answer to return. With `table` true
// it leaves a <center> and a <table> open, which closeGridPage() closes; with false the caller
// opens its own.
WebPages::GridPageStart WebPages::startGridPage(const WebClient& client, std::string_view domain, bool table) const
{
    GridPageStart start;
    start.page =
        m_frame.HTMLHeader(m_frame.appTitle() + ": " + Markup::text(domain), true) + m_frame.PageBanner(client);
    // The lookup takes the client as well as the domain, so the same domain can give a different
    // result for another client.
    start.site = m_frame.findVisibleSite(client, domain);
    if (start.site == 0) {
        start.page += m_frame.NotMonitoredPage(domain);
    } else if (table) {
        start.page += Markup("<center>\r\n") + m_frame.BackToSitesBar(client) +
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" bordercolorlight=\"#808080\" "
            "bordercolordark=\"#FFFFFF\" " +
            m_frame.TableStyle() + "> \r\n";
    }
    return start;
}

// Ends what startGridPage() opened with `table` true, in reverse order: first the table, then the
// centring, with the site's logo between them. `site` must be the non-zero number that
// startGridPage() found.
Markup WebPages::closeGridPage(const WebClient& client, int32_t site, bool script) const
{
    Markup out("</table>\r\n");
    const std::string& logo = m_context.sites.site(site).WebLogo;
    if (!logo.empty())
        out += Markup("<p>") + PageFrame::ImageLink(logo);
    out += Markup("</center>") + m_frame.BackToSitesBar(client) + "\r\n";
    // Needed only where rows carry the visit script links, so the alerts page asks for it and the
    // spiders and exceptions pages do not.
    if (script)
        out += PageFrame::OpenWindowScript();
    return out + m_frame.HTMLFooter();
}

std::string WebPages::AlertsTypeList(const WebClient& client, std::string_view domain) const
{
    return alertsTypeList(client, domain).str();
}

Markup WebPages::alertsTypeList(const WebClient& client, std::string_view domain) const
{
    // No table yet, because the site may turn out to have too few rules for this page.
    GridPageStart start = startGridPage(client, domain, false);
    if (start.site == 0)
        return start.page;
    const core::SiteRecord& site = m_context.sites.site(start.site);
    // With 0 or 1 rules there is nothing to choose between, so the alerts are shown at once.
    // alertsTable() builds a whole page of its own, and the one begun here is dropped. RuleCount
    // is tested, not the number of enabled rules, so a list with fewer than two types is possible.
    if (site.RuleCount < 2)
        return alertsTable(client, domain);

    Markup page = std::move(start.page);
    page += m_frame.BackToSitesBar(client) +
        "<center><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" bordercolorlight=\"#808080\" "
        "bordercolordark=\"#FFFFFF\" " +
        m_frame.TableStyle() + "> \r\n";
    // count() brings its own leading blank, so 12 alerts read "[Total Today: 12]".
    page += m_frame.AddHeaderRow(Markup("Alerts Raised Today For: ") + m_frame.headingDomain(site) +
            " [Total Today:" + count(site.DayAlerts) + "]",
        3, {.bold = true});
    page += headings(m_frame, {{"No", Align::Right}, {"Name", Align::Left}, {"Raised Today", Align::Right}});
    // The link for all alerts is also the stem for the single types: "&alertno=3" is appended for
    // rule 3, and alertsTable() takes it off the domain again. Both ends must keep the same
    // spelling.
    const Markup all = PageFrame::selfLink(client, "?ALERTSTABLE&site=", site.Domain);
    for (const core::AlertRule& rule : m_context.sites.AlertRules) {
        // The rules of all sites share one table, so the site is tested for each.
        if (rule.Site != start.site || !rule.AlertEnabled)
            continue;
        page += Markup("<tr>\r\n") + m_frame.AddTableCell(Markup::number(rule.AlertNo), {.align = Align::Right}) +
            m_frame.AddTableCell(PageFrame::MakeLink(all + "&alertno=" + Markup::number(rule.AlertNo),
                                     Markup::text(rule.Name), {.tooltip = Markup("Click To View Alerts")}),
                {.highlight = true}) +
            m_frame.AddTableCell(Markup::number(rule.HitCount), {.align = Align::Right}) + "</tr>\r\n";
    }
    page += Markup("<tr>\r\n") + m_frame.AddTableCell({}) +
        m_frame.AddTableCell(
            PageFrame::MakeLink(all, Markup("All Alerts"), {.tooltip = Markup("Click To View All Alerts")}),
            {.highlight = true}) +
        m_frame.AddTableCell(Markup::number(site.DayAlerts), {.align = Align::Right}) + "</tr>\r\n";
    page += m_frame.AddHeaderRow(Markup("Click an Alert Type to view the alerts list."), 3, {.gridHeader = true});
    // Closed here and not through closeGridPage(), so this page has no logo and no script.
    return page + "</table></center>" + m_frame.BackToSitesBar(client) + "\r\n" + m_frame.HTMLFooter();
}

std::string WebPages::AlertsTable(const WebClient& client, std::string_view domain) const
{
    return alertsTable(client, domain).str();
}

// `domain` may carry a rule number, as the links of the alert types page do. Three cases follow:
// no number shows all of today's alerts; a known number shows that rule's; a number the site does
// not have filters the rows all the same, but leaves `rule` null.
Markup WebPages::alertsTable(const WebClient& client, std::string_view domain) const
{
    int32_t ruleNo = 0;
    if (const size_t at = domain.find("&alertno="); at != std::string_view::npos) {
        // 9 is the length of "&alertno=". In "a.org&alertno=3" the mark is at 5, so the number is
        // read from position 14.
        const values::Result<int32_t> number = values::CLng(domain.substr(at + 9));
        if (!number) {
            m_frame.report("Interface.AlertsTable", number.error().message);
            // Text that is not a number is reported and gives an empty result, not a page.
            return {};
        }
        ruleNo = *number;
        // Cut only after the number has been read, and before the site lookup, which needs the
        // bare domain.
        domain = domain.substr(0, at);
    }
    GridPageStart start = startGridPage(client, domain, true);
    if (start.site == 0)
        return start.page;
    const core::SiteRecord& site = m_context.sites.site(start.site);
    const core::AlertRule* rule = nullptr;
    if (ruleNo != 0) {
        for (const core::AlertRule& r : m_context.sites.AlertRules) {
            // Both must match: the number is looked for among this site's rules only. AlertEnabled
            // is not tested, so a link to a rule since disabled still opens.
            if (r.Site == start.site && r.AlertNo == ruleNo) {
                rule = &r;
                break;
            }
        }
    }

    Markup page = std::move(start.page);
    Markup heading = Markup("Alerts Raised Today For: ") + m_frame.headingDomain(site);
    // Reads, for 3 hits among 10 alerts, " [Name: 3 Total: 10]". For an unknown rule number
    // neither branch runs and the heading ends with the domain.
    if (rule)
        heading += Markup(" [") + Markup::text(rule->Name) + ":" + count(rule->HitCount) +
            " Total:" + count(site.DayAlerts) + "]";
    else if (ruleNo == 0)
        heading += Markup(" [Total Today:") + count(site.DayAlerts) + "]";
    page += m_frame.AddHeaderRow(heading, 8, {.bold = true});
    page += headings(m_frame,
        {{"No", Align::Right}, {"Visit", Align::Right}, {"Start Time", Align::Center}, {"Start Page", Align::Left},
            {"DNS", Align::Left}, {"Mins On Site", Align::Right}, {"Loc", Align::Left}, {"Referrer", Align::Left}});

    const core::Grid& grid = m_context.grids.logGrid;
    Markup visitBackground;
    // The visit cells take the rule's colour only when one rule is shown; on the page of all
    // alerts the background stays empty.
    if (rule) {
        const std::string colour = core::ColourToHTML(rule->AlertColor);
        if (!colour.empty())
            visitBackground = Markup::colour(colour, "#FFFFFF");
    }
    todaysRows(grid, start.site, m_context.state.Today, core::ALERT_COL_TIME, [&](int row, values::Date time) {
        // Compares with the requested number and not with `rule`, so an unknown number does not
        // fall back to showing every alert.
        if (ruleNo != 0 && values::Val(grid.text(row, core::ALERT_COL_RULE)) != ruleNo)
            return;
        const std::string& key = grid.rowData(row);
        const size_t colon = key.find(':');
        // The address is what follows the first colon, so a key "12:ab:cd" gives "ab:cd". Without
        // a colon it is empty. It is a view into the grid's own key and is used only within this
        // row.
        const std::string_view address =
            colon == std::string::npos ? std::string_view() : values::trim(std::string_view(key).substr(colon + 1));
        const std::string& visitText = grid.text(row, core::ALERT_COL_VISIT);
        const values::Result<int32_t> visitNo = values::CLng(visitText);
        // A visit cell that is not a number gives no script, and the row number is then written
        // without a link.
        const Markup details = visitNo ? PageFrame::visitDetailsScript(site.Domain, address, *visitNo) : Markup();
        const Markup previous = PageFrame::previousVisitsScript(site.Domain, address);
        // Carries the grid's marking over to the page: a DNS cell with this foreground is written
        // in red, and another is left without a font colour.
        const bool red = grid.cell(row, core::ALERT_COL_DNS).foreColour == core::GridColourOption(255);

        page += Markup("<tr>\r\n");
        page += m_frame.AddTableCell(details.empty()
                ? Markup::number(row)
                : PageFrame::MakeLink(details, Markup::number(row), {.tooltip = Markup("Click To View Visit Details")}),
            {.align = Align::Right, .highlight = true});
        // The visit text is shown even when it is no number; only the link depends on `previous`.
        page += m_frame.AddTableCell(previous.empty() ? Markup::text(visitText)
                                                      : PageFrame::MakeLink(previous, Markup::text(visitText),
                                                            {.tooltip = Markup("Click To View Previous Visits")}),
            {.align = Align::Right, .background = visitBackground, .highlight = true});
        page += m_frame.AddTableCell(hms(time), {.align = Align::Center});
        page += m_frame.AddTableCell(Markup::text(grid.text(row, core::ALERT_COL_PAGE)));
        page += m_frame.AddTableCell(
            Markup::text(grid.text(row, core::ALERT_COL_DNS)), {.fontColour = red ? Markup("Red") : Markup()});
        page += m_frame.AddTableCell(Markup::text(grid.text(row, core::ALERT_COL_MINS)), {.align = Align::Center});
        page += m_frame.AddTableCell(Markup::text(grid.text(row, core::ALERT_COL_LOC)));
        page +=
            m_frame.AddTableCell(PageFrame::outsideLink(grid.text(row, core::ALERT_COL_REFERRER)), {.highlight = true});
        page += "</tr>\r\n";
    });

    Markup closing;
    // An unknown rule number takes the other branch and so closes with the site's total, even
    // though the rows were filtered.
    if (rule)
        closing = Markup::text(rule->Name) + ":" + count(rule->HitCount) + " Total:" + count(site.DayAlerts) +
            ". Click a Visit Number to view the visit details.";
    else
        closing =
            Markup::number(site.DayAlerts) + " Alerts Raised Today. Click a Visit Number to view the visit details.";
    page += m_frame.AddHeaderRow(closing, 8, {.gridHeader = true});
    // The script is asked for because the row and visit numbers above link to it.
    return page + closeGridPage(client, start.site, true);
}

std::string WebPages::SpidersTable(const WebClient& client, std::string_view domain) const
{
    return spidersTable(client, domain).str();
}

// The same course as alertsTable() without a rule filter: start, stop if the site is 0, heading,
// today's rows, closing line.
Markup WebPages::spidersTable(const WebClient& client, std::string_view domain) const
{
    GridPageStart start = startGridPage(client, domain, true);
    if (start.site == 0)
        return start.page;
    const core::SiteRecord& site = m_context.sites.site(start.site);
    Markup page = std::move(start.page);
    page += m_frame.AddHeaderRow(Markup("Spiders Spotted Today For: ") + m_frame.headingDomain(site) +
            " [Total Today:" + count(site.DaySpiders) + "]",
        7, {.bold = true});
    page += headings(m_frame,
        {{"No", Align::Left}, {"DNS", Align::Left}, {"Search Engine", Align::Left}, {"Time", Align::Center},
            {"Page Scanned", Align::Center}, {"Loc", Align::Left}, {"Referrer", Align::Left}});
    const core::Grid& grid = m_context.grids.spiderGrid;
    // The lambda appends to `page` by reference, which holds because todaysRows() calls it before
    // returning.
    todaysRows(grid, start.site, m_context.state.Today, core::SPIDER_COL_TIME, [&](int row, values::Date time) {
        page += Markup("<tr>\r\n") + m_frame.AddTableCell(Markup::number(row), {.align = Align::Right}) +
            m_frame.AddTableCell(Markup::text(grid.text(row, core::SPIDER_COL_DNS))) +
            m_frame.AddTableCell(Markup::text(grid.text(row, core::SPIDER_COL_ENGINE))) +
            m_frame.AddTableCell(hms(time), {.align = Align::Center}) +
            m_frame.AddTableCell(Markup::text(grid.text(row, core::SPIDER_COL_PAGE))) +
            m_frame.AddTableCell(Markup::text(grid.text(row, core::SPIDER_COL_LOC))) +
            m_frame.AddTableCell(
                PageFrame::outsideLink(grid.text(row, core::SPIDER_COL_REFERRER)), {.highlight = true}) +
            "</tr>\r\n";
    });
    // DaySpiders is a counter kept with the site, not a count of the rows written; nothing here
    // makes the two agree.
    page += m_frame.AddHeaderRow(Markup::number(site.DaySpiders) + " Spiders Spotted Today", 7, {.gridHeader = true});
    return page + closeGridPage(client, start.site, false);
}

std::string WebPages::ExceptionsTable(const WebClient& client, std::string_view domain) const
{
    return exceptionsTable(client, domain).str();
}

// Follows spidersTable() over the exceptions grid, with four columns and no links in its rows.
Markup WebPages::exceptionsTable(const WebClient& client, std::string_view domain) const
{
    GridPageStart start = startGridPage(client, domain, true);
    if (start.site == 0)
        return start.page;
    const core::SiteRecord& site = m_context.sites.site(start.site);
    Markup page = std::move(start.page);
    page += m_frame.AddHeaderRow(Markup("Exceptions Raised Today For: ") + m_frame.headingDomain(site) +
            " [Total Exceptions Today:" + count(site.DayExceptions) + "]",
        4, {.bold = true});
    page += headings(m_frame,
        {{"No", Align::Left}, {"Exception No", Align::Left}, {"Time", Align::Center}, {"Details", Align::Left}});
    const core::Grid& grid = m_context.grids.exGrid;
    todaysRows(grid, start.site, m_context.state.Today, core::EXCEPTION_COL_TIME, [&](int row, values::Date time) {
        page += Markup("<tr>\r\n") + m_frame.AddTableCell(Markup::number(row), {.align = Align::Right}) +
            m_frame.AddTableCell(Markup::text(grid.text(row, core::EXCEPTION_COL_NUMBER))) +
            m_frame.AddTableCell(hms(time), {.align = Align::Center}) +
            m_frame.AddTableCell(Markup::text(grid.text(row, core::EXCEPTION_COL_DETAILS))) + "</tr>\r\n";
    });
    // Taken from the site's counter, as in the heading, so both lines give the same figure
    // whatever rows the grid still holds.
    page +=
        m_frame.AddHeaderRow(Markup::number(site.DayExceptions) + " Exceptions Raised Today", 4, {.gridHeader = true});
    return page + closeGridPage(client, start.site, false);
}

// Reads the file anew at each call, so an edited footer shows without a restart. A missing file is
// normal and gives an empty footer with no report.
Markup WebPages::ReadWebFooter() const
{
    std::ifstream file(m_context.programFolder / "webfooter.htm", std::ios::binary);
    if (!file)
        return {};
    std::string content;
    std::string line;
    // Stops once 1 << 20 = 1,048,576 bytes have been gathered; what was read up to then is still
    // used. The size is tested between lines, so no line is cut in the middle.
    while (std::getline(file, line) && std::streamsize(content.size()) < MAX_FOOTER_BYTES) {
        // getline() removes only the "\n". Taking off the "\r" too lets files with either line
        // ending come out with one "\r\n" per line.
        if (line.ends_with('\r'))
            line.pop_back();
        content += line;
        content += "\r\n";
    }
    // bad() and not fail(), because reaching the end of the file sets the fail state as well.
    // After a real read error the partial text is dropped.
    if (file.bad())
        return {};
    return Markup::operatorFile(std::move(content));
}

}  // namespace ostrel::webaccess
