// SPDX-License-Identifier: GPL-3.0-or-later
// The Interface object's members; see Interface.h.
#include "Interface.h"

#include <algorithm>
#include <cstdint>

namespace ostrel::webaccess {

const core::SiteRecord* Interface::site(int32_t number) const
{
    return number >= 1 && number <= m_sites.SiteCount() ? &m_sites.site(number) : nullptr;
}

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

int16_t Interface::NumberOfSites() const
{
    // The table never holds more than a 16-bit count in the settings' own limits; saturate anyway.
    return int16_t(std::min<int32_t>(m_sites.SiteCount(), INT16_MAX));
}

// The page members: empty pages until the page builders are wired to this object.

std::string Interface::VisitorsTable(int16_t, const std::string&) { return {}; }

std::string Interface::SiteTable(int16_t, int16_t) { return {}; }

std::string Interface::VisitorDetailsTable(int16_t, const std::string&) { return {}; }

std::string Interface::PreviousVisitsTable(int16_t, const std::string&) { return {}; }

std::string Interface::SitesTable(int16_t) { return {}; }

std::string Interface::AlertsTypeList(int16_t, const std::string&) { return {}; }

std::string Interface::AlertsTable(int16_t, const std::string&, int16_t&) { return {}; }

std::string Interface::SpidersTable(int16_t, const std::string&) { return {}; }

std::string Interface::ExceptionsTable(int16_t, const std::string&) { return {}; }

std::string Interface::LoginTable(int16_t) { return {}; }

std::string Interface::InvalidLogin(int16_t) { return {}; }

std::string Interface::LoggedOff(int16_t) { return {}; }

std::string Interface::ReferrersTable(int16_t, const std::string&, int16_t&) { return {}; }

std::string Interface::HTMLHeader(const std::string&, bool, std::string&) { return {}; }

std::string Interface::HTMLFooter() { return {}; }

std::string Interface::GetVisitorsList(const std::string&) { return {}; }

std::string Interface::ExtractLogEntriesToFile(const std::string&, int16_t) { return {}; }

}  // namespace ostrel::webaccess
