// SPDX-License-Identifier: GPL-3.0-or-later
// See ConfigFiles.h.
#include "ConfigFiles.h"

#include "platform/AtomicFile.h"
#include "values/FixedText.h"

#include <glob.h>

#include <algorithm>

namespace ostrel::siteimport {

namespace fs = std::filesystem;

ConfigFiles::ConfigFiles(fs::path root, std::string configFolder)
    : m_root(std::move(root)), m_configFolder(std::move(configFolder))
{}

fs::path ConfigFiles::local(std::string_view serverPath) const
{
    fs::path path(serverPath);
    if (path.is_relative())
        path = fs::path(m_configFolder) / path;
    return m_root / path.relative_path();
}

std::string ConfigFiles::serverPath(const fs::path& local) const
{
    return "/" + local.lexically_relative(m_root).generic_string();
}

std::vector<fs::path> ConfigFiles::expand(std::string_view serverPattern) const
{
    const fs::path pattern = local(serverPattern);
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(pattern, ec)) {
        for (const auto& entry : fs::directory_iterator(pattern, ec))
            if (entry.is_regular_file(ec))
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    // glob(3) matches the wildcards the web servers allow, sorted by name; it runs no shell.
    glob_t found{};
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t n = 0; n < found.gl_pathc; ++n)
            if (fs::is_regular_file(found.gl_pathv[n], ec))
                files.emplace_back(found.gl_pathv[n]);
    }
    ::globfree(&found);
    return files;
}

std::optional<std::string> ConfigFiles::read(const fs::path& local, int depth)
{
    std::error_code ec;
    const fs::path canonical = fs::canonical(local, ec);
    const std::string name = serverPath(local);
    if (ec) {
        note(name + ": " + ec.message());
        return std::nullopt;
    }
    if (m_read.count(canonical)) {
        note(name + ": read before (an include loop or a repeated include)");
        return std::nullopt;
    }
    if (depth > MAX_DEPTH) {
        note(name + ": includes nested more than " + std::to_string(MAX_DEPTH) + " deep");
        return std::nullopt;
    }
    if (m_read.size() >= MAX_FILES) {
        note(name + ": more than " + std::to_string(MAX_FILES) + " files");
        return std::nullopt;
    }
    const uintmax_t size = fs::file_size(canonical, ec);
    if (ec || size > MAX_FILE_BYTES) {
        note(name + (ec ? ": " + ec.message() : ": larger than " + std::to_string(MAX_FILE_BYTES) + " bytes"));
        return std::nullopt;
    }
    m_read.insert(canonical);
    auto bytes = platform::readWholeFile(canonical);
    if (!bytes || !*bytes) {
        note(name + ": " + (bytes ? std::string("gone") : bytes.error().message));
        return std::nullopt;
    }
    // One line form for the readers: a byte-order mark dropped, CR LF and CR alone read as LF.
    std::string text = std::move(bytes.value().value());
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    return values::replaceAll(values::replaceAll(text, "\r\n", "\n"), "\r", "\n");
}

bool ConfigFiles::wasRead(const fs::path& local) const
{
    std::error_code ec;
    const fs::path canonical = fs::canonical(local, ec);
    return !ec && m_read.count(canonical) > 0;
}

namespace {

/// The name with each variable ("$host", "${host}", "%Y", "%{...}t") replaced by "*".
std::string variablesToStars(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const char c = name[i];
        if ((c == '$' || c == '%') && i + 1 < name.size()) {
            size_t end = i + 1;
            if (name[end] == '{') {
                const size_t close = name.find('}', end);
                end = close == std::string_view::npos ? name.size() : close + 1;
            } else if (c == '%') {
                end += 1;  // one conversion letter
            } else {
                while (end < name.size() && (std::isalnum(static_cast<unsigned char>(name[end])) || name[end] == '_'))
                    ++end;
            }
            if (out.empty() || out.back() != '*')
                out += '*';
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

std::string_view trimWhite(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::optional<LogPlace> splitLogPath(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path.substr(slash + 1).empty())
        return std::nullopt;
    const std::string_view folder = path.substr(0, slash + 1);
    if (folder.find('$') != std::string_view::npos || folder.find('%') != std::string_view::npos)
        return std::nullopt;
    std::string mask = variablesToStars(path.substr(slash + 1));
    if (mask.back() != '*')
        mask += '*';
    return LogPlace{std::string(folder), std::move(mask)};
}

std::string firstHostName(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (!name.empty() && name != "_" && name[0] != '~' && name != "\"\"")
            return name;
    return {};
}

IISSite siteOf(const HostParts& host, std::string_view server)
{
    IISSite site;
    const fs::path file(host.file);
    site.Name = file.filename().string();
    site.HostHeader = firstHostName(host.names);
    site.ServerComment = site.HostHeader.empty() ? file.stem().string() : site.HostHeader;
    if (site.HostHeader.empty())
        site.HostHeader = "localhost";
    for (const std::string& doc : host.index)
        site.DefaultDoc += (site.DefaultDoc.empty() ? "" : ",") + doc;
    if (host.logIsFile) {
        if (auto place = splitLogPath(host.logPath)) {
            site.LogFileDirectory = place->folder;
            site.LogFileMask = place->mask;
            site.LogEnabled = true;
        }
    }
    site.LogFormatKnown = site.LogEnabled && host.formatKnown;
    site.ServerState = host.enabled ? SERVER_STARTED : SERVER_STOPPED;
    site.Server = std::string(server);
    return site;
}

}  // namespace ostrel::siteimport
