// SPDX-License-Identifier: GPL-3.0-or-later
// Engine handles, options, pending errors and the flusher; see Engine.h.
#include "Engine.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace ostrel::tablestore {
namespace {

// How often the flusher looks for new writes while none is waiting to be committed; well below
// the commit interval, so it always learns of a write before the write is due.
constexpr std::chrono::milliseconds IDLE_POLL{100};
// How soon it tries again for a table that the program's thread is using just then.
constexpr std::chrono::milliseconds BUSY_RETRY{5};

std::atomic<int32_t> g_nextHandle{1};

int32_t newHandle() { return g_nextHandle.fetch_add(1); }

// The live engines by handle. The handle API (numbers copied between instances) needs this one
// process-wide table; it holds nothing else.
struct Registry {
    std::mutex mutex;
    std::unordered_map<int32_t, std::shared_ptr<Engine>> engines;
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

Engine::Engine(int32_t handle) : m_handle(handle)
{
    m_flusher = std::thread([this] { flushLoop(); });
}

Engine::~Engine()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_flusher.joinable())
        m_flusher.join();
    for (auto& [handle, table] : m_tables) {
        std::lock_guard tableLock(table->mutex());
        (void)table->close();
    }
}

int32_t Engine::start()
{
    const int32_t handle = newHandle();
    std::shared_ptr<Engine> engine;
    try {
        engine = std::shared_ptr<Engine>(new Engine(handle));
    } catch (const std::exception&) {
        return 0;  // no thread or no memory: the engine does not start
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.engines.emplace(handle, std::move(engine));
    return handle;
}

std::shared_ptr<Engine> Engine::find(int32_t handle)
{
    if (handle == 0)
        return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.engines.find(handle);
    return it == r.engines.end() ? nullptr : it->second;
}

int Engine::shutdown()
{
    std::unordered_map<int32_t, std::shared_ptr<DbfTable>> tables;
    {
        std::lock_guard lock(m_mutex);
        tables.swap(m_tables);
    }
    int result = 0;
    for (auto& [handle, table] : tables) {
        std::lock_guard tableLock(table->mutex());
        // A batch lost in the background is as much a failure as one lost while closing.
        EngineFailure f = table->takeDeferredFailure();
        if (auto closed = table->close(); closed.code)
            f = closed;
        if (f.code && result == 0) {
            result = f.code;
            m_pending = f;
        }
    }
    std::shared_ptr<Engine> self;  // keeps this engine alive until the function returns
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (const auto it = r.engines.find(m_handle); it != r.engines.end()) {
            self = std::move(it->second);
            r.engines.erase(it);
        }
    }
    return result;
}

int32_t Engine::addTable(std::shared_ptr<DbfTable> table)
{
    const int32_t handle = newHandle();
    std::lock_guard lock(m_mutex);
    m_tables.emplace(handle, std::move(table));
    return handle;
}

std::shared_ptr<DbfTable> Engine::table(int32_t handle) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_tables.find(handle);
    return it == m_tables.end() ? nullptr : it->second;
}

EngineFailure Engine::closeTable(int32_t handle)
{
    std::shared_ptr<DbfTable> table;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_tables.find(handle);
        if (it == m_tables.end())
            return {E4_PARAMETER, "Table handle " + std::to_string(handle) + " is not open"};
        table = std::move(it->second);
        m_tables.erase(it);
    }
    std::lock_guard tableLock(table->mutex());
    return table->close();
}

void Engine::flushLoop()
{
    using Clock = DbfTable::Clock;
    std::unique_lock lock(m_mutex);
    auto wake = Clock::now() + IDLE_POLL;
    while (!m_stopping) {
        m_wake.wait_until(lock, wake);
        if (m_stopping)
            break;
        std::vector<std::shared_ptr<DbfTable>> tables;
        tables.reserve(m_tables.size());
        for (const auto& [handle, table] : m_tables)
            tables.push_back(table);
        lock.unlock();
        const auto now = Clock::now();
        wake = now + IDLE_POLL;
        for (const auto& table : tables) {
            // A table busy on the program's thread is looked at again in a moment (and its writes
            // commit themselves when due).
            std::unique_lock tableLock(table->mutex(), std::try_to_lock);
            if (!tableLock.owns_lock())
                wake = std::min(wake, now + BUSY_RETRY);
            else if (table->isOpen())
                wake = std::min(wake, table->commitIfDue(now));
        }
        tables.clear();
        lock.lock();
    }
}

}  // namespace ostrel::tablestore
