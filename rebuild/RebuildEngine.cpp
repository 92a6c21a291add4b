// SPDX-License-Identifier: GPL-3.0-or-later
// See RebuildEngine.h.
#include "RebuildEngine.h"

#include "core/ConsoleEvents.h"
#include "core/visits/NotificationSender.h"
#include "engine/ConsoleCaptions.h"
#include "engine/LiveGrids.h"
#include "engine/decode/DecoderChain.h"
#include "engine/dns/ReverseResolver.h"
#include "engine/scan/LogFileScanner.h"
#include "engine/scan/ThresholdExceptions.h"
#include "engine/visitors/VisitorEvents.h"
#include "platform/EventLog.h"
#include "platform/ProcessLauncher.h"
#include "platform/Prompter.h"
#include "platform/SoundPlayer.h"
#include "platform/UrlOpener.h"

#include "core/visits/VisitTables.h"
#include "tablestore/TableFiles.h"
#include "values/FixedText.h"

#include <cerrno>
#include <cstdlib>

namespace ostrel::rebuild {

/// Where the engine's live part would go: nowhere. A rebuild shows no grid, plays nothing and
/// sends nothing; the engine does not call these in a first scan without live hits, and a call
/// that still came would do nothing.
class RebuildEngine::Inert final : public engine::ConsoleCaptions,
                                   public core::ConsoleEvents,
                                   public core::NotificationSender,
                                   public platform::SoundPlayer,
                                   public platform::EventLog,
                                   public platform::ProcessLauncher,
                                   public platform::UrlOpener {
public:
    explicit Inert(core::ProgramLog& log) : m_log(log) {}
    void setCaption(std::string_view) override {}
    void setTreeNodeText(std::string_view, std::string_view) override {}
    void setPendingDnsText(std::string_view) override {}
    // Log events are the one kind of call that still has an effect: their text is kept in the
    // program log.
    void AddLogEvent(std::string_view text, platform::EventLevel) override { m_log.WriteProgramLog(text); }
    void AddTrace(int, std::string_view) override {}
    void SendEmail(std::string_view, int32_t, std::string_view) override {}
    std::string SendSMSMessage(std::string_view, std::string_view) override { return "not sent by a rebuild"; }
    void SendNETMessage(std::string_view, std::string_view) override {}
    void play(std::string_view) override {}
    void write(std::string_view, platform::EventLevel) override {}
    // Answers with an error rather than a made-up process number, so a caller cannot take the
    // program for started.
    values::Result<int> start(const platform::LaunchRequest&) override
    {
        return values::Error{values::ERR_BAD_CALL, "a rebuild runs no program"};
    }
    values::Result<void> openWebAddress(std::string_view) override { return {}; }
    values::Result<void> openLocalFile(const std::filesystem::path&) override { return {}; }

    platform::HeadlessPrompter prompter;

private:
    core::ProgramLog& m_log;
};

/// The scanner's host: counts the lines, lets the window run every 100 lines, and stops the file
/// when the window cancelled or the tables refused a commit.
class RebuildEngine::Host final : public engine::LogScanHost {
public:
    Host(RebuildEngine& engine) : m_engine(engine) {}
    bool trayIconShown() const override { return true; }
    void ShowStatus(std::string_view) override {}
    void setSitePicture(int32_t, int) override {}
    void ShowCurrentLogFile() override {}
    void UpdateCounters(int32_t) override {}
    void UpdatePausedCaptions(int32_t) override {}
    void showScanProgress(int32_t site, int percent) override
    {
        // Turns the percent into a byte position: 25 percent of a 2,000,000 byte file is 500,000.
        // The size is widened to 64 bits before the multiplication, which could overflow in 32
        // bits for a large log.
        if (m_engine.m_parts.progress)
            m_engine.m_parts.progress(int64_t(m_engine.m_sites.site(site).LogFileSize) * percent / 100);
    }
    void FlushDatabase() override {}
    bool lineStored(bool) override
    {
        ++m_engine.m_lines;
        // The 96th pending look-up is the first to pause the reading, which leaves a little room
        // below MAX_LOOKUPS. yield is asked right after the wait, so a cancel made during it takes
        // effect at this line and not at the next processEvents().
        if (m_engine.m_parts.settings.ReverseDNS && m_engine.pendingLookups() > DNS_PAUSE &&
            m_engine.m_parts.dnsPause) {
            m_engine.m_parts.dnsPause();
            if (m_engine.m_parts.yield && !m_engine.m_parts.yield())
                m_stop = true;
        }
        return !m_stop;
    }
    bool processEvents() override
    {
        // Alerts, spiders and exceptions of a run would pile up in grids no one shows.
        for (core::Grid* grid : {&m_engine.m_grids.logGrid, &m_engine.m_grids.spiderGrid, &m_engine.m_grids.exGrid})
            if (grid->rowCount() > 1000)
                grid->clearRows();
        if (m_engine.m_parts.yield && !m_engine.m_parts.yield())
            m_stop = true;
        return !m_stop;
    }
    bool stopRequested() const override { return m_stop; }
    // Set when yield returns false and not set back afterwards, so one stop holds for later files
    // of the run as well. The engine passes it on through stopped().
    bool m_stop = false;

private:
    RebuildEngine& m_engine;
};

// Doubles as the mark for "no day yet": writeDay() compares Today with it and then stores nothing.
values::Date RebuildEngine::noDay() { return values::Date::fromSeconds(2 * values::Date::SECONDS_PER_DAY); }

// Builds the objects from the bottom up, since the later ones take references to the earlier: the
// inert sinks and the error reporter, then the database, the decoder chain over it, and last the
// scanner, which needs both the host and the chain's decoder. Moving a step up would dereference a
// pointer that is still null.
RebuildEngine::RebuildEngine(RebuildEngineParts parts) : m_parts(std::move(parts))
{
    // The references handed out below must point into m_parts, which lives as long as the engine;
    // the parameter has been moved from and ends with the constructor.
    auto& p = m_parts;
    m_inert = std::make_unique<Inert>(p.programLog);
    m_errors = std::make_unique<core::ErrorReporter>(
        p.programLog, m_inert->prompter, *m_inert, [] { return false; }, p.branding.AppTitle);
    m_state.Today = noDay();
    m_state.ShowTraceView = false;
    // A rebuild writes nothing to the registry: the version the layer notes for new tables goes to
    // a store in the new tables' folder, which goes when they are put in place.
    const std::filesystem::path notes = std::filesystem::path(p.settings.DDFPath) / "registry";
    m_noteStore = std::make_unique<core::RegistryStore>(notes, notes);
    m_notes = std::make_unique<core::cRegistry>(*m_noteStore);
    m_database = std::make_unique<core::VisitDatabase>(
        core::VisitDatabaseContext{p.settings, m_sites, m_state, p.programLog, *m_notes, p.branding, m_visitors,
            p.exTypes, m_counters, m_grids, *m_errors, p.clock, *m_inert, *m_inert, *m_inert, *m_inert});
    m_countries = std::make_unique<core::CountryNames>(p.countries);
    m_live = std::make_unique<engine::LiveGrids>(
        m_grids, m_visitors, m_sites, p.exTypes, m_counters, m_state, *m_inert, *m_errors);
    m_events = std::make_unique<engine::VisitorEvents>();
    m_chain = std::make_unique<engine::DecoderChain>(engine::DecoderChainParts{p.settings, m_sites, m_state, m_visitors,
        m_counters, m_grids, *m_database, *m_countries, *m_live, *m_inert, *m_events, p.robots, *m_inert, *m_inert,
        *m_inert, *m_inert, p.clock, p.programLog, *m_errors, p.programFolder, nullptr});
    m_chain->dns().lookUpInFirstScans(MAX_LOOKUPS);
    // Day changes found by the decoder arrive in dayChange() while a file is being read, not after
    // it.
    m_chain->decoder().setEveryDay([this](values::Date day) { dayChange(day); });
    m_host = std::make_unique<Host>(*this);
    m_scanner = std::make_unique<engine::LogFileScanner>(
        engine::LogFileScannerContext{m_sites, m_state, p.settings, p.programLog, *m_inert, m_inert->prompter, p.clock,
            *m_host, m_chain->decoder(), nullptr, p.branding.AppTitle, p.systemTimeOffsetSeconds});
    m_thresholds = std::make_unique<engine::ThresholdExceptions>(
        m_sites, p.exTypes, p.clock,
        [this](int32_t site, int16_t number, values::Date time, std::optional<values::Variant> value,
            std::string_view address, int32_t visitNo) {
            return m_database->AddException(site, number, time, std::move(value), address, visitNo);
        },
        *m_errors);
}

RebuildEngine::~RebuildEngine()
{
    // The scanner and the chain were built over the database, so they are destroyed before close()
    // closes it.
    m_scanner.reset();
    m_chain.reset();
    close();
}

// open() and finish() both walk this list, so a table named here gets its beginPrivate() and its
// endPrivate() alike.
std::array<tablestore::TBDBF*, 7> RebuildEngine::newTables()
{
    core::VisitDatabase& db = *m_database;
    return {&db.TBVIS, &db.TBREF, &db.TBVISITS, &db.TBEXP, &db.TBPG, &db.TBDL, &db.TBDAY};
}

bool RebuildEngine::open()
{
    if (!m_database->InitDatabase())
        return false;
    // Nobody reads the new tables before they are put in place, and a run cut short throws them
    // away: they need no journal on disk and no sync until the run has finished.
    for (tablestore::TBDBF* table : newTables())
        if (table->beginPrivate() != 0)
            return false;
    // The old Visitor table, read where it lies while the new one is built.
    const std::string oldFile = tablestore::TableFiles::resolve((m_parts.oldTables / "Visitor.DBF").string());
    // Without an old table the engine is still open; there are just no known names to hand to the
    // database.
    if (!tablestore::TableFiles::exists(oldFile))
        return true;
    m_oldVisitors = std::make_unique<tablestore::TBDBF>();
    m_oldVisitors->Init();
    m_oldVisitors->setDDFPath(m_parts.oldTables.string());
    m_oldVisitors->setTableName(std::filesystem::path(oldFile).filename().string());
    m_oldVisitors->OpenReadOnly = true;
    if (m_oldVisitors->OpenRecordSet() != 0) {
        m_parts.programLog.WriteProgramLog(
            "otDBCreate: the old visitor table " + oldFile + " cannot be read; host names are looked up again");
        m_oldVisitors.reset();
        return true;
    }
    // The search stops at the first key not below the one wanted, so the key found is compared
    // again: with only A and C stored, a search for B lands on C and must count as unknown. The
    // lambda uses m_oldVisitors on each call, so that table has to stay open as long as the
    // database may ask.
    m_database->setKnownVisitors([this](std::string_view address) -> core::VisitDatabase::KnownVisitor {
        const std::string ip = core::VisitTables::ipKey(address);
        if (m_oldVisitors->GetGreaterThanOrEqual(ip) != 0 || m_oldVisitors->FieldValue("IP").toString() != ip)
            return std::nullopt;
        return std::pair{std::string(values::trim(m_oldVisitors->FieldValue("DNS").toString())),
            std::string(values::trim(m_oldVisitors->FieldValue("Name").toString()))};
    });
    return true;
}

// Replaces the whole site table with one copy, so counts made during the run do not reach the
// caller's record. The previous site has to be finished with endSite() first, because its record
// and counters are overwritten here.
void RebuildEngine::beginSite(const core::SiteRecord& site, const std::vector<core::AlertRule>& rules)
{
    m_sites.Sites.assign(1, site);
    m_sites.AlertRules = rules;
    m_sites.ClusterFolders.clear();
    core::SiteRecord& record = m_sites.site(1);
    // A first scan that reads whole files: visits split by the log's own times, nothing live.
    record.ScanCount = 1;
    record.LiveHits = false;
    record.ResumePos = 0;
    record.UncertainTo = 0;
    record.Rereading = false;
    // The copied record may carry counts from elsewhere. countSite() adds the totals to those of
    // the run, so they have to start at zero.
    record.DayVisitors = record.DayAlerts = record.DaySpiders = record.DayExceptions = record.DayDownloads = 0;
    record.TotalVisitors = record.TotalExceptions = record.HitCount = 0;
    record.CurrentVisitors = 0;
    record.LastFields.clear();
    record.HasFieldsLine = false;
    // Comes after the site and its rules are in place, because the threshold checks work on
    // m_sites.
    m_thresholds->RefreshexceptionConstants();
    // Without this, the first writeDay() of the new site would store under the last day of the
    // site before it.
    m_state.Today = noDay();
}

bool RebuildEngine::readFile(const std::filesystem::path& file, int& errorNumber)
{
    return m_scanner->ScanWholeFile(1, file.string(), errorNumber);
}

bool RebuildEngine::stopped() const { return m_host->m_stop; }

// Today and the day's counters are left standing, so the site's next file can carry on with the
// same day.
void RebuildEngine::endFile()
{
    writeDay();
    m_thresholds->CheckExceptions(1);
}

void RebuildEngine::endSite()
{
    // What the idle sweep would do once the log ends: no visit of an old log stays open forever.
    for (int32_t i = 1; i <= m_visitors.CurrentVisitorCount(); ++i)
        if (m_visitors[i].SiteNumber == 1)
            m_visitors[i].Ended = true;
    m_chain->visitEnd().RemoveInactive();
    // Written after the visits have ended, so that whatever their ending adds to the day is still
    // stored.
    writeDay();
    countSite();
    m_database->savePendingVisits();
    m_grids.logGrid.clearRows();
    m_grids.spiderGrid.clearRows();
    m_grids.exGrid.clearRows();
}

// Has to run once per site, before beginSite() replaces the record: a second call would add the
// same totals again.
void RebuildEngine::countSite()
{
    const core::SiteRecord& record = m_sites.site(1);
    m_visits += record.TotalVisitors;
    m_pages += record.HitCount;
    m_exceptions += record.TotalExceptions;
}

void RebuildEngine::dayChange(values::Date day)
{
    // The old day is stored while Today still names it; after the assignment its counts would go
    // to the new day.
    writeDay();
    m_state.Today = day;
    core::SiteRecord& record = m_sites.site(1);
    // Zeroed before the load, which would otherwise lose what it brought in. If a day has 40
    // visitors stored and is met again, the count goes to 0, is loaded as 40, and five more make
    // 45.
    record.DayVisitors = record.DayAlerts = record.DaySpiders = record.DayExceptions = record.DayDownloads = 0;
    // A day met again in a later file adds to what its earlier files stored.
    m_database->LoadDaySummary(record);
}

void RebuildEngine::writeDay()
{
    // No line has named a day yet, so there is nothing to store.
    if (m_state.Today == noDay())
        return;
    m_database->UpdateDaySummaries();
}

int32_t RebuildEngine::flush()
{
    // Taken before the commit and also when it fails, so the interval runs from start to start:
    // after a commit of 2 seconds the next is due 3 seconds later.
    m_lastFlush = std::chrono::steady_clock::now();
    const int32_t status = m_database->FlushDatabase();
    // Only the first failure is kept, and a later commit that succeeds does not clear it.
    if (status != 0 && m_refused == 0)
        m_refused = status;
    return status;
}

bool RebuildEngine::flushDue()
{
    if (std::chrono::steady_clock::now() - m_lastFlush >= COMMIT_INTERVAL)
        (void)flush();
    // Answers from m_refused and not from this call's commit, so a failure in an earlier flush()
    // keeps stopping the reading.
    return m_refused == 0;
}

int32_t RebuildEngine::finish()
{
    // The last rows are committed while the tables are still in their private mode, which
    // endPrivate() then ends.
    int32_t status = flush();
    for (tablestore::TBDBF* table : newTables())
        if (const int32_t ended = table->endPrivate(); ended != 0 && status == 0)
            status = ended;
    if (status != 0 && m_refused == 0)
        m_refused = status;
    return status;
}

void RebuildEngine::close()
{
    // The database goes first, because its look-up of known visitors reads from m_oldVisitors.
    m_database->CloseDatabase();
    if (m_oldVisitors) {
        (void)m_oldVisitors->CloseRecordSet();
        (void)m_oldVisitors->Shutdown();
        // The empty pointer makes a second close() skip this part, as when the destructor runs
        // after an explicit call.
        m_oldVisitors.reset();
    }
}

// Valid only while m_chain exists; the host asks it during reading to decide on a pause.
int RebuildEngine::pendingLookups() const { return m_chain->resolver().pending(); }

engine::ReverseResolver& RebuildEngine::resolver() { return m_chain->resolver(); }

}  // namespace ostrel::rebuild
