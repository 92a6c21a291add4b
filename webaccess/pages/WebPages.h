// SPDX-License-Identifier: GPL-3.0-or-later
// WebPages: the pages and decks of the web access, each built whole from the monitor's live
// state on every call: the sites page and WML deck, the visitor tables, a visit's details and a
// visitor's previous visits (from the visit tables), today's alerts, spiders and exceptions (from
// the main window's grids), the login pages and the top referrers (from the Referrers table).
// SitePages.cpp, VisitPages.cpp, GridPages.cpp, LoginPages.cpp and ReferrersPage.cpp hold them.
// Nothing is written and nothing cached, except that the visit and referrer pages move the
// current record of the table controls they search, which the database layer allows.
#pragma once

#include "PageFrame.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::webaccess {

/**
 * The page builders. Built by the wiring class over the monitor's state; called by the web
 * server's dispatch and the D-Bus interface on the UI thread, between scans, so the state does
 * not change while a page is built. A run-time error of a page is reported under its label
 * ("Interface.SitesTable") without a box and gives an empty text.
 */
class WebPages {
public:
    explicit WebPages(const PageContext& context);

    const PageFrame& frame() const { return m_frame; }

    // --- sites and visitors ---
    /// The sites page, or the WML sites deck for a WAP client. Needs a web client (1 to 100).
    std::string SitesTable(const WebClient& client) const;
    /// The open visits of the site with `domain`; of every site, a table each, for an empty
    /// domain; of all sites in one table for "ALL".
    std::string VisitorsTable(const WebClient& client, std::string_view domain) const;
    /// The visitor table of site `logNo` (0: all sites in one table) with its bars: a fragment.
    /// A negative client number leaves out the bars and the referrer button.
    std::string SiteTable(const WebClient& client, int32_t logNo) const;

    // --- one visitor, from the visit tables ---
    /// Today's visit of "domain:address!visit" with its pages.
    std::string VisitorDetailsTable(const WebClient& client, std::string_view domainVisitor) const;
    /// The first 200 visits of "domain:address" to the site.
    std::string PreviousVisitsTable(const WebClient& client, std::string_view domainVisitor) const;

    // --- today's grids ---
    std::string AlertsTypeList(const WebClient& client, std::string_view domain) const;
    /// Today's alerts; the domain may carry "&alertno=" and a rule number.
    std::string AlertsTable(const WebClient& client, std::string_view domain) const;
    std::string SpidersTable(const WebClient& client, std::string_view domain) const;
    std::string ExceptionsTable(const WebClient& client, std::string_view domain) const;

    // --- login ---
    std::string LoginTable(const WebClient& client) const;
    /// The refusal page; the caller has cleared the client's login.
    std::string InvalidLogin(const WebClient& client) const;
    std::string LoggedOff(const WebClient& client) const;

    // --- referrers ---
    /// The site's 200 referring hosts with the most visits.
    std::string ReferrersTable(const WebClient& client, std::string_view domain) const;

    /// A visit-details or previous-visits value split into its domain and address: at the first
    /// ":" whose remainder (up to "!", for details) is an IPv4 or IPv6 address, else at the last
    /// ":" as the system always did; the visit number follows "!".
    struct VisitorValue {
        std::string domain;
        std::string address;
        int32_t visitNo = 0;
        bool visitNoValid = true;
    };
    static VisitorValue parseVisitorValue(std::string_view value, bool withVisit);

private:
    Markup sitesPage(const WebClient& client) const;
    Markup sitesDeck(const WebClient& client) const;
    /// SiteTable appended to `out`: the table of all sites is a megabyte, written into one text.
    void siteTable(Markup& out, const WebClient& client, int32_t logNo) const;
    Markup AddVisitorsHeader(int32_t logNo) const;
    /// Texts a visitor row is built in, kept from row to row so that their buffers are reused.
    struct RowBuffers;
    void AddVisitorRow(Markup& out, int32_t visitorIndex, RowBuffers& buffers) const;
    Markup visitorDetails(const WebClient& client, std::string_view domainVisitor) const;
    Markup previousVisits(const WebClient& client, std::string_view domainVisitor) const;
    Markup alertsTypeList(const WebClient& client, std::string_view domain) const;
    Markup alertsTable(const WebClient& client, std::string_view domain) const;
    Markup spidersTable(const WebClient& client, std::string_view domain) const;
    Markup exceptionsTable(const WebClient& client, std::string_view domain) const;
    Markup referrersTable(const WebClient& client, std::string_view domain) const;
    /// The optional footer file "webfooter.htm" of the program folder, each line ending CR LF.
    Markup ReadWebFooter() const;
    /// Steps A to C of the grid pages: head, banner, and the site, or the not-monitored page.
    struct GridPageStart {
        Markup page;
        int32_t site = 0;
    };
    GridPageStart startGridPage(const WebClient& client, std::string_view domain, bool table) const;
    Markup closeGridPage(const WebClient& client, int32_t site, bool script) const;

    const PageContext& m_context;
    PageFrame m_frame;
};

}  // namespace ostrel::webaccess
