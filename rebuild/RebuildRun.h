// SPDX-License-Identifier: GPL-3.0-or-later
// RebuildRun: the rebuild of the seven visit tables from every log file of every site whose logs
// lie in local folders (archived ones in ARCHIVE.ZIP included), through the monitor's own
// scanner, line decoder, visit end and thresholds in their first-scan mode with no live part and
// no action (lines of every day, idleness by the log's own times). The tables are built in the
// data folder's "Rebuild/" and put in place only when the run finished (RebuildFolder.h). It never
// writes the sites file, SETTINGS.INI or robots.dat itself (the caller writes robots.dat when the
// cache changed). Headless; runs on the Qt loop's thread (reverse look-ups complete there).
//
// Run states:
//   idle -> running     RunScan: the folder made, the new tables open
//   running -> done     every site read, the tables closed and swapped in  (Outcome::Finished)
//   running -> idle     cancel (the view's yield said stop), a table failure or a swap failure:
//                       the new tables discarded, the old ones untouched   (Cancelled, Failed)
#pragma once

#include "core/ErrorsLog.h"
#include "core/ProgramLog.h"
#include "core/registry/Branding.h"
#include "core/registry/cRegistry.h"
#include "core/settings/CountryEntry.h"
#include "core/settings/ExType.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "engine/scan/RobotsCache.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::rebuild {

/// One log file of the site being read, as the file grid lists it.
struct LogFile {
    std::string Name;  ///< file name without its folder
    std::filesystem::path path;
    values::Date Modified;  ///< last write, local time
    int64_t Size = -1;      ///< bytes; -1 when it does not open
};

/// What the run reads; owned by the wiring class and outliving the run.
struct RebuildParts {
    const core::GlobalSettings& settings;  ///< DDFPath (the data folder), the decoder's settings
    const core::SiteTable& sites;
    const std::vector<core::ExType>& exTypes;
    const std::vector<core::CountryEntry>& countries;
    engine::RobotsCache& robots;   ///< extended with new robots-file requesters
    core::ProgramLog& programLog;  ///< the engine's own error lines
    core::ErrorsLog& errorsLog;    ///< the run's errors, in errors.log
    core::cRegistry& registry;
    const core::Branding& branding;
    const platform::Clock& clock;
    platform::Prompter& prompter;  ///< the "no log files" box
    std::filesystem::path programFolder;
    /// This machine's offset from UTC in seconds, added to log times as the monitor adds it.
    int64_t systemTimeOffsetSeconds = 0;
};

/// What the window shows of the run; every callback may be empty.
struct RebuildView {
    std::function<void(std::string_view)> siteCaption;  ///< "Scanning Site: " and the name
    std::function<void(std::string_view)> stepText;     ///< the file or step being worked on
    std::function<void(std::string_view)> statusText;   ///< extraction, clean-up, DNS waits
    std::function<void(const std::vector<LogFile>&)> fileList;
    std::function<void(size_t row, int64_t size)> fileBegins;  ///< row in fileList, from 0
    std::function<void(int64_t position)> fileProgress;        ///< bytes read of the file
    std::function<void(int pending)> pendingDns;
    /// Lets window events run; false when the user cancelled the run.
    std::function<bool()> yield;
    /// An archive's extraction, in percent (0 when it begins, 100 when it has ended).
    std::function<void(int percent)> archiveProgress;
};

struct RebuildStatistics {
    int64_t LinesRead = 0;
    int64_t VisitsAdded = 0;
    int64_t PagesAdded = 0;
    int64_t ExceptionsAdded = 0;
    /// Records the tables refused (counted by the run, missing from the tables at its end).
    int64_t RefusedInserts = 0;
    double seconds = 0;
};

class RebuildEngine;

class RebuildRun {
public:
    enum class Outcome { Finished, Cancelled, Failed };

    /// Where a site's archived logs are extracted, inside the data folder's Temp/: a folder of
    /// the rebuild's own, so what a killed run left there is known to be its own and removed.
    static constexpr const char* TEMP_FOLDER = "Temp/otDBCreate";
    /// How long the run waits for reverse look-ups still pending at its end.
    static constexpr std::chrono::seconds DNS_WAIT{30};

    RebuildRun(RebuildParts parts, RebuildView view);
    ~RebuildRun();

    /// The whole run; reverseDns: look up host names not known from the old Visitor table.
    Outcome RunScan(bool reverseDns);
    const RebuildStatistics& statistics() const { return m_statistics; }
    /// Why the run failed, for the box (empty unless Failed).
    const std::string& failure() const { return m_failure; }

    /// The log files of one folder that match the mask, ordered by name without regard to case.
    static std::vector<LogFile> listLogFiles(const std::filesystem::path& folder, const std::string& mask);
    /// The statistics box's text.
    static std::string statisticsText(const RebuildStatistics& statistics, bool reverseDns);
    /// The file grid's size text.
    static std::string sizeText(int64_t size);

private:
    bool scanSite(int32_t siteNumber);
    bool waitForLookups();
    int64_t refusedInserts();
    bool fail(std::string_view label, const std::string& text);
    bool cancelled();

    RebuildParts m_parts;
    RebuildView m_view;
    RebuildStatistics m_statistics;
    std::string m_failure;
    bool m_cancelled = false;
    std::unique_ptr<RebuildEngine> m_engine;
};

}  // namespace ostrel::rebuild
