// SPDX-License-Identifier: GPL-3.0-or-later
// The page builders behind the PageSource interface.
#include "WebPageSource.h"

namespace ostrel::webaccess {

// Forwards each request of the PageSource interface to a page builder and returns its finished
// text, adding no markup or checks of its own. The HTML and WML pages come from the WebPages
// member, the plain visitor list from a free function. Both work on the same context, which is
// held by reference and not copied, so it must outlive this object and later changes to it show up
// in the next page.
WebPageSource::WebPageSource(const PageContext& context) : m_context(context), m_pages(context) {}

std::string WebPageSource::SitesTable(const WebClient& client) { return m_pages.SitesTable(client); }

std::string WebPageSource::VisitorsTable(const WebClient& client, const std::string& domain)
{
    return m_pages.VisitorsTable(client, domain);
}

std::string WebPageSource::GetVisitorsList(const WebClient& client, const std::string& domain)
{
    // The namespace prefix is needed: inside this class the bare name finds the member, which
    // hides the free function. Passing the client's address limits the list to the sites it may
    // see; a null pointer would lift that limit.
    return webaccess::GetVisitorsList(m_context, domain, &client);
}

std::string WebPageSource::VisitorDetailsTable(const WebClient& client, const std::string& domainVisitor)
{
    return m_pages.VisitorDetailsTable(client, domainVisitor);
}

std::string WebPageSource::PreviousVisitsTable(const WebClient& client, const std::string& domainVisitor)
{
    return m_pages.PreviousVisitsTable(client, domainVisitor);
}

std::string WebPageSource::AlertsTypeList(const WebClient& client, const std::string& domain)
{
    return m_pages.AlertsTypeList(client, domain);
}

std::string WebPageSource::AlertsTable(const WebClient& client, const std::string& domain, int /*startNo*/)
{
    return m_pages.AlertsTable(client, domain);
}

std::string WebPageSource::SpidersTable(const WebClient& client, const std::string& domain)
{
    return m_pages.SpidersTable(client, domain);
}

std::string WebPageSource::ExceptionsTable(const WebClient& client, const std::string& domain)
{
    return m_pages.ExceptionsTable(client, domain);
}

std::string WebPageSource::ReferrersTable(const WebClient& client, const std::string& domain, int /*pageNo*/)
{
    return m_pages.ReferrersTable(client, domain);
}

std::string WebPageSource::LoginTable(const WebClient& client) { return m_pages.LoginTable(client); }

std::string WebPageSource::InvalidLogin(const WebClient& client) { return m_pages.InvalidLogin(client); }

std::string WebPageSource::LoggedOff(const WebClient& client) { return m_pages.LoggedOff(client); }

}  // namespace ostrel::webaccess
