// SPDX-License-Identifier: GPL-3.0-or-later
// ViewerProgram: the wiring class of OTView. It finds the program and data folders, reads the
// branding, the exception types, countries and sites, opens the tables read-only and decides
// whether the start page is shown; it owns everything the windows share. Windowed or not is the
// caller's choice: main makes the windows, tests drive the same start without them.
#pragma once

#include "ViewerDatabase.h"
#include "ViewerReporter.h"
#include "ViewerState.h"

#include "core/ProgramLog.h"
#include "core/registry/RegistryStore.h"
#include "core/registry/cRegistry.h"

#include "platform/Clock.h"
#include "platform/PasswordProtection.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/UrlOpener.h"

#include <memory>
#include <string>
#include <string_view>

namespace ostrel::viewer {

/**
 * One run of the viewer. Built by main (or a test) with the folders and seams; UI thread only.
 * Start-up states, in order: folders and branding read, database file present, exception types
 * and countries read, sites read, tables open. Main() stops at the first that fails.
 */
class ViewerProgram {
public:
    static constexpr const char* NOT_CREATED =
        "The [APPTITLE] Database has not yet been created. Please run [APPTITLE] for at least 1 day or use "
        "Database Create Wizard before running the viewer.";

    ViewerProgram(const platform::Paths& paths, const platform::Clock& clock, platform::Prompter& prompter,
        platform::UrlOpener& opener);
    ~ViewerProgram();

    /// Runs start-up with the command line (empty, or the program folder). True when the tables
    /// are open and the start page is to be shown; false when the program is to end (a box or
    /// the log has said why).
    bool Main(std::string_view commandLine);
    /// Folders, branding, the database check and the exception types and countries; false when
    /// VISITS.DBF is missing from the data folder (after the box).
    bool SetStartupProperties(std::string_view commandLine);

    ViewerState& state() { return m_state; }
    ViewerReporter& reporter() { return m_reporter; }
    core::cRegistry& registry() { return m_registry; }
    const platform::Clock& clock() const { return m_clock; }
    core::ProgramLog& log() { return m_log; }
    const platform::PasswordProtection& passwords() const { return m_passwords; }
    /// The table layer; null before start-up opened it and after it failed.
    ViewerDatabase* database() { return m_database.get(); }
    /// The start page closes: the tables are closed and the engine ended.
    void closeDatabase() { m_database.reset(); }

private:
    platform::Paths m_paths;
    const platform::Clock& m_clock;
    core::RegistryStore m_store;
    core::cRegistry m_registry;
    core::ProgramLog m_log;
    platform::PasswordProtection m_passwords;
    ViewerState m_state;
    ViewerReporter m_reporter;
    std::unique_ptr<ViewerDatabase> m_database;
};

}  // namespace ostrel::viewer
