// SPDX-License-Identifier: GPL-3.0-or-later
// LogRotation: how often logrotate starts a new access log, read from its configuration
// (/etc/logrotate.conf and the files of /etc/logrotate.d below the web servers' root), as the
// period numbers the site list shows: "1" daily, "2" weekly, "3" monthly, "4" hourly. Plain C++;
// reads files, writes nothing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::siteimport {

class LogRotation {
public:
    /// Reads the configuration once; a missing one rotates nothing.
    explicit LogRotation(const std::filesystem::path& root);

    /// The period of the log file `path` (a server path): the block whose file pattern takes it,
    /// else the configuration's default; empty when logrotate does not know the file or has no
    /// period for it.
    std::string periodOf(const std::string& path) const;

private:
    struct Block {
        std::vector<std::string> patterns;
        std::string period;
    };
    void read(const std::string& text);

    std::vector<Block> m_blocks;
    std::string m_default;
};

}  // namespace ostrel::siteimport
