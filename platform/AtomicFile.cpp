// SPDX-License-Identifier: GPL-3.0-or-later
// Atomic rewrites and whole-file reads; see AtomicFile.h.
#include "AtomicFile.h"

#include "PosixFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::platform {
namespace {

using values::ERR_DEVICE_IO;
using values::ERR_PATH_ACCESS;

// The process's umask, read from /proc so that no other thread ever sees it changed (umask(2)
// can only read it by setting it). 022 when /proc is not there.
unsigned currentUmask()
{
    FileDescriptor fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    char text[4096];
    const ssize_t n = fd.get() >= 0 ? ::read(fd.get(), text, sizeof text - 1) : -1;
    if (n <= 0)
        return 022;
    text[n] = 0;
    const char* at = std::strstr(text, "\nUmask:");
    return at ? unsigned(std::strtoul(at + 7, nullptr, 8)) : 022u;
}

}  // namespace

values::Result<void> writeFileAtomically(
    const std::filesystem::path& file, std::string_view bytes, std::optional<unsigned> newFileMode)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        return fileError(ERR_PATH_ACCESS, file, "Cannot create a temporary file for", errno);

    struct stat old {};
    const unsigned mode =
        ::stat(file.c_str(), &old) == 0 ? unsigned(old.st_mode & 07777) : newFileMode.value_or(0666u & ~currentUmask());
    auto fail = [&](int code, std::string_view what) -> values::Result<void> {
        const int err = errno;
        ::unlink(temp.c_str());
        return fileError(code, file, what, err);
    };
    if (::fchmod(fd.get(), mode) != 0)
        return fail(ERR_PATH_ACCESS, "Cannot set the permissions of");
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0)
        return fail(ERR_DEVICE_IO, "Cannot write");
    if (::close(fd.release()) != 0)
        return fail(ERR_DEVICE_IO, "Cannot write");
    if (::rename(temp.c_str(), file.c_str()) != 0)
        return fail(ERR_PATH_ACCESS, "Cannot replace");

    // The rename is durable only once the folder is on disk too.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return {};
}

values::Result<std::optional<std::string>> readWholeFile(const std::filesystem::path& file)
{
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::optional<std::string>();
        return fileError(ERR_PATH_ACCESS, file, "Cannot open", errno);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fileError(ERR_DEVICE_IO, file, "Cannot read", errno);
        }
        if (n == 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    return std::optional<std::string>(std::move(bytes));
}

}  // namespace ostrel::platform
