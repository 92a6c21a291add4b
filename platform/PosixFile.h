// SPDX-License-Identifier: GPL-3.0-or-later
// Small POSIX file steps that every layer shares: a descriptor that closes itself, writing all
// of a buffer, appending a line in one write (the logs and files several programs append to),
// and the error value of a failed call. Plain POSIX; no locking (see FileLock.h).
#pragma once

#include "values/Result.h"

#include <filesystem>
#include <string_view>

namespace ostrel::platform {

/// A file descriptor, closed when the object goes away unless released first.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    /// Hands the descriptor over; the caller closes it.
    int release();

private:
    int m_fd;
};

/// Writes all of `bytes`, going on after an interruption or a partial write. False on failure,
/// with errno telling why.
bool writeAll(int fd, std::string_view bytes);

/// Appends `bytes` to `file` in one write on an O_APPEND descriptor, so the kernel places them
/// after whatever another program appended meanwhile and lines never interleave. A missing file
/// is made with `newFileMode` (less the umask). Returns 0, or the errno of the failed open or
/// write (ENOSPC when only part could be written; the part stays).
int appendInOneWrite(const std::filesystem::path& file, std::string_view bytes, unsigned newFileMode);

/// Makes a folder and its missing parents; the ones made here get `mode` exactly, whatever the
/// umask. An error names the folder that could not be made.
values::Result<void> makeFolder(const std::filesystem::path& folder, unsigned mode);

/// Flushes a folder's entries (a rename, a new or removed file in it) to disk. An error names the
/// folder and the reason.
values::Result<void> syncFolder(const std::filesystem::path& folder);

/// The error "<what> <file>: <reason>" of a call that failed with errno `err`.
values::Error fileError(int code, const std::filesystem::path& file, std::string_view what, int err);

}  // namespace ostrel::platform
