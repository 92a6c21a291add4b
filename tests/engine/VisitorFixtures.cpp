// SPDX-License-Identifier: GPL-3.0-or-later
#include "VisitorFixtures.h"

namespace ostrel::test {
namespace {

// Builds a fixed set of two sites and twelve visitors for tests that need a filled table.
// fixtureVisitors() turns each entry of ROWS into a visitor with common defaults, then changes a
// few by index to give a crawler, named and grouped visitors, error answers, a high HackLevel and
// an idle one. The site numbers in ROWS count from 1 and follow the order of names in
// fixtureSites(), so the two have to be changed together. Times lie on one fixed day, which keeps
// results the same on each run.
values::Date at(int hour, int minute, int second) { return *values::Date::fromParts(2024, 5, 6, hour, minute, second); }

// The text fields point to string literals, so rows cost no copies until a visitor is made. start
// and last hold hour, minute and second in the order at() takes them, and must form a valid time
// because at() opens the result unchecked.
struct Row {
    int site;
    const char* ip;
    const char* dns;
    const char* browser;
    const char* page;
    const char* query;
    const char* referrer;
    const char* country;
    int visitNumber;
    int start[3];
    int last[3];
};

// clang-format off
const Row ROWS[] = {
    {1, "192.0.2.10",   "dsl-10.example.net",        "IE6",   "/index.htm",          "",          "http://www.google.com/search?q=ostrel", "US", 1, {9, 58, 2},  {10, 1, 44}},
    {1, "198.51.100.7", "198.51.100.7",              "NS4.7", "/products/list.htm",  "?page=2",   "",                                       "DE", 3, {9, 59, 10}, {10, 2, 5}},
    {2, "203.0.113.5",  "cache-5.proxy.example.org", "OP7",   "/cart.asp",           "?item=42",  "http://shop.example.org/",               "GB", 1, {10, 0, 0},  {10, 0, 30}},
    {1, "66.249.66.1",  "crawl-66-249-66-1.googlebot.com", "", "/robots.txt",       "",          "",                                       "US", 1, {10, 0, 15}, {10, 3, 0}},
    {2, "192.0.2.77",   "office.customer.example",   "IE5.5", "/account/orders.asp", "",          "",                                       "FR", 2, {10, 1, 0},  {10, 4, 12}},
    {1, "198.51.100.20","pool-20.isp.example",       "IE6",   "/downloads/setup.zip","",          "http://forum.example.net/thread/77",    "NL", 1, {10, 1, 30}, {10, 1, 30}},
    {1, "203.0.113.66", "203.0.113.66",              "IE6",   "/scripts/..%c1%1c../cmd.exe", "?/c+dir", "",                                 "CN", 1, {10, 2, 0},  {10, 2, 9}},
    {2, "192.0.2.200",  "host-200.example.com",      "IE",    "/index.asp",          "",          "",                                       "AU", 1, {10, 2, 30}, {10, 2, 31}},
    {1, "198.51.100.99","gw.corp.example",           "PROXY", "/news/today.htm",     "",          "http://news.example.com/",               "CA", 4, {10, 3, 0},  {10, 5, 2}},
    {1, "192.0.2.33",   "adsl-33.example.net",       "IE6",   "/missing.htm",        "",          "",                                       "SE", 1, {10, 3, 20}, {10, 3, 21}},
    {2, "203.0.113.9",  "mail.partner.example",      "NS7",   "/catalogue.asp",      "?cat=5",    "http://www.bing.com/search?q=catalogue", "JP", 1, {10, 4, 0},  {10, 5, 40}},
    {1, "198.51.100.3", "198.51.100.3",              "OP6",   "/contact.htm",        "",          "",                                       "",   1, {10, 4, 45}, {10, 4, 45}},
};
// clang-format on

}  // namespace

core::SiteTable fixtureSites()
{
    core::SiteTable table;
    // The order gives the numbers: the first name is site 1 and the second site 2.
    for (const char* name : {"www.example.com", "shop.example.org"}) {
        core::SiteRecord site;
        site.Name = name;
        site.Domain = name;
        table.Sites.push_back(site);
    }
    return table;
}

std::vector<core::CurrentVisitor> fixtureVisitors()
{
    std::vector<core::CurrentVisitor> visitors;
    // Indexed by site number, so slot 0 stays unused; a third site in ROWS would need a larger
    // array.
    int number[3] = {0, 0, 0};
    for (const Row& row : ROWS) {
        core::CurrentVisitor v;
        v.SiteNumber = row.site;
        v.IPAddress = row.ip;
        v.DNS = row.dns;
        v.Browser = row.browser;
        v.FirstPage = row.page;
        // One page per visitor: the first page is also the current one, which agrees with
        // PagesSeen being 1.
        v.CurrentPage = row.page;
        v.QueryText = row.query;
        v.Referrer = row.referrer;
        v.CountryCode = row.country;
        v.VisitNumber = row.visitNumber;
        // Counts separately for each site in row order: the first two rows, both of site 1, get 1
        // and 2, and the third row, of site 2, gets 1 again.
        v.VisitorNumber = ++number[row.site];
        v.StartTime = at(row.start[0], row.start[1], row.start[2]);
        v.LastHitTime = at(row.last[0], row.last[1], row.last[2]);
        v.PageTime = v.LastHitTime;
        v.LastSeenClock = v.LastHitTime;
        // A default for all rows; the two visitors with a 404 are changed after the loop.
        v.LastStatus = 200;
        v.PagesSeen = 1;
        visitors.push_back(std::move(v));
    }
    // These indexes count from 0 and follow the order of ROWS. Adding a row anywhere but at the
    // end, or moving one, would give the special values to the wrong visitors.
    visitors[3].IsSpider = true;  // the crawler
    visitors[3].SpiderName = "Googlebot";
    visitors[4].FriendlyName = "Customer: Dupont";
    // The pattern fits the DNS name of this row, office.customer.example, as the next one fits
    // pool-20.isp.example.
    visitors[4].GroupName = "*.customer.example";
    visitors[5].GroupName = "*.isp.example";
    // The row that asks for cmd.exe; the 404 below means that the request found nothing.
    visitors[6].HackLevel = 4;
    visitors[6].LastStatus = 404;
    // The row whose page is /missing.htm.
    visitors[9].LastStatus = 404;
    // The last row, which is also the one without a country code.
    visitors[11].Idle = true;
    return visitors;
}

}  // namespace ostrel::test
