// SPDX-License-Identifier: GPL-3.0-or-later
// The Interface object's members; see Interface.h.
#include "Interface.h"

#include "webaccess/pages/VisitorList.h"
#include "webaccess/pages/WebPages.h"

#include <algorithm>
#include <cstdint>

namespace ostrel::webaccess {

// Answers other programs' calls from two sources: site properties straight from the site table,
// and pages through the page builders. Property calls go through field(), which relies on site()
// to turn a number outside 1 to SiteCount() into a null pointer before the table is touched. Page
// calls first check `m_pages`, then build a WebClient from the bare client number with client()
// and pass it on. Nothing is kept between calls, so they may come in any order.
const core::SiteRecord* Interface::site(int32_t number) const
{
    return number >= 1 && number <= m_sites.SiteCount() ? &m_sites.site(number) : nullptr;
}

// The pointer to member picks the column, so one bounds check serves all the properties. T() is an
// empty string or 0, which a caller can't tell from a real site whose field is empty or 0.
template <class T>
T Interface::field(int32_t number, T core::SiteRecord::*member) const
{
    const core::SiteRecord* record = site(number);
    return record ? record->*member : T();
}

std::string Interface::LogFileName(int32_t siteNumber) const { return field(siteNumber, &core::SiteRecord::Name); }

std::string Interface::LogFileDomain(int32_t siteNumber) const { return field(siteNumber, &core::SiteRecord::Domain); }

int32_t Interface::LogFileCurrentVisitors(int32_t siteNumber) const
{
    return field(siteNumber, &core::SiteRecord::CurrentVisitors);
}

int32_t Interface::LogFileTotalSpiders(int32_t siteNumber) const
{
    return field(siteNumber, &core::SiteRecord::TotalSpiders);
}

int32_t Interface::LogFileTotalVisitors(int32_t siteNumber) const
{
    return field(siteNumber, &core::SiteRecord::TotalVisitors);
}

int32_t Interface::LogFileTotalAlerts(int32_t siteNumber) const
{
    return field(siteNumber, &core::SiteRecord::TotalAlerts);
}

// Without the cap, 40000 sites would be cast to -25536; with it the answer is 32767.
int16_t Interface::NumberOfSites() const
{
    // The table never holds more than a 16-bit count in the settings' own limits; saturate anyway.
    return int16_t(std::min<int32_t>(m_sites.SiteCount(), INT16_MAX));
}

// The number alone decides the kind of caller: 1 and 100 give a web client, 0, 101 and -1 do not.
// The number is kept in ClientNo either way. Fields not named here keep their defaults, so pages
// are built as HTML rather than WML, with no user name or password.
WebClient Interface::client(int16_t clientNo)
{
    return WebClient{.ClientNo = clientNo,
        .IsWebClient = clientNo >= 1 && clientNo <= WEB_CLIENT_SLOTS,
        .Path = std::string(1, '/'),
        .LoggedOn = true,
        .AllSites = true};
}

std::string Interface::VisitorsTable(int16_t clientNo, const std::string& domain)
{
    return m_pages ? m_pages->VisitorsTable(client(clientNo), domain) : std::string();
}

std::string Interface::SiteTable(int16_t clientNo, int16_t logNo)
{
    return m_pages ? m_pages->SiteTable(client(clientNo), logNo) : std::string();
}

std::string Interface::VisitorDetailsTable(int16_t clientNo, const std::string& domainVisitor)
{
    return m_pages ? m_pages->VisitorDetailsTable(client(clientNo), domainVisitor) : std::string();
}

std::string Interface::PreviousVisitsTable(int16_t clientNo, const std::string& domainVisitor)
{
    return m_pages ? m_pages->PreviousVisitsTable(client(clientNo), domainVisitor) : std::string();
}

std::string Interface::SitesTable(int16_t clientNo)
{
    return m_pages ? m_pages->SitesTable(client(clientNo)) : std::string();
}

std::string Interface::AlertsTypeList(int16_t clientNo, const std::string& domain)
{
    return m_pages ? m_pages->AlertsTypeList(client(clientNo), domain) : std::string();
}

// `startNo` keeps the value the caller passed in.
std::string Interface::AlertsTable(int16_t clientNo, const std::string& domain, int16_t& /*startNo*/)
{
    return m_pages ? m_pages->AlertsTable(client(clientNo), domain) : std::string();
}

std::string Interface::SpidersTable(int16_t clientNo, const std::string& domain)
{
    return m_pages ? m_pages->SpidersTable(client(clientNo), domain) : std::string();
}

std::string Interface::ExceptionsTable(int16_t clientNo, const std::string& domain)
{
    return m_pages ? m_pages->ExceptionsTable(client(clientNo), domain) : std::string();
}

std::string Interface::LoginTable(int16_t clientNo)
{
    return m_pages ? m_pages->LoginTable(client(clientNo)) : std::string();
}

std::string Interface::InvalidLogin(int16_t clientNo)
{
    return m_pages ? m_pages->InvalidLogin(client(clientNo)) : std::string();
}

std::string Interface::LoggedOff(int16_t clientNo)
{
    return m_pages ? m_pages->LoggedOff(client(clientNo)) : std::string();
}

std::string Interface::ReferrersTable(int16_t clientNo, const std::string& domain, int16_t& /*pageNo*/)
{
    return m_pages ? m_pages->ReferrersTable(client(clientNo), domain) : std::string();
}

// `backColour` goes in as the caller's wish and comes out as the colour used. Without page
// builders it is left untouched. A value such as "red" is not in the "#RRGGBB" form, so the
// frame's own background colour replaces it.
std::string Interface::HTMLHeader(const std::string& title, bool noRefreshStop, std::string& backColour)
{
    if (!m_pages)
        return {};
    const PageFrame& frame = m_pages->frame();
    // A caller's colour goes into an attribute: only "#RRGGBB" is taken, else the page's own.
    Markup colour = Markup::colour(backColour, "");
    if (colour.empty())
        colour = frame.colours().backColor;
    // Written back only after the fallback, so the caller can match the rest of its page to the
    // header.
    backColour = colour.str();
    return frame.HTMLHeader(Markup::text(title), noRefreshStop, colour).str();
}

std::string Interface::HTMLFooter() { return m_pages ? m_pages->frame().HTMLFooter().str() : std::string(); }

// The `webaccess::` prefix is needed: inside the class the plain name finds this member, not the
// free function.
std::string Interface::GetVisitorsList(const std::string& domain)
{
    return m_pages ? webaccess::GetVisitorsList(m_pages->frame().context(), domain) : std::string();
}

// The client number goes on as it came, without client().
std::string Interface::ExtractLogEntriesToFile(const std::string& visitorKey, int16_t clientNo)
{
    if (!m_pages)
        return {};
    const PageContext& context = m_pages->frame().context();
    return webaccess::ExtractLogEntriesToFile(
        context.sites, context.visitors, context.settings.DDFPath, visitorKey, clientNo, context.errors);
}

}  // namespace ostrel::webaccess
