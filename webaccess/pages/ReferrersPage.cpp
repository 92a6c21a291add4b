// SPDX-License-Identifier: GPL-3.0-or-later
// The top referrers of a site, read from the Referrers table in the order of its second tag (a
// site's referring hosts, most visits first); the control is back on its usual tag afterwards.
#include "WebPages.h"

#include "core/visits/VisitDatabase.h"
#include "core/visits/VisitTables.h"
#include "values/FixedText.h"

namespace ostrel::webaccess {

namespace {

// Limits the rows written, not the records read: a record passed over for having no visits does
// not use up one of the 200.
constexpr int REFERRERS_LIMIT = 200;
constexpr std::string_view REFERRERS_BY_VISITS = "key1";

}  // namespace

std::string WebPages::ReferrersTable(const WebClient& client, std::string_view domain) const
{
    return referrersTable(client, domain).str();
}

// Builds the whole page as one Markup. An unknown or hidden site ends early with the not-monitored
// page, while a missing or closed database still gives the full table frame, with no rows and "0
// Referring Sites" at its foot.
Markup WebPages::referrersTable(const WebClient& client, std::string_view domain) const
{
    Markup page =
        m_frame.HTMLHeader(m_frame.appTitle() + ": " + Markup::text(domain), true) + m_frame.PageBanner(client);
    int32_t siteNo = m_frame.findVisibleSite(client, domain);
    // For web clients a site with WebReferrers off is turned into "none" here, so it gets the same
    // page as an unknown domain. Other callers skip this test.
    if (siteNo != 0 && client.IsWebClient && !m_context.sites.site(siteNo).WebReferrers)
        siteNo = 0;
    if (siteNo == 0)
        return page + m_frame.NotMonitoredPage(domain);
    const core::SiteRecord& site = m_context.sites.site(siteNo);

    page += m_frame.BackToSiteBar(client, domain) +
        "<center><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" bordercolorlight=\"#808080\" "
        "bordercolordark=\"#FFFFFF\" " +
        m_frame.TableStyle() + "> \r\n";
    page += m_frame.AddHeaderRow(Markup("Top Referring Sites For: ") + m_frame.headingDomain(site), 3, {.bold = true});
    const Markup heading = m_frame.colours().gridHeader;
    page += Markup("<tr>\r\n") + m_frame.AddTableCell(Markup("No"), {.background = heading}) +
        m_frame.AddTableCell(Markup("Visitors"), {.background = heading}) +
        m_frame.AddTableCell(Markup("DNS"), {.background = heading}) + "</tr>\r\n";

    int rows = 0;
    core::VisitDatabase* db = m_context.database;
    if (db && db->DatabaseOpen()) {
        tablestore::TBDBF& referrers = db->TBREF;
        if (referrers.SetCurrentIndex(REFERRERS_BY_VISITS)) {
            // The seek may land on a later site's record when this site has none, so the Site
            // field is compared before each row. The loop ends at the first record of another
            // site, at a nonzero table result or at the row limit.
            for (db->LastTableResult = referrers.GetGreaterThanOrEqual(core::VisitTables::siteKey(site.Name));
                 rows < REFERRERS_LIMIT && db->LastTableResult == 0 &&
                 values::trim(referrers.FieldValue("Site").toString()) == site.Name;
                 db->LastTableResult = referrers.SkipRecords(1)) {
                const int32_t visits = referrers.FieldValue("Visits").toLong().valueOr(0);
                // The continue still runs SkipRecords in the loop header, so the walk moves on to
                // the next record.
                if (visits <= 0)
                    continue;
                const std::string name(values::trim(referrers.FieldValue("Name").toString()));
                // The increment inside the expression numbers the rows from 1 and feeds both the
                // limit test and the count in the closing row.
                page += Markup("<tr>\r\n") + m_frame.AddTableCell(Markup::number(++rows), {.align = Align::Right}) +
                    m_frame.AddTableCell(Markup::number(visits), {.align = Align::Right}) +
                    m_frame.AddTableCell(PageFrame::outsideLink(name), {.highlight = true}) + "</tr>\r\n";
            }
        }
        // Back on the tag the database layer's upserts expect, whatever happened above.
        referrers.SetCurrentIndex(core::VisitTables::KEY0);
    }
    page += m_frame.AddHeaderRow(Markup::number(rows) + " Referring Sites", 3, {.gridHeader = true});
    return page + "</table></center>" + m_frame.BackToSiteBar(client, domain) + "\r\n" + m_frame.HTMLFooter();
}

}  // namespace ostrel::webaccess
