// SPDX-License-Identifier: GPL-3.0-or-later
// MailMessage: the notification sender's outgoing e-mail, composed as RFC 5322 / MIME bytes ready
// for SMTP DATA. Plain C++ (no Qt, no sockets): it builds text only and never reads the settings;
// the caller hands in every value. Outside text (visitor agents, pages) can reach the subject and
// the body, so header values are freed of control characters and bodies are always encoded.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::engine {

/// A file sent with a message. An HTML file is shown inline as the message; any other is a
/// download.
struct MailAttachment {
    std::string fileName;  // base name shown to the reader
    std::string bytes;
    bool html = false;
};

struct MailMessage {
    std::string from;             // header From as the settings give it, "a@b" or "Name <a@b>"
    std::vector<std::string> to;  // recipients, one each, "a@b" or "Name <a@b>"
    std::string subject;
    std::string text;
    bool html = false;  // the text is HTML
    std::optional<MailAttachment> attachment;
    std::chrono::system_clock::time_point date;
    std::string messageId;  // without the angle brackets; makeMessageId gives one
    std::string boundary;   // multipart boundary, used only with an attachment

    /// The whole message, CR LF line ends, every line within SMTP's 998-byte limit.
    std::string build() const;
};

/// The entries of a list separated by ";" or "," (not inside a quoted name or angle brackets),
/// trimmed, empty ones dropped, control characters removed (an address must not carry a second
/// SMTP command). Display names are kept: "Ops Team <ops@example.org>".
std::vector<std::string> splitRecipients(std::string_view list);
/// The bare address for the SMTP envelope: the part in angle brackets when there is one.
std::string envelopeAddress(std::string_view address);
/// An address for a From or To header: the display name kept (quoted, or as encoded words when
/// it is not plain ASCII or long), the address in angle brackets, folded so no line passes 998.
std::string addressHeader(std::string_view entry);

/// An HTML page mailed as the message: `caption`, escaped, as a paragraph at the top of the
/// body (before everything when the page has no body tag), the page's bytes otherwise unchanged.
std::string htmlWithCaption(std::string_view caption, std::string_view page);

/// RFC 2045 6.7 quoted-printable; every line break of the text (CR LF, CR or LF) becomes CR LF.
/// A "." starting a line is encoded too, so no line can end the DATA phase.
std::string encodeQuotedPrintable(std::string_view text);
/// RFC 2045 6.8 base64 in lines of 76 characters, each ended by CR LF.
std::string encodeBase64Lines(std::string_view bytes);
/// RFC 2045 base64 of a short value, one line.
std::string encodeBase64(std::string_view bytes);
/// A header value: control characters replaced; text that is not plain ASCII, or too long for
/// one line, as RFC 2047 encoded words folded onto continuation lines.
std::string encodeHeaderText(std::string_view text);
/// RFC 5322 3.3 date-time in the machine's zone, "Tue, 01 Jul 2025 10:00:00 +0200".
std::string rfc5322Date(std::chrono::system_clock::time_point when);
/// A unique id "<random>.<time>@<domain>", the domain taken from the sender's address.
std::string makeMessageId(std::string_view fromAddress, std::chrono::system_clock::time_point when);
/// A random token for boundaries and ids (hex digits).
std::string randomToken(size_t bytes = 12);

}  // namespace ostrel::engine
