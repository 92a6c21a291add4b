// SPDX-License-Identifier: GPL-3.0-or-later
// posix_spawn with an argument list and a child-only environment; see PosixProcessLauncher.h.
#include "PosixProcessLauncher.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace ostrel::platform {

// Exit table shared by the launcher and its reaper threads. The mutex guards both containers, and
// a pid moves from running to exited under one lock, so a waiter never finds it between the two.
struct PosixProcessLauncher::Children {
    // Exits kept for waitForExit; older ones are forgotten so a long run stays bounded.
    static constexpr size_t MAX_KEPT_EXITS = 256;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::set<int> running;
    std::deque<std::pair<int, int>> exited;  // pid, exit code

    // Runs on a thread of its own for each child. The wait happens before the lock is taken, so a
    // long-lived child blocks neither start nor waitForExit.
    void reap(int pid)
    {
        int status = 0;
        int r;
        do
            r = ::waitpid(pid, &status, 0);
        while (r < 0 && errno == EINTR);
        // Follows the shell's convention: exit(3) gives 3, death by SIGKILL (9) gives 137. -1
        // means that waitpid itself failed.
        const int code = r < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::lock_guard lock(mutex);
        running.erase(pid);
        exited.emplace_back(pid, code);
        if (exited.size() > MAX_KEPT_EXITS)
            exited.pop_front();
        changed.notify_all();
    }
};

namespace {

// The entry is joined as name=value, so a name "A=B" with value "c" would reach the child as A
// holding "B=c"; a NUL would cut the entry short.
bool validName(const std::string& name)
{
    return !name.empty() && name.find('=') == std::string::npos && name.find('\0') == std::string::npos;
}

/// Our environment with the request's variables replaced or added.
std::vector<std::string> childEnvironment(const LaunchRequest& request)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        // An entry without "=" counts as all name, since substr clamps npos to the end.
        const std::string_view name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(
            request.environment.begin(), request.environment.end(), [&](const auto& kv) { return kv.first == name; });
        if (!replaced)
            env.emplace_back(entry);
    }
    for (const auto& [name, value] : request.environment)
        env.push_back(name + "=" + value);
    return env;
}

// The result points into the strings of texts, so texts must outlive it unchanged. The closing
// null ends the list, as exec requires.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

values::Error spawnError(int err, const std::string& program)
{
    const int code = err == ENOENT || err == ENOTDIR ? ERR_FILE_NOT_FOUND : ERR_PATH_ACCESS;
    return {code, std::string(std::strerror(err)) + ": " + program};
}

/// Attributes and file actions of one spawn, released on every path out.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Returns 0 or the error number of the first step that failed; later steps are then skipped.
    int prepare(const std::string& workingFolder)
    {
        // Ignored signals and the blocked mask survive exec; a child gets a clean slate.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // The handling of these two signals cannot be changed, so they stay out of the set to
        // reset.
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        int r = posix_spawnattr_setsigmask(&attr, &none);
        if (r == 0)
            r = posix_spawnattr_setsigdefault(&attr, &all);
        // Without these flags the mask and the default set above would be stored but not applied.
        if (r == 0)
            r = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        if (r == 0)
            r = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // The folder changes in the child only; this process keeps its own.
        if (r == 0 && !workingFolder.empty())
            r = posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        return r;
    }

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
};

}  // namespace

PosixProcessLauncher::PosixProcessLauncher() : m_children(std::make_shared<Children>()) {}

// The reaper threads own a share of the exit table, so children that outlive the launcher are
// still reaped.
PosixProcessLauncher::~PosixProcessLauncher() = default;

values::Result<int> PosixProcessLauncher::start(const LaunchRequest& request)
{
    if (request.program.empty() || request.program.find('\0') != std::string::npos)
        return values::Error{ERR_BAD_CALL, "No program to start"};
    for (const auto& kv : request.environment)
        if (!validName(kv.first))
            return values::Error{ERR_BAD_CALL, "Bad environment variable name: " + kv.first};

    // Checked ahead so that a missing folder gets its own error. From the spawn it would come back
    // as ENOENT and read as a missing program.
    std::error_code ec;
    if (!request.workingFolder.empty() && !std::filesystem::is_directory(request.workingFolder, ec))
        return values::Error{ERR_PATH_NOT_FOUND, "Path not found: " + request.workingFolder};

    std::vector<std::string> argv{request.program};
    argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
    // argv and env must live, unmodified, until the spawn returns, because the pointer lists refer
    // to their text.
    std::vector<std::string> env = childEnvironment(request);
    auto argvPtr = pointers(argv);
    auto envPtr = pointers(env);

    SpawnSetup setup;
    if (int r = setup.prepare(request.workingFolder); r != 0)
        return spawnError(r, request.program);

    pid_t pid = -1;
    // A bare name is looked up in this process's PATH, not in one the request sets for the child.
    const bool searchPath = request.program.find('/') == std::string::npos;
    const int r = searchPath
        ? ::posix_spawnp(&pid, request.program.c_str(), &setup.actions, &setup.attr, argvPtr.data(), envPtr.data())
        : ::posix_spawn(&pid, request.program.c_str(), &setup.actions, &setup.attr, argvPtr.data(), envPtr.data());
    if (r != 0)
        return spawnError(r, request.program);

    {
        // The pid is entered before its reaper starts. The other way round, a child that ends at
        // once could be erased first and then stay listed as running for good.
        std::lock_guard lock(m_children->mutex);
        m_children->running.insert(pid);
    }
    std::thread([children = m_children, pid] { children->reap(pid); }).detach();
    return int(pid);
}

// Hands out each kept exit once. The result is nullopt on a timeout, and also for a pid that is
// unknown, already collected or pushed out of the table.
std::optional<int> PosixProcessLauncher::waitForExit(int pid, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_children->mutex);
    auto& exited = m_children->exited;
    auto find = [&] {
        return std::find_if(exited.begin(), exited.end(), [&](const auto& e) { return e.first == pid; });
    };
    // A pid that is neither running nor kept satisfies the condition at once, so asking for an
    // unknown one does not use up the timeout.
    const bool ended = m_children->changed.wait_for(
        lock, timeout, [&] { return find() != exited.end() || !m_children->running.contains(pid); });
    auto it = find();
    if (!ended || it == exited.end())
        return std::nullopt;
    const int code = it->second;
    exited.erase(it);
    return code;
}

// A child counts until its reaper has recorded the exit, so the number can trail the real end
// slightly.
size_t PosixProcessLauncher::runningCount() const
{
    std::lock_guard lock(m_children->mutex);
    return m_children->running.size();
}

}  // namespace ostrel::platform
