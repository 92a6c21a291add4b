// SPDX-License-Identifier: GPL-3.0-or-later
// Atomic rewrites and whole-file reads; see AtomicFile.h.
#include "AtomicFile.h"

#include "PosixFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::platform {
namespace {

using values::ERR_DEVICE_IO;
using values::ERR_PATH_ACCESS;

// Where a rewrite of `file` goes: through symbolic links to the file they name, so a settings
// file kept elsewhere through a link stays a link. Nullopt for a loop or a link that cannot be read.
std::optional<std::filesystem::path> followLinks(std::filesystem::path file)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return file;
        std::string target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(file.c_str(), target.data(), target.size());
        if (n < 0 || size_t(n) >= target.size())
            return std::nullopt;
        target.resize(size_t(n));
        const std::filesystem::path next(target);
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    errno = ELOOP;
    return std::nullopt;
}

}  // namespace

values::Result<void> writeFileAtomically(
    const std::filesystem::path& named, std::string_view bytes, std::optional<unsigned> newFileMode)
{
    const auto followed = followLinks(named);
    if (!followed)
        return fileError(ERR_PATH_ACCESS, named, "Cannot follow the link", errno);
    const std::filesystem::path& file = *followed;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        return fileError(ERR_PATH_ACCESS, file, "Cannot create a temporary file for", errno);

    struct stat old {};
    const bool replacing = ::stat(file.c_str(), &old) == 0;
    // A new file's mode is chosen here, never left to the umask (these files name programs to run).
    const unsigned mode = replacing ? unsigned(old.st_mode & 07777) : newFileMode.value_or(0644u);
    auto fail = [&](int code, std::string_view what) -> values::Result<void> {
        const int err = errno;
        ::unlink(temp.c_str());
        return fileError(code, file, what, err);
    };
    // A rewrite by root (a service run as root, an installer) keeps the file's owner and group.
    if (replacing && ::geteuid() == 0 && ::fchown(fd.get(), old.st_uid, old.st_gid) != 0)
        return fail(ERR_PATH_ACCESS, "Cannot keep the owner of");
    if (::fchmod(fd.get(), mode) != 0)
        return fail(ERR_PATH_ACCESS, "Cannot set the permissions of");
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0)
        return fail(ERR_DEVICE_IO, "Cannot write");
    if (::close(fd.release()) != 0)
        return fail(ERR_DEVICE_IO, "Cannot write");
    if (::rename(temp.c_str(), file.c_str()) != 0)
        return fail(ERR_PATH_ACCESS, "Cannot replace");

    // The rename is durable only once the folder is on disk too.
    (void)syncFolder(folder);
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
