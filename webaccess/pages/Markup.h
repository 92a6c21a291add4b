// SPDX-License-Identifier: GPL-3.0-or-later
// Markup: the text type every web page is built from. A Markup can only come from a literal of
// the program, from outside text escaped for the page, from a number, from a colour setting that
// is a plain "#RRGGBB" colour, or from the operator's own footer file. So text from a log line, a
// table, a DNS answer or a setting can never add a tag, an attribute or a script to a page:
// nothing but the page builders' own literals is written unescaped. Plain C++.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::webaccess {

/// A literal of the program's own mark-up. The constructor runs at compile time only, so no text
/// read at run time can pass for one.
struct Literal {
    template <size_t N>
    consteval Literal(const char (&text)[N]) : text(text, N - 1)
    {}
    std::string_view text;
};

/// Which page language outside text is escaped for: WML decks also double "$", which WML reads
/// as a variable reference.
enum class MarkupLanguage : uint8_t { Html, Wml };

class Markup {
public:
    Markup() = default;
    Markup(Literal literal) : m_text(literal.text) {}

    /// Outside text for a page: "&", "<", ">", '"' and "'" as references, every character beyond
    /// ASCII as a numeric reference (bytes that are not UTF-8 read as Windows-1252), control
    /// characters dropped; for WML "$" doubled as well.
    static Markup text(std::string_view outside, MarkupLanguage language = MarkupLanguage::Html);
    /// A number in decimal, no blanks.
    static Markup number(int64_t value);
    /// A colour setting when it is "#RRGGBB"; otherwise the fallback (the setting's default).
    static Markup colour(std::string_view setting, Literal fallback);
    /// The operator's footer file "webfooter.htm", inserted as the operator wrote it.
    static Markup operatorFile(std::string content);

    const std::string& str() const& { return m_text; }
    std::string str() && { return std::move(m_text); }
    bool empty() const { return m_text.empty(); }
    size_t size() const { return m_text.size(); }
    void reserve(size_t bytes) { m_text.reserve(bytes); }
    /// Empties the text and keeps its buffer, so a builder can reuse one Markup for every cell.
    void clear() { m_text.clear(); }

    /// Appends outside text escaped as text() escapes it, without a Markup of its own.
    Markup& appendText(std::string_view outside, MarkupLanguage language = MarkupLanguage::Html);
    /// Appends a number as number() writes it.
    Markup& appendNumber(int64_t value);

    Markup& operator+=(const Markup& more)
    {
        m_text += more.m_text;
        return *this;
    }
    Markup& operator+=(Literal more)
    {
        m_text += more.text;
        return *this;
    }
    // Each returns its left operand moved on, so a chain of joins never copies what it built.
    friend Markup operator+(Markup a, const Markup& b)
    {
        a += b;
        return a;
    }
    friend Markup operator+(Markup a, Literal b)
    {
        a += b;
        return a;
    }
    friend Markup operator+(Literal a, const Markup& b)
    {
        Markup out(a);
        out += b;
        return out;
    }
    bool operator==(const Markup&) const = default;

private:
    std::string m_text;
};

/// The characters outside the unreserved set of RFC 3986 2.3 written as "%XX", so a value placed
/// in a query (a domain, an address) stays one value whatever it holds.
std::string percentEncode(std::string_view text);

/// True for a textual IPv4 or IPv6 address (inet_pton's forms), nothing else.
bool isAddress(std::string_view text);

/// A link target for an address that came from outside: only absolute http and https addresses
/// (any letter case) are taken, escaped; anything else (a "javascript:" referrer, a relative
/// text) gives nullopt and is shown as plain text.
std::optional<Markup> webTarget(std::string_view url, MarkupLanguage language = MarkupLanguage::Html);

/// A relative target built from outside text (a site's domain and a logged page): escaped, with
/// "./" in front when the text would otherwise name a scheme or another host ("x:", "//host").
Markup relativeTarget(std::string_view target);

}  // namespace ostrel::webaccess
