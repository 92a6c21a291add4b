// SPDX-License-Identifier: GPL-3.0-or-later
// The mail composer on any sender, recipients, subject, text and attachment (NUL-separated parts
// of the input): the head holds only the composer's own header lines, every line ends in CR LF
// and is at most 998 bytes, and no line of the message can end SMTP DATA.
#include "FuzzSupport.h"

#include "engine/notify/MailMessage.h"

using namespace ostrel;

namespace {

constexpr std::string_view HEADERS[] = {"Date:", "From:", "To:", "Subject:", "Message-ID:", "MIME-Version:",
    "Content-Type:", "Content-Transfer-Encoding:", "Content-Disposition:"};

bool ownHeader(std::string_view line)
{
    if (line.front() == ' ' || line.front() == '\t')
        return true;  // a folded continuation of the header before
    for (std::string_view header : HEADERS)
        if (line.substr(0, header.size()) == header)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts =
        fuzz::splitInput(std::string_view(reinterpret_cast<const char*>(data), size), '\0');
    parts.resize(std::max<size_t>(parts.size(), 8));
    engine::MailMessage message;
    message.from = parts[0];
    message.to = engine::splitRecipients(parts[1]);
    message.subject = parts[2];
    message.text = parts[3];
    message.html = !parts[4].empty() && parts[4][0] & 1;
    message.messageId = parts[5];
    message.boundary = "=_fuzz";
    if (!parts[6].empty())
        message.attachment = engine::MailAttachment{parts[6], parts[7], parts[4].size() > 1};
    const std::string mail = message.build();

    bool head = true;
    size_t at = 0;
    while (at < mail.size()) {
        const size_t end = mail.find("\r\n", at);
        fuzz::require(end != std::string::npos, "every line ends in CR LF");
        const std::string_view line(mail.data() + at, end - at);
        fuzz::require(line.size() <= 998, "no line is longer than 998 bytes");
        fuzz::require(line.find_first_of("\r\n") == std::string_view::npos, "no bare CR or LF");
        fuzz::require(line != ".", "no line ends the DATA phase");
        if (head && line.empty())
            head = false;
        else if (head)
            fuzz::require(ownHeader(line), "the head holds only the composer's header lines");
        at = end + 2;
    }
    return 0;
}
