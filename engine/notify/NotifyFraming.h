// SPDX-License-Identifier: GPL-3.0-or-later
// Byte framing of the SMS gateway (Textolan) commands, its poll file and the UDP network
// messages. Plain C++: builds and splits bytes only; the sockets and the file live in the
// notification sender. Outside text reaches all three, so each text field has its control
// characters replaced: TAB separates fields, SOH and ESC end commands, CR LF ends file lines.
#pragma once

#include "values/Date.h"

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::engine {

inline constexpr char SOH = '\x01';  // ends every line of the gateway dialogue, both ways
inline constexpr char ESC = '\x1B';  // ends a queued command, and a network message
inline constexpr char TAB = '\t';    // separates the fields of a command or poll-file line

/// A recipient list as the notification sender reads it: "," taken as ";", a final ";" added.
struct NotifyList {
    std::string normalised;          // the list with its ";" separators and final ";"
    std::vector<std::string> items;  // every part before a ";", empty parts included
};
NotifyList splitNotifyList(std::string_view list);

/// "SEND " + number + TAB + text + TAB + date + TAB + time: one queued gateway command (the ESC
/// that ends it in the queue is not part of it). Date in the short date form, time "hh:mm:ss".
std::string smsCommand(std::string_view number, std::string_view text, values::Date now);
/// number + TAB + text + TAB + date + TAB + time + CR LF: one line of "POLLED.TXT".
std::string pollFileLine(std::string_view number, std::string_view text, values::Date now);
/// "IDRCU." + version + SOH: the line that opens (and re-opens) the gateway dialogue.
std::string identifyLine(std::string_view versionText);
/// "DISPLAY " + text + ESC: the bytes of one network-message datagram.
std::string netMessageDatagram(std::string_view text);

/// Splits received gateway bytes at SOH. Complete lines are returned; the rest stays buffered.
/// A line longer than `maxLine` bytes is cut there, so a peer that never sends SOH cannot make
/// the buffer grow without end.
class SohLineSplitter {
public:
    explicit SohLineSplitter(size_t maxLine = 8192) : m_maxLine(maxLine) {}
    std::vector<std::string> feed(std::string_view bytes);
    void clear() { m_partial.clear(); }

private:
    size_t m_maxLine;
    std::string m_partial;
};

}  // namespace ostrel::engine
