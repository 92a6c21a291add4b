// SPDX-License-Identifier: GPL-3.0-or-later
// FtpLineCutter: cuts the bytes of a download, as they arrive in chunks of any size, into lines.
// A line ends at CR or LF; a second CR or LF right after it belongs to the same line end (CR LF,
// LF CR, CR CR, LF LF). The unterminated tail is carried to the next chunk, and a line end at the
// very end of a chunk waits for the next one, so where the chunks are cut never changes the lines
// or their positions. Plain C++; memory stays bounded: a line longer than MAX_LINE is cut there
// and the rest up to its line end skipped, as the local file reader does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ostrel::engine {

/// The first line of `text`: true and the line (without its end) and the length of its line end
/// (1 or 2) when the text holds a CR or LF; false otherwise. A CR or LF that is the last character
/// of the text is a one-character line end.
bool NextLine(std::string_view text, std::string_view& line, size_t& lineEnd);

class FtpLineCutter {
public:
    /// A complete line without its end; `end` is the offset in the download just after its line
    /// end; `cut`: the line was longer than MAX_LINE and only its start is given.
    using Take = std::function<void(std::string_view line, int64_t end, bool cut)>;

    static constexpr size_t MAX_LINE = 1u << 20;

    /// `skipping`: the download begins inside a line that was cut before; bytes up to its end are
    /// not a line.
    explicit FtpLineCutter(bool skipping = false) : m_skipping(skipping) {}

    /// The lines completed by the next chunk of the download.
    void feed(std::string_view chunk, const Take& take);
    /// The download has ended: a line end held at the end of the last chunk closes its line.
    /// An unterminated tail stays (it is read again by the next download).
    void finish(const Take& take);

    /// The unterminated tail carried so far.
    std::string_view tail() const { return std::string_view(m_buffer).substr(m_start); }
    /// Bytes of the download before the tail.
    int64_t consumed() const { return m_consumed; }
    /// The download ended inside a cut line.
    bool skipping() const { return m_skipping; }

private:
    void cutLines(bool final, const Take& take);

    std::string m_buffer;
    size_t m_start = 0;
    int64_t m_consumed = 0;
    bool m_skipping;
};

}  // namespace ostrel::engine
