// SPDX-License-Identifier: GPL-3.0-or-later
// ScanEngine: the monitor's log reading as one piece: the log file scanner with its console host,
// the line decoder it feeds, and what the decoder calls on every hit (reverse DNS, the DNS groups,
// the visit end and idle sweep, the alert and spider rows). Built by MonitorApp over the objects
// it owns; holds none of the program's state itself, only these engine objects.
#pragma once

#include "ConsoleScanHost.h"

#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"
#include "core/grid/MainGrids.h"
#include "core/grid/MainWindowState.h"
#include "core/settings/CountryNames.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "core/visits/CurrentVisitors.h"
#include "core/visits/NotificationSender.h"
#include "core/visits/ProgramCounters.h"
#include "core/visits/ScanCheckpoint.h"
#include "core/visits/VisitDatabase.h"
#include "engine/ConsoleCaptions.h"
#include "engine/LiveGrids.h"
#include "engine/decode/DecoderChain.h"
#include "engine/dns/ReverseResolver.h"
#include "engine/ftp/frmFTP.h"
#include "engine/scan/LogFileScanner.h"
#include "engine/scan/RobotsCache.h"
#include "engine/visitors/VisitorEvents.h"
#include "platform/Clock.h"
#include "platform/ProcessLauncher.h"
#include "platform/Prompter.h"
#include "platform/SoundPlayer.h"
#include "platform/UrlOpener.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace ostrel::console {

/// What the scanning machinery works with; all owned by MonitorApp and outliving the engine.
struct ScanEngineParts {
    const core::GlobalSettings& settings;
    core::SiteTable& sites;
    core::MainWindowState& state;
    core::CurrentVisitors& visitors;
    core::ProgramCounters& counters;
    core::MainGrids& grids;
    core::VisitDatabase& database;
    core::ScanCheckpoint& checkpoint;  ///< ties the read positions to the table commits
    core::CountryNames& countries;
    engine::LiveGrids& liveGrids;
    engine::ConsoleCaptions& captions;
    engine::VisitorEvents& events;
    engine::RobotsCache& robots;
    core::NotificationSender& notifications;
    platform::SoundPlayer& sounds;
    platform::ProcessLauncher& launcher;
    platform::UrlOpener& opener;
    platform::Prompter& prompter;
    const platform::Clock& clock;
    core::ProgramLog& programLog;
    core::ErrorReporter& errors;
    core::ConsoleEvents& console;  ///< AddTrace, AddLogEvent
    std::filesystem::path programFolder;
    std::string appTitle;
    int64_t systemTimeOffsetSeconds = 0;
    /// The scan-state caption of the status band (FTP transfers show their progress there).
    std::function<void(std::string_view)> showScanStatus;
    /// After each scheduled scan: the site and the lines of its log handed to the decoder in it.
    std::function<void(int32_t site, int64_t lines)> scanRead;
};

/**
 * One monitor's log reading. Main thread only; one scan at a time (the scanner sets Busy while
 * it lets the loop run).
 */
class ScanEngine {
public:
    explicit ScanEngine(ScanEngineParts parts);
    ~ScanEngine();

    /// One scheduled scan of the site: every folder of a site with several, else its one file.
    /// Skipped once the program is ending.
    void scanSite(int32_t site);
    /// The idle sweep of the second timer; none while the tables refuse writes, as the open
    /// visits then hold lines that are read again.
    void idleSweep()
    {
        if (!m_parts.checkpoint.refusing())
            m_chain->visitEnd().ScanToRemove();
    }

    ConsoleScanHost& host() { return *m_host; }
    engine::LogFileScanner& scanner() { return *m_scanner; }
    engine::frmFTP& ftp() { return *m_ftp; }
    engine::LogLineDecoder& decoder() { return m_chain->decoder(); }
    engine::ReverseResolver& resolver() { return m_chain->resolver(); }
    engine::VisitEnd& visitEnd() { return m_chain->visitEnd(); }

    /// While the tables refuse writes, between scans: when the data folder has room again,
    /// everything the scans built from lines past the stored ones is forgotten, as a start after
    /// a crash has none of it, and the next scan of each site is a first one, which reads its day
    /// again up to its last stored line. True when it did so.
    bool readOnWhenRoom();
    /// The day changed: the robots known now came from earlier days.
    void newDay() { m_parts.robots.beginDay(); }

private:
    /// Counts the lines on their way from the scanner to the decoder.
    class CountingSink final : public engine::LogLineSink {
    public:
        explicit CountingSink(engine::LogLineSink& next) : m_next(next) {}
        void beginScan(int32_t site, engine::LogScanState& scan) override { m_next.beginScan(site, scan); }
        void fieldsLine(int32_t site, std::string_view fields, engine::LogScanState& scan) override
        {
            m_next.fieldsLine(site, fields, scan);
        }
        void SplitLine(std::string_view line, int32_t site, engine::LogScanState& scan) override
        {
            ++lines;
            m_next.SplitLine(line, site, scan);
        }
        void endScan(int32_t site, engine::LogScanState& scan) override { m_next.endScan(site, scan); }
        int64_t lines = 0;

    private:
        engine::LogLineSink& m_next;
    };

    ScanEngineParts m_parts;
    std::unique_ptr<engine::DecoderChain> m_chain;
    std::unique_ptr<CountingSink> m_counter;
    std::unique_ptr<ConsoleScanHost> m_host;
    std::unique_ptr<engine::LogFileScanner> m_scanner;
    std::unique_ptr<engine::frmFTP> m_ftp;  ///< FTP sites' files; hands its lines to the scanner
};

}  // namespace ostrel::console
