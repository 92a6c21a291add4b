// SPDX-License-Identifier: GPL-3.0-or-later
// VisitTables: the definitions of the visit database's tables (field and tag texts as the table
// store's Create takes them) and the fixed-width search keys built over their fields. The
// monitor, the viewer and the rebuild utility all create and search these tables, so every one
// of them takes the definitions from here: the files they share must match exactly. Plain data;
// nothing here opens a table.
#pragma once

#include "values/Date.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::core {

/// One table: its name (the file is the name plus ".DBF" in the data folder), the control that
/// keeps it in the database layer, and its definition texts in the order Create takes them.
struct VisitTableDef {
    std::string_view TableName;
    std::string_view Control;
    std::span<const std::string_view> Fields;
    std::span<const std::string_view> Keys;
    /// Insert numbers the first field "RecordNo"; true for every table the system creates.
    bool ContainsRecordNoField = true;

    /// Copies for Create, which normalises the texts it is given in place.
    std::vector<std::string> FieldsList() const { return {Fields.begin(), Fields.end()}; }
    std::vector<std::string> KeyList() const { return {Keys.begin(), Keys.end()}; }
};

namespace VisitTables {

extern const VisitTableDef Visits;
extern const VisitTableDef Visitor;
extern const VisitTableDef Referrers;
extern const VisitTableDef Exceptions;
extern const VisitTableDef Pages;
extern const VisitTableDef Downloads;
extern const VisitTableDef DaySum;
/// The supplied country-range table: read by the monitor, made only by the data builder.
extern const VisitTableDef IPCC;

/// The seven tables the system creates, in the order they are created.
std::span<const VisitTableDef* const> created();

/// Widths of the key fields: a search key concatenates each field padded to its width, so a key
/// always fills its tag and a search never matches a longer key by its start. An address is kept
/// whole: 45 characters hold any textual IPv6 address, also one with an IPv4 tail.
inline constexpr size_t IP_WIDTH = 45;
/// Visit and page numbers: nine digits, so a crawler's long visit and a busy proxy's day never
/// run out of numbers (Visitor.Visits, the visit counter, has the same width).
inline constexpr size_t VISIT_NO_WIDTH = 9;
inline constexpr size_t PAGE_NO_WIDTH = 9;
inline constexpr size_t SITE_WIDTH = 20;
inline constexpr size_t REFERRER_WIDTH = 50;
inline constexpr size_t EXCEPTION_VALUE_WIDTH = 20;
/// The country range table's key: four octets of three digits each.
inline constexpr size_t IPCC_KEY_WIDTH = 12;

/// The tag every table of the system selects on open, and the one the monitor keeps on Downloads.
inline constexpr std::string_view KEY0 = "key0";
inline constexpr std::string_view DOWNLOADS_TAG = "key1";
/// Exceptions by site and day.
inline constexpr std::string_view EXCEPTIONS_DAY_TAG = "key1";

/// The address as the IP fields hold it: whole when it fits; a longer one (an IPv6 address with
/// its zone, a host name logged as the client) keeps its start, "~" and a digest of the whole
/// text, so two that share their first 45 characters stay two visitors.
std::string storedAddress(std::string_view ip);
/// Key parts: the text cut to the field's width (never splitting a character) and blank-padded.
std::string ipKey(std::string_view ip);
std::string siteKey(std::string_view site);
std::string referrerKey(std::string_view referrer);

/// Search keys of the tags the writers use, each part padded to its field's width.
/// Visitor key0: address and site; with an empty site it positions on the address's first record
/// in any site, as blanks sort before every site name.
std::string visitorRecordKey(std::string_view ip, std::string_view site);
/// Visits key0: address, site, the visit's start date and its number.
std::string visitRecordKey(std::string_view ip, std::string_view site, values::Date start, int32_t visitNo);
/// The start of Visits key0 shared by the address's visits at the site that began on `day`.
std::string visitDayKey(std::string_view ip, std::string_view site, values::Date day);
/// Pages key0: address, site, visit number and page number.
std::string pageRecordKey(std::string_view ip, std::string_view site, int32_t visitNo, int32_t pageNo);
/// Downloads key1: address, site and visit number.
std::string visitDownloadsKey(std::string_view ip, std::string_view site, int32_t visitNo);
/// Referrers key0: the referring host and the site.
std::string referrerRecordKey(std::string_view referrer, std::string_view site);

/// Stored forms of values: yes/no fields "Y" or "N"; times "hh:mm:ss"; visit and page numbers
/// zero-padded to nine digits.
std::string yesNo(bool value);
std::string timeText(values::Date time);
std::string visitNoText(int32_t visitNo);
std::string pageNoText(int32_t pageNo);
/// The time on site of Visits.MinsOn: the minutes, ":" and the seconds as two digits ("12:05",
/// "0:59"); a negative time counts as none.
std::string minsOnText(int64_t seconds);
/// A referrer as Visits and Referrers keep it: blanks trimmed, one trailing "/" dropped, then
/// cut before the first "/" from the 8th character on when that "/" stands after the 8th
/// character, so "http://host/page" keeps "http://host".
std::string shortReferrer(std::string_view referrer);

/// Largest values of the counters kept in numeric fields: one more would not fit the field and
/// would read back as 0, so the counts stop there.
inline constexpr int32_t MAX_VISITS = 99999;                // Referrers.Visits: N 5
inline constexpr int32_t MAX_VISITOR_VISITS = 999'999'999;  // Visitor.Visits: N 9, the visit number
inline constexpr int32_t MAX_HACK_COUNT = 999;              // Visitor.HackCount: N 3

/// The country range table's key of an address given as its 32-bit number: each octet as three
/// digits, "001002003004" for 1.2.3.4.
std::string ipccKey(uint32_t address);
/// The address of a dotted IPv4 text: exactly four decimal parts of one to three digits, each at
/// most 255, blanks around the whole ignored. Anything else (a host name, IPv6, "1.2.3",
/// "1234.1.1.1") gives nullopt.
std::optional<uint32_t> parseIPv4(std::string_view address);

}  // namespace VisitTables

}  // namespace ostrel::core
