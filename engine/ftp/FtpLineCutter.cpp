// SPDX-License-Identifier: GPL-3.0-or-later
// Lines out of downloaded chunks; see FtpLineCutter.h.
#include "FtpLineCutter.h"

namespace ostrel::engine {

namespace {
bool isBreak(char c) { return c == '\r' || c == '\n'; }
}  // namespace

bool NextLine(std::string_view text, std::string_view& line, size_t& lineEnd)
{
    const size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos)
        return false;
    line = text.substr(0, at);
    lineEnd = at + 1 < text.size() && isBreak(text[at + 1]) ? 2 : 1;
    return true;
}

void FtpLineCutter::feed(std::string_view chunk, const Take& take)
{
    m_buffer.append(chunk);
    cutLines(false, take);
}

void FtpLineCutter::finish(const Take& take) { cutLines(true, take); }

void FtpLineCutter::cutLines(bool final, const Take& take)
{
    for (;;) {
        const std::string_view rest = tail();
        std::string_view line;
        size_t lineEnd = 0;
        const bool hasBreak = NextLine(rest, line, lineEnd);
        // A break as the last byte may be the first half of a two-byte line end: it waits.
        if (hasBreak && (final || line.size() + 1 < rest.size())) {
            m_start += line.size() + lineEnd;
            m_consumed += int64_t(line.size() + lineEnd);
            if (m_skipping)
                m_skipping = false;  // the end of a line already cut
            else
                take(line.substr(0, MAX_LINE), m_consumed, line.size() > MAX_LINE);
            continue;
        }
        const size_t body = hasBreak ? line.size() : rest.size();
        if (m_skipping) {
            m_start += body;
            m_consumed += int64_t(body);
        } else if (body > MAX_LINE) {
            m_start += MAX_LINE;
            m_consumed += int64_t(MAX_LINE);
            m_skipping = true;
            take(rest.substr(0, MAX_LINE), m_consumed, true);
            continue;
        }
        break;
    }
    m_buffer.erase(0, m_start);
    m_start = 0;
}

}  // namespace ostrel::engine
