// SPDX-License-Identifier: GPL-3.0-or-later
// runProgramOrDocument; see ProgramOrDocument.h.
#include "ProgramOrDocument.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>

namespace ostrel::platform {

namespace {

/// True for a file we may execute that the kernel can start: "#!" or the ELF magic first.
bool isProgram(const std::filesystem::path& file)
{
    if (::access(file.c_str(), X_OK) != 0)
        return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::array<char, 4> head{};
    const ssize_t got = ::read(fd, head.data(), head.size());
    ::close(fd);
    if (got >= 2 && head[0] == '#' && head[1] == '!')
        return true;
    return got == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

}  // namespace

values::Result<void> runProgramOrDocument(ProcessLauncher& launcher, UrlOpener& opener,
    const std::filesystem::path& programFolder, std::string_view path,
    const std::vector<std::pair<std::string, std::string>>& environment)
{
    namespace fs = std::filesystem;
    if (path.empty())
        return values::Error{values::ERR_FILE_NOT_FOUND, "File not found"};
    fs::path file{std::string(path)};
    if (file.is_relative())
        file = programFolder / file;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return values::Error{values::ERR_FILE_NOT_FOUND, "File not found: " + file.string()};

    if (isProgram(file)) {
        const values::Result<int> started = launcher.start({file.string(), {}, environment, {}});
        // The file is there, so a start that fails for a missing file (a script's interpreter)
        // is a failed start, never taken for a file that is not there.
        if (!started && started.error().code == values::ERR_FILE_NOT_FOUND)
            return values::Error{values::ERR_PATH_ACCESS, started.error().message};
        if (!started)
            return started.error();
        return {};
    }
    return opener.openLocalFile(file);
}

}  // namespace ostrel::platform
