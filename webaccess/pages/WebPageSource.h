// SPDX-License-Identifier: GPL-3.0-or-later
// WebPageSource: the page builders behind the web server's dispatch and the D-Bus interface's page
// members: each page built by WebPages, the "LIST" text by GetVisitorsList.
#pragma once

#include "VisitorList.h"
#include "WebPages.h"

#include "webaccess/PageSource.h"

namespace ostrel::webaccess {

/** Built by the wiring class over the monitor's state; UI thread only. */
class WebPageSource final : public PageSource {
public:
    explicit WebPageSource(const PageContext& context);

    const WebPages& pages() const { return m_pages; }

    std::string SitesTable(const WebClient& client) override;
    std::string VisitorsTable(const WebClient& client, const std::string& domain) override;
    std::string GetVisitorsList(const WebClient& client, const std::string& domain) override;
    std::string VisitorDetailsTable(const WebClient& client, const std::string& domainVisitor) override;
    std::string PreviousVisitsTable(const WebClient& client, const std::string& domainVisitor) override;
    std::string AlertsTypeList(const WebClient& client, const std::string& domain) override;
    std::string AlertsTable(const WebClient& client, const std::string& domain, int startNo) override;
    std::string SpidersTable(const WebClient& client, const std::string& domain) override;
    std::string ExceptionsTable(const WebClient& client, const std::string& domain) override;
    std::string ReferrersTable(const WebClient& client, const std::string& domain, int pageNo) override;
    std::string LoginTable(const WebClient& client) override;
    std::string InvalidLogin(const WebClient& client) override;
    std::string LoggedOff(const WebClient& client) override;

private:
    const PageContext& m_context;
    WebPages m_pages;
};

}  // namespace ostrel::webaccess
