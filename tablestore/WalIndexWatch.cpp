// SPDX-License-Identifier: GPL-3.0-or-later
// Watching a table's WAL index for commits; see WalIndexWatch.h.
#include "WalIndexWatch.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::tablestore {

WalIndexWatch::~WalIndexWatch() { unmap(); }

void WalIndexWatch::unmap()
{
    if (m_map)
        ::munmap(const_cast<unsigned char*>(m_map), HEADER_BYTES);
    if (m_fd >= 0)
        ::close(m_fd);
    m_map = nullptr;
    m_fd = -1;
}

bool WalIndexWatch::map()
{
    // Mapped once: SQLite removes the index only when the last connection closes, and the table's
    // own connection stays open as long as this watch.
    if (m_map)
        return true;
    struct stat info {};
    m_fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || info.st_size < off_t(HEADER_BYTES)) {
        unmap();
        return false;
    }
    void* at = ::mmap(nullptr, HEADER_BYTES, PROT_READ, MAP_SHARED, m_fd, 0);
    if (at == MAP_FAILED) {
        unmap();
        return false;
    }
    m_map = static_cast<const unsigned char*>(at);
    return true;
}

bool WalIndexWatch::read(std::array<unsigned char, HEADER_BYTES>& header) const
{
    if (!m_map)
        return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    std::memcpy(header.data(), m_map, HEADER_BYTES);
    return true;
}

void WalIndexWatch::note() { m_noted = map() && read(m_seen); }

bool WalIndexWatch::changed()
{
    if (!m_noted || !map())
        return true;
    std::array<unsigned char, HEADER_BYTES> now;
    return !read(now) || now != m_seen;
}

}  // namespace ostrel::tablestore
