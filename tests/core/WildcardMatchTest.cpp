// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WildcardMatch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace ostrel::core;
using namespace std::string_literals;

// Checks the wildcard matcher under its two rule sets: the default list rules, where case counts
// and "#" and "[...]" have a meaning, and the file-mask rules, where they do not. Tables of fixed
// cases pin the edges, a separate test covers which patterns count as valid, and large inputs
// exercise patterns that are costly to backtrack over. Last, thousands of random patterns are run
// through both the matcher and referenceMatch, a second implementation written for clarity, and
// the two answers must agree.
TEST(WildcardMatch, MatchesWholeTextByTheListRules)
{
    struct Case {
        std::string pattern;
        std::string text;
        bool match;
    };
    // clang-format off
    const Case cases[] = {
        {"192.168.*", "192.168.1.20", true},
        {"192.168.*", "192.169.1.20", false},
        {"192.168.*", "10.192.168.1", false},       // whole text, never a part of it
        {"192.168.1.2", "192.168.1.20", false},
        {"", "", true},                             // an empty pattern matches only an empty text
        {"", "a", false},
        {"*", "", true},
        {"*", "anything at all", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"#.#", "4.7", true},
        {"#.#", "x.7", false},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[!a-c]x", "dx", true},
        {"[!a-c]x", "ax", false},
        {"[abc]", "c", true},
        {"[-a]", "-", true},                        // "-" at either end of a list is itself
        {"[a-]", "-", true},
        {"[]abc", "abc", true},                     // "[]" takes nothing
        {"[*]", "*", true},
        {"[*]", "a", false},
        {"[?]", "?", true},
        {"[#]", "#", true},
        {"[[]", "[", true},
        {"a]", "a]", true},
        {"abc[", "abc[", false},                    // never closed: matches nothing
        {"[abc", "a", false},
        {"*[", "[", false},
        {"[z-a]", "m", false},                      // range running backwards
        {"ADMIN/*", "admin/index.htm", false},
        {"/admin/*", "/admin/index.htm", true},
        {"*.googlebot.com", "crawl-66-249-66-1.googlebot.com", true},
        {"*.googlebot.com", "googlebot.com", false},
        {"*a*b*c*", "xxaxxbxxcxx", true},
        {"*a*b*c*", "xxcxxbxxa", false},
        {"a*a", "a", false},
        {"*ab", "aab", true},
        {"*abc*abc", "abcabc", true},
        {"*abc*abc", "abcab", false},
        {"a**b", "ab", true},
        {"*?*", "", false},
        {"*?*", "x", true},
        {"a?b", "a\0b"s, true},                     // any byte, NUL included
        {"caf?", "caf\xC3\xA9", false},             // "?" is one byte of UTF-8
        {"caf??", "caf\xC3\xA9", true},
        {"[\xC3][\xA9]", "\xC3\xA9", true},
        {"2001:db8::*", "2001:db8::1", true},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match) << "'" << c.pattern << "' on '" << c.text << "'";
}

TEST(WildcardMatch, FileMasksKnowOnlyStarAndQuestionMarkInAnyCase)
{
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    };
    // Six question marks take exactly six characters: "240101" fits, while "2401011" leaves one
    // over before ".log" and fails.
    const Case cases[] = {
        {"*.LOG", "ex240101.log", true},
        {"ex*.log", "EX240101.LOG", true},
        {"ex??????.log", "ex240101.log", true},
        {"ex??????.log", "ex2401011.log", false},
        {"*.LOG", "ex240101.log.gz", false},
        {"access[1].log", "access[1].log", true},  // brackets and "#" are themselves in file names
        {"access[1].log", "access1.log", false},
        {"log#*", "log#1", true},
        {"log#*", "log1", false},
        {"[", "[", true},
        {"*", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(c.name, c.mask, WildcardRules::FileMask), c.match) << c.mask << " on " << c.name;
    EXPECT_FALSE(WildcardMatch("ex240101.log", "*.LOG"));  // the lists' rule: case counts
}

TEST(WildcardMatch, PatternsWithAnOpenListOrABackwardRangeAreInvalid)
{
    // A "-" with nothing after it is itself, so "[z-]" is no backward range, and "[[]" is a closed
    // list holding "[".
    for (const char* valid : {"", "*", "[a-z]*", "[]", "[!]", "a]", "[[]", "[-]", "[z-]", "[!a-c]"})
        EXPECT_TRUE(WildcardPatternValid(valid)) << valid;
    // One bad list spoils the whole pattern: in "[a][b" the first list is closed, but the second
    // is not.
    for (const char* invalid : {"[", "abc[", "[a-z", "[z-a]", "[!9-0]", "[a][b"})
        EXPECT_FALSE(WildcardPatternValid(invalid)) << invalid;
}

TEST(WildcardMatch, HostileTextsCostLinearTime)
{
    // Only the answers are asserted, not the time; a matcher that retried each star against the
    // others would show up as a run that does not end.
    const std::string as(10'000, 'a');
    std::string manyStars;
    for (int i = 0; i < 200; ++i)
        manyStars += "*a";
    EXPECT_TRUE(WildcardMatch(as, manyStars + "*"));
    EXPECT_FALSE(WildcardMatch(as, manyStars + "*b"));
    EXPECT_FALSE(WildcardMatch(as, std::string(5'000, '*') + "b"));
    // Nearly each start in the text matches 300 letters before failing on "b", so naive retrying
    // costs about 9,700 times 300 steps.
    EXPECT_FALSE(WildcardMatch(as, "*" + std::string(300, 'a') + "b*"));
    EXPECT_TRUE(WildcardMatch(as + "b", "*" + std::string(300, 'a') + "b"));
    // No "]" exists here, so looking for one afresh from each "[" would cost quadratic time.
    EXPECT_FALSE(WildcardMatch(std::string(100'000, '['), std::string(100'000, '[')));
}

namespace {

/// Plain dynamic programming over (text, pattern) positions: slow, but plainly right.
bool referenceMatch(const std::string& text, const std::string& pattern)
{
    // For kind 'c' the list holds the one byte to compare; for 'l' it holds the text between the
    // brackets, without a leading "!".
    struct Element {
        char kind;  // 'c' byte, '?', '#', '*', 'l' list
        std::string list;
        bool negated = false;
    };
    std::vector<Element> elements;
    for (size_t p = 0; p < pattern.size(); ++p) {
        const char c = pattern[p];
        if (c == '[') {
            // The pattern must have its lists closed, because p jumps to the found bracket and the
            // loop then steps past it. The first "]" closes, so "[]" gives an empty list.
            const size_t close = pattern.find(']', p + 1);
            Element e{'l', pattern.substr(p + 1, close - p - 1)};
            if (!e.list.empty() && e.list[0] == '!') {
                e.negated = true;
                e.list.erase(0, 1);
            }
            elements.push_back(e);
            p = close;
        } else {
            elements.push_back({c == '*' || c == '?' || c == '#' ? c : 'c', std::string(1, c)});
        }
    }
    auto holds = [](const Element& e, char c) {
        if (e.kind == '?')
            return true;
        if (e.kind == '#')
            return c >= '0' && c <= '9';
        if (e.kind == 'c')
            return c == e.list[0];
        bool held = false;
        for (size_t i = 0; i < e.list.size(); ++i) {
            // A range needs a character on both sides of the "-". In "0-9" the test holds at i = 0
            // and the three bytes are used up together; in "a-" it fails and each byte stands for
            // itself.
            if (i + 2 < e.list.size() && e.list[i + 1] == '-') {
                held = held || (c >= e.list[i] && c <= e.list[i + 2]);
                i += 2;
            } else {
                held = held || c == e.list[i];
            }
        }
        return held != e.negated;
    };
    // at[i][j]: text from i matches elements from j.
    std::vector<std::vector<char>> at(text.size() + 1, std::vector<char>(elements.size() + 1, 0));
    // Text and pattern running out together is the one match known beforehand. The other cells of
    // the last column stay 0, since text left over after the pattern is no match.
    at[text.size()][elements.size()] = 1;
    // Both loops run downwards because a cell reads its neighbours at i + 1 and j + 1. For "ab"
    // against "a*", at[2][1] takes at[2][2], at[1][1] takes at[2][1], and at[0][0] takes at[1][1],
    // all 1.
    for (size_t i = text.size() + 1; i-- > 0;)
        for (size_t j = elements.size(); j-- > 0;) {
            const Element& e = elements[j];
            // A star either takes nothing and moves to the next element, or takes one byte and
            // stays.
            if (e.kind == '*')
                at[i][j] = at[i][j + 1] || (i < text.size() && at[i + 1][j]);
            else if (e.kind == 'l' && e.list.empty() && !e.negated)
                at[i][j] = at[i][j + 1];
            else
                at[i][j] = i < text.size() && holds(e, text[i]) && at[i + 1][j + 1];
        }
    return at[0][0];
}

}  // namespace

TEST(WildcardMatch, AgreesWithAPlainReferenceOnRandomPatterns)
{
    // Lists here are closed and ranges run forwards, as referenceMatch needs. The star stands
    // twice to be drawn twice as often.
    const std::vector<std::string> elements{"a", "b", "1", "*", "*", "?", "#", "[ab]", "[!a]", "[]", "[0-9]"};
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(17);
    for (int round = 0; round < 20'000; ++round) {
        std::string pattern;
        for (int n = int(random() % 7); n > 0; --n)
            pattern += elements[random() % elements.size()];
        std::string text;
        for (int n = int(random() % 9); n > 0; --n)
            text += "ab1"[random() % 3];
        ASSERT_EQ(WildcardMatch(text, pattern), referenceMatch(text, pattern)) << pattern << " on " << text;
    }
}
