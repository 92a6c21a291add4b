// SPDX-License-Identifier: GPL-3.0-or-later
// LogFileReader: the complete lines of an open log file from a byte offset on, read in large
// blocks. A line ends with LF (kept CR and all, in an LF-only log) or with CR LF (a Windows log);
// bytes after the last line break are never returned, so a line the web server is still writing
// is read again, complete, by a later scan. A line longer than MAX_LINE is cut there and the rest
// up to its line break skipped, so memory stays bounded whatever the file holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::engine {

class LogFileReader {
public:
    /// No line of any log format comes near this; a longer one is a broken or hostile file.
    static constexpr size_t MAX_LINE = 1u << 20;
    static constexpr size_t BLOCK = 256u * 1024u;

    enum class Next { Line, End, Error };

    /// Reads `fd` (not owned) from byte `offset` (0-based). `unixLines`: LF ends a line; else
    /// CR LF does and a lone LF belongs to the line. `skipping`: the bytes up to the first line
    /// break belong to a line already cut.
    LogFileReader(int fd, int64_t offset, bool unixLines, bool skipping = false);

    /// The next complete line, without its line break. Line: `line` is valid until the next
    /// call and `cut` tells whether it was cut at MAX_LINE. End: no complete line is left.
    /// Error: a read failed (errno kept in errorNumber()).
    Next GetNextLine(std::string_view& line, bool& cut);

    /// Offset just after the last line returned (or skipped).
    int64_t offset() const { return m_lineEnd; }
    /// Bytes after the last line break, once End was returned.
    std::string_view tail() const;
    /// The file ended inside a cut line: its rest is still to be skipped.
    bool skipping() const { return m_skipping; }
    int errorNumber() const { return m_error; }

private:
    bool fill();
    size_t findBreak(size_t from) const;

    int m_fd;
    bool m_unix;
    bool m_skipping;
    bool m_eof = false;
    int m_error = 0;
    std::string m_buffer;
    size_t m_start = 0;      ///< first unread byte in m_buffer
    size_t m_searched = 0;   ///< bytes from m_start known to hold no line break
    int64_t m_bufferAt = 0;  ///< file offset of m_buffer[0]
    int64_t m_lineEnd = 0;   ///< file offset after the last line
};

/** Closes the descriptor it holds when it goes. */
struct FileDescriptor {
    int fd = -1;
    FileDescriptor() = default;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();
};

}  // namespace ostrel::engine
