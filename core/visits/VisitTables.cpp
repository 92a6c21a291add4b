// SPDX-License-Identifier: GPL-3.0-or-later
// The definition texts of the visit database. These strings are a file format shared by every
// program that opens the tables: change one and the files made before no longer match.
#include "VisitTables.h"

#include "values/FixedText.h"

#include <algorithm>

namespace ostrel::core::VisitTables {

namespace {

using namespace std::string_view_literals;

// clang-format off
constexpr std::array VISITS_FIELDS{
    "RecordNo|C|9"sv,   "IP|C|45"sv,        "Site|C|20"sv,      "Active|C|1"sv,     "Alert|C|1"sv,
    "AlertNo|N|3"sv,    "VisitNo|C|9"sv,    "VisitDate|D|8"sv,  "VisitTime|C|8"sv,  "FirstPage|C|20"sv,
    "LastPage|C|20"sv,  "PagesSeen|N|9"sv,  "MinsOn|C|6"sv,     "Browser|C|5"sv,    "Spider|C|1"sv,
    "SpiderT|C|15"sv,   "Referrer|C|50"sv,  "HackRaised|C|1"sv, "Flags|C|10"sv,
};
// Unique key0 is what lets savePendingVisits insert without searching first: a visit already
// stored is refused. Its parts and their order are those visitRecordKey joins, 45 + 20 + 8 + 9 =
// 82 characters.
constexpr std::array VISITS_KEYS{
    "key0|IP + Site + DTOS(VisitDate) + VisitNo||U|"sv,
    "key1|Site + DTOS(VisitDate) + VisitNo|"sv,
};

constexpr std::array VISITOR_FIELDS{
    "RecordNo|C|9"sv,   "IP|C|45"sv,        "Site|C|20"sv,      "DNS|C|50"sv,       "Name|C|25"sv,
    "Visits|N|9"sv,     "Country|C|2"sv,    "FirstVDate|D|8"sv, "FirstVTime|C|8"sv, "LastVDate|D|8"sv,
    "LastVTime|C|8"sv,  "Browser|C|5"sv,    "Spider|C|1"sv,     "SpiderT|C|15"sv,   "HackCount|N|3"sv,
    "Flags|C|10"sv,
};
// One record per address and site. UpdateHackCount reads its record through this tag with the key
// from visitorRecordKey.
constexpr std::array VISITOR_KEYS{"key0|IP + Site||U"sv};

constexpr std::array REFERRERS_FIELDS{
    "RecordNo|C|9"sv,   "Name|C|50"sv,      "Site|C|20"sv,      "FirstVDate|D|8"sv, "FirstVTime|C|8"sv,
    "LastVDate|D|8"sv,  "LastVTime|C|8"sv,  "Visits|N|5"sv,
};
// In key1 STR right-aligns the count in five places, so that 9 sorts before 10 although the tag
// compares text.
constexpr std::array REFERRERS_KEYS{
    "key0|Name + Site||U|"sv,
    "key1|Site + STR(Visits,5)||N|D"sv,
};

constexpr std::array EXCEPTIONS_FIELDS{
    "RecordNo|C|9"sv,   "Site|C|20"sv,      "ExDate|D|8"sv,     "ExTime|C|8"sv,     "Number|N|3"sv,
    "Value|C|20"sv,     "IP|C|45"sv,        "VisitNo|C|9"sv,
};
constexpr std::array EXCEPTIONS_KEYS{
    "key0|Site + RecordNo||U|"sv,
    "key1|Site + DTOS(ExDate)"sv,
    "key2|Site + STR(Number,3)"sv,
};

constexpr std::array PAGES_FIELDS{
    "RecordNo|C|9"sv,   "IP|C|45"sv,        "Site|C|20"sv,      "VisitNo|C|9"sv,    "Page|C|40"sv,
    "PageDate|D|8"sv,   "PageTime|C|8"sv,   "PageNo|C|9"sv,     "Status|N|3"sv,
};
// The page number is part of the unique tag, so insertUnique can store a page without a search and
// a page read twice is refused.
constexpr std::array PAGES_KEYS{"key0|IP + Site + VisitNo + PageNo||U|"sv};

constexpr std::array DOWNLOADS_FIELDS{
    "RecordNo|C|9"sv,   "IP|C|45"sv,        "Site|C|20"sv,      "VisitNo|C|9"sv,    "VisitDate|D|8"sv,
    "VisitTime|C|8"sv,  "Download|C|30"sv,  "Status|N|3"sv,
};
// The unique key0 holds RecordNo, not the visit, so it cannot refuse a second record for one
// visit. AddDownload therefore searches by visit through key1 before it inserts.
constexpr std::array DOWNLOADS_KEYS{
    "key0|IP + RecordNo||U|"sv,
    "key1|IP + Site + VisitNo"sv,
    "key2|Site + Download"sv,
};

constexpr std::array DAYSUM_FIELDS{
    "RecordNo|C|9"sv,   "Site|C|20"sv,      "Dated|D|8"sv,      "Visitors|N|9"sv,   "Alerts|N|9"sv,
    "Spiders|N|9"sv,    "Exceptions|N|9"sv, "Downloads|N|9"sv,
};
constexpr std::array DAYSUM_KEYS{"key0|Site + DTOS(Dated)||U|"sv};
// clang-format on

// The monitor reads only IP (the first address of a range, four octets of three digits) and
// Country, in the order of key0. One record per range start, so the key is unique.
constexpr std::array IPCC_FIELDS{"IP|C|12"sv, "Country|C|2"sv};
constexpr std::array IPCC_KEYS{"key0|IP||U|"sv};

}  // namespace

// These definitions hold spans into the constexpr arrays above, which last as long as the program.
// As constinit they are ready before any dynamic initialiser runs.
constinit const VisitTableDef Visits{"Visits", "TBVISITS", VISITS_FIELDS, VISITS_KEYS};
constinit const VisitTableDef Visitor{"Visitor", "TBVIS", VISITOR_FIELDS, VISITOR_KEYS};
constinit const VisitTableDef Referrers{"Referrers", "TBREF", REFERRERS_FIELDS, REFERRERS_KEYS};
constinit const VisitTableDef Exceptions{"Exceptions", "TBEXP", EXCEPTIONS_FIELDS, EXCEPTIONS_KEYS};
constinit const VisitTableDef Pages{"Pages", "TBPG", PAGES_FIELDS, PAGES_KEYS};
constinit const VisitTableDef Downloads{"Downloads", "TBDL", DOWNLOADS_FIELDS, DOWNLOADS_KEYS};
constinit const VisitTableDef DaySum{"DaySum", "TBDAY", DAYSUM_FIELDS, DAYSUM_KEYS};
// The last argument turns RecordNo numbering off, because the first field here is IP and must keep
// the value it is given.
constinit const VisitTableDef IPCC{"IPCC", "IPCC", IPCC_FIELDS, IPCC_KEYS, false};

std::span<const VisitTableDef* const> created()
{
    // Static because the caller gets a span into this array, not a copy. IPCC stays out, since the
    // data builder makes it.
    static const std::array<const VisitTableDef*, 7> ORDER{
        &Visits, &Visitor, &Referrers, &Exceptions, &Pages, &Downloads, &DaySum};
    return ORDER;
}

std::string storedAddress(std::string_view ip)
{
    // A text of exactly 45 bytes still fits and is stored unchanged.
    if (ip.size() <= IP_WIDTH)
        return std::string(ip);
    // FNV-1a over the whole text: stable across runs and programs, as a stored key must be.
    uint64_t hash = 14695981039346656037ull;
    // Unsigned, because a byte from 0x80 up would be sign-extended where char is signed, and the
    // digest would then differ between platforms.
    for (const unsigned char c : ip) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    constexpr size_t DIGEST = 16;
    std::string digest(DIGEST, '0');
    // Fills the digest from its right end, four bits at a time, so leading zeros stay and it
    // always has 16 characters.
    for (size_t i = DIGEST; i-- > 0; hash >>= 4)
        digest[i] = "0123456789abcdef"[hash & 0xf];
    // 45 - 16 - 1 leaves 28 bytes for the start of the address; with "~" and the digest the result
    // never exceeds the field.
    return std::string(values::cutBytes(ip, IP_WIDTH - DIGEST - 1)) + "~" + digest;
}

// Goes through storedAddress so that a long address is searched for in the same digest form as the
// IP field holds; padding alone would give a key that matches no record.
std::string ipKey(std::string_view ip) { return values::padRight(storedAddress(ip), IP_WIDTH); }
std::string siteKey(std::string_view site) { return values::padRight(site, SITE_WIDTH); }
std::string referrerKey(std::string_view referrer) { return values::padRight(referrer, REFERRER_WIDTH); }

std::string visitorRecordKey(std::string_view ip, std::string_view site) { return ipKey(ip) + siteKey(site); }

// For visit number 12 the key ends in "000000012", the text setVisitStart stores in VisitNo. The
// date is the day the visit started, so later hits after midnight still find the same record.
std::string visitRecordKey(std::string_view ip, std::string_view site, values::Date start, int32_t visitNo)
{
    return visitDayKey(ip, site, start) + visitNoText(visitNo);
}

// Covers 45 + 20 + 8 = 73 of the 82 characters of Visits key0; the missing part is the visit
// number.
std::string visitDayKey(std::string_view ip, std::string_view site, values::Date day)
{
    return visitorRecordKey(ip, site) + day.toDigits();
}

std::string pageRecordKey(std::string_view ip, std::string_view site, int32_t visitNo, int32_t pageNo)
{
    return visitorRecordKey(ip, site) + visitNoText(visitNo) + pageNoText(pageNo);
}

// Same parts as the start of pageRecordKey, but meant for a tag that is not unique: a match means
// that the visit has some download stored, whichever file it was.
std::string visitDownloadsKey(std::string_view ip, std::string_view site, int32_t visitNo)
{
    return visitorRecordKey(ip, site) + visitNoText(visitNo);
}

std::string referrerRecordKey(std::string_view referrer, std::string_view site)
{
    return referrerKey(referrer) + siteKey(site);
}

std::string yesNo(bool value) { return value ? "Y" : "N"; }
std::string timeText(values::Date time) { return time.toTimeText(); }
std::string visitNoText(int32_t visitNo) { return values::zeroPadded(visitNo, VISIT_NO_WIDTH); }
std::string pageNoText(int32_t pageNo) { return values::zeroPadded(pageNo, PAGE_NO_WIDTH); }

// 725 seconds give "12:05" and 59 give "0:59"; the minutes are not padded and do not roll over
// into hours.
std::string minsOnText(int64_t seconds)
{
    // Log lines out of order can end a visit before it began; that is no time at all.
    seconds = std::max<int64_t>(seconds, 0);
    return std::to_string(seconds / 60) + ":" + values::zeroPadded(seconds % 60, 2);
}

std::string shortReferrer(std::string_view referrer)
{
    std::string_view text = values::trim(referrer);
    if (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    // The first "/" from the 8th character (1-based) on. After "http://" (7 characters) that is
    // the end of the host; after "https://" it is the scheme's own second slash, so such a
    // referrer keeps its path, as the stored tables of earlier versions have it.
    constexpr size_t EIGHTH = 7;
    const size_t slash = text.size() > EIGHTH ? text.find('/', EIGHTH) : std::string_view::npos;
    if (slash != std::string_view::npos && slash > EIGHTH)
        text = text.substr(0, slash);
    return std::string(text);
}

std::string ipccKey(uint32_t address)
{
    std::string key(IPCC_KEY_WIDTH, '0');
    for (int octet = 0; octet < 4; ++octet) {
        // Octet 0 is the highest byte, shifted down by 24. With every octet at three digits, keys
        // sort as text in the same order as the addresses do as numbers.
        unsigned value = (address >> (24 - 8 * octet)) & 0xFF;
        // Writes the digits from the right, so a short octet keeps its leading zeros: 7 becomes
        // "007".
        for (int digit = 2; digit >= 0; --digit, value /= 10)
            key[size_t(octet * 3 + digit)] = char('0' + value % 10);
    }
    return key;
}

std::optional<uint32_t> parseIPv4(std::string_view address)
{
    address = values::trim(address);
    uint32_t result = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (address.empty() || address.front() != '.')
                return std::nullopt;
            address.remove_prefix(1);
        }
        size_t digits = 0;
        unsigned value = 0;
        while (digits < address.size() && address[digits] >= '0' && address[digits] <= '9') {
            value = value * 10 + unsigned(address[digits] - '0');
            // Stops at the fourth digit, so value stays below 10000 and cannot overflow however
            // long the text is.
            if (++digits > 3)
                return std::nullopt;
        }
        // No digits means an empty part, as in "1..2.3". Leading zeros are accepted and read as
        // decimal, so "010" is 10.
        if (digits == 0 || value > 255)
            return std::nullopt;
        address.remove_prefix(digits);
        result = (result << 8) | value;
    }
    // Text left after the fourth part, such as a port or a fifth octet, makes the whole address
    // invalid.
    if (!address.empty())
        return std::nullopt;
    return result;
}

}  // namespace ostrel::core::VisitTables
