// SPDX-License-Identifier: GPL-3.0-or-later
// See ConfigFiles.h.
#include "ConfigFiles.h"

#include "platform/AtomicFile.h"
#include "values/FixedText.h"

#include <glob.h>

#include <algorithm>

namespace ostrel::siteimport {

namespace fs = std::filesystem;

// The root is kept exactly as given. local() puts it in front of a path and serverPath() and
// resolve() take it off again by text alone, so paths handed to those two must start with the same
// spelling of it.
ConfigFiles::ConfigFiles(fs::path root, std::string configFolder)
    : m_root(std::move(root)), m_configFolder(std::move(configFolder))
{}

fs::path ConfigFiles::local(std::string_view serverPath) const
{
    fs::path path(serverPath);
    if (path.is_relative())
        path = fs::path(m_configFolder) / path;
    // The leading "/" has to go, because joining an absolute path with operator/ would discard the
    // root. With "/etc/apache2" as the folder, "envvars" becomes etc/apache2/envvars below the
    // root.
    return m_root / path.relative_path();
}

std::string ConfigFiles::serverPath(const fs::path& local) const
{
    return "/" + local.lexically_relative(m_root).generic_string();
}

std::optional<fs::path> ConfigFiles::resolve(const fs::path& local, std::string* why) const
{
    // Parts still to walk, last part first, so a link's target is pushed in front of the rest.
    std::vector<std::string> todo;
    for (const auto& part : local.lexically_relative(m_root))
        todo.insert(todo.begin(), part.string());
    fs::path done = m_root;
    int links = 0;
    while (!todo.empty()) {
        const std::string part = std::move(todo.back());
        todo.pop_back();
        if (part.empty() || part == "." || part == "/")
            continue;
        // Applied to `done` after its links were followed, so ".." leaves the folder a link led
        // to, not the one holding the link.
        if (part == "..") {
            if (done != m_root)
                done = done.parent_path();
            continue;
        }
        const fs::path next = done / part;
        std::error_code ec;
        // symlink_status looks at the link itself. A call that followed it would let the system
        // resolve an absolute target outside the root.
        const fs::file_status status = fs::symlink_status(next, ec);
        if (ec || !fs::exists(status)) {
            if (why)
                *why = std::make_error_code(std::errc::no_such_file_or_directory).message();
            return std::nullopt;
        }
        if (!fs::is_symlink(status)) {
            done = next;
            continue;
        }
        // The same bound on links in a row as the kernel's.
        const fs::path target = fs::read_symlink(next, ec);
        // The count covers the whole walk and is never reset, so the 41st link ends it, even for a
        // link that points to itself.
        if (ec || ++links > 40) {
            if (why)
                *why = ec ? ec.message() : std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
            return std::nullopt;
        }
        // For a relative target `done` is left alone: it is still the folder holding the link,
        // which is where such a target starts.
        if (target.is_absolute())
            done = m_root;
        std::vector<std::string> parts;
        for (const auto& piece : target.relative_path())
            parts.push_back(piece.string());
        // Pushed in reverse to keep the next part at the back: for "../sites-available/a.conf" the
        // ".." is popped first and "a.conf" last.
        todo.insert(todo.end(), parts.rbegin(), parts.rend());
    }
    return done;
}

// The paths returned keep the pattern's own folder, not the resolved one, so notes can name them
// as the server does. A pattern without matches gives an empty list and no note.
std::vector<fs::path> ConfigFiles::expand(std::string_view serverPattern) const
{
    const fs::path pattern = local(serverPattern);
    std::vector<fs::path> files;
    std::error_code ec;
    // Resolving first keeps links below the root and drops dangling ones; is_regular_file then
    // sees a path without links.
    auto isFile = [&](const fs::path& path) {
        const auto resolved = resolve(path);
        return resolved && fs::is_regular_file(*resolved, ec);
    };
    if (const auto folder = resolve(pattern); folder && fs::is_directory(*folder, ec)) {
        for (const auto& entry : fs::directory_iterator(*folder, ec))
            if (isFile(entry.path()))
                files.push_back(pattern / entry.path().filename());
        // directory_iterator promises no order, and the order of reading matters to the readers.
        std::sort(files.begin(), files.end());
        return files;
    }
    // glob(3) matches the wildcards the web servers allow, sorted by name; it runs no shell. The
    // folder is resolved below the root first, so its links cannot lead out of it.
    // (A wildcard in a folder's name is matched as it stands; each match is still resolved.)
    const auto folder = resolve(pattern.parent_path());
    glob_t found{};
    const fs::path matched = folder ? *folder / pattern.filename() : pattern;
    if (::glob(matched.c_str(), 0, nullptr, &found) == 0) {
        for (size_t n = 0; n < found.gl_pathc; ++n) {
            const fs::path match =
                folder ? pattern.parent_path() / fs::path(found.gl_pathv[n]).filename() : fs::path(found.gl_pathv[n]);
            if (isFile(match))
                files.push_back(match);
        }
    }
    ::globfree(&found);
    return files;
}

// The bounds are tested before any byte is read. Only a file that passes them all is recorded, so
// one refused for its depth can still be read through a shallower include.
std::optional<std::string> ConfigFiles::read(const fs::path& local, int depth)
{
    std::error_code ec;
    std::string why;
    const auto resolved = resolve(local, &why);
    const std::string name = serverPath(local);
    if (!resolved) {
        note(name + ": " + why);
        return std::nullopt;
    }
    const fs::path& canonical = *resolved;
    // Keyed by the resolved path, so a file and a link to it count as one.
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
    // Recorded before the read, so a file that then fails to read still counts for wasRead() and
    // towards MAX_FILES.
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
    // CR LF pairs must go first; otherwise each would turn into two LFs and the readers' line
    // numbers would run ahead.
    return values::replaceAll(values::replaceAll(text, "\r\n", "\n"), "\r", "\n");
}

bool ConfigFiles::wasRead(const fs::path& local) const
{
    const auto resolved = resolve(local);
    return resolved && m_read.count(*resolved) > 0;
}

namespace {

/// The name with each variable ("$host", "${host}", "%Y", "%{...}t") replaced by "*".
std::string variablesToStars(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const char c = name[i];
        // A "$" or "%" at the very end starts no variable and is copied as it stands.
        if ((c == '$' || c == '%') && i + 1 < name.size()) {
            size_t end = i + 1;
            if (name[end] == '{') {
                const size_t close = name.find('}', end);
                // An unclosed brace takes the rest of the name.
                end = close == std::string_view::npos ? name.size() : close + 1;
            } else if (c == '%') {
                end += 1;  // one conversion letter
            } else {
                while (end < name.size() && (std::isalnum(static_cast<unsigned char>(name[end])) || name[end] == '_'))
                    ++end;
            }
            // Neighbouring variables share one star: "access_%Y%m.log" becomes "access_*.log".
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
    // Text of blanks alone must return here, as substr() throws when given npos as its start. The
    // result is a view into the caller's text, which must outlive it.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// For example "/var/log/nginx/$host.access.log" gives the folder "/var/log/nginx/" and the mask
// "*.access.log*".
std::optional<LogPlace> splitLogPath(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path.substr(slash + 1).empty())
        return std::nullopt;
    const std::string_view folder = path.substr(0, slash + 1);
    if (folder.find('$') != std::string_view::npos || folder.find('%') != std::string_view::npos)
        return std::nullopt;
    std::string mask = variablesToStars(path.substr(slash + 1));
    // back() is valid because an empty file name was turned away above; a mask already ending in a
    // star gets no second one.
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
    // Set before the "localhost" fallback below, so a nameless host in "default.conf" is listed as
    // "default" and not as "localhost".
    site.ServerComment = site.HostHeader.empty() ? file.stem().string() : site.HostHeader;
    if (site.HostHeader.empty())
        site.HostHeader = "localhost";
    for (const std::string& doc : host.index)
        site.DefaultDoc += (site.DefaultDoc.empty() ? "" : ",") + doc;
    if (host.logIsFile) {
        // A log whose path cannot be split leaves LogEnabled false, just like a host without a log
        // file.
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
