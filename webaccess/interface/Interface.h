// SPDX-License-Identifier: GPL-3.0-or-later
// Interface: the members the monitor offers other programs, as plain calls: the per-site
// properties over the site table and the page members over the page builders. The D-Bus side
// (InterfaceBus) carries them. Reads the sites and, through the page builders, the monitor's live
// state; writes nothing but a log extract.
#pragma once

#include "core/settings/SiteTable.h"
#include "webaccess/WebClient.h"

#include <cstdint>
#include <string>

namespace ostrel::webaccess {

class WebPages;

/**
 * The monitor's one shared Interface object, owned by the wiring class; main thread only. Every
 * site number runs from 1 to the number of sites: any other gives an empty text or 0.
 *
 * The page members build their pages through `pages` (without it they answer an empty text).
 * A caller here is a program the bus let in, never a web client: a client number of 1 to 100
 * gives the page as a logged-on web client with access to every site sees it (no web session
 * is borrowed), any other number the page as a caller outside the web server gets it.
 */
class Interface {
public:
    explicit Interface(const core::SiteTable& sites, const WebPages* pages = nullptr) : m_sites(sites), m_pages(pages)
    {}

    std::string LogFileName(int32_t siteNumber) const;
    std::string LogFileDomain(int32_t siteNumber) const;
    int32_t LogFileCurrentVisitors(int32_t siteNumber) const;
    int32_t LogFileTotalSpiders(int32_t siteNumber) const;
    int32_t LogFileTotalVisitors(int32_t siteNumber) const;
    int32_t LogFileTotalAlerts(int32_t siteNumber) const;
    int16_t NumberOfSites() const;

    std::string VisitorsTable(int16_t clientNo, const std::string& domain);
    std::string SiteTable(int16_t clientNo, int16_t logNo);
    std::string VisitorDetailsTable(int16_t clientNo, const std::string& domainVisitor);
    std::string PreviousVisitsTable(int16_t clientNo, const std::string& domainVisitor);
    std::string SitesTable(int16_t clientNo);
    std::string AlertsTypeList(int16_t clientNo, const std::string& domain);
    std::string AlertsTable(int16_t clientNo, const std::string& domain, int16_t& startNo);
    std::string SpidersTable(int16_t clientNo, const std::string& domain);
    std::string ExceptionsTable(int16_t clientNo, const std::string& domain);
    std::string LoginTable(int16_t clientNo);
    std::string InvalidLogin(int16_t clientNo);
    std::string LoggedOff(int16_t clientNo);
    std::string ReferrersTable(int16_t clientNo, const std::string& domain, int16_t& pageNo);
    std::string HTMLHeader(const std::string& title, bool noRefreshStop, std::string& backColour);
    std::string HTMLFooter();
    std::string GetVisitorsList(const std::string& domain);
    std::string ExtractLogEntriesToFile(const std::string& visitorKey, int16_t clientNo);

private:
    const core::SiteRecord* site(int32_t number) const;
    /// A field of site `number`; empty or 0 for a number outside the table.
    template <class T>
    T field(int32_t number, T core::SiteRecord::*member) const;

    /// The client a page member builds its page for.
    static WebClient client(int16_t clientNo);

    const core::SiteTable& m_sites;
    const WebPages* m_pages;
};

}  // namespace ostrel::webaccess
