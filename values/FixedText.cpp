// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-counted text helpers; see FixedText.h.
#include "FixedText.h"

#include <algorithm>

namespace ostrel::values {
namespace {

// Cuts, pads, trims, folds, replaces and splits UTF-8 text by bytes, with no shared state. The
// padding functions rest on cutBytes for their width limit, and the comparisons without case rest
// on the ASCII folding here, which leaves non-ASCII bytes alone. Results of type string_view, and
// the parts from split, point into the caller's buffer, so that buffer must outlive them;
// functions returning std::string hand back their own copy.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

}  // namespace

std::string_view cutBytes(std::string_view text, size_t width)
{
    if (text.size() <= width)
        return text;
    // text[width] is the first byte left out, so a continuation byte there means that a character
    // straddles the cut: "aé" is three bytes, and width 2 gives only "a".
    size_t end = width;
    // Step back over continuation bytes to the lead byte of the character that does not fit.
    while (end > 0 && isContinuation(static_cast<unsigned char>(text[end])))
        --end;
    return text.substr(0, end);
}

std::string_view cutChars(std::string_view text, size_t count)
{
    size_t end = 0;
    for (size_t chars = 0; end < text.size(); ++chars) {
        if (chars == count)
            return text.substr(0, end);
        ++end;
        while (end < text.size() && isContinuation(static_cast<unsigned char>(text[end])))
            ++end;
    }
    return text;
}

std::string padRight(std::string_view text, size_t width)
{
    std::string out(cutBytes(text, width));
    // Also fills the bytes lost to a cut inside a character: "aé" at width 2 becomes "a" and one
    // blank.
    out.resize(width, ' ');
    return out;
}

std::string padLeft(std::string_view text, size_t width)
{
    std::string_view cut = cutBytes(text, width);
    // The subtraction cannot wrap below zero, since cutBytes returns at most width bytes.
    return std::string(width - cut.size(), ' ') + std::string(cut);
}

std::string zeroPadded(int64_t value, size_t digits)
{
    char buf[24];
    const bool negative = value < 0;
    // Negated in unsigned arithmetic, because the smallest int64_t has no positive counterpart.
    uint64_t v = negative ? 0 - uint64_t(value) : uint64_t(value);
    char* at = buf + sizeof buf;
    do
        *--at = char('0' + v % 10);
    while ((v /= 10) != 0);
    const size_t written = size_t(buf + sizeof buf - at);
    std::string out;
    out.reserve(std::max(written, digits) + 1);
    if (negative)
        out += '-';
    // The comparison keeps the unsigned subtraction from wrapping when the number is already
    // longer than digits.
    out.append(digits > written ? digits - written : 0, '0');
    out.append(at, written);
    return out;
}

std::string_view trimLeft(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

std::string_view trimRight(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string_view trim(std::string_view text) { return trimRight(trimLeft(text)); }

std::string toUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiUpper(c);
    return out;
}

std::string toLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string replaceControlChars(std::string_view text, char replacement)
{
    std::string out(text);
    for (char& c : out) {
        // Plain char may be signed; the bytes of non-ASCII characters would then be negative and
        // count as below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = replacement;
    }
    return out;
}

std::string escapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the source, so the "&" of a reference just written is not escaped again.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    // An empty from would be found without ever moving pos on, and the loop would not end.
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    // Resumes behind the match in the source, so inserted text is not searched: "aaa" with "aa"
    // replaced by "b" gives "ba".
    for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find_first_of(separators, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        // May equal text.size() after a trailing separator; the next search then finds nothing and
        // adds the empty last part.
        start = end + 1;
    }
}

}  // namespace ostrel::values
