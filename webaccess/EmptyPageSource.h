// SPDX-License-Identifier: GPL-3.0-or-later
// EmptyPageSource: a PageSource whose every page is empty, for a web server that has no page
// builders wired (tests of the server's own replies).
#pragma once

#include "webaccess/PageSource.h"

namespace ostrel::webaccess {

/** Main thread only; stateless. */
class EmptyPageSource : public PageSource {
public:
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
};

}  // namespace ostrel::webaccess
