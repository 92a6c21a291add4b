// SPDX-License-Identifier: GPL-3.0-or-later
// Gateway commands, poll-file lines and network datagrams; see NotifyFraming.h.
#include "NotifyFraming.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

namespace ostrel::engine {
namespace {

using values::replaceControlChars;

// Control characters are replaced in number and text before joining, so a TAB inside either cannot
// shift the date and time into the wrong field.
std::string fields(std::string_view number, std::string_view text, values::Date now)
{
    return replaceControlChars(number) + TAB + replaceControlChars(text) + TAB + values::Format(now, "Short Date") +
        TAB + values::Format(now, "hh:mm:ss");
}

}  // namespace

NotifyList splitNotifyList(std::string_view list)
{
    NotifyList out;
    out.normalised = values::replaceAll(list, ",", ";");
    // "a,b" becomes "a;b;" and yields a and b. An empty list becomes ";" and yields one empty
    // item, which callers must expect.
    if (out.normalised.empty() || out.normalised.back() != ';')
        out.normalised += ';';
    std::vector<std::string_view> parts = values::split(out.normalised, ";");
    parts.pop_back();  // the nothing after the final ";"
    // The parts are views into the normalised string, so they are copied into strings that the
    // result owns.
    out.items.assign(parts.begin(), parts.end());
    return out;
}

std::string smsCommand(std::string_view number, std::string_view text, values::Date now)
{
    return "SEND " + fields(number, text, now);
}

std::string pollFileLine(std::string_view number, std::string_view text, values::Date now)
{
    return fields(number, text, now) + "\r\n";
}

std::string identifyLine(std::string_view versionText) { return "IDRCU." + replaceControlChars(versionText) + SOH; }

std::string netMessageDatagram(std::string_view text) { return "DISPLAY " + replaceControlChars(text) + ESC; }

// A line may arrive over several calls: m_partial keeps its start until the SOH comes. Two SOH in
// a row give an empty line.
std::vector<std::string> SohLineSplitter::feed(std::string_view bytes)
{
    std::vector<std::string> lines;
    for (char c : bytes) {
        if (c == SOH) {
            lines.push_back(std::move(m_partial));
            // A moved-from string has unspecified content, so it is emptied before the next line
            // begins.
            m_partial.clear();
        } else if (m_partial.size() < m_maxLine) {
            // Bytes past the limit are dropped up to the next SOH: with a limit of 4, "ABCDEF" is
            // returned as "ABCD".
            m_partial += c;
        }
    }
    return lines;
}

}  // namespace ostrel::engine
