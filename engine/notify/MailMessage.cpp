// SPDX-License-Identifier: GPL-3.0-or-later
// MIME composition of notification mail; see MailMessage.h.
#include "MailMessage.h"

#include "values/FixedText.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <random>
#include <unistd.h>

namespace ostrel::engine {
namespace {

using values::cutBytes;
using values::replaceControlChars;
using values::trim;

constexpr char CRLF[] = "\r\n";
constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// RFC 2045 6.7 (5): encoded lines are at most 76 characters, the soft break "=" included.
constexpr size_t QP_LINE = 75;
// RFC 2047 2: an encoded word is at most 75 characters; "=?UTF-8?B?" and "?=" take 12, which
// leaves 60 base64 characters, that is 45 bytes of text.
constexpr size_t WORD_BYTES = 45;
// Plain ASCII header text up to this length stays as it is; RFC 5322 2.1.1 allows 998 per line.
constexpr size_t PLAIN_HEADER = 900;
// A display name longer than this goes as encoded words, which fold; RFC 5322 2.1.1 asks for 78.
constexpr size_t PLAIN_NAME = 64;
// RFC 5321 4.5.3.1.3: a path is at most 256 bytes, so nothing longer is a deliverable address;
// the header keeps that much of it and stays within its line.
constexpr size_t MAX_ADDRESS = 254;
// RFC 1035 2.3.4: the longest domain name.
constexpr size_t MAX_DOMAIN = 253;
// RFC 2231 3: a long parameter value goes in numbered sections; this many characters each.
constexpr size_t PARAMETER_SECTION = 60;

std::string hexByte(unsigned char c)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    return {'=', HEX[c >> 4], HEX[c & 15]};
}

bool isPlainAscii(std::string_view text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            return false;
    }
    return true;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

void encodeQpLine(std::string_view line, std::string& out)
{
    std::string current;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool lastOfLine = i + 1 == line.size();
        const bool whitespace = c == ' ' || c == '\t';
        const bool literal = (c >= 33 && c <= 126 && c != '=') || (whitespace && !lastOfLine);
        std::string token = literal ? std::string(1, char(c)) : hexByte(c);
        if (current.size() + token.size() > QP_LINE) {
            out += current;
            out += "=\r\n";
            current.clear();
        }
        // A "." opening a line could end SMTP DATA (RFC 5321 4.5.2); keep it out of reach.
        if (current.empty() && c == '.')
            token = hexByte(c);
        current += token;
    }
    out += current;
}

/// RFC 2047 encoded words of at most WORD_BYTES of text each, one per folded line.
std::string encodeWords(std::string_view text)
{
    std::string out;
    while (!text.empty()) {
        std::string_view chunk = cutBytes(text, WORD_BYTES);
        if (chunk.empty())  // a broken lead byte longer than the word; take it as it is
            chunk = text.substr(0, 1);
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + encodeBase64(chunk) + "?=";
        text.remove_prefix(chunk.size());
    }
    return out;
}

/// RFC 2231 parameter value for a file name: quoted ASCII, or the UTF-8 percent form, in
/// numbered sections on folded lines when it is long.
std::string fileNameParameter(std::string_view name)
{
    std::string clean = replaceControlChars(name, '_');
    if (isPlainAscii(clean) && clean.size() <= PARAMETER_SECTION) {
        for (char& c : clean)
            if (c == '"' || c == '\\')
                c = '_';
        return "filename=\"" + clean + "\"";
    }
    std::vector<std::string> sections{""};
    for (char ch : clean) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
            c == '-' || c == '_';
        const std::string token = plain ? std::string(1, ch) : "%" + hexByte(c).substr(1);
        if (sections.back().size() + token.size() > PARAMETER_SECTION)
            sections.emplace_back();
        sections.back() += token;
    }
    if (sections.size() == 1)
        return "filename*=UTF-8''" + sections[0];
    std::string out;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i > 0)
            out += ";\r\n ";
        out += "filename*" + std::to_string(i) + "*=" + (i == 0 ? "UTF-8''" : "") + sections[i];
    }
    return out;
}

/// A display name as RFC 5322 3.2.5 allows it: an atom phrase, a quoted string, or encoded words.
std::string displayName(std::string_view name)
{
    std::string text(name);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        std::string unquoted;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            if (text[i] == '\\' && i + 2 < text.size())
                ++i;
            unquoted += text[i];
        }
        text = unquoted;
    }
    if (!isPlainAscii(text) || text.size() > PLAIN_NAME || text.find("=?") != std::string::npos)
        return encodeWords(text);
    if (text.find_first_of("()<>[]:;@\\,.\"") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string joinAddresses(const std::vector<std::string>& to)
{
    if (to.empty())
        return "undisclosed-recipients:;";
    std::string out;
    for (const auto& address : to) {
        if (!out.empty())
            out += ",\r\n ";  // one address per line keeps long lists within the line limit
        out += addressHeader(address);
    }
    return out;
}

std::string textPartHeaders(bool html)
{
    return std::string("Content-Type: ") + (html ? "text/html" : "text/plain") + "; charset=utf-8" + CRLF +
        "Content-Transfer-Encoding: quoted-printable" + CRLF;
}

}  // namespace

std::vector<std::string> splitRecipients(std::string_view list)
{
    std::vector<std::string> out;
    const std::string clean = replaceControlChars(list);
    const auto add = [&out](std::string_view item) {
        if (item = trim(item); !item.empty())
            out.emplace_back(item);
    };
    // "Ops, Team" <ops@x> is one recipient: separators inside quotes or brackets do not count.
    bool quoted = false;
    bool bracket = false;
    size_t start = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
        const char c = clean[i];
        if (c == '\\' && quoted)
            ++i;
        else if (c == '"' && !bracket)
            quoted = !quoted;
        else if (c == '<' && !quoted)
            bracket = true;
        else if (c == '>' && !quoted)
            bracket = false;
        else if ((c == ';' || c == ',') && !quoted && !bracket) {
            add(std::string_view(clean).substr(start, i - start));
            start = i + 1;
        }
    }
    add(std::string_view(clean).substr(std::min(start, clean.size())));
    return out;
}

std::string addressHeader(std::string_view entry)
{
    const std::string clean = replaceControlChars(entry);
    const std::string address(cutBytes(envelopeAddress(clean), MAX_ADDRESS));
    const size_t open = clean.rfind('<');
    const std::string_view name =
        open == std::string::npos ? std::string_view() : trim(std::string_view(clean).substr(0, open));
    if (name.empty())
        return open == std::string::npos ? address : "<" + address + ">";
    const std::string phrase = displayName(name);
    // The address on a line of its own once the line would pass the recommended 78.
    const size_t lastLine = phrase.size() - (phrase.rfind('\n') == std::string::npos ? 0 : phrase.rfind('\n') + 1);
    return phrase + (lastLine + address.size() + 3 > 78 ? "\r\n <" : " <") + address + ">";
}

std::string htmlWithCaption(std::string_view caption, std::string_view page)
{
    if (caption.empty())
        return std::string(page);
    const std::string paragraph = "<p>" + values::escapeHtml(caption) + "</p>\r\n";
    const std::string lower = values::toLower(page);
    size_t at = 0;
    for (size_t body = lower.find("<body"); body != std::string::npos; body = lower.find("<body", body + 1)) {
        const char next = body + 5 < lower.size() ? lower[body + 5] : '>';
        if (next != '>' && next != ' ' && next != '\t' && next != '\r' && next != '\n')
            continue;  // <bodyx> is another element
        if (const size_t close = lower.find('>', body); close != std::string::npos)
            at = close + 1;
        break;
    }
    std::string out(page.substr(0, at));
    out += paragraph;
    out += page.substr(at);
    return out;
}

std::string envelopeAddress(std::string_view address)
{
    const size_t open = address.rfind('<');
    if (open != std::string_view::npos) {
        const size_t close = address.find('>', open);
        if (close != std::string_view::npos)
            return std::string(trim(address.substr(open + 1, close - open - 1)));
    }
    return std::string(trim(address));
}

std::string encodeQuotedPrintable(std::string_view text)
{
    std::string out;
    bool first = true;
    for (std::string_view line : splitLines(text)) {
        if (!first)
            out += CRLF;
        first = false;
        encodeQpLine(line, out);
    }
    return out;
}

std::string encodeBase64(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n =
            uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += BASE64_ALPHABET[(n >> shift) & 63];
    }
    if (i < bytes.size()) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += BASE64_ALPHABET[(n >> 18) & 63];
        out += BASE64_ALPHABET[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? BASE64_ALPHABET[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string encodeBase64Lines(std::string_view bytes)
{
    // 57 input bytes make one 76-character line.
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 57) {
        out += encodeBase64(bytes.substr(i, 57));
        out += CRLF;
    }
    return out;
}

std::string encodeHeaderText(std::string_view text)
{
    const std::string clean = replaceControlChars(text);
    if (clean.size() <= PLAIN_HEADER && isPlainAscii(clean) && clean.find("=?") == std::string::npos)
        return clean;
    return encodeWords(clean);
}

std::string rfc5322Date(std::chrono::system_clock::time_point when)
{
    static constexpr std::array<const char*, 7> DAYS = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> MONTHS = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    const long offset = local.tm_gmtoff / 60;
    const long absOffset = offset < 0 ? -offset : offset;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", DAYS[local.tm_wday % 7],
        local.tm_mday, MONTHS[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
        offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
    return buffer;
}

std::string randomToken(size_t bytes)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::random_device device;
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned value = device() & 0xFF;
        out += HEX[value >> 4];
        out += HEX[value & 15];
    }
    return out;
}

std::string makeMessageId(std::string_view fromAddress, std::chrono::system_clock::time_point when)
{
    const std::string address = envelopeAddress(fromAddress);
    std::string domain;
    if (const size_t at = address.rfind('@'); at != std::string::npos)
        domain = address.substr(at + 1);
    std::erase_if(domain, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u >= 0x7F || c == '<' || c == '>' || c == '@';
    });
    // No real domain is longer; the host's name keeps the header within its line.
    if (domain.empty() || domain.size() > MAX_DOMAIN) {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        domain = host[0] ? host : "localhost";
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    return randomToken() + "." + std::to_string(seconds) + "@" + domain;
}

std::string MailMessage::build() const
{
    std::string out;
    out += "Date: " + rfc5322Date(date) + CRLF;
    out += "From: " + addressHeader(from) + CRLF;
    out += "To: " + joinAddresses(to) + CRLF;
    out += "Subject: " + encodeHeaderText(subject) + CRLF;
    // An id made from a very long sender domain must still fit one line (RFC 5322 2.1.1: 998).
    out += "Message-ID: <" + replaceControlChars(cutBytes(messageId, PLAIN_HEADER)) + ">" + CRLF;
    out += std::string("MIME-Version: 1.0") + CRLF;
    if (!attachment) {
        out += textPartHeaders(html) + CRLF;
        out += encodeQuotedPrintable(text) + CRLF;
        return out;
    }
    const std::string bound = boundary.empty() ? "=_" + randomToken() : boundary;
    out += "Content-Type: multipart/mixed; boundary=\"" + bound + "\"" + CRLF + CRLF;
    if (!text.empty()) {
        out += "--" + bound + CRLF + textPartHeaders(html) + CRLF;
        out += encodeQuotedPrintable(text) + CRLF;
    }
    out += "--" + bound + CRLF;
    out += std::string("Content-Type: ") +
        (attachment->html ? "text/html; charset=utf-8" : "application/octet-stream") + CRLF;
    out += std::string("Content-Transfer-Encoding: base64") + CRLF;
    out += std::string("Content-Disposition: ") + (attachment->html ? "inline" : "attachment") + "; " +
        fileNameParameter(attachment->fileName) + CRLF + CRLF;
    out += encodeBase64Lines(attachment->bytes);
    if (attachment->bytes.empty())
        out += CRLF;  // RFC 2046 5.1.1: the line break before a boundary belongs to the boundary
    out += "--" + bound + "--" + CRLF;
    return out;
}

}  // namespace ostrel::engine
