// SPDX-License-Identifier: GPL-3.0-or-later
// ConfigFiles: what the Apache and nginx readers share: configuration paths placed below a root
// folder (tests point it at fixtures), include patterns expanded in name order, every file read
// at most once per scan (the loop guard) within bounds on depth, count and size, and the split of
// an access log's path into its folder and file mask. Plain C++; reads files, writes nothing.
#pragma once

#include "IISSite.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::siteimport {

/**
 * One scan of a web server's configuration. Paths in the configuration are the web server's
 * (absolute or relative to its configuration folder); they are looked up below `root`.
 */
class ConfigFiles {
public:
    // Bounds that keep a broken or hostile configuration from holding the wizard: includes nest
    // no deeper than a real configuration does, and the files and bytes read stay bounded.
    static constexpr int MAX_DEPTH = 16;
    static constexpr size_t MAX_FILES = 4096;
    static constexpr uintmax_t MAX_FILE_BYTES = 16u << 20;

    ConfigFiles(std::filesystem::path root, std::string configFolder);

    /// The web server's configuration folder ("/etc/apache2"), as the server names it.
    const std::string& configFolder() const { return m_configFolder; }
    void setConfigFolder(std::string folder) { m_configFolder = std::move(folder); }

    /// Where the server's path `serverPath` lies below the root; a relative path is taken from
    /// the configuration folder.
    std::filesystem::path local(std::string_view serverPath) const;
    /// The server's path of a file found below the root.
    std::string serverPath(const std::filesystem::path& local) const;
    /// The file a path below the root names once its links are followed, with every link kept
    /// below the root (an absolute link target is a path of the server's machine, so it is looked
    /// up below the root too; ".." stops at the root). Nothing, with the reason, when a part is
    /// missing or the links loop.
    std::optional<std::filesystem::path> resolve(const std::filesystem::path& local, std::string* why = nullptr) const;

    /// The files an include pattern names, in name order: the matches of its wildcards, and for a
    /// folder the files directly in it.
    std::vector<std::filesystem::path> expand(std::string_view serverPattern) const;

    /// The file's text with LF line ends, unless it was read before in this scan (an include loop or a repeated
    /// include), is too deep, too large or unreadable, or the scan has read its share of files;
    /// each refusal is noted.
    std::optional<std::string> read(const std::filesystem::path& local, int depth);
    /// True when the file was read in this scan.
    bool wasRead(const std::filesystem::path& local) const;

    /// Why files were passed over, for the log and the tests.
    const std::vector<std::string>& notes() const { return m_notes; }
    void note(std::string text) { m_notes.push_back(std::move(text)); }

private:
    std::filesystem::path m_root;
    std::string m_configFolder;
    std::set<std::filesystem::path> m_read;  // resolved paths
    std::vector<std::string> m_notes;
};

/// The text without the blanks, tabs and CRs around it (configuration files indent with tabs).
std::string_view trimWhite(std::string_view text);

/// The access log `path` of a host as the site's log folder and mask: the folder ending in "/"
/// and the file name with "*" after it (rotated copies match too), with every variable ("$host",
/// "%Y") in the file name turned into "*". Nothing when the folder itself holds a variable.
struct LogPlace {
    std::string folder;
    std::string mask;
};
std::optional<LogPlace> splitLogPath(std::string_view path);

/// The first of the host's names that names a host ("_", "~regex" and empty names do not).
std::string firstHostName(const std::vector<std::string>& names);

/// Fills the site from the host's parts; false when the site is not listed (no name).
struct HostParts {
    std::string file;                // the configuration file (server path)
    std::vector<std::string> names;  // server names in order
    std::string logPath;             // access log target; empty or "off": none
    bool logIsFile = false;          // the target is a file (not a pipe, syslog or off)
    bool formatKnown = false;        // the log format is NCSA common or combined
    std::vector<std::string> index;  // default documents
    bool enabled = true;
};
IISSite siteOf(const HostParts& host, std::string_view server);

}  // namespace ostrel::siteimport
