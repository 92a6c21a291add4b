// SPDX-License-Identifier: GPL-3.0-or-later
// The page text type: escaping, numbers, colours, query values, addresses and link targets.
#include "Markup.h"

#include "core/grid/GridToHTML.h"
#include "values/FixedText.h"

#include <arpa/inet.h>

#include <algorithm>

namespace ostrel::webaccess {

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

Markup Markup::text(std::string_view outside, MarkupLanguage language)
{
    Markup out;
    std::string& escaped = out.m_text;
    escaped.reserve(outside.size() + 16);
    bool wide = false;
    for (char c : outside) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        case '$':
            escaped += language == MarkupLanguage::Wml ? "$$" : "$";
            break;
        default:
            // Control characters have no place in a page, and an XML parser refuses a deck with one.
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
                break;
            wide = wide || static_cast<unsigned char>(c) >= 0x80;
            escaped += c;
        }
    }
    if (wide)
        escaped = core::asciiHtml(escaped);
    return out;
}

Markup Markup::number(int64_t value)
{
    Markup out;
    out.m_text = std::to_string(value);
    return out;
}

Markup Markup::colour(std::string_view setting, Literal fallback)
{
    const bool plain = setting.size() == 7 && setting[0] == '#' &&
        std::all_of(setting.begin() + 1, setting.end(), [](char c) { return isHexDigit(c); });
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
    const std::string copy(text);
    unsigned char buffer[16];
    return inet_pton(AF_INET, copy.c_str(), buffer) == 1 || inet_pton(AF_INET6, copy.c_str(), buffer) == 1;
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
