// SPDX-License-Identifier: GPL-3.0-or-later
// PageSource: the pages the web server's request dispatch answers with, one member per page
// builder it reaches. The page builders implement it; the web server calls it and knows nothing
// of how a page is made.
#pragma once

#include "webaccess/WebClient.h"

#include <string>

namespace ostrel::webaccess {

/**
 * Main thread only. Each member returns the whole page as bytes (UTF-8 text): an HTML page, or a
 * WML deck where the member has one and `client.IsWAP` is set. A member that fails reports the
 * failure itself and returns an empty text; one that throws makes the web server answer
 * "500 Internal Server Error". `value` is the request's value as the dispatch took it from the
 * query (after the first "=", "_" made blanks), untrusted.
 */
class PageSource {
public:
    virtual ~PageSource() = default;

    /// "SITES", no query, and any word the dispatch does not know: the sites page or deck.
    virtual std::string SitesTable(const WebClient& client) = 0;
    /// "SITE", "TABLE", "SITETABLE": the visitors of one site, of all ("ALL") or of each (empty).
    virtual std::string VisitorsTable(const WebClient& client, const std::string& domain) = 0;
    /// "LIST": the plain-text visitor list of one site, or of every site visible to the client
    /// when `domain` is empty; a domain that names no visible site gets the "is not being
    /// monitored" text. A web client without `AllSites` sees only its visible sites.
    virtual std::string GetVisitorsList(const WebClient& client, const std::string& domain) = 0;
    /// "VISITOR": one visit's details; `domainVisitor` as the pages' links write it.
    virtual std::string VisitorDetailsTable(const WebClient& client, const std::string& domainVisitor) = 0;
    /// "PREVIOUS": a visitor's previous visits.
    virtual std::string PreviousVisitsTable(const WebClient& client, const std::string& domainVisitor) = 0;
    /// "ALERTS": the alert types of a site (its alerts when it has fewer than two rules).
    virtual std::string AlertsTypeList(const WebClient& client, const std::string& domain) = 0;
    /// "ALERTSTABLE": today's alerts of a site; `domain` may carry "&alertno=" and a rule number.
    /// The dispatch passes `startNo` 0.
    virtual std::string AlertsTable(const WebClient& client, const std::string& domain, int startNo) = 0;
    /// "SPIDERS": today's spiders of a site.
    virtual std::string SpidersTable(const WebClient& client, const std::string& domain) = 0;
    /// "EXCEPT": today's exceptions of a site.
    virtual std::string ExceptionsTable(const WebClient& client, const std::string& domain) = 0;
    /// "REFER": the top referrers of a site. The dispatch passes `pageNo` 0.
    virtual std::string ReferrersTable(const WebClient& client, const std::string& domain, int pageNo) = 0;
    /// Any request of a client that has not logged on: the login form (HTML only).
    virtual std::string LoginTable(const WebClient& client) = 0;
    /// A failed login: the refusal page. The web server has already dropped the client's login.
    virtual std::string InvalidLogin(const WebClient& client) = 0;
    /// "LOGOFF": the logged-off page. The web server has already ended the client's session.
    virtual std::string LoggedOff(const WebClient& client) = 0;
};

}  // namespace ostrel::webaccess
