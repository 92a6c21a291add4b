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

namespace {

/// flock without waiting: 0 when taken, else the errno (EWOULDBLOCK when another holds it).
int lockNow(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

}  // namespace

values::Result<std::optional<FileLock>> FileLock::tryAcquire(const std::filesystem::path& lockFile)
{
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return fileError(values::ERR_PATH_ACCESS, lockFile, "Cannot open the lock file", errno);
    const int err = lockNow(fd);
    if (err == 0)
        return std::optional<FileLock>(FileLock(fd));
    ::close(fd);
    if (err == EWOULDBLOCK)
        return std::optional<FileLock>();
    return fileError(values::ERR_PATH_ACCESS, lockFile, "Cannot lock", err);
}

bool FileLock::isHeld(const std::filesystem::path& lockFile)
{
    // Read access is enough for flock, so a reader without write rights on the folder can ask.
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = lockNow(fd) == EWOULDBLOCK;
    ::close(fd);  // releases the moment's lock
    return held;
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
