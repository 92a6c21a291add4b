// SPDX-License-Identifier: GPL-3.0-or-later
// The pattern is taken as runs of single-byte elements separated by "*". The run before the first
// "*" must match at the start of the text and the run after the last one at its end; each run in
// between is placed at its leftmost match after the previous one. Leftmost placement is always
// right when runs hold no "*", so no position is ever tried twice for one run: at most text
// length times pattern length comparisons, whatever the text holds.
#include "WildcardMatch.h"

#include <cstddef>

namespace ostrel::core {

namespace {

constexpr size_t NONE = std::string_view::npos;

unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

/// A pattern and its rules; elements are addressed by their first byte's position.
struct Pattern {
    std::string_view text;
    bool fileMask;

    bool isList(size_t p) const { return !fileMask && text[p] == '['; }
    /// The position just after the element at p ("[...]" runs to its "]").
    size_t next(size_t p) const { return isList(p) ? text.find(']', p + 1) + 1 : p + 1; }
    bool isStar(size_t p) const { return text[p] == '*'; }
    /// "[]" takes no byte of the text; every other element takes exactly one.
    bool consumes(size_t p) const { return !(isList(p) && text[p + 1] == ']'); }

    /// Bytes of text the elements in [begin, end) take.
    size_t width(size_t begin, size_t end) const
    {
        size_t n = 0;
        for (size_t p = begin; p < end; p = next(p))
            n += consumes(p) ? 1 : 0;
        return n;
    }

    bool sameByte(unsigned char a, unsigned char b) const { return fileMask ? lower(a) == lower(b) : a == b; }

    /// Whether the list body (between "[" and "]", without a leading "!") holds c.
    bool listHolds(std::string_view body, unsigned char c) const
    {
        for (size_t i = 0; i < body.size();) {
            if (i + 2 < body.size() && body[i + 1] == '-') {
                if (c >= static_cast<unsigned char>(body[i]) && c <= static_cast<unsigned char>(body[i + 2]))
                    return true;
                i += 3;
            } else {
                if (sameByte(c, static_cast<unsigned char>(body[i])))
                    return true;
                ++i;
            }
        }
        return false;
    }

    bool elementMatches(size_t p, unsigned char c) const
    {
        if (fileMask)
            return text[p] == '?' || sameByte(c, static_cast<unsigned char>(text[p]));
        switch (text[p]) {
        case '?':
            return true;
        case '#':
            return c >= '0' && c <= '9';
        case '[': {
            std::string_view body = text.substr(p + 1, next(p) - p - 2);
            const bool negated = !body.empty() && body.front() == '!';
            if (negated)
                body.remove_prefix(1);
            return listHolds(body, c) != negated;
        }
        default:
            return sameByte(c, static_cast<unsigned char>(text[p]));
        }
    }

    /// Whether the elements in [begin, end) match the text from byte `at`; the caller has made
    /// sure the text is long enough.
    bool runMatchesAt(std::string_view subject, size_t at, size_t begin, size_t end) const
    {
        for (size_t p = begin; p < end; p = next(p)) {
            if (!consumes(p))
                continue;
            if (!elementMatches(p, static_cast<unsigned char>(subject[at++])))
                return false;
        }
        return true;
    }
};

}  // namespace

bool WildcardPatternValid(std::string_view pattern)
{
    for (size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] != '[')
            continue;
        const size_t close = pattern.find(']', p + 1);
        if (close == NONE)
            return false;
        std::string_view body = pattern.substr(p + 1, close - p - 1);
        if (!body.empty() && body.front() == '!')
            body.remove_prefix(1);
        for (size_t i = 0; i + 2 < body.size(); ++i)
            if (body[i + 1] == '-') {
                if (static_cast<unsigned char>(body[i + 2]) < static_cast<unsigned char>(body[i]))
                    return false;
                i += 2;
            }
        p = close;
    }
    return true;
}

bool WildcardMatch(std::string_view text, std::string_view patternText, WildcardRules rules)
{
    const Pattern pattern{patternText, rules == WildcardRules::FileMask};
    if (!pattern.fileMask && !WildcardPatternValid(patternText))
        return false;

    size_t firstStar = NONE;
    size_t lastStar = NONE;
    for (size_t p = 0; p < patternText.size(); p = pattern.next(p))
        if (pattern.isStar(p)) {
            firstStar = firstStar == NONE ? p : firstStar;
            lastStar = p;
        }

    if (firstStar == NONE)
        return pattern.width(0, patternText.size()) == text.size() &&
            pattern.runMatchesAt(text, 0, 0, patternText.size());

    const size_t headWidth = pattern.width(0, firstStar);
    const size_t tailWidth = pattern.width(lastStar + 1, patternText.size());
    if (headWidth + tailWidth > text.size())
        return false;
    if (!pattern.runMatchesAt(text, 0, 0, firstStar) ||
        !pattern.runMatchesAt(text, text.size() - tailWidth, lastStar + 1, patternText.size()))
        return false;

    size_t cursor = headWidth;
    const size_t limit = text.size() - tailWidth;
    size_t runBegin = firstStar + 1;
    while (runBegin <= lastStar) {
        size_t runEnd = runBegin;
        while (!pattern.isStar(runEnd))
            runEnd = pattern.next(runEnd);
        const size_t width = pattern.width(runBegin, runEnd);
        if (width > 0) {
            size_t at = cursor;
            while (at + width <= limit && !pattern.runMatchesAt(text, at, runBegin, runEnd))
                ++at;
            if (at + width > limit)
                return false;
            cursor = at + width;
        }
        runBegin = runEnd + 1;
    }
    return true;
}

}  // namespace ostrel::core
