// SPDX-License-Identifier: GPL-3.0-or-later
// The visitor list and the log extract.
#include "VisitorList.h"

#include "PageFrame.h"

#include "platform/AtomicFile.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostrel::webaccess {

namespace {

constexpr char TAB = '\t';

std::string siteLines(const PageContext& context, int32_t site)
{
    std::string out;
    const std::string& domain = context.sites.site(site).Domain;
    for (const core::CurrentVisitor& v : context.visitors) {
        if (v.SiteNumber != site)
            continue;
        for (const std::string& field :
            {domain, std::to_string(v.VisitorNumber), v.DNS, v.CurrentPage, values::Format(v.StartTime, "hh:mm:ss"),
                values::Format(v.LastHitTime, "hh:mm:ss"), v.Browser, v.Referrer}) {
            out += values::replaceControlChars(field, ' ');
            out += TAB;
        }
        out += '\n';
    }
    return out;
}

/// Closes a file descriptor on every way out.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

/// The lines from `start` on that hold `address`, each with CR LF, and their count. A line ends
/// at LF, CR LF or a lone CR. Reading stops at the file's end, after EXTRACT_MAX_BYTES_READ bytes
/// or at EXTRACT_MAX_LINES copies.
values::Result<std::pair<std::string, int>> matchingLines(
    const std::string& file, int64_t start, std::string_view address)
{
    FileDescriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        return values::Error{values::ERR_FILE_NOT_FOUND, file + ": " + std::strerror(errno)};
    constexpr size_t CHUNK = size_t(1) << 20;
    std::string copied;
    int count = 0;
    std::string pending;   // the unfinished line at the end of the last chunk
    bool afterCR = false;  // the last chunk ended in CR: an LF first in the next one belongs to it
    const auto take = [&](std::string_view line) {
        if (!address.empty() && line.find(address) != std::string_view::npos) {
            copied += line;
            copied += "\r\n";
            ++count;
        }
    };
    std::string chunk(CHUNK, '\0');
    for (int64_t read = 0; read < EXTRACT_MAX_BYTES_READ && count < EXTRACT_MAX_LINES;) {
        const ssize_t got = ::pread(in.fd, chunk.data(), CHUNK, off_t(start + read));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return values::Error{values::ERR_DEVICE_IO, file + ": " + std::strerror(errno)};
        if (got == 0)
            break;
        read += got;
        std::string_view rest(chunk.data(), size_t(got));
        if (afterCR && rest.starts_with('\n'))
            rest.remove_prefix(1);
        afterCR = false;
        while (!rest.empty() && count < EXTRACT_MAX_LINES) {
            const size_t end = rest.find_first_of("\r\n");
            if (end == std::string_view::npos) {
                pending += rest;
                break;
            }
            if (pending.empty()) {
                take(rest.substr(0, end));
            } else {
                pending += rest.substr(0, end);
                take(pending);
                pending.clear();
            }
            if (rest[end] == '\r' && end + 1 == rest.size())
                afterCR = true;
            const size_t next = rest.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
            rest.remove_prefix(next);
        }
    }
    if (!pending.empty() && count < EXTRACT_MAX_LINES)
        take(pending);
    return std::pair{std::move(copied), count};
}

}  // namespace

std::string GetVisitorsList(const PageContext& context, std::string_view domain, const WebClient* client)
{
    const PageFrame frame(context);
    WebClient everyone;
    everyone.IsWebClient = false;
    const WebClient& who = client ? *client : everyone;
    if (values::trim(domain).empty()) {
        std::string out;
        for (int32_t n = 1; n <= context.sites.SiteCount(); ++n) {
            if (frame.visible(who, n))
                out += siteLines(context, n);
        }
        return out;
    }
    const int32_t site = frame.findVisibleSite(who, domain);
    if (site == 0)
        return "The Domain: " + values::replaceControlChars(domain, ' ') + " is not being monitored by " +
            context.branding.AppTitle;
    return siteLines(context, site);
}

std::string ExtractLogEntriesToFile(const core::SiteTable& sites, const core::CurrentVisitors& visitors,
    const std::filesystem::path& dataFolder, std::string_view visitorKey, int32_t clientNo, core::ErrorReporter* errors)
{
    const size_t colon = visitorKey.find(':');
    if (colon == std::string_view::npos)
        return {};
    const int32_t siteNo = values::CLng(visitorKey.substr(0, colon)).valueOr(0);
    const std::string_view address = visitorKey.substr(colon + 1);
    if (siteNo < 1 || siteNo > sites.SiteCount())
        return {};
    const int32_t index = visitors.find(siteNo, address);
    if (index == 0)
        return {};
    const core::CurrentVisitor& visitor = visitors[index];
    const core::SiteRecord& site = sites.site(siteNo);

    const auto fail = [errors](const values::Error& error) {
        if (errors)
            errors->ReportError("Interface.ExtractLogEntriesToFile", false, error);
        return std::string();
    };
    const int64_t start = visitor.FilePosition > EXTRACT_LOOK_BACK ? visitor.FilePosition - EXTRACT_LOOK_BACK : 0;
    auto lines = matchingLines(site.LastLogFile, start, address);
    if (!lines)
        return fail(lines.error());

    // Each header line is a caption and a value; a value never adds a line of its own.
    std::string text;
    const auto line = [&text](std::string_view caption, std::string_view value = {}) {
        text += caption;
        text += values::replaceControlChars(value, ' ');
        text += "\r\n";
    };
    line("Log File:\t", site.LastLogFile);
    line("Log Entries For:", visitor.IPAddress);
    if (visitor.DNS != visitor.IPAddress)
        line("DNS:\t\t", visitor.DNS);
    line("Browser:\t", visitor.Browser);
    line("Referrer:\t", visitor.Referrer);
    if (visitor.IsSpider)
        line("Spider:\tYes");
    line("Started:\t", values::GeneralDate(visitor.StartTime));
    line(" ");
    text += lines->first;
    line(" ");
    line(" " + std::to_string(lines->second) + " Log Entries");

    const std::filesystem::path file = dataFolder / "Temp" / ("tmplog" + std::to_string(clientNo) + ".txt");
    // Removed first: the new file is the monitor's own, private to it, even where another program
    // left a file or a link under that name.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    if (auto written = platform::writeFileAtomically(file, text, 0600); !written)
        return fail(written.error());
    return file.string();
}

}  // namespace ostrel::webaccess
