// SPDX-License-Identifier: GPL-3.0-or-later
// Peer: the tablestore_peer program run beside a test, spoken to a line at a time over pipes.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ostrel::test {

class Peer {
public:
    /// Starts the peer, with the given arguments.
    explicit Peer(std::vector<std::string> arguments = {})
    {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::vector<char*> argv = {const_cast<char*>(TABLESTORE_PEER)};
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, TABLESTORE_PEER, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        if (rc != 0)
            throw std::runtime_error("cannot start " + std::string(TABLESTORE_PEER));
        m_in = ::fdopen(toChild[1], "w");
        m_out = ::fdopen(fromChild[0], "r");
    }
    ~Peer()
    {
        if (m_pid > 0) {
            std::fputs("quit\n", m_in);
            std::fflush(m_in);
        }
        std::fclose(m_in);
        std::fclose(m_out);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    /// Sends a command and returns its one-line answer ("" when the peer has gone).
    std::string ask(const std::string& command)
    {
        send(command);
        return answer();
    }
    void send(const std::string& command)
    {
        std::fputs((command + "\n").c_str(), m_in);
        std::fflush(m_in);
    }
    std::string answer()
    {
        char buf[256];
        if (!std::fgets(buf, sizeof buf, m_out))
            return {};
        std::string line = buf;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    /// Ends the peer at once, as a crash would.
    void kill9()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    FILE* m_in = nullptr;
    FILE* m_out = nullptr;
};

}  // namespace ostrel::test
