// SPDX-License-Identifier: GPL-3.0-or-later
// Engine: what one engine handle (`CBHandle`) stands for. All table instances of a program share
// it: the options that the next open uses (read-only, sharing mode), the pending error that the
// error log takes and clears, and the open tables, which it closes when it ends. A flusher thread
// commits each table's writes before they are a second old (and at once when another program
// waits to write), so they reach the file and other programs even while the program is idle;
// it only commits, under the table's mutex.
//
// Handles are plain numbers because callers copy them between instances; the engine behind a
// handle is found in a process-wide table of live engines. Engine and table handles are never 0
// and never reused, so a stale handle finds nothing instead of someone else's table.
#pragma once

#include "DbfTable.h"
#include "EngineError.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace ostrel::tablestore {

class Engine {
public:
    /// Starts an engine; returns its handle (0 when it could not start).
    static int32_t start();
    /// The live engine behind a handle, or nullptr.
    static std::shared_ptr<Engine> find(int32_t handle);

    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    int32_t handle() const { return m_handle; }
    /// Closes every table of the engine and ends it; the handle finds nothing afterwards.
    /// Returns 0, or the first failure's code while closing.
    int shutdown();

    // Options the next open uses, set by the instance that opens.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    int accessMode() const { return m_accessMode; }
    void setAccessMode(int mode) { m_accessMode = mode; }

    /// The pending error: set by a failing call, taken (and cleared) by the error log.
    void setError(const EngineFailure& failure) { m_pending = failure; }
    EngineFailure takeError() { return std::exchange(m_pending, EngineFailure{}); }

    /// Registers an open table; returns its handle.
    int32_t addTable(std::shared_ptr<DbfTable> table);
    std::shared_ptr<DbfTable> table(int32_t handle) const;
    /// Closes a table and forgets its handle.
    EngineFailure closeTable(int32_t handle);

private:
    explicit Engine(int32_t handle);
    void flushLoop();

    const int32_t m_handle;
    bool m_readOnly = false;
    int m_accessMode = 0;
    EngineFailure m_pending;

    mutable std::mutex m_mutex;  // guards m_tables and m_stopping against the flusher
    std::unordered_map<int32_t, std::shared_ptr<DbfTable>> m_tables;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_flusher;
};

}  // namespace ostrel::tablestore
