// SPDX-License-Identifier: GPL-3.0-or-later
// CurrentVisitor: one open visit of one address at one site, from its first hit until the idle
// sweep ends it. Filled by the line decoder, read by the live grids, the database layer, the
// alert actions, reverse DNS and the web pages. Plain data.
#pragma once

#include "values/Date.h"

#include <cstdint>
#include <string>

namespace ostrel::core {

/**
 * The fields of an open visit, in the system's order. Counters that the original kept in 16 bits
 * are 32-bit here and stop at their largest value (raise them with values::raiseCounter); the
 * reverse-DNS request id is 64-bit so ids are never reused. `SiteNumber`, `IPAddress` and `Key`
 * never change once the visitor is in CurrentVisitors: the table indexes it by key.
 */
struct CurrentVisitor {
    int32_t SiteNumber = 0;         ///< index of the site in the sites table
    std::string IPAddress;          ///< the client address exactly as logged
    std::string DNS;                ///< host name; the address until a name is known, " ?" appended on error
    std::string GroupName;          ///< DNS mask that joined another address to this visit
    std::string FriendlyName;       ///< the user's name for the address
    std::string Referrer;           ///< first foreign referrer, or the user name, or (ISA) the address prefix
    std::string Browser;            ///< browser code of the first hit ("IE6", "NS4", "OP7", ...)
    std::string UserAgent;          ///< user agent of the first hit
    std::string FirstPage;          ///< page of the first hit
    std::string CurrentPage;        ///< page of the latest counted hit
    std::string QueryText;          ///< "?" and the query of the latest counted hit, or empty
    int32_t LastStatus = 0;         ///< HTTP status of the latest counted hit
    std::string LastMethod;         ///< request method of the latest counted hit
    values::Date LastSeenClock;     ///< local clock when the latest hit was processed
    values::Date LastHitTime;       ///< log time of the latest hit
    values::Date PageTime;          ///< log time at which CurrentPage was requested
    values::Date StartTime;         ///< log time of the first hit
    bool Idle = false;              ///< quiet for half the inactivity time
    bool Ended = false;             ///< to be ended by the next removal pass
    int32_t VisitorNumber = 0;      ///< the site's running visitor number
    int64_t DNSRequestId = 0;       ///< outstanding reverse-DNS request, 0 for none
    bool AlertRaised = false;       ///< an alert rule matched; recorded at the end of the first hit
    bool SpiderRowPending = false;  ///< the spiders grid row is still to be added
    int32_t AlertNumber = 0;        ///< AlertNo of the matching rule
    int32_t PagesSeen = 0;          ///< counted hits (pages) of this visit
    int32_t Count404 = 0;           ///< 404 answers since the last not-found exception
    std::string Key;                ///< site number, ":" and IPAddress; every grid row of the visitor carries it
    bool RowChanged = false;        ///< the visitors grid row is to be refreshed
    bool IsSpider = false;          ///< a search-engine spider
    int32_t HackLevel = 0;          ///< hack score; above 3 the visitor is a possible hacker
    bool HackRaised = false;        ///< the possible-hacker exception was raised for this visit
    int32_t HackCount = 0;          ///< the address's stored hack count
    std::string SpiderName;         ///< the spider's name, empty for ordinary visitors
    std::string UserName;           ///< authenticated user of the first hit
    int64_t FilePosition = 0;       ///< read position just after the line that opened the visit
    int32_t VisitNumber = 0;        ///< number of this visit of the address at the site, 1 for the first
    values::Date FirstVisitTime;    ///< the address's first visit to the site
    bool PagesRaised = false;       ///< the too-many-pages exception was raised
    bool MinutesRaised = false;     ///< the too-long-on-site exception was raised
    std::string CountryCode;        ///< two-letter country code, empty when unknown
    std::string CountryName;        ///< the country's name
    bool DownloadRecorded = false;  ///< the visit's first download is in the Downloads table
};

/// The visitor key: the site number in decimal, ":" and the address ("3:192.168.1.20").
std::string visitorKey(int32_t siteNumber, std::string_view ipAddress);

}  // namespace ostrel::core
