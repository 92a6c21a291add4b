// SPDX-License-Identifier: GPL-3.0-or-later
// A visit's details and a visitor's previous visits, read from the Visitor, Visits and Pages
// tables through the database layer's controls, which stay on their usual tag (key0).
#include "WebPages.h"

#include "core/visits/VisitDatabase.h"
#include "core/visits/VisitTables.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

namespace ostrel::webaccess {

namespace {

using core::VisitTables::ipKey;
using core::VisitTables::siteKey;

// Builds two HTML pages from the visit database: one visit with its page requests, and the visits
// of one address to one site. Both split the request value with parseVisitorValue, resolve the
// domain to a site the client may see, then search by keys joined from address and site. The
// tables are shared state: a search moves a table's current record, field and dateField read from
// that record, and LastTableResult holds the latest outcome, 0 for success. So a search must
// succeed before fields are read. Without an open database the pages keep their headings but have
// no data rows.
constexpr int PREVIOUS_VISITS_LIMIT = 200;
/// The width the details page pads an address to, as the original field had it; longer (IPv6)
/// addresses are shown whole.
constexpr size_t SHOWN_ADDRESS_WIDTH = 15;

// Reads from the table's current record, so the caller must have positioned it. Only trailing
// blanks go; leading ones stay, which is why the numeric columns of the previous visits are
// trimmed again.
std::string field(tablestore::TBDBF& table, std::string_view name)
{
    return std::string(values::trimRight(table.FieldValue(name).toString()));
}

// A value that does not convert to a date gives an empty text, so one bad record leaves a gap in
// its cell and the page is still built.
std::string dateField(tablestore::TBDBF& table, std::string_view name)
{
    const values::Result<values::Date> date = table.FieldValue(name).toDate();
    return date ? values::Format(*date, "Short Date") : std::string();
}

/// The site's domain as page links start with it: "http://" before a "www" domain.
std::string linkDomain(const core::SiteRecord& site)
{
    return values::startsWithNoCase(site.Domain, "www") ? "http://" + site.Domain : site.Domain;
}

Markup pageLink(const std::string& domain, std::string_view page)
{
    const std::string trimmed(values::trim(page));
    const std::string target = domain + "/" + trimmed;
    auto web = webTarget(target);
    return PageFrame::MakeLink(web ? *web : relativeTarget(target), Markup::text(trimmed));
}

}  // namespace

// With withVisit the value has the form "domain:address!visit", otherwise "domain:address". A
// value without any colon returns the defaults, whose empty domain is then left to the callers'
// site lookup.
WebPages::VisitorValue WebPages::parseVisitorValue(std::string_view value, bool withVisit)
{
    VisitorValue out;
    const auto addressOf = [withVisit](
                               std::string_view rest) { return withVisit ? rest.substr(0, rest.find('!')) : rest; };
    // An IPv6 address holds colons itself: split where the rest is an address.
    size_t split = std::string_view::npos;
    for (size_t at = value.find(':'); at != std::string_view::npos; at = value.find(':', at + 1)) {
        if (isAddress(addressOf(value.substr(at + 1)))) {
            split = at;
            break;
        }
    }
    // Where no remainder is an address, the last colon decides, so the domain can still be looked
    // up.
    if (split == std::string_view::npos)
        split = value.rfind(':');
    if (split == std::string_view::npos)
        return out;
    out.domain = std::string(value.substr(0, split));
    const std::string_view rest = value.substr(split + 1);
    if (!withVisit) {
        out.address = std::string(rest);
        return out;
    }
    // Without "!" the address stays empty and the visit number 0, but visitNoValid stays true:
    // only a number that is present and fails to convert counts as a type mismatch.
    const size_t bang = rest.find('!');
    if (bang == std::string_view::npos)
        return out;
    out.address = std::string(rest.substr(0, bang));
    const values::Result<int32_t> number = values::CLng(rest.substr(bang + 1));
    out.visitNoValid = number.ok();
    out.visitNo = number.valueOr(0);
    return out;
}

std::string WebPages::VisitorDetailsTable(const WebClient& client, std::string_view domainVisitor) const
{
    return visitorDetails(client, domainVisitor).str();
}

Markup WebPages::visitorDetails(const WebClient& client, std::string_view domainVisitor) const
{
    const VisitorValue value = parseVisitorValue(domainVisitor, true);
    // Site numbers start at 1, so 0 means no site. A domain the client may not see gets the same
    // page as an unknown one. This comes before the visit number check, so a malformed number is
    // reported only for a visible site.
    const int32_t siteNo = m_frame.findVisibleSite(client, value.domain);
    if (siteNo == 0)
        return m_frame.NotMonitoredPage(value.domain);
    if (!value.visitNoValid) {
        m_frame.report("Interface.VisitorDetailsTable", "Type mismatch");
        return {};
    }
    const core::SiteRecord& site = m_context.sites.site(siteNo);
    Markup text = Markup("<p><br><center><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                         "bordercolorlight=\"#808080\" bordercolordark=\"#FFFFFF\" ") +
        m_frame.TableStyle() + "> \r\n";
    text += m_frame.AddHeaderRow(
        m_frame.ProductLink() + ":" + m_frame.headingDomain(site) + " [Visitor Information] ", 3, {.bold = true});

    core::VisitDatabase* db = m_context.database;
    // Keeps the outcome in the shared LastTableResult as well as returning it; on success the
    // table's current record is the one that the field reads below use.
    const auto found = [db](tablestore::TBDBF& table, const std::string& key) {
        db->LastTableResult = table.GetEqual(key);
        return db->LastTableResult == 0;
    };
    using namespace core::VisitTables;
    // The order matters: the null and open checks guard the searches, and both searches must
    // succeed because the rows below mix fields of the visitor and the visit. The visit key
    // includes today's date, so the same visit number from another day is not matched.
    if (db && db->DatabaseOpen() &&
        found(db->TBVISITS, visitRecordKey(value.address, site.Name, m_context.state.Today, value.visitNo)) &&
        found(db->TBVIS, visitorRecordKey(value.address, site.Name))) {
        tablestore::TBDBF& visitor = db->TBVIS;
        tablestore::TBDBF& visit = db->TBVISITS;
        std::string shownAddress = value.address;
        if (shownAddress.size() < SHOWN_ADDRESS_WIDTH)
            shownAddress.resize(SHOWN_ADDRESS_WIDTH, ' ');
        const std::string country = field(visitor, "Country");
        const std::string countryName = m_context.countries ? m_context.countries->CountryName(country) : "";
        text += m_frame.AddTableRow(Markup("Number Of Visits"), Markup::text(field(visitor, "Visits")), false);
        text += m_frame.AddTableRow(Markup("First Visit"),
            Markup::text(dateField(visitor, "FirstVDate") + " " + field(visitor, "FirstVTime")), false);
        text += m_frame.AddTableRow(Markup("IP Address"), Markup::text(shownAddress), false);
        text += m_frame.AddTableRow(Markup("DNS"), Markup::text(field(visitor, "DNS")), false);
        text += m_frame.AddTableRow(Markup("Location"), Markup::text(countryName), false);
        text += m_frame.AddTableRow(Markup("Session Started"),
            Markup::text(dateField(visit, "VisitDate") + " " + field(visit, "VisitTime")), false);
        text += m_frame.AddTableRow(Markup("Browser"), Markup::text(field(visit, "Browser")), false);
        text += m_frame.AddTableRow(Markup("Referrer"), PageFrame::outsideLink(field(visit, "Referrer")), true);
        if (field(visit, "Spider") == "Y")
            text +=
                m_frame.AddTableRow(Markup("Spider"), Markup("Yes: ") + Markup::text(field(visit, "SpiderT")), false);

        const Markup heading = m_frame.colours().gridHeader;
        text += Markup("<tr>") +
            m_frame.AddTableCell(Markup("Time"), {.align = Align::Center, .bold = true, .background = heading}) +
            m_frame.AddTableCell(Markup("Page Visited"), {.bold = true, .background = heading}) +
            m_frame.AddTableCell(Markup("Status"), {.align = Align::Right, .bold = true, .background = heading}) +
            "</tr>\r\n";

        // Starts with address, site and visit number, the same three parts the loop compares, so
        // the search lands on the visit's first page record if there is one.
        const std::string key = ipKey(value.address) + siteKey(site.Name) + visitNoText(value.visitNo);
        const std::string domain = linkDomain(site);
        tablestore::TBDBF& pages = db->TBPG;
        int64_t count = 0;
        // The search may land on a record of another visit, so each record is compared before it
        // is used, and the first mismatch or failed read ends the loop. The success test comes
        // first because the fields mean nothing after a failed read. The comparison takes the
        // stored text untrimmed, against the same key parts that built the search key.
        for (db->LastTableResult = pages.GetGreaterThanOrEqual(key);
             db->LastTableResult == 0 && pages.FieldValue("Site").toString() == siteKey(site.Name) &&
             pages.FieldValue("IP").toString() == ipKey(value.address) &&
             pages.FieldValue("VisitNo").toString() == visitNoText(value.visitNo);
             db->LastTableResult = pages.GetNext(values::Variant(key))) {
            // A status that is 0 or does not convert is shown as an empty cell rather than as "0".
            const int32_t status = pages.FieldValue("Status").toLong().valueOr(0);
            text += Markup("<tr>") +
                m_frame.AddTableCell(Markup::text(field(pages, "PageTime")), {.align = Align::Center}) +
                m_frame.AddTableCell(pageLink(domain, field(pages, "Page")), {.highlight = true}) +
                m_frame.AddTableCell(status == 0 ? Markup() : Markup::number(status), {.align = Align::Right}) +
                "</tr>\r\n";
            ++count;
        }
        // Builds the "domain:address" form, without "!", that previousVisits parses. The domain is
        // percent-encoded because it goes into a query string.
        const Markup previous = PageFrame::path(client) +
            "?PREVIOUS&domain=" + Markup::text(percentEncode(site.Domain)) + ":" +
            Markup::text(values::trim(value.address));
        text += m_frame.AddHeaderRow(
            Markup::number(count) + " Pages Visted " + m_frame.PageButton(Markup("Previous Visits"), previous), 3,
            {.gridHeader = true});
        text += "\r\n";
    }
    // Closes the table opened before the search, so it must stay outside the condition: a visit
    // that is not found still gives a complete page.
    text += "</table></center>\r\n";
    return m_frame.HTMLHeader(Markup("Visit Details"), true) + text + m_frame.HTMLFooter();
}

std::string WebPages::PreviousVisitsTable(const WebClient& client, std::string_view domainVisitor) const
{
    return previousVisits(client, domainVisitor).str();
}

Markup WebPages::previousVisits(const WebClient& client, std::string_view domainVisitor) const
{
    const VisitorValue value = parseVisitorValue(domainVisitor, false);
    const int32_t siteNo = m_frame.findVisibleSite(client, value.domain);
    if (siteNo == 0)
        return m_frame.NotMonitoredPage(value.domain);
    const core::SiteRecord& site = m_context.sites.site(siteNo);
    core::VisitDatabase* db = m_context.database;
    const bool open = db && db->DatabaseOpen();
    using namespace core::VisitTables;

    // Stays empty when the database is closed or the visitor has no record; the heading then shows
    // no host name, and the visits are still searched for.
    std::string host;
    if (open) {
        db->LastTableResult = db->TBVIS.GetEqual(visitorRecordKey(value.address, site.Name));
        if (db->LastTableResult == 0)
            host = field(db->TBVIS, "DNS");
    }
    Markup text = Markup("<p><br><center><table border=\"1\" bgcolor=\"#FFFFFF\" cellspacing=\"0\" cellpadding=\"3\" "
                         "bordercolorlight=\"#808080\" bordercolordark=\"#FFFFFF\" ") +
        m_frame.TableStyle() + "> \r\n";
    text += m_frame.AddHeaderRow(
        Markup("Previous Visits For ") + Markup::text(host) + " On " + m_frame.headingDomain(site), 10, {.bold = true});

    struct Heading {
        Literal title;
        Align align;
    };
    // The order must match the cells of each visit row below, and the count, 10, must match the
    // number passed to both AddHeaderRow calls. A new column means changing all of these.
    static constexpr Heading HEADINGS[] = {{"No", Align::Left}, {"Date", Align::Center}, {"Time", Align::Center},
        {"First Page", Align::Left}, {"Last Page", Align::Left}, {"Mins On Site", Align::Right},
        {"Pages Seen", Align::Right}, {"Browser", Align::Left}, {"Spider", Align::Left}, {"Referrer", Align::Left}};
    text += "<tr>\r\n";
    for (const Heading& h : HEADINGS)
        text += m_frame.AddTableCell(Markup(h.title), {.align = h.align, .background = m_frame.colours().gridHeader});
    text += "\r\n</tr>\r\n";

    int count = 0;
    if (open) {
        tablestore::TBDBF& visits = db->TBVISITS;
        const std::string key = ipKey(value.address) + siteKey(site.Name);
        const std::string domain = linkDomain(site);
        // Runs while the address matches and fewer than 200 rows are written. As count rises only
        // for written rows, skipped records do not use up the limit.
        for (db->LastTableResult = visits.GetGreaterThanOrEqual(key); db->LastTableResult == 0 &&
             visits.FieldValue("IP").toString() == ipKey(value.address) && count < PREVIOUS_VISITS_LIMIT;
             db->LastTableResult = visits.GetNext(values::Variant(key))) {
            // Another site's record is passed over rather than ending the loop; continue still
            // runs the GetNext step, so the search moves on.
            if (visits.FieldValue("Site").toString() != siteKey(site.Name))
                continue;
            text += Markup("<tr>\r\n") + m_frame.AddTableCell(Markup::text(field(visits, "VisitNo"))) +
                m_frame.AddTableCell(Markup::text(dateField(visits, "VisitDate")), {.align = Align::Center}) +
                m_frame.AddTableCell(Markup::text(field(visits, "VisitTime")), {.align = Align::Center}) +
                m_frame.AddTableCell(pageLink(domain, field(visits, "FirstPage")), {.highlight = true}) +
                m_frame.AddTableCell(pageLink(domain, field(visits, "LastPage")), {.highlight = true}) +
                m_frame.AddTableCell(Markup::text(values::trim(field(visits, "MinsOn"))), {.align = Align::Right}) +
                m_frame.AddTableCell(Markup::text(values::trim(field(visits, "PagesSeen"))), {.align = Align::Right}) +
                m_frame.AddTableCell(Markup::text(field(visits, "Browser"))) +
                (field(visits, "Spider") == "Y" ? m_frame.AddTableCell(Markup("Y"), {.align = Align::Center})
                                                : m_frame.AddTableCell({})) +
                m_frame.AddTableCell(PageFrame::outsideLink(field(visits, "Referrer")), {.highlight = true}) +
                "</tr>\r\n";
            ++count;
        }
    }
    // Counts the rows shown, so a visitor with more than 200 visits reads "200 Previous Visits".
    text += m_frame.AddHeaderRow(Markup::number(count) + " Previous Visits", 10, {.gridHeader = true});
    text += "\r\n</table></center>\r\n";
    return m_frame.HTMLHeader(Markup("Previous Visits"), true) + text + m_frame.HTMLFooter();
}

}  // namespace ostrel::webaccess
