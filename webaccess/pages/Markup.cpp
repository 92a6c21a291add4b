// SPDX-License-Identifier: GPL-3.0-or-later
// The page text type: escaping, numbers, colours, query values, addresses and link targets.
#include "Markup.h"

#include "core/grid/GridToHTML.h"
#include "values/FixedText.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace ostrel::webaccess {

Markup Markup::text(std::string_view outside, MarkupLanguage language)
{
    Markup out;
    out.appendText(outside, language);
    return out;
}

namespace {

/// What appendText writes for a character of plain ASCII: nullptr for the character itself, ""
/// for a dropped one. Control characters have no place in a page, and an XML parser refuses a
/// deck with one.
const char* asciiReplacement(char c, MarkupLanguage language)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    case '$':
        return language == MarkupLanguage::Wml ? "$$" : nullptr;
    case '\t':
        return nullptr;
    default:
        return (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? "" : nullptr;
    }
}

/// Characters that every page language takes as they are: ASCII but controls and "&<>\"'$".
constexpr std::array<bool, 256> PLAIN = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c)
        plain[size_t(c)] = true;
    for (unsigned char c : std::string_view("&<>\"'$"))
        plain[c] = false;
    plain['\t'] = true;
    return plain;
}();

}  // namespace

Markup& Markup::appendText(std::string_view outside, MarkupLanguage language)
{
    // Host names, times, countries: most texts need no escaping and are copied whole.
    if (std::all_of(outside.begin(), outside.end(), [](char c) { return PLAIN[static_cast<unsigned char>(c)]; })) {
        m_text.append(outside);
        return *this;
    }
    const bool wide = std::any_of(outside.begin(), outside.end(), [](char c) { return c & 0x80; });
    std::string escaped;
    std::string& out = wide ? escaped : m_text;
    out.reserve(out.size() + outside.size() + 16);
    // Runs of characters that stand for themselves are copied whole.
    size_t run = 0;
    for (size_t at = 0; at < outside.size(); ++at) {
        const char* replacement = asciiReplacement(outside[at], language);
        if (!replacement)
            continue;
        out.append(outside.data() + run, at - run);
        out.append(replacement);
        run = at + 1;
    }
    out.append(outside.data() + run, outside.size() - run);
    // Every character beyond ASCII as a numeric reference, whatever the page's encoding.
    if (wide)
        m_text += core::asciiHtml(escaped);
    return *this;
}

Markup& Markup::appendNumber(int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_text.append(digits, size_t(end - digits));
    return *this;
}

Markup Markup::number(int64_t value)
{
    Markup out;
    out.appendNumber(value);
    return out;
}

Markup Markup::colour(std::string_view setting, Literal fallback)
{
    const bool plain = setting.size() == 7 && setting[0] == '#' &&
        std::all_of(setting.begin() + 1, setting.end(), [](char c) { return values::hexDigitValue(c) >= 0; });
    Markup out;
    out.m_text = plain ? std::string(setting) : std::string(fallback.text);
    return out;
}

Markup Markup::operatorFile(std::string content)
{
    Markup out;
    out.m_text = std::move(content);
    return out;
}

std::string percentEncode(std::string_view text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 15];
        }
    }
    return out;
}

bool isAddress(std::string_view text)
{
    if (text.empty() || text.size() > 45)
        return false;
    char copy[46];
    text.copy(copy, text.size());
    copy[text.size()] = '\0';
    unsigned char buffer[16];
    return inet_pton(AF_INET, copy, buffer) == 1 || inet_pton(AF_INET6, copy, buffer) == 1;
}

std::optional<Markup> webTarget(std::string_view url, MarkupLanguage language)
{
    const std::string_view trimmed = values::trim(url);
    if (!values::startsWithNoCase(trimmed, "http://") && !values::startsWithNoCase(trimmed, "https://"))
        return std::nullopt;
    return Markup::text(trimmed, language);
}

Markup relativeTarget(std::string_view target)
{
    // Read the target as a browser does: blanks and controls in front and tabs and line breaks
    // anywhere are dropped, and "\\" counts as "/".
    std::string probe;
    for (char c : target) {
        if (c == '\t' || c == '\n' || c == '\r' || (probe.empty() && static_cast<unsigned char>(c) <= 0x20))
            continue;
        probe += c == '\\' ? '/' : c;
    }
    const size_t colon = probe.find(':');
    const size_t slash = probe.find('/');
    const bool namesScheme = colon != std::string::npos && (slash == std::string::npos || colon < slash);
    if (namesScheme || probe.starts_with("//"))
        return Markup("./") + Markup::text(probe);
    return Markup::text(target);
}

}  // namespace ostrel::webaccess
