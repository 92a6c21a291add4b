// SPDX-License-Identifier: GPL-3.0-or-later
// VisitDatabase: the monitor's database layer (the system's hidden window `f`): the eight table
// controls of the visit database, the layer's program-wide state, and the operations through
// which the rest of the monitor records and reads visits. VisitDatabase.cpp holds opening,
// flushing and closing, the country look-up and the day summaries; VisitDatabaseVisits.cpp the
// visits, pages and downloads; VisitDatabaseVisitors.cpp the visitors, referrers, friendly names
// and host names; VisitDatabaseExceptions.cpp the exceptions and their actions. Tables are
// reached only through TBDBF; settings, sites, visitors and the outside world (notifications,
// event log, programs) through the context the owner hands in, never through globals.
#pragma once

#include "CurrentVisitors.h"
#include "NotificationSender.h"
#include "ProgramCounters.h"
#include "VisitTables.h"
#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"
#include "core/grid/MainGrids.h"
#include "core/grid/MainWindowState.h"
#include "core/registry/Branding.h"
#include "core/registry/cRegistry.h"
#include "core/settings/ExType.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"

#include "platform/Clock.h"
#include "platform/EventLog.h"
#include "platform/ProcessLauncher.h"
#include "platform/UrlOpener.h"
#include "tablestore/TBDBF.h"
#include "values/Variant.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ostrel::core {

/// What the database layer reads of the rest of the program. Everything is owned by the wiring
/// class and outlives the layer.
struct VisitDatabaseContext {
    const GlobalSettings& settings;  ///< DDFPath: the data folder, taken when the tables are bound
    SiteTable& sites;                ///< site names and flags; the day and exception counters it raises
    const MainWindowState& state;    ///< Today; ServiceMode, which keeps the layer loaded; CurrentSite
    ProgramLog& programLog;
    cRegistry& registry;        ///< the registry value DatabaseVersion under the product key
    const Branding& branding;   ///< AppTitle names the product key
    CurrentVisitors& visitors;  ///< the open visits the writers take by index
    const std::vector<ExType>& exTypes;
    ProgramCounters& counters;  ///< the exception counters of all sites
    MainGrids& grids;           ///< exGrid receives a row per exception
    ErrorReporter& errors;
    const platform::Clock& clock;  ///< "now" of an exception given without a time
    // Where an exception's actions go.
    NotificationSender& notifications;  ///< e-mail, SMS and network messages
    platform::EventLog& eventLog;
    platform::ProcessLauncher& launcher;  ///< the program of an exception type
    platform::UrlOpener& opener;          ///< a document named as an exception type's program
};

/// The four variables a program run by an exception finds in its environment, in this order:
/// the address text, the number, the value's text and the site's prefix ("Name: ").
inline constexpr std::array<std::string_view, 4> EXCEPTION_VARIABLES{
    "ostrelIPAddress", "ostrelExceptionNumber", "ostrelExceptionValue", "ostrelSiteName"};

/**
 * The visit database of one program run. Created by the wiring class, which calls InitDatabase
 * once and ends the program when it fails; destroyed at shut-down after unload() agreed (or
 * regardless, for a failed start). One instance per program run; the UI thread only. The table
 * controls are public because windows and pages of the console read them directly: whoever
 * selects another tag on one of them selects the layer's tag again before returning, and whoever
 * decides on a search result stores it in LastTableResult first.
 *
 * States: closed (after construction), open (InitDatabase returned true; IPCCOpen tells whether
 * countries can be looked up), closed again (CloseDatabase; no reopening within a run).
 */
class VisitDatabase {
public:
    /// Reads DatabaseVersion from the registry (0 when missing or not a number).
    explicit VisitDatabase(VisitDatabaseContext context);
    /// Closes whatever a failed or unfinished start left open and ends the engine; writes no
    /// day summaries (CloseDatabase does that).
    ~VisitDatabase();
    VisitDatabase(const VisitDatabase&) = delete;
    VisitDatabase& operator=(const VisitDatabase&) = delete;

    /// Starts the engine, binds the controls to the data folder and creates and opens the
    /// tables. True when the seven tables the system creates are open, whether or not IPCC is.
    /// When the engine cannot start, logs "Critical Error: Failed to init the database DLL.".
    bool InitDatabase();
    /// Writes the pending visits and commits the written changes of every table; nothing while
    /// the database is not open. Returns 0 when everything written since the last flush is
    /// stored, else the first failed write's or commit's status (also a batch the table store
    /// lost in the background). A failing write or commit is
    /// reported (program log and error reporter) once when such failures start; a flush that
    /// finds no failure since the flush before ends the spell with a program log line.
    int32_t FlushDatabase();
    /// Writes the day summaries, closes every table and ends the engine; nothing while the
    /// database is not open.
    void CloseDatabase();
    /// While held, the tables commit only at FlushDatabase (and close): the scan's checkpoints.
    /// The actions of the exceptions raised meanwhile wait too (releaseActions, dropActions).
    void holdCommits(bool hold);
    /// A scan begins that may be far behind its log: of the tables it fills from empty (Pages,
    /// Visits, Downloads, Exceptions), the tags it never searches on the way lose their indexes
    /// until endCatchUp builds them; their keys stay unique meanwhile, for this run numbers every
    /// visit, page and record once and reads no line twice.
    void beginCatchUp();
    /// The scan caught up or ended: the indexes are built in the held transaction, which the
    /// next flush commits (a failure there fails it). Nothing when none was dropped.
    void endCatchUp();
    /// The lines of the held actions are stored: they are carried out now, in order. A crash
    /// before loses them instead of carrying them out again after the lines are read again.
    void releaseActions();
    /// Their lines were not stored and will be read again: the held actions are dropped (the
    /// lines read again raise them). Returns how many.
    size_t dropActions();
    /// A visitor's hack count as a raise left it, not yet committed.
    struct HackRaise {
        std::string site;
        std::string address;
        int32_t count = 0;
        int64_t to = 0;  ///< the end of the lines the commit held (0: every line in doubt)
        bool operator==(const HackRaise&) const = default;
    };
    /// The hack counts raised since the last flush, each visitor's last: what the next flush
    /// commits with the other records.
    const std::vector<HackRaise>& hackRaises() const { return m_hackRaises; }
    /// After a crash: the raises of the flushes it cut short. Visitor commits in a transaction of
    /// its own, so it holds all of a flush's raises or none; a line read again that a flush may
    /// have stored (up to its site's UncertainTo and the raise's `to`) raises a count only when
    /// the table holds less.
    void setRaisesInDoubt(std::vector<HackRaise> raises) { m_raisesInDoubt = std::move(raises); }
    const std::vector<HackRaise>& raisesInDoubt() const { return m_raisesInDoubt; }
    /// The tables refused the records of lines that will be read again: what the layer keeps of
    /// those lines (visits not yet written, the visits this run numbered, held actions, raises,
    /// the last look-ups) is forgotten, as a new start has none of it.
    void forgetUnstored();
    /// The window's unload: refused (false, nothing closed) while the monitor runs as a service;
    /// otherwise closes the database and agrees (true).
    bool unload();

    /// The two-letter country of a dotted IPv4 address from IPCC, or "" (not open, not an
    /// address, no range, a gap between ranges).
    std::string LookupCountryCode(std::string_view address);
    /// Writes (inserts or rewrites) the DaySum record of every site for Today from the site's day
    /// counters. A site whose search fails gets nothing this time; the others go on.
    void UpdateDaySummaries();
    /// Takes the site's day counters from its stored DaySum record of Today, when there is one:
    /// a start that does not read the day again carries on from what the last run stored.
    void LoadDaySummary(SiteRecord& site);

    // --- visits, pages and downloads; each takes the index of an open visit ---
    /// Records the visit's Visits record unless it is there already: written within a second, and
    /// once only, complete, when the visit ends before that. Nothing while not open.
    void AddVisitToDatabase(int32_t visitor);
    /// Writes the Visits records of the visits begun since the last save (the table store commits
    /// them). The layer does it itself, with a commit, once a second while lines come, and at
    /// FlushDatabase and close; the scanner calls it when a scan ends, so nothing waits while no
    /// lines come.
    void savePendingVisits();
    /// Inserts a Pages record for the visitor's current page unless that page number of the
    /// visit is there already.
    void AddPageToDatabase(int32_t visitor);
    /// Counts a download of the site, and records it when it is the visit's first.
    void AddDownload(int32_t visitor);
    /// Completes the visit's Visits record (last page, pages, time on site, flags) when the visit
    /// ends; a visit without a record is left alone. Nothing while not open.
    void UpdateVisitInDatabase(int32_t visitor);
    /// Adds one hack attempt to the address's Visitor record and copies the count to the visitor.
    void UpdateHackCount(int32_t visitor);

    // --- visitors, referrers, friendly names and host names ---
    /// Upserts the Visitor record of a new visit (each visit counted once however often this runs
    /// for it) and copies the visit number, friendly name and first visit into the visitor; may
    /// raise the returning-visitor exception. Unless skipReferrer, also upserts the referrer's
    /// record; a referrer the user removed (Visits -1) is never written again. Nothing while not open.
    void UpdateVisitor(int32_t visitor, bool skipReferrer);
    /// Sets the friendly name in every site's Visitor record of the address; creates none.
    void ChangeFriendlyName(std::string_view address, std::string_view name);
    /// The friendly name of the address (from its first Visitor record), "" when none.
    std::string GetFriendlyName(std::string_view address);
    /// The stored host name of the address, "" when none is known or it was never resolved; with
    /// a visitor index above 0 that visitor's FriendlyName is set too. One address is cached.
    std::string LookupDNS(std::string_view address, int32_t visitor);
    /// The host name and friendly name another table keeps for an address (the rebuild's old
    /// Visitor table), asked by LookupDNS when this one has no record of it; nullopt for none.
    using KnownVisitor = std::optional<std::pair<std::string, std::string>>;
    void setKnownVisitors(std::function<KnownVisitor(std::string_view address)> known) { m_known = std::move(known); }
    /// Stores the host name in every Visitor record of the address.
    void UpdateDNS(std::string_view address, std::string_view hostName);

    // --- exceptions ---
    /**
     * Records an exception of `site` (0 for none): true when its type exists and is raised, false
     * (and nothing at all happens) otherwise. A zero `time` means now; without a `value` the
     * type's Value is taken. The record is stored, and the type's actions run, unless the site is
     * re-reading lines an earlier run handled; actions run only while the site's hits are live (or
     * for no site), in this order: e-mail, event log, SMS, network message, program. A failing
     * action is reported and the next one runs. Counted and shown in exGrid in every case.
     */
    bool AddException(int32_t site, int16_t number, values::Date time, std::optional<values::Variant> value,
        std::string_view addressText, int32_t visitNo);

    int32_t EngineHandle() const { return m_engineHandle; }
    bool DatabaseOpen() const { return m_databaseOpen; }
    bool IPCCOpen() const { return m_ipccOpen; }
    int16_t DatabaseVersion() const { return m_databaseVersion; }

    // The table controls, named as the monitor's other parts know them.
    tablestore::TBDBF TBVISITS;  // Visits
    tablestore::TBDBF TBVIS;     // Visitor; its Init starts the engine for all eight
    tablestore::TBDBF TBREF;     // Referrers
    tablestore::TBDBF TBEXP;     // Exceptions
    tablestore::TBDBF TBPG;      // Pages
    tablestore::TBDBF TBDL;      // Downloads
    tablestore::TBDBF TBDAY;     // DaySum
    tablestore::TBDBF IPCC;      // the supplied country ranges; only read

    /// Status of the latest search, move, insert or update on these controls, by this layer or
    /// by a window reading them; positive after a search means no record matched.
    int32_t LastTableResult = 0;

private:
    struct Binding {
        const VisitTableDef* table;
        tablestore::TBDBF* control;
        int32_t cacheKiB;  ///< the table's share of the page-cache budget
    };
    std::array<Binding, 8> bindings();
    tablestore::TBDBF& controlOf(const VisitTableDef& table);
    bool CreateDatabase();
    void bindTables();
    void closeAllTables();
    void saveDatabaseVersion();

    /// The open visit at `index` and its site, or nullptr when either does not exist.
    std::pair<CurrentVisitor*, SiteRecord*> visitorAndSite(int32_t index);
    /// Positions TBVIS on the first Visitor record of the address in any site; true when found.
    /// Leaves what it found for the next UpdateVisitor (see m_addressProbe).
    bool findAddress(std::string_view address);
    /// GetEqual of the visit's Visitor key, answered from the address search just made for the
    /// same address when that search settles it.
    int32_t findVisitorRecord(const CurrentVisitor& visitor, const SiteRecord& site);
    /// Sets fields of the current record of `control`, in the order given.
    static void setFields(
        tablestore::TBDBF& control, std::initializer_list<std::pair<std::string_view, values::Variant>> fields);
    /// Rewrites the record a search found on `control`, even when an earlier Clear on it was
    /// never inserted; the status goes to LastTableResult.
    void rewriteFound(tablestore::TBDBF& control);
    /// Inserts the record a Clear began (isNew) or rewrites the one a search found.
    void saveRecord(tablestore::TBDBF& control, bool isNew);
    /// An exception with these fields is stored already (searched only for lines an earlier run
    /// may have stored in part).
    bool exceptionStored(std::string_view site, values::Date time, int16_t number, std::string_view address,
        std::string_view visitNo, std::string_view value);
    /// The site's and day's exceptions as exceptionStored compares them, read from the table once
    /// per checkpoint: a day read again after a crash may hold thousands of them, and walking
    /// them for each line made the re-read quadratic.
    struct StoredExceptions {
        std::string site;
        values::Date day;
        std::unordered_set<std::string> keys;
    };
    std::optional<StoredExceptions> m_storedExceptions;
    /// Keeps m_storedExceptions whole when an exception of its site and day is stored.
    void rememberStoredException(std::string_view site, values::Date time, int16_t number, std::string_view address,
        std::string_view visitNo, std::string_view value);
    /// Passes a write's or commit's status through, reporting the first failure of a spell.
    int32_t checked(const tablestore::TBDBF& control, int32_t status, std::string_view label);
    /// Searches `control` for the key and, when no record has it, inserts one with the fields;
    /// a record found (or a failed search) is left as it is. The status goes to LastTableResult.
    /// Inserts a record into a table whose unique tag refuses a second one with its key; the
    /// status (20 for a record there already) goes to LastTableResult.
    void insertUnique(
        tablestore::TBDBF& control, std::initializer_list<std::pair<std::string_view, values::Variant>> fields);
    void insertUnlessFound(tablestore::TBDBF& control, std::string_view key,
        std::initializer_list<std::pair<std::string_view, values::Variant>> fields);
    void upsertReferrer(const CurrentVisitor& visitor, const SiteRecord& site);
    /// The start of a visit whose Visits record is not written yet. A first scan ends most visits
    /// within a second of their start: each is then written once, complete, not inserted and
    /// searched for and rewritten.
    struct PendingVisit {
        std::string key;  ///< its visit key; empty once its record is written
        std::string ip;
        std::string site;
        bool alert = false;
        int32_t alertNo = 0;
        int32_t visitNo = 0;
        values::Date start;
        std::string firstPage;
        std::string browser;
        bool spider = false;
        std::string spiderName;
        std::string referrer;
    };
    /// Sets the fields of a new Visits record that the visit's start gives.
    void setVisitStart(const PendingVisit& visit);
    /// Sets the fields a visit's end completes.
    void setVisitEnd(const CurrentVisitor& visitor);
    /// savePendingVisits, once the oldest pending visit began a second ago.
    void savePendingIfDue();
    /// The number of a visit that began no later than the address's last counted one: the number
    /// of its Visits record (same address, site and start; above `sameStartBefore`, the number
    /// this run gave another visit of that start), or the number after the address's previous
    /// recorded visit when no record has it yet it is within the `counted` visits (a record lost
    /// with the run that counted it). nullopt: a visit no run has counted.
    std::optional<int32_t> recordedVisitNumber(
        const CurrentVisitor& visitor, const SiteRecord& site, int32_t sameStartBefore, int32_t counted);

    /// Writes the text to the event log with the level (1, 2 or 4; 0 means 4).
    void WriteEventLog(std::string_view text, int16_t level);
    /// Starts an executable file with the variables in its environment, or opens any other file
    /// with its program; a missing file does nothing.
    void runThis(std::string_view path, const std::vector<std::pair<std::string, std::string>>& environment);

    VisitDatabaseContext m_context;
    int32_t m_engineHandle = 0;
    bool m_engineEnded = false;
    bool m_databaseOpen = false;
    bool m_ipccOpen = false;
    int16_t m_databaseVersion = 0;
    bool m_writesFailing = false;            // failures reported; the spell is not over yet
    bool m_failedSinceFlush = false;         // a write or commit failed since the last flush
    int32_t m_firstFailure = 0;              // the status of the first such failure
    std::vector<HackRaise> m_hackRaises;     ///< since the last flush
    std::vector<HackRaise> m_raisesInDoubt;  ///< of the flushes a crash cut short
    bool m_holdingActions = false;
    std::vector<std::function<void()>> m_heldActions;  ///< until the checkpoint stores their lines

    std::vector<PendingVisit> m_pendingVisits;               ///< in the order the visits began
    std::unordered_map<std::string, size_t> m_pendingIndex;  ///< visit key -> place in m_pendingVisits
    std::chrono::steady_clock::time_point m_pendingSince;    ///< when the oldest pending visit began

    /// The last address LookupDNS found, with its host name and friendly name.
    struct DnsCacheEntry {
        std::string address;
        std::string hostName;
        std::string friendlyName;
    };
    DnsCacheEntry m_dnsCache;
    std::function<KnownVisitor(std::string_view address)> m_known;
    std::string knownHostName(std::string_view address, CurrentVisitor* visitor);
    /// The last address search on Visitor, kept until the next UpdateVisitor: a new visitor's
    /// host-name look-up searches its address just before UpdateVisitor searches its key, and a
    /// record only UpdateVisitor inserts cannot have appeared in between.
    struct AddressProbe {
        std::string address;
        bool found = false;
    };
    std::optional<AddressProbe> m_addressProbe;
    /// The visit this run numbered last for a visitor, by its Key (site and address, as the
    /// Visitor key holds them, in a quarter of the bytes: a busy day has 100,000s of them).
    struct NumberedVisit {
        int32_t visitor = 0;  ///< its running visitor number
        int32_t number = 0;   ///< its visit number
        values::Date start;
    };
    std::unordered_map<std::string, NumberedVisit> m_numberedVisits;
};

}  // namespace ostrel::core
