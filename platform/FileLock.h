// SPDX-License-Identifier: GPL-3.0-or-later
// FileLock: an exclusive advisory lock on a lock file beside the data it guards, held for the
// life of the object. Programs of the system that read-modify-write one shared file (the registry
// store) take it around the whole step, so two writers never lose each other's changes. Taken
// without waiting, it is "one copy at a time": the monitor holds MONITOR_LOCK_FILE in its data
// folder for its whole life (one monitor per data folder), the companions that must not run twice
// hold one of their own, and the site import asks whether the monitor's is held before it appends
// to the sites file.
#pragma once

#include "values/Result.h"

#include <filesystem>
#include <optional>

namespace ostrel::platform {

/**
 * Holds flock(LOCK_EX) on a lock file (created, mode 0644, when missing). The lock belongs to the
 * open file, so it also keeps two objects of one process apart; it ends when the object goes away
 * or the process ends, also by a crash. Any thread; blocking.
 */
class FileLock {
public:
    /// The lock file of the monitor, in its data folder.
    static constexpr const char* MONITOR_LOCK_FILE = "ostrel20.lock";

    /// Waits until the lock is free. An error when the lock file cannot be opened or locked.
    static values::Result<FileLock> acquire(const std::filesystem::path& lockFile);

    /// Takes the lock when it is free, without waiting; nullopt when another holder has it. An
    /// error when the lock file cannot be made or opened (a missing or read-only folder).
    static values::Result<std::optional<FileLock>> tryAcquire(const std::filesystem::path& lockFile);

    /// True while some process holds the lock; a missing lock file is never held. Takes the lock
    /// for a moment when it is free, and never creates the file.
    static bool isHeld(const std::filesystem::path& lockFile);

    FileLock(FileLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

}  // namespace ostrel::platform
