// SPDX-License-Identifier: GPL-3.0-or-later
// The empty stand-in pages; see EmptyPageSource.h.
#include "EmptyPageSource.h"

namespace ostrel::webaccess {

// Answers every page member with an empty string, whatever client, domain or number it is given.
// The parameters are left unnamed because none is read, and `{}` builds a fresh empty std::string
// for each call, so no state passes from one request to the next. PageSource declares these
// members pure virtual, so a member added there needs a one-line body here too before this class
// can be instantiated again.
std::string EmptyPageSource::SitesTable(const WebClient&) { return {}; }
std::string EmptyPageSource::VisitorsTable(const WebClient&, const std::string&) { return {}; }
std::string EmptyPageSource::GetVisitorsList(const WebClient&, const std::string&) { return {}; }
std::string EmptyPageSource::VisitorDetailsTable(const WebClient&, const std::string&) { return {}; }
std::string EmptyPageSource::PreviousVisitsTable(const WebClient&, const std::string&) { return {}; }
std::string EmptyPageSource::AlertsTypeList(const WebClient&, const std::string&) { return {}; }
std::string EmptyPageSource::AlertsTable(const WebClient&, const std::string&, int) { return {}; }
std::string EmptyPageSource::SpidersTable(const WebClient&, const std::string&) { return {}; }
std::string EmptyPageSource::ExceptionsTable(const WebClient&, const std::string&) { return {}; }
std::string EmptyPageSource::ReferrersTable(const WebClient&, const std::string&, int) { return {}; }
std::string EmptyPageSource::LoginTable(const WebClient&) { return {}; }
std::string EmptyPageSource::InvalidLogin(const WebClient&) { return {}; }
std::string EmptyPageSource::LoggedOff(const WebClient&) { return {}; }

}  // namespace ostrel::webaccess
