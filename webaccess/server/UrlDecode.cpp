// SPDX-License-Identifier: GPL-3.0-or-later
// Percent-decoding and posted form fields; see UrlDecode.h.
#include "UrlDecode.h"

#include "core/grid/GridToHTML.h"
#include "values/FixedText.h"

namespace ostrel::webaccess {
namespace {

// Decodes in one pass and never looks at its own output again, so "%2541" gives "%41", not "A".
std::string decode(std::string_view text, bool plusIsBlank)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must lie inside the text: a "%4" at the end is copied as it stands.
        if (c == '%' && i + 2 < text.size()) {
            int high = values::hexDigitValue(text[i + 1]);
            int low = values::hexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%2B" gives 2 * 16 + 11 = 43, a "+" that bypasses the blank rule below.
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsBlank && c == '+' ? ' ' : c);
    }
    return out;
}

}  // namespace

std::string PercentDecode(std::string_view text) { return decode(text, false); }

std::optional<std::string> FormField(std::string_view form, std::string_view name)
{
    while (!form.empty()) {
        auto amp = form.find('&');
        // Split before decoding, so an escaped "%26" stays part of its value.
        std::string_view field = form.substr(0, amp);
        // npos + 1 wraps to 0: without the test the last field would repeat forever.
        form = amp == std::string_view::npos ? std::string_view{} : form.substr(amp + 1);
        auto eq = field.find('=');
        std::string_view fieldName = field.substr(0, eq);
        // A field without "=" is found with an empty value, not reported as missing.
        std::string_view fieldValue = eq == std::string_view::npos ? std::string_view{} : field.substr(eq + 1);
        // The login page names no character set, so browsers post it in Windows-1252.
        if (decode(fieldName, true) == name)
            return core::utf8Text(decode(fieldValue, true));
    }
    return std::nullopt;
}

}  // namespace ostrel::webaccess
