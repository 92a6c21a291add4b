// SPDX-License-Identifier: GPL-3.0-or-later
// See RebuildWizard.h.
#include "RebuildWizard.h"

#include "RebuildFolder.h"

#include "core/registry/RegSettings.h"
#include "tablestore/TBDBF.h"
#include "tablestore/TableFiles.h"

#include <QCoreApplication>

namespace ostrel::rebuild {

namespace fs = std::filesystem;

namespace {

// Holds placeholders, so it has to pass through text() before it is shown.
constexpr const char* TABLES_HELD = "Failed to create database. [APPTITLE] may still be running. Please close "
                                    "[APPTITLE] or stop the [APPTITLE] Service and try again.";

/// True when another program has one of the old tables open: the tables cannot be replaced
/// under it, so the run does not start.
bool tablesHeld(const fs::path& dataFolder)
{
    tablestore::TBDBF engine;
    const int32_t handle = engine.Init();
    bool held = false;
    for (const std::string& name : RebuildFolder::tableFiles()) {
        const std::string file = tablestore::TableFiles::resolve((dataFolder / name).string());
        // A table that does not exist yet cannot be in use, so a first rebuild in an empty data
        // folder is not held up here.
        if (!tablestore::TableFiles::exists(file))
            continue;
        tablestore::TBDBF table;
        table.CBHandle = handle;
        table.setDDFPath(dataFolder.string());
        // The resolved name is used because the file on disk may differ in case from the name in
        // the list.
        table.setTableName(fs::path(file).filename().string());
        // An exclusive open fails while another program has the table open. Any non-zero status
        // counts as held, whatever its cause.
        table.setOpenMode(tablestore::TBOpenMode::Exclusive);
        if (table.OpenRecordSet() != 0)
            held = true;
        (void)table.CloseRecordSet();
        // The loop is left only after the table has been closed, and the engine is shut down on
        // both paths.
        if (held)
            break;
    }
    (void)engine.Shutdown();
    return held;
}

}  // namespace

RebuildWizard::RebuildWizard(RebuildParts parts, std::function<void()> refresh)
    : m_parts(std::move(parts)), m_refresh(std::move(refresh))
{
    // text() reads the branding from m_parts, so it can be called only once that member is
    // initialised; the parts argument has been moved from by then.
    m_state.note = text(NOTE);
}

std::string RebuildWizard::text(std::string_view withPlaceholders) const
{
    return core::ReplaceAppPlaceholders(withPlaceholders, m_parts.branding);
}

// True only if the user gave the answer passed as yes; any other answer is false. Callers that
// merely inform discard the result.
bool RebuildWizard::box(
    const std::string& message, platform::PromptIcon icon, platform::PromptButtons buttons, platform::PromptAnswer yes)
{
    return m_parts.prompter.show({appTitle(), message, buttons, icon}) == yes;
}

void RebuildWizard::show()
{
    if (m_refresh)
        m_refresh();
}

bool RebuildWizard::Form_Load()
{
    const core::SiteTable& sites = m_parts.sites;
    int local = 0;
    // Counts the sites a run would read: scanSite() skips the same two kinds, FTP and deleted
    // ones.
    for (const core::SiteRecord& site : sites.Sites)
        if (!site.FTP && !site.Deleted)
            ++local;
    if (sites.Sites.empty()) {
        (void)box("No Sites have been setup. Use " + appTitle() +
                " first to setup at least 1 web site for monitoring, then re-run this Wizard to create the " +
                appTitle() + " Database from the sites' log files.",
            platform::PromptIcon::Information);
        return false;
    }
    if (local == 0) {
        (void)box("All sites are accessed via FTP. This utility only works with directly accessible log files.",
            platform::PromptIcon::Exclamation);
        return false;
    }
    return true;
}

bool RebuildWizard::start()
{
    if (!m_state.startEnabled)
        return false;
    const std::string service =
        core::GetRegSetting(m_parts.registry, appTitle(), "Settings", "ServiceRunning", "False").toString();
    // The setting is compared as text, and a missing entry reads as "False", so the wizard then
    // goes on.
    if (service == "True") {
        (void)box(appTitle() +
                " is currently running as a service. Please stop the service first before running "
                "this utility.",
            platform::PromptIcon::Information);
        return true;
    }
    // No and Cancel are treated alike: nothing has been changed yet, so the user can start again.
    if (!box("Are you sure?", platform::PromptIcon::Question, platform::PromptButtons::YesNoCancel,
            platform::PromptAnswer::Yes))
        return false;

    m_state.page = 2;
    // The run lets window events through while this method is still active; with the flag cleared,
    // a second start() returns at its first test.
    m_state.startEnabled = false;
    m_state.note = "Initializing....";
    show();

    // The monitor's own lock: while the rebuild holds it no monitor starts on these tables, and
    // while a monitor holds it the tables are its.
    const fs::path dataFolder = m_parts.settings.DDFPath;
    auto lock = platform::FileLock::tryAcquire(dataFolder / platform::FileLock::MONITOR_LOCK_FILE);
    // Three cases stop the run: the lock attempt failed, someone else holds the lock, or a table
    // is open elsewhere. The order matters, as the tables are probed only once the lock has been
    // obtained.
    if (!lock || !lock->has_value() || tablesHeld(dataFolder)) {
        // Only a failed attempt carries an error to log; a lock held by someone else is told to
        // the user in the box alone.
        if (!lock)
            (void)m_parts.errorsLog.ReportError("InitDatabase", lock.error());
        (void)box(text(TABLES_HELD), platform::PromptIcon::Critical);
        m_outcome = RebuildRun::Outcome::Failed;
        return false;
    }
    // Moved into the member so that it stays held throughout the run, until the reset after
    // RunScan() returns.
    m_monitorLock = std::move(*lock.value());

    // Set before the run begins, because cancel() can arrive through window events during it and
    // acts only while this is true.
    m_running = true;
    // The callbacks are matched to RebuildView's members by position, so they must stay in the
    // order in which the struct declares them. They capture this, which has to outlive the run.
    RebuildRun run(m_parts,
        RebuildView{
            [this](std::string_view caption) { m_state.scanningCaption = caption; },
            [this](std::string_view step) {
                m_state.stepText = step;
                show();
            },
            [this](std::string_view status) {
                m_state.statusText = status;
                show();
            },
            [this](const std::vector<LogFile>& files) {
                m_state.files = files;
                // No row is selected until the first fileBegins.
                m_state.selectedFile = -1;
                show();
            },
            [this](size_t row, int64_t size) {
                m_state.selectedFile = int(row);
                // The bar counts bytes of a small file and ten-thousands of a large one.
                m_state.progressMinimum = 1;
                // A file of 2500000 bytes gives a maximum of 250, and position 1250000 then shows
                // as 125. The position callback must use the same limit and divisor. A size of 0
                // or -1 keeps the previous maximum.
                if (size > 10000)
                    m_state.progressMaximum = size / 10000;
                else if (size > 0)
                    m_state.progressMaximum = size;
                m_state.progressValue = 0;
                show();
            },
            [this](int64_t position) {
                // Without a selected row, index 0 is used; if the list is empty too, the size
                // counts as 0 and the position is taken undivided.
                const size_t row = size_t(std::max(m_state.selectedFile, 0));
                const int64_t size = row < m_state.files.size() ? m_state.files[row].Size : 0;
                // Does not refresh the window itself; the new value appears with the next show(),
                // such as the one in yield().
                m_state.progressValue = size > 10000 ? position / 10000 : position;
            },
            [this](int pending) { m_state.pendingDns = pending; },
            [this] { return yield(); },
            [this](int percent) {
                // The bar runs from 0 to 100 while an archive is extracted.
                m_state.progressMinimum = 0;
                m_state.progressMaximum = 100;
                m_state.progressValue = percent;
                show();
            },
        });
    const RebuildRun::Outcome outcome = run.RunScan(m_state.reverseDns);
    m_running = false;
    // Released only now, when the new tables have been swapped in or discarded, so no monitor can
    // start in between.
    m_monitorLock.reset();
    m_outcome = outcome;
    m_statistics = run.statistics();
    switch (outcome) {
    case RebuildRun::Outcome::Cancelled:
        // The user asked for this end, so no box is shown.
        return true;
    case RebuildRun::Outcome::Failed:
        m_state.note = "Scan Failed.";
        show();
        (void)box("The rebuild failed; the previous tables are kept as they were.\r\n\r\n" + run.failure(),
            platform::PromptIcon::Critical);
        return false;
    case RebuildRun::Outcome::Finished:
        break;
    }
    m_state.note = "Scan Completed.";
    m_state.finished = true;
    show();
    (void)box(RebuildRun::statisticsText(m_statistics, m_state.reverseDns), platform::PromptIcon::Information);
    return true;
}

// The run calls this through cancelled(). It refreshes the window, which may bring in a cancel
// request, and so reads the flag afterwards.
bool RebuildWizard::yield()
{
    show();
    return !m_cancelAsked;
}

// True means that nothing is running. False means that a run is still active, whether the user
// declined or the stop has only been requested: the request is noticed at the run's next yield().
// With ask false the question is skipped.
bool RebuildWizard::cancel(bool ask)
{
    if (!m_running)
        return true;
    if (ask &&
        !box("Scanning still in progress. Are you sure you want to cancel?", platform::PromptIcon::Question,
            platform::PromptButtons::YesNo, platform::PromptAnswer::Yes))
        return false;
    // The run stops at its next turn of the loop and removes what it built.
    m_cancelAsked = true;
    return false;
}

}  // namespace ostrel::rebuild
