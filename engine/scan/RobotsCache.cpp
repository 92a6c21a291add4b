// SPDX-License-Identifier: GPL-3.0-or-later
#include "RobotsCache.h"

#include "core/settings/IniFile.h"
#include "platform/AtomicFile.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <algorithm>
#include <unordered_map>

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

void RobotsCache::add(std::string key, std::string name, std::string site)
{
    if (!m_setAside.empty())
        std::erase_if(m_setAside, [&](const Entry& entry) { return entry.Key == key; });
    m_keys.insert(key);
    if (m_nameSet.insert(name).second)
        m_names.push_back(name);
    m_entries.push_back({std::move(key), std::move(name), std::move(site)});
    m_changed = true;
}

void RobotsCache::keepFirst(int32_t count)
{
    if (count < 0 || count >= RobotsCacheCount())
        return;
    m_firstOfDay = std::min(m_firstOfDay, count);
    m_entries.resize(size_t(count));
    rebuild(std::move(m_entries));
}

void RobotsCache::rebuild(std::vector<Entry> entries)
{
    const bool changed = m_changed;
    m_entries.clear();
    m_keys.clear();
    m_names.clear();
    m_nameSet.clear();
    for (Entry& entry : entries)
        add(std::move(entry.Key), std::move(entry.Name), std::move(entry.Site));
    m_changed = changed;
}

void RobotsCache::beginDay()
{
    for (const std::string& site : sitesSetAside())
        knowAgain(site);
    m_firstOfDay = RobotsCacheCount();
    for (Entry& entry : m_entries)
        entry.Site.clear();
}

std::vector<std::string> RobotsCache::sitesSetAside() const
{
    std::vector<std::string> sites;
    for (const Entry& entry : m_setAside)
        if (std::find(sites.begin(), sites.end(), entry.Site) == sites.end())
            sites.push_back(entry.Site);
    return sites;
}

void RobotsCache::knowAgain(std::string_view site)
{
    std::vector<Entry> known;
    std::erase_if(m_setAside, [&](Entry& entry) {
        if (entry.Site != site)
            return false;
        known.push_back(std::move(entry));
        return true;
    });
    const bool changed = m_changed;
    for (Entry& entry : known)
        if (!hasKey(entry.Key))
            add(std::move(entry.Key), std::move(entry.Name), std::move(entry.Site));
    // Back where they were: robots.dat holds them already.
    m_changed = changed;
}

void RobotsCache::setAsideDay(const std::filesystem::path& dataFolder, values::Date today, core::ProgramLog& log,
    const std::function<bool(std::string_view site)>& readsAgain)
{
    auto bytes = platform::readWholeFile(dataFolder / ROBOTS_DAY_FILE_NAME);
    if (!bytes) {
        log.WriteProgramLog(std::string(ROBOTS_DAY_FILE_NAME) + " not read: " + bytes.error().message);
        return;
    }
    if (!*bytes)
        return;
    std::string_view text = **bytes;
    const auto nextLine = [&text] {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        return line;
    };
    if (nextLine() != values::Format(today.dateOnly(), "yyyy-mm-dd"))
        return;
    std::unordered_map<std::string, std::string> siteOf;  // address -> site
    while (!text.empty()) {
        const std::string_view line = nextLine();
        const size_t tab = line.find('\t');
        if (tab != std::string_view::npos && readsAgain(line.substr(0, tab)))
            siteOf.emplace(std::string(line.substr(tab + 1)), std::string(line.substr(0, tab)));
    }
    if (siteOf.empty())
        return;
    std::vector<Entry> kept;
    std::vector<Entry> setAside;
    for (Entry& entry : m_entries) {
        const auto site = siteOf.find(values::replaceControlChars(entry.Key, '?'));
        if (site == siteOf.end()) {
            kept.push_back(std::move(entry));
        } else {
            entry.Site = site->second;
            setAside.push_back(std::move(entry));
        }
    }
    rebuild(std::move(kept));
    m_firstOfDay = RobotsCacheCount();
    m_setAside = std::move(setAside);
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
    // What a start reads is an earlier run's: a day read again forgets only what it learns.
    m_firstOfDay = RobotsCacheCount();
}

values::Result<void> RobotsCache::WriteRobotsCache(
    const std::filesystem::path& dataFolder, core::ProgramLog& log, values::Date today) const
{
    if (!m_changed)
        return {};
    std::vector<const Entry*> kept;
    for (const Entry& entry : m_entries)
        if (entry.Name.size() > 2)
            kept.push_back(&entry);
    for (const Entry& entry : m_setAside)
        if (entry.Name.size() > 2)
            kept.push_back(&entry);
    if (!today.isZero()) {
        std::string day = values::Format(today.dateOnly(), "yyyy-mm-dd") + "\n";
        for (const Entry* entry : kept)
            if (!entry->Site.empty())
                day += values::replaceControlChars(entry->Site, '?') + '\t' +
                    values::replaceControlChars(entry->Key, '?') + '\n';
        // Without it a start today takes the day's robots for known ones, a smaller loss than the
        // robots themselves: robots.dat is written all the same. An older day file of today lists
        // robots of the day still.
        if (auto dayWritten = platform::writeFileAtomically(dataFolder / ROBOTS_DAY_FILE_NAME, day); !dayWritten)
            log.WriteProgramLog(std::string(ROBOTS_DAY_FILE_NAME) + " not written: " + dayWritten.error().message);
    }
    std::string out;
    for (const Entry* entryPointer : kept) {
        const Entry& entry = *entryPointer;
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
