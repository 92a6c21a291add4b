// SPDX-License-Identifier: GPL-3.0-or-later
// Exclusive lock on a lock file; see FileLock.h.
#include "FileLock.h"

#include "PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ostrel::platform {

values::Result<FileLock> FileLock::acquire(const std::filesystem::path& lockFile)
{
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return fileError(values::ERR_PATH_ACCESS, lockFile, "Cannot open the lock file", errno);
    int rc;
    do
        rc = ::flock(fd, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        return fileError(values::ERR_PATH_ACCESS, lockFile, "Cannot lock", err);
    }
    return FileLock(fd);
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // closing the last descriptor releases the flock
}

}  // namespace ostrel::platform
