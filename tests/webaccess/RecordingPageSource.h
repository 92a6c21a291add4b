// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingPageSource: a PageSource whose pages name the member and what it was given, so a test
// sees which page the dispatch chose and for which client.
#pragma once

#include "webaccess/PageSource.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::webaccess {

// Stands in for the real pages in tests of the dispatch. Each page member passes its name, client
// and value to note, which records the client and returns the text made by describe. Because
// describe is public and static, a test can build the text it expects with the same function and
// compare it with the reply. Setting throwNext makes the next page fail instead.
class RecordingPageSource final : public PageSource {
public:
    /// "Member(slot,wap,loggedOn,allSites,user,path|value)"
    static std::string describe(const char* member, const WebClient& client, const std::string& value = {});

    std::string SitesTable(const WebClient& c) override { return note("SitesTable", c); }
    std::string VisitorsTable(const WebClient& c, const std::string& v) override { return note("VisitorsTable", c, v); }
    std::string GetVisitorsList(const WebClient& c, const std::string& v) override
    {
        return note("GetVisitorsList", c, v);
    }
    std::string VisitorDetailsTable(const WebClient& c, const std::string& v) override
    {
        return note("VisitorDetailsTable", c, v);
    }
    std::string PreviousVisitsTable(const WebClient& c, const std::string& v) override
    {
        return note("PreviousVisitsTable", c, v);
    }
    std::string AlertsTypeList(const WebClient& c, const std::string& v) override
    {
        return note("AlertsTypeList", c, v);
    }
    std::string AlertsTable(const WebClient& c, const std::string& v, int startNo) override
    {
        // The extra number is joined to the value, so value "alpha" with start 11 is described as
        // "alpha#11".
        return note("AlertsTable", c, v + "#" + std::to_string(startNo));
    }
    std::string SpidersTable(const WebClient& c, const std::string& v) override { return note("SpidersTable", c, v); }
    std::string ExceptionsTable(const WebClient& c, const std::string& v) override
    {
        return note("ExceptionsTable", c, v);
    }
    std::string ReferrersTable(const WebClient& c, const std::string& v, int pageNo) override
    {
        return note("ReferrersTable", c, v + "#" + std::to_string(pageNo));
    }
    std::string LoginTable(const WebClient& c) override { return note("LoginTable", c); }
    std::string InvalidLogin(const WebClient& c) override { return note("InvalidLogin", c); }
    std::string LoggedOff(const WebClient& c) override { return note("LoggedOff", c); }

    // Copies in call order, so a later change to the caller's client does not alter them. A call
    // that throws adds none.
    std::vector<WebClient> clients;
    bool throwNext = false;

private:
    std::string note(const char* member, const WebClient& client, const std::string& value = {});
};

inline std::string RecordingPageSource::describe(const char* member, const WebClient& c, const std::string& value)
{
    // For client 2, not WAP, logged off, limited to its own sites, without a user name and at path
    // "/", LoginTable gives "LoginTable(2,html,off,own,,/|)".
    return std::string(member) + "(" + std::to_string(c.ClientNo) + "," + (c.IsWAP ? "wap" : "html") + "," +
        (c.LoggedOn ? "on" : "off") + "," + (c.AllSites ? "all" : "own") + "," + c.UserName + "," + c.Path + "|" +
        value + ")";
}

inline std::string RecordingPageSource::note(const char* member, const WebClient& client, const std::string& value)
{
    if (throwNext) {
        // Cleared before the throw, so exactly one page fails and the one after it is served
        // normally.
        throwNext = false;
        throw std::runtime_error("page failed");
    }
    clients.push_back(client);
    return describe(member, client, value);
}

}  // namespace ostrel::webaccess
