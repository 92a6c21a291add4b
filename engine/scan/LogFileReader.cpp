// SPDX-License-Identifier: GPL-3.0-or-later
// LogFileReader: blocks read with pread, lines found with memchr; see the header.
#include "LogFileReader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ostrel::engine {

LogFileReader::LogFileReader(int fd, int64_t offset, bool unixLines, bool skipping)
    : m_fd(fd), m_unix(unixLines), m_skipping(skipping), m_bufferAt(offset), m_lineEnd(offset)
{}

std::string_view LogFileReader::tail() const { return std::string_view(m_buffer).substr(m_start); }

// Appends one block; false at the end of the file or on an error.
bool LogFileReader::fill()
{
    if (m_eof)
        return false;
    // Drop what has been returned so the buffer holds at most one line and a block.
    if (m_start > 0) {
        m_buffer.erase(0, m_start);
        m_bufferAt += int64_t(m_start);
        m_start = 0;
    }
    const size_t old = m_buffer.size();
    m_buffer.resize(old + BLOCK);
    ssize_t got;
    do {
        got = ::pread(m_fd, m_buffer.data() + old, BLOCK, m_bufferAt + int64_t(old));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_error = errno;
        m_buffer.resize(old);
        return false;
    }
    m_buffer.resize(old + size_t(got));
    if (got == 0)
        m_eof = true;
    return got > 0;
}

// Index in m_buffer of the LF that ends a line (for CR LF logs the LF after a CR), or npos.
size_t LogFileReader::findBreak(size_t from) const
{
    const char* data = m_buffer.data();
    const size_t end = m_buffer.size();
    while (from < end) {
        const void* hit = std::memchr(data + from, '\n', end - from);
        if (!hit)
            return std::string::npos;
        const size_t at = size_t(static_cast<const char*>(hit) - data);
        if (m_unix || (at > m_start && data[at - 1] == '\r'))
            return at;
        from = at + 1;
    }
    return std::string::npos;
}

LogFileReader::Next LogFileReader::GetNextLine(std::string_view& line, bool& cut)
{
    cut = false;
    for (;;) {
        const size_t at = findBreak(m_start + m_searched);
        if (at != std::string::npos) {
            const size_t next = at + 1;
            size_t length = at - m_start;
            if (!m_unix)
                --length;  // the CR of CR LF
            const bool wasSkipping = m_skipping;
            m_skipping = false;
            line = std::string_view(m_buffer).substr(m_start, length);
            m_start = next;
            m_searched = 0;
            m_lineEnd = m_bufferAt + int64_t(next);
            if (wasSkipping)
                continue;  // the rest of a line already cut
            return Next::Line;
        }
        // Keep one byte unsearched for CR LF logs: the CR may be followed by the next block's LF.
        m_searched = m_buffer.size() - m_start;
        if (m_searched > 0 && !m_unix)
            --m_searched;
        // Cut only once a byte past MAX_LINE is in: a CR ending the cut part may be the first half
        // of the line's CR LF, and a line of exactly MAX_LINE bytes is whole.
        if (m_buffer.size() - m_start > MAX_LINE) {
            const bool wasSkipping = m_skipping;
            line = std::string_view(m_buffer).substr(m_start, MAX_LINE);
            // The cut line is returned now; its rest is skipped up to the line break.
            m_skipping = true;
            m_start += MAX_LINE;
            m_searched = 0;
            m_lineEnd = m_bufferAt + int64_t(m_start);
            if (wasSkipping) {
                line = {};
                continue;
            }
            cut = true;
            return Next::Line;
        }
        if (!fill())
            return m_error ? Next::Error : Next::End;
    }
}

FileDescriptor::~FileDescriptor()
{
    if (fd >= 0)
        ::close(fd);
}

}  // namespace ostrel::engine
