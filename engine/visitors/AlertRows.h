// SPDX-License-Identifier: GPL-3.0-or-later
// AlertRows: an alert rule that matched a new visitor becomes a row of today's alerts grid, its
// counts, and the rule's actions (sound, e-mail, program, network message); a spider visit
// becomes a row of the spiders grid. Alerts found while a site's log is read for the first time
// after start get their rows and counts but no actions, so a restart never repeats them.
#pragma once

#include "core/ErrorReporter.h"
#include "core/grid/MainGrids.h"
#include "core/grid/MainWindowState.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "core/visits/CurrentVisitors.h"
#include "core/visits/NotificationSender.h"
#include "core/visits/ProgramCounters.h"
#include "platform/ProcessLauncher.h"
#include "platform/SoundPlayer.h"
#include "platform/UrlOpener.h"

#include <filesystem>
#include <string>

namespace ostrel::engine {

struct AlertRowsContext {
    const core::GlobalSettings& settings;  ///< NewVisitorSound, DefaultSound
    core::SiteTable& sites;                ///< the rules, the site's names, counts and ScanCount
    core::CurrentVisitors& visitors;
    core::ProgramCounters& counters;
    core::MainGrids& grids;
    const core::MainWindowState& state;  ///< CurrentSite: which rows are shown
    core::NotificationSender& notifications;
    platform::SoundPlayer& sounds;
    platform::ProcessLauncher& launcher;
    platform::UrlOpener& opener;
    const std::filesystem::path& programFolder;  ///< where a relative program path is taken from
    core::ErrorReporter& errors;
};

/**
 * Adds alert and spider rows. Built by the wiring class; called by the line decoder on the main
 * thread after the hit that opened the visit.
 */
class AlertRows {
public:
    explicit AlertRows(AlertRowsContext context) : m_context(context) {}

    /// Records the alert of visitor `index` (1-based) under rule `rule` (0-based index into the
    /// rules) and, from the site's second scan on, runs the rule's actions in order. Only while
    /// the visitor's AlertRaised is set, which it clears first: the actions run once per visit.
    void AddAlert(int32_t index, int32_t rule);
    /// Records the spider visit of visitor `index` and clears its SpiderRowPending.
    void AddSpiderRow(int32_t index);

    /// The alert e-mail's text: site, rule, host name, date, page, country, referrer, message.
    static std::string AlertNotification(
        const core::SiteRecord& site, const core::AlertRule& rule, const core::CurrentVisitor& visitor);
    /// The network message of an alert, with its "[site] " prefix.
    static std::string networkAlert(
        const core::SiteRecord& site, const core::AlertRule& rule, const core::CurrentVisitor& visitor);
    /// The date and time a row and the mail show: the short date, a blank and "hh:mm:ss".
    static std::string dateTimeText(values::Date time);

private:
    void runActions(const core::SiteRecord& site, const core::AlertRule& rule, const core::CurrentVisitor& visitor);
    const core::SiteRecord* siteOf(int32_t number) const;

    AlertRowsContext m_context;
};

}  // namespace ostrel::engine
