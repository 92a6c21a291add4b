// SPDX-License-Identifier: GPL-3.0-or-later
// TableLock: the open modes of a table enforced between programs (and between instances of one
// program) with open-file-description locks on a side lock file. Each opener holds shared locks
// on bytes that say what it does (reads, writes) and what it refuses others (reading, writing),
// with the sharing rules of the platform the modes come from: an open succeeds only when nobody
// refuses what it does and it refuses nothing that somebody does. Checks and changes run under a
// short exclusive "gate" lock, so two openers never decide at once. Writers take turns: the one
// whose write transaction is open holds the "turn" byte, and one that waits for it marks the
// "waiting" byte, so the holder commits and lets it in instead of taking the turn straight back.
// The kernel drops every lock when the holder closes or dies, so a killed program never leaves
// a table locked.
#pragma once

#include "EngineError.h"

#include <chrono>
#include <string>

namespace ostrel::tablestore {

class TableLock {
public:
    TableLock() = default;
    ~TableLock();
    TableLock(TableLock&& other) noexcept;
    TableLock& operator=(TableLock&& other) noexcept;
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    /// Opens (creating it when missing) the lock file and takes the gate, waiting for another
    /// opener's short check to finish. Returns a failure when the file cannot be opened.
    /// A reader (`readOnly`) on media it cannot write (read-only file system, or a folder it may
    /// only read) opens the lock file for reading and takes no gate, or goes without a lock when
    /// there is no lock file: nobody can write the table through that folder.
    static EngineFailure enterGate(const std::string& lockFile, TableLock& out, bool readOnly = false);

    /// Under the gate: true when any other opener holds the table.
    bool othersHold() const;
    /// Under the gate: takes this opener's share, or fails (E4_OPEN) when the mode conflicts.
    /// `mode` is 0 shared, 1 others may only read, 2 nobody else.
    EngineFailure takeShare(bool readOnly, int mode);
    /// Ends the check; the share stays held until the lock is released.
    void leaveGate();
    /// Under the gate: removes the lock file itself (the table's files are gone).
    void removeFile();
    /// Drops the gate and every share.
    void release();

    /// Takes this opener's turn to write, waiting up to `timeout` for another writer's turn to
    /// end (E4_LOCK when it does not). A writer already waiting goes first. Without a lock file
    /// (a table only read) there is nobody to take turns with.
    EngineFailure takeTurn(std::chrono::milliseconds timeout);
    void endTurn();
    /// True when another opener waits for the turn this one holds.
    bool othersWait() const;

    bool held() const { return m_fd >= 0; }

private:
    EngineFailure openForReading(const std::string& lockFile);
    bool someoneHolds(int byte) const;
    bool lockByte(int byte, short type, bool wait);
    void unlockByte(int byte);

    int m_fd = -1;
    bool m_turn = false;
    std::string m_path;
};

}  // namespace ostrel::tablestore
