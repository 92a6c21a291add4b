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

/// RFC 2231 parameter value for a file name: quoted ASCII, or the UTF-8 percent form.
std::string fileNameParameter(std::string_view name)
{
    std::string clean = replaceControlChars(name, '_');
    if (isPlainAscii(clean)) {
        for (char& c : clean)
            if (c == '"' || c == '\\')
                c = '_';
        return "filename=\"" + clean + "\"";
    }
    std::string out = "filename*=UTF-8''";
    for (char ch : clean) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' ||
            c == '_')
            out += ch;
        else
            out += '%' + hexByte(c).substr(1);
    }
    return out;
}

std::string fromHeader(std::string_view from)
{
    const std::string clean = replaceControlChars(from);
    const size_t open = clean.find('<');
    if (isPlainAscii(clean) || open == std::string::npos)
        return clean;
    const std::string_view name = trim(std::string_view(clean).substr(0, open));
    return encodeHeaderText(name) + " " + clean.substr(open);
}

std::string joinAddresses(const std::vector<std::string>& to)
{
    if (to.empty())
        return "undisclosed-recipients:;";
    std::string out;
    for (const auto& address : to) {
        if (!out.empty())
            out += ",\r\n ";  // one address per line keeps long lists within the line limit
        out += replaceControlChars(address);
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
    for (std::string_view item : values::split(clean, ";,"))
        if (item = trim(item); !item.empty())
            out.emplace_back(item);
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
    std::string out;
    std::string_view rest = clean;
    while (!rest.empty()) {
        std::string_view chunk = cutBytes(rest, WORD_BYTES);
        if (chunk.empty())  // a broken lead byte longer than the word; take it as it is
            chunk = rest.substr(0, 1);
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + encodeBase64(chunk) + "?=";
        rest.remove_prefix(chunk.size());
    }
    return out;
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
    if (domain.empty()) {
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
    out += "From: " + fromHeader(from) + CRLF;
    out += "To: " + joinAddresses(to) + CRLF;
    out += "Subject: " + encodeHeaderText(subject) + CRLF;
    out += "Message-ID: <" + replaceControlChars(messageId) + ">" + CRLF;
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
    out += "--" + bound + "--" + CRLF;
    return out;
}

}  // namespace ostrel::engine
