// SPDX-License-Identifier: GPL-3.0-or-later
// LogFileScanner's rotation rules. A log replaced under its name (logrotate's create mode) is
// noticed by its inode; one rewritten in place by the bytes at its head and in front of the saved
// position. A file that still begins as before was only cut, and is followed from its end; one
// that begins otherwise is a new file (copytruncate), read from its start. Either way the unread
// lines of the file left behind (the renamed file, or the copy) are read first when it is found
// beside the log.
#include "LogFileReader.h"
#include "LogFileScanner.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::engine {

namespace {

/// The file holds `bytes` at `offset`.
bool holds(int fd, int64_t offset, std::string_view bytes)
{
    if (bytes.empty())
        return true;
    if (offset < 0)
        return false;
    std::string read(bytes.size(), '\0');
    return ::pread(fd, read.data(), read.size(), offset) == ssize_t(read.size()) && read == bytes;
}

/// Up to `limit` bytes of the file in front of offset `end`; empty when they cannot be read.
std::string bytesBefore(int fd, int64_t end, size_t limit)
{
    const int64_t length = std::min<int64_t>(end, int64_t(limit));
    std::string bytes(size_t(std::max<int64_t>(length, 0)), '\0');
    if (length > 0 && ::pread(fd, bytes.data(), size_t(length), end - length) != ssize_t(length))
        bytes.clear();
    return bytes;
}

}  // namespace

bool LogFileScanner::followRotation(int32_t site, LogScanState& scan, int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        failPath(site, m_context.sites.site(site), errno);
        return false;
    }
    const bool known = scan.inode != 0 && scan.file == m_context.sites.site(site).LastLogFile;
    if (known && (uint64_t(info.st_ino) != scan.inode || uint64_t(info.st_dev) != scan.device)) {
        if (!readRotatedTail(site, scan))
            return false;
        if (m_stopped || m_held) {
            EndScan(site);
            return false;
        }
        readFromStart(site, scan, "was replaced; the new file is read from its start");
        return true;
    }
    const auto& record = m_context.sites.site(site);
    if (record.LastReadPos <= 0)
        return true;
    const int64_t offset = int64_t(record.LastReadPos) - 1;
    const bool shorter = info.st_size < offset;
    const bool moved = !shorter && known && !holds(fd, offset - int64_t(scan.fingerprint.size()), scan.fingerprint);
    if (!shorter && !moved)
        return true;
    // Only a known file can be recognised by its head; after a start a shorter file is new.
    const bool sameHead =
        known && !scan.head.empty() && info.st_size >= int64_t(scan.head.size()) && holds(fd, 0, scan.head);
    if (sameHead) {
        followCutFile(site, scan, fd, shorter ? int64_t(info.st_size) : offset, shorter);
        return true;
    }
    // Emptied in place and written anew (copytruncate): the copy holds the lines not yet read.
    if (known && !readCopiedTail(site, scan, fd))
        return false;
    if (m_stopped || m_held) {
        EndScan(site);
        return false;
    }
    readFromStart(site, scan, "was truncated; it is read from its start");
    return true;
}

// The file still begins as it did but no longer holds the bytes in front of the saved position:
// it was cut (`shorter`: now shorter than the position), or cut and grown past the position
// again. It is followed from `from` (its end, or the saved position), from the next line start
// on, since the bytes there may be the rest of a line cut in two.
void LogFileScanner::followCutFile(int32_t site, LogScanState& scan, int fd, int64_t from, bool shorter)
{
    auto& record = m_context.sites.site(site);
    char before = '\n';
    const bool lineStart = from == 0 || (::pread(fd, &before, 1, from - 1) == 1 && before == '\n');
    m_context.programLog.WriteProgramLog("The log file " + record.LastLogFile +
        (shorter ? " was cut to " + std::to_string(from) + " bytes; it is followed from its end"
                 : " was rewritten in place after its start; it is followed from position " + std::to_string(from + 1) +
                    ", lines written before that may be lost"));
    record.LastReadPos = decltype(record.LastReadPos)(from + 1);
    if (record.LastReadPosDay > record.LastReadPos)
        record.LastReadPosDay = record.LastReadPos;
    scan.skippingLongLine = !lineStart;
    scan.fingerprint.clear();
}

void LogFileScanner::readFromStart(int32_t site, LogScanState& scan, std::string_view what)
{
    auto& record = m_context.sites.site(site);
    m_context.programLog.WriteProgramLog("The log file " + record.LastLogFile + " " + std::string(what));
    record.LastReadPos = 0;
    record.LastReadPosDay = 0;
    scan.fingerprint.clear();
    scan.head.clear();
    scan.skippingLongLine = false;
}

// Reads the lines after the saved position in the first file beside the followed one (the same
// name, or a rotated one: access.log.1, access.log-20260101) that `isIt` accepts. Its last line
// is complete: the server no longer writes there. True when none was found or it was read; the
// `found` flag says which.
bool LogFileScanner::readNeighbourTail(
    int32_t site, LogScanState& scan, const std::function<bool(int fd, const struct stat&)>& isIt, bool& found)
{
    const auto& record = m_context.sites.site(site);
    namespace fs = std::filesystem;
    const fs::path followed(scan.file);
    std::error_code error;
    found = false;
    for (const auto& entry : fs::directory_iterator(followed.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(followed.filename().string(), 0) != 0)
            continue;
        FileDescriptor file;
        file.fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info;
        if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || !isIt(file.fd, info))
            continue;
        found = true;
        const int64_t start = record.LastReadPos > 0 ? int64_t(record.LastReadPos) - 1 : 0;
        if (info.st_size <= start)
            return true;
        LogFileReader reader(file.fd, start, record.Unix, scan.skippingLongLine);
        if (!readLines(site, scan, reader, info.st_size, true))
            return false;
        // A scan that stopped inside it finds it again by the bytes in front of its position.
        const auto& after = m_context.sites.site(site);
        scan.fingerprint =
            bytesBefore(file.fd, after.LastReadPos > 0 ? int64_t(after.LastReadPos) - 1 : 0, FINGERPRINT_BYTES);
        scan.skippingLongLine = reader.skipping();
        return true;
    }
    return true;
}

bool LogFileScanner::readRotatedTail(int32_t site, LogScanState& scan)
{
    bool found = false;
    const bool read = readNeighbourTail(
        site, scan,
        [&scan](int, const struct stat& info) {
            return uint64_t(info.st_ino) == scan.inode && uint64_t(info.st_dev) == scan.device;
        },
        found);
    const auto& record = m_context.sites.site(site);
    if (!found && record.LastReadPos > 0)
        m_context.programLog.WriteProgramLog("The rotated log file of " + scan.file +
            " was not found; lines written after position " + std::to_string(record.LastReadPos) + " are not read");
    return read;
}

// The copy that copytruncate left beside the log: another file that begins as the followed one
// did and holds the bytes read last in front of the saved position.
bool LogFileScanner::readCopiedTail(int32_t site, LogScanState& scan, int followedFd)
{
    struct stat followed;
    if (::fstat(followedFd, &followed) != 0)
        return true;
    const int64_t offset = int64_t(m_context.sites.site(site).LastReadPos) - 1;
    bool found = false;
    const bool read = readNeighbourTail(
        site, scan,
        [&](int fd, const struct stat& info) {
            return info.st_ino != followed.st_ino && !scan.head.empty() && holds(fd, 0, scan.head) &&
                holds(fd, offset - int64_t(scan.fingerprint.size()), scan.fingerprint);
        },
        found);
    const auto& record = m_context.sites.site(site);
    if (!found)
        m_context.programLog.WriteProgramLog("The log file " + scan.file +
            " was emptied in place and no copy of it was found beside it; lines written after position " +
            std::to_string(record.LastReadPos) + " may be lost");
    return read;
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
    scan.fingerprint = bytesBefore(fd, end, FINGERPRINT_BYTES);
    // The head only from what has been read: bytes past the position may still be written.
    scan.head = bytesBefore(fd, std::min<int64_t>(end, int64_t(HEAD_BYTES)), HEAD_BYTES);
}

}  // namespace ostrel::engine
