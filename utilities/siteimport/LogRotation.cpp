// SPDX-License-Identifier: GPL-3.0-or-later
// See LogRotation.h. logrotate configuration: directives one per line, "#" comments, and blocks of
// file patterns followed by "{" ... "}" whose directives apply to those files.
#include "LogRotation.h"

#include "ConfigFiles.h"

#include "platform/AtomicFile.h"
#include "values/FixedText.h"

#include <fnmatch.h>

#include <algorithm>

namespace ostrel::siteimport {

namespace {

namespace fs = std::filesystem;

/// The period number of a logrotate directive, or "" for any other directive.
std::string periodNumber(std::string_view word)
{
    if (word == "daily")
        return "1";
    if (word == "weekly")
        return "2";
    if (word == "monthly")
        return "3";
    if (word == "hourly")
        return "4";
    return "";
}

std::string textOf(const fs::path& file)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > ConfigFiles::MAX_FILE_BYTES)
        return {};
    auto bytes = platform::readWholeFile(file);
    return bytes && *bytes ? **bytes : std::string();
}

}  // namespace

LogRotation::LogRotation(const fs::path& root)
{
    const fs::path etc = root / "etc";
    read(textOf(etc / "logrotate.conf"));
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(etc / "logrotate.d", ec))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (size_t n = 0; n < files.size() && n < ConfigFiles::MAX_FILES; ++n)
        read(textOf(files[n]));
}

void LogRotation::read(const std::string& text)
{
    Block* block = nullptr;
    std::vector<std::string> pending;  // patterns of a block whose "{" is on a later line
    const std::string lines = values::replaceAll(text, "\r", "\n");
    for (std::string_view raw : values::split(lines, "\n")) {
        std::string_view line = trimWhite(raw.substr(0, raw.find('#')));
        if (line.empty())
            continue;
        if (line == "}") {
            block = nullptr;
            continue;
        }
        const bool opens = line.back() == '{';
        if (opens)
            line = trimWhite(line.substr(0, line.size() - 1));
        if (block == nullptr && (opens || line[0] == '/' || line[0] == '"')) {
            for (std::string_view word : values::split(line, " \t"))
                if (!word.empty())
                    pending.emplace_back(values::replaceAll(word, "\"", ""));
            if (opens) {
                m_blocks.push_back({std::move(pending), {}});
                pending.clear();
                block = &m_blocks.back();
            }
            continue;
        }
        const std::string period = periodNumber(line);
        if (period.empty())
            continue;
        (block ? block->period : m_default) = period;
    }
}

std::string LogRotation::periodOf(const std::string& path) const
{
    // A later block for the same file wins, as logrotate reads its files in order.
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block)
        for (const std::string& pattern : block->patterns)
            if (::fnmatch(pattern.c_str(), path.c_str(), FNM_PATHNAME) == 0)
                return block->period.empty() ? m_default : block->period;
    return {};
}

}  // namespace ostrel::siteimport
