// SPDX-License-Identifier: GPL-3.0-or-later
// DecoderChain: the line decoder and what it calls on every hit (reverse DNS over its resolver,
// the DNS groups, the visit end and idle sweep, the alert and spider rows), wired one way for
// every program that reads logs: the monitor's scan engine and otDBCreate's run. A fix to the
// wiring is a fix in both. Owns only these engine objects; what they work on, and what their
// live part reaches (captions, mail, sounds, programs, addresses), belongs to the caller.
#pragma once

#include "engine/ConsoleCaptions.h"
#include "engine/LiveGrids.h"
#include "engine/decode/LogLineDecoder.h"
#include "engine/dns/ReverseDNS.h"
#include "engine/dns/ReverseResolver.h"
#include "engine/scan/RobotsCache.h"
#include "engine/scan/VisitorGroups.h"
#include "engine/visitors/AlertRows.h"
#include "engine/visitors/VisitEnd.h"
#include "engine/visitors/VisitorEvents.h"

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
#include "core/visits/VisitDatabase.h"
#include "platform/Clock.h"
#include "platform/ProcessLauncher.h"
#include "platform/SoundPlayer.h"
#include "platform/UrlOpener.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace ostrel::engine {

/// What the decoder and its helpers work with; all owned by the caller and outliving the chain.
struct DecoderChainParts {
    const core::GlobalSettings& settings;
    core::SiteTable& sites;
    core::MainWindowState& state;
    core::CurrentVisitors& visitors;
    core::ProgramCounters& counters;
    core::MainGrids& grids;
    core::VisitDatabase& database;
    core::CountryNames& countries;
    LiveGrids& liveGrids;
    ConsoleCaptions& captions;
    VisitorEvents& events;
    RobotsCache& robots;
    core::NotificationSender& notifications;
    platform::SoundPlayer& sounds;
    platform::ProcessLauncher& launcher;
    platform::UrlOpener& opener;
    const platform::Clock& clock;
    core::ProgramLog& programLog;
    core::ErrorReporter& errors;
    std::filesystem::path programFolder;  ///< where an alert rule's relative program is taken from
    /// The trace view's row of a counted line; may be empty.
    std::function<void(int32_t site, std::string_view line)> trace;
};

/**
 * The decoder with its helpers, built in the order each needs the others. Qt loop thread only.
 * The resolver asks the servers of OSTREL_DNS_SERVERS ("host[:port]" list) when that is set, as
 * a run against a test's own DNS server needs; a list it cannot use is written to the program log
 * and the system's servers are asked.
 */
class DecoderChain {
public:
    explicit DecoderChain(DecoderChainParts parts);
    ~DecoderChain();

    ReverseResolver& resolver() { return *m_resolver; }
    ReverseDNS& dns() { return *m_dns; }
    VisitEnd& visitEnd() { return *m_visitEnd; }
    LogLineDecoder& decoder() { return *m_decoder; }

private:
    DecoderChainParts m_parts;
    std::unique_ptr<ReverseResolver> m_resolver;
    std::unique_ptr<ReverseDNS> m_dns;
    std::unique_ptr<VisitEnd> m_visitEnd;
    std::unique_ptr<AlertRows> m_alertRows;
    std::unique_ptr<VisitorGroups> m_groups;
    std::unique_ptr<LogLineDecoder> m_decoder;
};

}  // namespace ostrel::engine
