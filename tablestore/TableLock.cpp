// SPDX-License-Identifier: GPL-3.0-or-later
// Open-mode locks between programs; see TableLock.h.
#include "TableLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ostrel::tablestore {
namespace {

// Lock bytes: the gate, then "reads", "writes", "refuses readers", "refuses writers", then the
// writers' turn and "a writer waits for the turn".
constexpr int GATE = 0;
constexpr int READS = 1;
constexpr int WRITES = 2;
constexpr int DENIES_READ = 3;
constexpr int DENIES_WRITE = 4;
constexpr int TURN = 5;
constexpr int WAITING = 6;
// How often a waiting writer tries for the turn; short against the holder's commit, which
// takes a few milliseconds.
constexpr std::chrono::milliseconds TURN_POLL{1};
// A lock file replaced under us this many times in a row means something is badly wrong.
constexpr int MAX_REOPEN = 100;

flock byteLock(int byte, short type)
{
    flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    fl.l_pid = 0;  // required by OFD locks
    return fl;
}

}  // namespace

TableLock::~TableLock() { release(); }

TableLock::TableLock(TableLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_turn(std::exchange(other.m_turn, false)), m_path(std::move(other.m_path))
{}

TableLock& TableLock::operator=(TableLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_turn = std::exchange(other.m_turn, false);
        m_path = std::move(other.m_path);
    }
    return *this;
}

EngineFailure TableLock::enterGate(const std::string& lockFile, TableLock& out, bool readOnly)
{
    out.release();
    for (int attempt = 0; attempt < MAX_REOPEN; ++attempt) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 && readOnly && (errno == EROFS || errno == EACCES))
            return out.openForReading(lockFile);
        if (fd < 0)
            return {E4_OPEN, lockFile + ": " + std::strerror(errno)};
        out.m_fd = fd;
        out.m_path = lockFile;
        if (!out.lockByte(GATE, F_WRLCK, true)) {
            const int err = errno;
            out.release();
            return {E4_LOCK, lockFile + ": " + std::strerror(err)};
        }
        // A table removal may have unlinked the file while we waited; then start again with
        // the file now at that path, so every opener meets at the same file.
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(lockFile.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            return {};
        out.release();
    }
    return {E4_LOCK, lockFile + ": lock file keeps changing"};
}

EngineFailure TableLock::openForReading(const std::string& lockFile)
{
    // Shares (read locks) can be taken on a file open for reading; the gate (a write lock)
    // cannot, so the check and the share are not one step here.
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? EngineFailure{} : EngineFailure{E4_OPEN, lockFile + ": " + std::strerror(errno)};
    m_fd = fd;
    m_path = lockFile;
    return {};
}

bool TableLock::lockByte(int byte, short type, bool wait)
{
    flock fl = byteLock(byte, type);
    for (;;) {
        if (::fcntl(m_fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool TableLock::someoneHolds(int byte) const
{
    flock fl = byteLock(byte, F_WRLCK);
    if (::fcntl(m_fd, F_OFD_GETLK, &fl) != 0)
        return true;  // cannot tell: assume held, the safe answer for every caller
    return fl.l_type != F_UNLCK;
}

bool TableLock::othersHold() const { return someoneHolds(READS); }

EngineFailure TableLock::takeShare(bool readOnly, int mode)
{
    if (m_fd < 0)
        return {};  // a reader without a lock file on media nobody writes
    const bool writes = !readOnly;
    const bool deniesRead = mode == 2;
    const bool deniesWrite = mode == 1 || mode == 2;
    if (someoneHolds(DENIES_READ) || (writes && someoneHolds(DENIES_WRITE)))
        return {E4_OPEN, m_path + ": the table is held by another program that excludes this open"};
    if ((deniesRead && someoneHolds(READS)) || (deniesWrite && someoneHolds(WRITES)))
        return {E4_OPEN, m_path + ": the table is open elsewhere in a way this open mode excludes"};
    const bool ok = lockByte(READS, F_RDLCK, false) && (!writes || lockByte(WRITES, F_RDLCK, false)) &&
        (!deniesRead || lockByte(DENIES_READ, F_RDLCK, false)) &&
        (!deniesWrite || lockByte(DENIES_WRITE, F_RDLCK, false));
    if (!ok)
        return {E4_LOCK, m_path + ": " + std::strerror(errno)};
    return {};
}

void TableLock::unlockByte(int byte)
{
    if (m_fd < 0)
        return;
    flock fl = byteLock(byte, F_UNLCK);
    ::fcntl(m_fd, F_OFD_SETLK, &fl);
}

void TableLock::leaveGate() { unlockByte(GATE); }

EngineFailure TableLock::takeTurn(std::chrono::milliseconds timeout)
{
    if (m_fd < 0 || m_turn)
        return {};
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    // A writer that waited while this one wrote gets the turn first: a writer that writes
    // flat out would otherwise take it back before the other one wakes up.
    while (someoneHolds(WAITING) && !someoneHolds(TURN) && Clock::now() < deadline)
        std::this_thread::sleep_for(TURN_POLL);
    bool waiting = false;
    while (!lockByte(TURN, F_WRLCK, false)) {
        if (errno != EAGAIN && errno != EACCES) {
            const int err = errno;
            unlockByte(WAITING);
            return {E4_LOCK, m_path + ": " + std::strerror(err)};
        }
        if (Clock::now() >= deadline) {
            unlockByte(WAITING);
            return {E4_LOCK, m_path + ": another program keeps writing the table"};
        }
        if (!waiting)
            waiting = lockByte(WAITING, F_RDLCK, false);
        std::this_thread::sleep_for(TURN_POLL);
    }
    if (waiting)
        unlockByte(WAITING);
    m_turn = true;
    return {};
}

void TableLock::endTurn()
{
    if (m_turn)
        unlockByte(TURN);
    m_turn = false;
}

bool TableLock::othersWait() const { return m_fd >= 0 && someoneHolds(WAITING); }

void TableLock::removeFile()
{
    if (m_fd >= 0)
        ::unlink(m_path.c_str());
}

void TableLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_turn = false;
}

}  // namespace ostrel::tablestore
