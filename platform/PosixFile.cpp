// SPDX-License-Identifier: GPL-3.0-or-later
// Shared POSIX file steps; see PosixFile.h.
#include "PosixFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::platform {

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FileDescriptor::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

int appendInOneWrite(const std::filesystem::path& file, std::string_view bytes, unsigned newFileMode)
{
    const FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, newFileMode));
    if (fd.get() < 0)
        return errno;
    ssize_t written;
    do
        written = ::write(fd.get(), bytes.data(), bytes.size());
    while (written < 0 && errno == EINTR);
    if (written < 0)
        return errno;
    // A second write could land after another program's line: a short write means a full disk.
    return size_t(written) == bytes.size() ? 0 : ENOSPC;
}

values::Error fileError(int code, const std::filesystem::path& file, std::string_view what, int err)
{
    return {code, std::string(what) + " " + file.string() + ": " + std::strerror(err)};
}

values::Result<void> syncFolder(const std::filesystem::path& folder)
{
    const FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return fileError(values::ERR_PATH_ACCESS, folder, "Cannot open the folder", errno);
    if (::fsync(dir.get()) != 0)
        return fileError(values::ERR_DEVICE_IO, folder, "Cannot flush the folder", errno);
    return {};
}

values::Result<void> makeFolder(const std::filesystem::path& folder, unsigned mode)
{
    if (folder.empty())
        return {};
    std::string path;
    for (const auto& part : folder) {
        path = path.empty() || path == "/" ? path + part.string() : path + "/" + part.string();
        if (part == "/" || ::mkdir(path.c_str(), 0700) != 0) {
            const int err = errno;
            // Something of that name is there: only a folder (or a link to one) will do.
            struct stat st {};
            if (part == "/" || (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
                continue;
            return fileError(values::ERR_PATH_ACCESS, path, "Cannot create the folder", err == EEXIST ? ENOTDIR : err);
        }
        // Made here: its mode is the one asked for, whatever the umask.
        if (::chmod(path.c_str(), mode) != 0)
            return fileError(values::ERR_PATH_ACCESS, path, "Cannot set the permissions of", errno);
    }
    return {};
}

}  // namespace ostrel::platform
