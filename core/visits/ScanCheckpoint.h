// SPDX-License-Identifier: GPL-3.0-or-later
// ScanCheckpoint: the one place where a site's read position is tied to the tables. A scan holds
// the visit tables' commits; at a checkpoint (about twice a second while lines come, and when a
// scan ends) every table commits, and only when all of them have stored everything do the read
// positions reached so far become the saved ones, written to READPOS.DAT in the data folder. So
// a saved position never passes a line whose records are not stored, and a crash costs at most
// the lines since the last checkpoint, read again at the next start. Reads and writes the site
// table's positions and its two files; reaches the tables only through the database layer.
//
// READPOS.DAT (settled positions) and READPOS.CMT (positions being committed) are UTF-8 text,
// LF: a first line "Ostrel read positions 1" with, after tabs, a sequence number, the body's
// length in bytes and its FNV-1a hash; then the body; then blanks. Of the two, the file with the
// higher sequence whose body is whole counts. The body: "state=" and "running" (a run is going
// on, or ended without its last checkpoint), "committing" (a checkpoint was storing the records
// of the lines up to each entry's last field) or "stopped" (the run ended with everything stored;
// the sites file then holds the same positions), then one line per followed log: site, cluster
// folder (empty for a site's one folder), file, LastReadPos, LastReadPosDay, LastReadDateTime
// (ISO), LastFields and the end of the lines that may be partly stored, separated by tabs (a tab,
// line break or backslash inside a field is written as backslash and t, n, r or backslash).
// A "committing" body adds one line per visitor whose hack count the commit raises, and every
// body one per raise still in doubt from a commit a crash cut short: "hack", the site, the
// address, the count written and the end of the site's lines that commit held, separated by tabs.
#pragma once

#include "VisitDatabase.h"

#include "core/ProgramLog.h"
#include "core/settings/SiteTable.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ostrel::core {

/// One followed log's saved position.
struct ReadPosition {
    std::string site;    ///< the site's Name
    std::string folder;  ///< the cluster folder, "" for a site with one folder
    std::string file;    ///< LastLogFile
    int64_t pos = 0;     ///< LastReadPos
    int64_t posDay = 0;  ///< LastReadPosDay
    values::Date readDateTime;
    std::string fields;       ///< LastFields
    int64_t uncertainTo = 0;  ///< lines ending up to here may be partly stored (0: none)
    bool operator==(const ReadPosition&) const = default;
};

/**
 * Owned by the wiring class beside the database layer; main thread only. The scanner calls
 * beginScan, lineHandled after each line and endScan; the shut-down calls close.
 */
class ScanCheckpoint {
public:
    /// How often a running scan commits its lines and saves its positions.
    static constexpr std::chrono::milliseconds INTERVAL{500};
    /// The same while a scan catches up on a log far ahead of it: every commit rewrites the index
    /// pages its records touched, so fewer, larger ones store a day's lines in a fraction of the
    /// time; another program sees them this much later, and a crash reads them again.
    static constexpr std::chrono::milliseconds CATCH_UP_INTERVAL{5000};
    static constexpr const char* FILE_NAME = "READPOS.DAT";
    static constexpr const char* COMMITTING_FILE_NAME = "READPOS.CMT";

    ScanCheckpoint(SiteTable& sites, VisitDatabase& database, ProgramLog& log, std::filesystem::path dataFolder);

    /// At start-up, after the sites file was read. When the previous run did not end with all its
    /// records stored, its saved positions replace the sites file's, each site re-reads its day at
    /// its first scan whatever the day's size (RecoverDay), and the lines a checkpoint was
    /// storing when the run ended are marked as possibly stored (UncertainTo). True in that case.
    bool load();
    /// A scan begins: the tables commit only at checkpoints until it ends.
    void beginScan();
    /// The scan starts far behind its log: until a line comes live or the scan ends, the tables
    /// take its records as a catch-up does (VisitDatabase::beginCatchUp). Only then: dropping and
    /// building the indexes costs the data folder room of its own, which a short scan would not
    /// win back.
    void beginCatchUp();
    /// After each line handed to the decoder: a checkpoint when one is due (after INTERVAL, or
    /// CATCH_UP_INTERVAL while `catchingUp`). False when the tables
    /// refuse writes: the positions are back at the last checkpoint and the scan must stop; from
    /// then on every checkpoint fails, for the lines in memory went past the stored ones, until
    /// readOn starts the reading again from the stored lines.
    bool lineHandled(bool catchingUp = false);
    /// A scan ends: a checkpoint, then the tables commit on their own again. False as lineHandled.
    bool endScan();
    /// At shut-down, before the sites file is written: a last checkpoint. True when everything is
    /// stored (READPOS.DAT then says so); false leaves the site table at the saved positions, also
    /// when a day being read again was not read to its stored lines (the next start reads it again).
    bool close();
    /// The tables refused a checkpoint's writes, and reading has not gone on since.
    bool refusing() const { return m_refusing; }
    /// While refusing: whether the data folder takes writes again (room for PROBE_BYTES).
    bool roomAgain() const;
    /// While refusing, once everything the scans hold in memory past the stored lines is
    /// forgotten: every site reads its day again up to its last stored line and reads on from
    /// there, as the start after a crash does (RecoverDay; the lines the refused commit may
    /// have stored in part are compared, UncertainTo, and so are its hack counts).
    void readOn();
    /// Room the data folder must have before reading goes on after a refusal: a catch-up batch
    /// needs more, and a commit refused again only costs a read of the day again.
    static constexpr off_t PROBE_BYTES = 1024 * 1024;
    /// The saved position of the site's log (its current folder's for a cluster), or nullptr.
    const ReadPosition* saved(const SiteRecord& site) const;

private:
    std::vector<ReadPosition> live() const;
    bool checkpoint();
    /// The tables refused the commit of these raises (or the positions file the commit): the
    /// scans stop at the last stored lines.
    void refuse(std::vector<VisitDatabase::HackRaise> raises);
    void endCatchUp();
    /// The raises a crash left in doubt that these positions still need, then `more` (a commit's
    /// own, which are in doubt until it is through).
    std::vector<VisitDatabase::HackRaise> inDoubt(
        const std::vector<ReadPosition>& at, const std::vector<VisitDatabase::HackRaise>& more = {}) const;
    void restore();
    /// The held actions of lines that are read again, with a log line.
    void dropActions();
    static std::string body(const std::vector<ReadPosition>& entries, const char* state,
        const std::vector<VisitDatabase::HackRaise>& raises = {});
    bool write(const std::vector<ReadPosition>& entries, const char* state,
        const std::vector<VisitDatabase::HackRaise>& raises = {});

    /// One of the two files, rewritten in place within the room it keeps allocated.
    struct Slot {
        std::filesystem::path path;
        size_t written = 0;  ///< bytes of the last text written, blanked by a shorter one
        off_t allocated = 0;
        struct Text {
            uint64_t sequence;
            std::string body;
        };
        /// The text, when the file holds a whole one.
        std::optional<Text> read() const;
        bool write(uint64_t sequence, const std::string& body);
        /// Creates the file, empty, with room for its texts.
        bool reserve();
        /// Room on the disk for `size` bytes and more ahead.
        bool allocate(int fd, size_t size);
        static uint64_t hash(std::string_view text);
    };

    SiteTable& m_sites;
    VisitDatabase& m_database;
    ProgramLog& m_log;
    Slot m_settledSlot;                 ///< READPOS.DAT: "running" and "stopped"
    Slot m_committingSlot;              ///< READPOS.CMT: "committing"
    uint64_t m_sequence = 0;            ///< of the last text written; the newer whole file counts
    std::vector<ReadPosition> m_saved;  ///< what the tables hold, as last saved
    std::chrono::steady_clock::time_point m_last;
    bool m_holding = false;
    bool m_catchingUp = false;  ///< since beginCatchUp, until a line is handled live or the scan ends
    bool m_refusing = false;
    bool m_fileFailing = false;
    /// From a refusal until a checkpoint stores lines again: its two log lines are written once.
    bool m_refusalSpell = false;
    bool m_readOnLogged = false;
    std::vector<VisitDatabase::HackRaise> m_refusedRaises;  ///< the hack counts the refused commit held
};

}  // namespace ostrel::core
