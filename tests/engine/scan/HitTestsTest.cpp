// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/HitTests.h"

#include "ScanFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel;
using namespace ostrel::engine;

TEST(IsExcluded, AddressesAndPagesMatchTheSiteListsItemByItem)
{
    struct Case {
        const char* exclude;
        const char* excludePages;
        const char* address;
        const char* page;
        bool excluded;
    };
    // clang-format off
    const Case cases[] = {
        {"192.168.*", "", "192.168.1.20", "index.htm", true},
        {"192.168.*", "", "10.0.0.1", "index.htm", false},
        {"10.0.0.1;10.0.0.2", "", "10.0.0.2", "index.htm", true},
        {"10.0.0.1;10.0.0.2;", "", "10.0.0.2", "index.htm", true},       // a final ";" changes nothing
        {"10.0.0.1;10.0.0.2", "", "10.0.0.3", "index.htm", false},
        {"10.0.0.1;10.0.0.2", "", "10.0.0.", "index.htm", false},         // never a part of an item
        {"10.0.0.1", "", "10.0.0.10", "index.htm", false},
        {"10.0.0.1; 10.0.0.2", "", "10.0.0.2", "index.htm", false},       // items are not trimmed
        {"a;;b", "", "", "index.htm", true},                              // an empty item matches only ""
        {"a;", "", "", "index.htm", false},
        {"", "", "", "", false},
        {"2001:db8::*", "", "2001:db8::42", "x", true},
        {"", "admin/*", "1.2.3.4", "admin/index.htm", true},
        {"", "admin/*", "1.2.3.4", "/admin/secret", false},                // no listed extension: "/" kept
        {"", "/admin/*", "1.2.3.4", "/admin/secret", true},
        {"", "ADMIN/*", "1.2.3.4", "admin/index.htm", false},              // case counts
        {"", "a.htm;b.htm", "1.2.3.4", "b.htm", true},
        {"9.9.9.9", "b.htm", "1.2.3.4", "b.htm", true},
        {"", "[", "1.2.3.4", "[", false},                                  // a broken pattern matches nothing
    };
    // clang-format on
    for (const auto& c : cases) {
        // Only the two lists are set, so the outcome depends on nothing else in the site record.
        core::SiteRecord site;
        site.Exclude = c.exclude;
        site.ExcludePages = c.excludePages;
        // The message quotes both lists because several cases differ by no more than a semicolon
        // or a blank.
        EXPECT_EQ(IsExcluded(c.address, c.page, site), c.excluded)
            << "'" << c.exclude << "'/'" << c.excludePages << "' on " << c.address << " " << c.page;
    }
}

// A recognised browser gives a short code with at most one version character, so MSIE 10.0 becomes
// IE1 and not IE10. An agent that fits no test comes back unchanged, including its case and any
// NUL byte. The Netscape codes depend on blanks being logged as plus signs:
// Mozilla/4.7+[en]+(Win98;+I) is NS4, while the same agent with real blanks is returned as it is.
TEST(SelectBrowser, CodesForRealAgents)
{
    struct Case {
        std::string agent;
        std::string code;
    };
    // clang-format off
    const Case cases[] = {
        {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)", "IE6"},
        {"Mozilla/4.0+(compatible;+MSIE+5.5;+Windows+98)", "IE5"},
        {"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.1; Trident/6.0)", "IE1"},
        {"Opera/7.0 (Windows NT 5.1; U) [en]", "OP"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
         "Safari/537.36 OPR/106.0.0.0", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
         "Gecko) Chrome/120.0.0.0 Safari/537.36 OPR/106.0.0.0"},
        {"Opera/9.80 (Windows NT 6.1) Presto/2.12.388 Version/12.16", "OP"},
        {"MSProxy/2.0", "MSProxy"},
        {"Mozilla/4.7+[en]+(Win98;+I)", "NS4"},
        {"Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64;+rv:121.0)+Gecko/20100101+Firefox/121.0", "NS5"},
        {"Mozilla/4.7 [en] (Win98; I)", "Mozilla/4.7 [en] (Win98; I)"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/17.1 Mobile/15E148 Safari/604.1", "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) "
         "AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 Mobile/15E148 Safari/604.1"},
        {"  mozilla/3.01+(win95;+i)", "NS3"},                                 // trimmed and upper-cased for the tests
        {"Konqueror (compatible; Konqueror/3.5; Linux)", "Konq3"},
        {"Lynx (compatible; Lynx/2.8.9rel.1)", "Lynx2"},
        {"Java (compatible; Yahoo! Slurp)", "Yahoo"},
        {"Java (compatible; )", "Java (compatible; )"},                    // names no product
        {"Ostrel/2.0 touch", "OT"},
        {"curl/8.5.0", "curl/8.5.0"},
        {"-", "-"},
        {"", ""},
        {std::string("Wget\0/1.21", 10), std::string("Wget\0/1.21", 10)},
        {std::string(100'000, 'x') + " MSIE 7.0", "IE7"},
    };
    // clang-format on
    test::ScanFixture f;
    // The failure message is cut to 200 characters because one agent is over 100,000 long.
    for (const auto& c : cases)
        EXPECT_EQ(SelectBrowser(c.agent, f.errors), c.code) << c.agent.substr(0, 200);
    // Unrecognised and empty agents are ordinary input and must not be logged as errors.
    EXPECT_EQ(f.qvmLog(), "");
}

// The version is the first character after MSIE that is not a blank. These agents have none, so
// the lookup runs off the end, and the result is an empty code rather than the agent itself.
TEST(SelectBrowser, AnAgentEndingAfterMSIEIsReportedAndUnrecognised)
{
    test::ScanFixture f;
    for (const char* agent : {"MSIE", "xMSIE ", "  MSIE   "}) {
        EXPECT_EQ(SelectBrowser(agent, f.errors), "") << agent;
    }
    // One character after the blank is enough for a code, and this call adds no line to the log
    // checked below.
    EXPECT_EQ(SelectBrowser("MSIE 9", f.errors), "IE9");
    // The error goes to the log alone; the user is not interrupted with a message.
    EXPECT_TRUE(f.prompter.shown.empty());
    // One line for each agent of the loop: the error is reported on every call, not just the first
    // time.
    EXPECT_EQ(f.qvmLog(),
        "2024-06-30 12:00:00 Subscript out of range From SelectBrowser\n"
        "2024-06-30 12:00:00 Subscript out of range From SelectBrowser\n"
        "2024-06-30 12:00:00 Subscript out of range From SelectBrowser\n");
}

// The result has three kinds: a fixed name for a known robot, the agent itself when it merely
// contains a general word such as crawler or spider, and an empty string for a person. Order
// decides when several fit. MiragoRobot gives Mirago because names are tried before general words,
// while FAST-WebCrawler returns itself because the general words are tried before the group called
// All Others, where FAST-Search ends up.
TEST(DetectSpider, NamesForRealAgents)
{
    struct Case {
        std::string agent;
        std::string spider;
    };
    // clang-format off
    const Case cases[] = {
        {"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", "Google"},
        {"Googlebot-Image/1.0", "Google"},
        {"Mediapartners-Google", "Google"},
        {"Mozilla/5.0 (compatible; Yahoo! Slurp; http://help.yahoo.com/help/us/ysearch/slurp)", "Inktomi"},
        {"Scooter/3.3", "AltaVista"},
        {"Mercator-2.0", "AltaVista"},
        {"Gulliver/1.3", "NorthernLight"},
        {"InternetSeer.com", "InternetSeer"},
        {"Mozilla/2.0 (compatible; Ask Jeeves/Teoma)", "Ask Jeeves"},
        {"Lycos_Spider_(T-Rex)", "Lycos"},
        {"InfoSeek Sidewinder/0.9", "InfoSeek"},
        {"ArchitextSpider", "Excite"},
        {"RealNames/1.0", "Realnames"},
        {"psbot/0.1 (+http://www.picsearch.com/bot.html)", "PicSearch"},
        {"DirectHit-Grabber", "DirectHit"},
        {"Robozilla/1.0", "Open Directory"},
        {"SiteCheck-sitecrawl by Siteimprove.com", "SiteCheck"},
        {"PingALink Monitoring Services 1.0", "PingALink"},
        {"Mozilla/4.72 [en] (X11; U; NetBSD 1.4.2 i386; Nav)", "Inktomi"},
        {"MiragoRobot/2.0", "Mirago"},
        {"Mozilla/5.0 (compatible; Baiduspider/2.0; +http://www.baidu.com/search/spider.html)",
         "Mozilla/5.0 (compatible; Baiduspider/2.0; +http://www.baidu.com/search/spider.html)"},
        {"Sogou web spider/4.0", "Sogou web spider/4.0"},
        {"my crawler 1.0", "my crawler 1.0"},
        {"ia_archiver (+http://www.alexa.com/site/help/webmasters; crawler@alexa.com)",
         "ia_archiver (+http://www.alexa.com/site/help/webmasters; crawler@alexa.com)"},  // "CRAWLER" comes first
        {"ia_archiver", "All Others"},
        {"FAST-WebCrawler/3.8", "FAST-WebCrawler/3.8"},
        {"FAST-Search", "All Others"},
        {"Pingdom.com_bot_version_1.4_(http://www.pingdom.com/)", "All Others"},
        {"MuscatFerret/1.0", "All Others"},
        // Crawlers of today that the word list does not know are people until the robots cache says otherwise.
        {"Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)", ""},
        {"Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)", ""},
        {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; GPTBot/1.0; +https://openai.com/gptbot)", ""},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
         "Safari/537.36", ""},
        {"-", ""},
        {"", ""},
        {std::string(100'000, '\0') + "robot", std::string(100'000, '\0') + "robot"},
    };
    // clang-format on
    RobotsCache robots;
    // The cache is still empty, so the address plays no part and each answer comes from the agent
    // text alone.
    for (const auto& c : cases)
        EXPECT_EQ(DetectSpider(c.agent, "192.0.2.1", robots), c.spider) << c.agent.substr(0, 200);
}

// The cache is asked about agents that the built-in words do not recognise. Either a stored
// address or a stored name is enough, and the answer is the same fixed text for both.
TEST(DetectSpider, TheRobotsCacheNamesUnknownRobotsByAddressOrAgent)
{
    RobotsCache robots;
    // The name is stored in mixed case, and an upper-cased agent contains no lower-case letters,
    // so this entry can only be found by its address.
    robots.add("203.0.113.7", "Mozilla/5.0 (compatible; bingbot/2.0)");
    // This name is already in capitals, so it is the entry that makes both bingbot agents below
    // match, from an address that is not stored.
    robots.add("2001:db8::7", "BINGBOT");

    EXPECT_EQ(DetectSpider("Mozilla/5.0 (Windows NT 10.0)", "203.0.113.7", robots), "Auto Detected");
    EXPECT_EQ(DetectSpider("Mozilla/5.0 (Windows NT 10.0)", "203.0.113.70", robots), "");
    // A name as stored is looked for in the upper-cased agent.
    EXPECT_EQ(DetectSpider("Mozilla/5.0 (compatible; bingbot/2.0)", "198.51.100.1", robots), "Auto Detected");
    // The spelling in the agent does not matter, since Bingbot and bingbot both become BINGBOT
    // before the search.
    EXPECT_EQ(DetectSpider("Mozilla/5.0 (compatible; Bingbot)", "198.51.100.1", robots), "Auto Detected");
    // An agent of one character is no robot, whatever the address.
    EXPECT_EQ(DetectSpider("-", "203.0.113.7", robots), "");
    // An empty agent is no robot either, even from a stored address.
    EXPECT_EQ(DetectSpider("", "2001:db8::7", robots), "");
    // Two characters are the shortest agent for which the address is looked up.
    EXPECT_EQ(DetectSpider("ab", "2001:db8::7", robots), "Auto Detected");
}
