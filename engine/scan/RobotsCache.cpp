// SPDX-License-Identifier: GPL-3.0-or-later
#include "RobotsCache.h"

#include "core/settings/IniFile.h"
#include "platform/AtomicFile.h"
#include "values/FixedText.h"

namespace ostrel::engine {

namespace {

/// The entry a robots.dat line gives, or the reason it gives none.
values::Result<RobotsCache::Entry> parseLine(std::string_view raw)
{
    const std::string_view line = values::trim(raw);
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return values::Error{values::ERR_BAD_CALL, "no agent after the address"};
    const std::string_view name = line.substr(blank + 1);
    if (values::trim(name).size() < 2)
        return values::Error{values::ERR_BAD_CALL, "agent shorter than two characters"};
    return RobotsCache::Entry{std::string(line.substr(0, blank)), std::string(name)};
}

}  // namespace

bool RobotsCache::hasKey(std::string_view address) const { return m_keys.contains(address); }

void RobotsCache::add(std::string key, std::string name)
{
    m_keys.insert(key);
    if (m_nameSet.insert(name).second)
        m_names.push_back(name);
    m_entries.push_back({std::move(key), std::move(name)});
    m_changed = true;
}

void RobotsCache::keepFirst(int32_t count)
{
    if (count < 0 || count >= RobotsCacheCount())
        return;
    std::vector<Entry> kept(m_entries.begin(), m_entries.begin() + count);
    const bool changed = m_changed;
    *this = RobotsCache{};
    for (Entry& entry : kept)
        add(std::move(entry.Key), std::move(entry.Name));
    m_changed = changed;
}

bool RobotsCache::knows(std::string_view upperAgent, std::string_view address) const
{
    if (hasKey(address))
        return true;
    for (const std::string& name : m_names)
        if (upperAgent.find(name) != std::string_view::npos)
            return true;
    return false;
}

void RobotsCache::ReadRobotsCache(
    const std::filesystem::path& dataFolder, core::ProgramLog& log, core::ErrorReporter& errors)
{
    *this = RobotsCache{};
    const std::filesystem::path file = dataFolder / ROBOTS_FILE_NAME;
    auto bytes = platform::readWholeFile(file);
    if (!bytes) {
        errors.ReportError("ReadRobotsCache", false, bytes.error());
        return;
    }
    if (!*bytes)
        return;
    core::IniFile::forEachTextLine(**bytes, ROBOTS_FILE_NAME, log, [&](std::string_view line) -> values::Result<void> {
        if (values::trim(line).empty())
            return {};
        auto entry = parseLine(line);
        if (!entry)
            return entry.error();
        add(std::move(entry.value().Key), std::move(entry.value().Name));
        return {};
    });
    m_changed = false;
}

values::Result<void> RobotsCache::WriteRobotsCache(const std::filesystem::path& dataFolder, core::ProgramLog& log) const
{
    if (!m_changed)
        return {};
    std::string out;
    for (const Entry& entry : m_entries) {
        if (entry.Name.size() <= 2)
            continue;
        // "?", not a blank, so that a replaced byte never moves where the name begins or ends.
        out += values::replaceControlChars(entry.Key, '?');
        out += ' ';
        out += values::replaceControlChars(entry.Name, '?');
        out += "\r\n";
    }
    // A first key that begins with bytes of a byte-order mark (UTF-8 or UTF-16) would be taken
    // for the file's own mark when read back; encode() keeps them.
    // A robots.dat that could not be read at start is kept: its entries are not in the cache.
    auto written = core::IniFile::replace(dataFolder / ROBOTS_FILE_NAME, core::IniFile::encode(std::move(out)));
    if (!written)
        log.WriteProgramLog("robots.dat not written: " + written.error().message);
    return written;
}

}  // namespace ostrel::engine
