// SPDX-License-Identifier: GPL-3.0-or-later
// LogFileScanner's rotation rules: a log replaced under its name (logrotate's create mode) or
// rewritten in place (copytruncate) is noticed by its inode and by the bytes in front of the saved
// position, and the replaced file's unread lines are read before the new file.
#include "LogFileReader.h"
#include "LogFileScanner.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::engine {

// A file replaced under its name (new inode) or rewritten in place (shorter than the saved
// position, or other bytes in front of it) is followed from its start; the replaced file's
// unread lines are read first when it is still in the folder.
bool LogFileScanner::followRotation(int32_t site, LogScanState& scan, int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        failPath(site, m_context.sites.site(site), errno);
        return false;
    }
    const bool known = scan.inode != 0 && scan.file == m_context.sites.site(site).LastLogFile;
    bool restart = false;
    if (known && (uint64_t(info.st_ino) != scan.inode || uint64_t(info.st_dev) != scan.device)) {
        if (!readRotatedTail(site, scan))
            return false;
        if (m_stopped) {
            EndScan(site);
            return false;
        }
        restart = true;
    }
    const auto& record = m_context.sites.site(site);
    if (restart) {
        readFromStart(site, scan, "was replaced; the new file is read from its start");
    } else if (record.LastReadPos > 0) {
        const int64_t offset = int64_t(record.LastReadPos) - 1;
        if (info.st_size < offset) {
            restart = true;
        } else if (known && !scan.fingerprint.empty()) {
            std::string bytes(scan.fingerprint.size(), '\0');
            const int64_t at = offset - int64_t(bytes.size());
            if (at < 0 || ::pread(fd, bytes.data(), bytes.size(), at) != ssize_t(bytes.size()) ||
                bytes != scan.fingerprint)
                restart = true;
        }
        if (restart)
            readFromStart(site, scan, "was truncated; it is read from its start");
    }
    return true;
}

void LogFileScanner::readFromStart(int32_t site, LogScanState& scan, std::string_view what)
{
    auto& record = m_context.sites.site(site);
    m_context.programLog.WriteProgramLog("The log file " + record.LastLogFile + " " + std::string(what));
    record.LastReadPos = 0;
    record.LastReadPosDay = 0;
    scan.fingerprint.clear();
    scan.skippingLongLine = false;
}

// Reads the rest of the file last followed, found by its inode under the followed name or a
// rotated one beside it (access.log.1, access.log-20260101). Its last line is complete: the
// server no longer writes there.
bool LogFileScanner::readRotatedTail(int32_t site, LogScanState& scan)
{
    const auto& record = m_context.sites.site(site);
    namespace fs = std::filesystem;
    const fs::path followed(scan.file);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(followed.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(followed.filename().string(), 0) != 0)
            continue;
        FileDescriptor file;
        file.fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info;
        if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || uint64_t(info.st_ino) != scan.inode ||
            uint64_t(info.st_dev) != scan.device)
            continue;
        const int64_t start = record.LastReadPos > 0 ? int64_t(record.LastReadPos) - 1 : 0;
        if (info.st_size <= start)
            return true;
        LogFileReader reader(file.fd, start, record.Unix, scan.skippingLongLine);
        return readLines(site, scan, reader, info.st_size, true);
    }
    if (record.LastReadPos > 0)
        m_context.programLog.WriteProgramLog("The rotated log file of " + scan.file +
            " was not found; lines written after position " + std::to_string(record.LastReadPos) + " are not read");
    return true;
}

void LogFileScanner::keepIdentity(core::SiteRecord& record, LogScanState& scan, int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return;
    scan.file = record.LastLogFile;
    scan.device = uint64_t(info.st_dev);
    scan.inode = uint64_t(info.st_ino);
    const int64_t end = record.LastReadPos > 0 ? int64_t(record.LastReadPos) - 1 : 0;
    const int64_t length = std::min<int64_t>(end, int64_t(FINGERPRINT_BYTES));
    scan.fingerprint.assign(size_t(length), '\0');
    if (length > 0 && ::pread(fd, scan.fingerprint.data(), size_t(length), end - length) != ssize_t(length))
        scan.fingerprint.clear();
}

}  // namespace ostrel::engine
