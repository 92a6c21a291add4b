// SPDX-License-Identifier: GPL-3.0-or-later
// ScanWholeFile: one old log file read whole through the scanner's own line handling (formats,
// "#Fields:" headers, line ends, the 50 empty lines that end a log), for the rebuild.
#include "LogFileReader.h"
#include "LogFileScanner.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::engine {

bool LogFileScanner::ScanWholeFile(int32_t site, const std::string& path, int& errorNumber)
{
    errorNumber = 0;
    m_stopped = false;
    m_held = false;
    LogScanState& scan = scanState(site);
    auto* record = &m_context.sites.site(site);
    record->LastLogFile = path;
    record->LastReadPos = 0;
    record->Scanning = true;
    applyFormat(site, *record, scan);
    if (!record->LastFields.empty())
        applyFieldsLine(site, record->LastFields, scan);

    FileDescriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0) {
        errorNumber = errno;
        m_context.sites.site(site).Scanning = false;
        return false;
    }
    m_context.sites.site(site).LogFileSize = decltype(record->LogFileSize)(info.st_size);
    scan.CurrentReadPos = 0;
    scan.skippingLongLine = false;
    LogFileReader reader(file.fd, 0, m_context.sites.site(site).Unix);
    const bool read = readLines(site, scan, reader, info.st_size, true);
    if (!read)
        errorNumber = reader.errorNumber() ? reader.errorNumber() : EIO;
    m_context.sites.site(site).Scanning = false;
    return read;
}

}  // namespace ostrel::engine
