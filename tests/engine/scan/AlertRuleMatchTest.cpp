// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/AlertRuleMatch.h"

#include "ScanFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ostrel;
using namespace ostrel::engine;

namespace {

// Trailing parameters can be left out, so a case names just the conditions it needs. Empty page,
// mask and word lists set no condition, but an empty engine list with allEngines false matches
// nobody. The rule comes back enabled, so a test that wants a disabled one must clear the flag
// afterwards.
core::AlertRule rule(int32_t site, bool allEngines, std::vector<std::string> engines = {},
    std::vector<std::string> pages = {}, std::vector<std::string> masks = {}, std::vector<std::string> words = {})
{
    core::AlertRule r;
    r.Site = site;
    r.AlertEnabled = true;
    r.AllEngines = allEngines;
    r.Engines = std::move(engines);
    r.Pages = std::move(pages);
    r.DNSMasks = std::move(masks);
    r.Words = std::move(words);
    return r;
}

// Cases fill this by position, so the member order matters: {"", "products/shoes.htm"} sets the
// referrer and the first page and keeps the other defaults. With dns equal to address the visitor
// counts as unresolved, which is why the mask 192.0.2.* matches by default and *.example.net does
// not.
struct Visitor {
    std::string referrer;
    std::string firstPage = "index.htm";
    std::string dns = "192.0.2.10";
    std::string address = "192.0.2.10";
};

/// Opens the visit of `visitor` at `site` and returns its index.
int32_t open(core::CurrentVisitors& visitors, int32_t site, const Visitor& visitor)
{
    core::CurrentVisitor v;
    v.SiteNumber = site;
    v.Referrer = visitor.referrer;
    v.FirstPage = visitor.firstPage;
    v.DNS = visitor.dns;
    v.IPAddress = visitor.address;
    return visitors.add(v);
}

}  // namespace

TEST(RaiseAlert, EachRuleTestsEngineEntryPageHostAndWords)
{
    // Holds both ways of writing a blank, %20 and +, so red, running and shoes must each be found
    // as separate words.
    const std::string google = "http://www.google.com/search?hl=en&q=red%20running+shoes&btnG=Search";
    struct Case {
        const char* what;
        core::AlertRule rule;
        Visitor visitor;
        bool matches;
    };
    // clang-format off
    const Case cases[] = {
        {"all engines, nothing else: everyone", rule(1, true), {""}, true},
        {"no engines at all: nobody", rule(1, false), {google}, false},
        {"engine entry, no referrer", rule(1, false, {"google"}), {""}, false},
        {"engine entry in the referrer", rule(1, false, {"yahoo", "google"}), {google}, true},
        {"engine entry compared in lower case", rule(1, false, {"google"}), {"HTTP://WWW.GOOGLE.COM/"}, true},
        {"engine entry in capitals never matches", rule(1, false, {"Google"}), {google}, false},
        {"page pattern", rule(1, true, {}, {"products/*"}), {"", "products/shoes.htm"}, true},
        {"page pattern misses", rule(1, true, {}, {"products/*"}), {"", "index.htm"}, false},
        {"host mask on the name", rule(1, true, {}, {}, {"*.example.net"}), {"", "a", "pc1.example.net"}, true},
        {"host mask on the address while unresolved", rule(1, true, {}, {}, {"192.0.2.*"}), {""}, true},
        {"host-name mask, address only", rule(1, true, {}, {}, {"*.example.net"}), {""}, false},
        {"word begins a search word", rule(1, true, {}, {}, {}, {"shoe"}), {google}, true},
        {"word inside a search word", rule(1, true, {}, {}, {}, {"unning"}), {google}, false},
        {"snowshoe is not shoe", rule(1, true, {}, {}, {}, {"shoe"}), {"http://x/?q=snowshoes"}, false},
        {"%20 separates words", rule(1, true, {}, {}, {}, {"running"}), {google}, true},
        {"%22 separates words", rule(1, true, {}, {}, {}, {"shoes"}), {"http://x/?q=%22shoes%22"}, true},
        {"punctuation separates words", rule(1, true, {}, {}, {}, {"shoes"}), {"http://x/?q=(shoes)"}, true},
        {"words need a query", rule(1, true, {}, {}, {}, {"shoes"}), {"http://x/shoes/"}, false},
        {"words are searched in lower case", rule(1, true, {}, {}, {}, {"shoes"}), {"http://x/?q=SHOES"}, true},
        {"all four together", rule(1, false, {"google"}, {"index.htm"}, {"192.0.2.*"}, {"red"}), {google}, true},
        {"one of four fails", rule(1, false, {"google"}, {"index.htm"}, {"10.*"}, {"red"}), {google}, false},
    };
    // clang-format on
    test::ScanFixture f;
    for (const auto& c : cases) {
        // A fresh list for each case keeps earlier visitors from affecting the result.
        core::CurrentVisitors visitors;
        const int32_t i = open(visitors, 1, c.visitor);
        // The result is the 1-based position of the matching rule, or 0 for none. With a list of
        // one rule, a match is therefore 1.
        EXPECT_EQ(RaiseAlert({c.rule}, 1, visitors, i, f.errors), c.matches ? 1 : 0) << c.what;
    }
    // The fixture is shared by all cases, so this one check shows that neither a match nor a miss
    // writes to the error log.
    EXPECT_EQ(f.qvmLog(), "");
}

TEST(RaiseAlert, TheFirstEnabledRuleOfTheSiteWins)
{
    test::ScanFixture f;
    core::CurrentVisitors visitors;
    const int32_t i = open(visitors, 2, {});

    // Counted from 1, rule 1 belongs to another site, rule 2 accepts no engine, and rule 3 would
    // match but is disabled on the next line. Rules 4 and 5 both match, so the answer 4 shows that
    // the search stops at the first.
    std::vector<core::AlertRule> rules{rule(1, true), rule(2, false), rule(2, true), rule(2, true), rule(2, true)};
    rules[2].AlertEnabled = false;
    EXPECT_EQ(RaiseAlert(rules, 2, visitors, i, f.errors), 4);
    // A site without rules gives 0, the same answer as rules that all fail.
    EXPECT_EQ(RaiseAlert(rules, 3, visitors, i, f.errors), 0);

    // Only one visitor is open, so index 5 is out of range. The call returns 0 and logs the error
    // instead of throwing, although rule 4 would match a valid visitor.
    EXPECT_EQ(RaiseAlert(rules, 2, visitors, 5, f.errors), 0);
    // Comparing the whole log also proves that the two calls before the bad index wrote nothing.
    EXPECT_EQ(f.qvmLog(), "2024-06-30 12:00:00 Subscript out of range From RaiseAlert\n");
}

// There is no time limit in the checks: a matcher that backtracks over these inputs would simply
// not finish in any useful time.
TEST(RaiseAlert, HostileReferrersAreSearchedInLinearTime)
{
    test::ScanFixture f;
    core::CurrentVisitors visitors;
    // The explicit length 3 keeps the NUL byte in the referrer, followed by an escape that is cut
    // short. The word shoe comes after both, at the very end, so a search that stopped at either
    // would miss it.
    const int32_t i = open(visitors, 1,
        {"http://x/?" + std::string(100'000, 'a') + std::string("\0%2", 3) + " shoe", std::string(100'000, 'a'),
            std::string(100'000, '.'), std::string(100'000, '.')});
    // The page is all a and the host all dots, so patterns that must end in b or x can only fail,
    // after many possible ways to place their stars. Fifty copies multiply the cost.
    const std::vector<core::AlertRule> rules(50, rule(1, true, {}, {"*a*a*a*a*b"}, {"*.*.*.*x"}, {"shoe"}));
    EXPECT_EQ(RaiseAlert(rules, 1, visitors, i, f.errors), 0);
    // Without the page and host patterns the same visitor matches, so the word is found behind
    // 100,000 letters, the NUL and the incomplete escape.
    EXPECT_EQ(RaiseAlert({rule(1, true, {}, {}, {}, {"shoe"})}, 1, visitors, i, f.errors), 1);
}

// Blanks are not merged: in q=%22red%22 the equals sign and the first %22 give one blank each,
// hence two before red. A complete escape shrinks from three characters to one, while in %2 just
// the percent sign is blanked and the digit stays. Bytes outside ASCII are blanked one by one, so
// the two-byte é leaves two blanks.
TEST(NormalizeWords, KeepsLettersAndDigitsAndBlanksTheRest)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"q=red%20shoes", "q red shoes"},
        {"q=%22red%22", "q  red "},
        {"a+b&c-d_e.f", "a b c d e f"},
        {"caf\xC3\xA9", "caf  "},
        {std::string("a\0b", 3), "a b"},
        {"%2", " 2"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeWords(c.in), c.out) << c.in;
}
