// SPDX-License-Identifier: GPL-3.0-or-later
// WalIndexWatch: tells a reader whether any connection has committed to a table since a moment,
// without taking the file's read lock. It looks at the header of the table's WAL index (the
// "-shm" file SQLite shares between the programs that have the table open), which every commit
// rewrites. Read only; it never writes the file or takes a lock, and knows nothing of tables.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace ostrel::tablestore {

/**
 * One per open table, used under the table's mutex. When the index file cannot be watched (not
 * there yet, unreadable, another layout), `changed` always answers true, so a reader never relies
 * on a snapshot it cannot check.
 */
class WalIndexWatch {
public:
    explicit WalIndexWatch(std::string indexFile) : m_file(std::move(indexFile)) {}
    ~WalIndexWatch();
    WalIndexWatch(const WalIndexWatch&) = delete;
    WalIndexWatch& operator=(const WalIndexWatch&) = delete;

    /// Remembers the header as it stands now (before a read snapshot is taken).
    void note();
    /// A commit may have happened since `note`.
    bool changed();

private:
    bool map();
    void unmap();
    bool read(std::array<unsigned char, 48>& header) const;

    // SQLite's WAL-index format: the header's first copy is 48 bytes at the start of the file; a
    // commit changes its change counter (bytes 8-11) and frame count (16-19) at least.
    static constexpr size_t HEADER_BYTES = 48;

    std::string m_file;
    int m_fd = -1;
    const unsigned char* m_map = nullptr;
    std::array<unsigned char, HEADER_BYTES> m_seen{};
    bool m_noted = false;
};

}  // namespace ostrel::tablestore
