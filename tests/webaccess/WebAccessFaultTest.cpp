// SPDX-License-Identifier: GPL-3.0-or-later
// The web access of the real monitor against clients that try to wear it out: slow heads, clients
// that never read, and heads and bodies far over the limits.
#include "WebAccessProgram.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

using namespace ostrel;
using test::WebAccessProgram;
using Clock = std::chrono::steady_clock;

namespace {

const std::string SITE = "[Shop]\nType=2\nUnix=True\nFolder=/nonexistent/\nMask=access.log\nDomain=shop.example\n"
                         "Frequency=60\nPaused=True\n";

/// A TCP connection to the monitor from a loopback address of our choosing; -1 on failure.
int connectFrom(const std::string& source, uint16_t port, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// The server has closed the connection (end of data or reset); nothing is read otherwise.
bool closedByServer(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0)
        return false;
    char byte[4096];
    const ssize_t got = ::recv(fd, byte, sizeof byte, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN);
}

size_t openFiles(qint64 pid)
{
    size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

long residentKiB(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

/// Everything the server sends until it closes, or until `waitMs` pass without data.
std::string readReply(int fd, int waitMs = 5000)
{
    std::string reply;
    char buffer[4096];
    pollfd entry{fd, POLLIN, 0};
    while (::poll(&entry, 1, waitMs) > 0) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        reply.append(buffer, size_t(got));
    }
    return reply;
}

}  // namespace

// 2026-12-18 issue 37: slow heads held the port; every connection stayed open as long as it sent.
TEST(WebAccessFault, SlowHeadsAreClosedAndOthersStillServed)
{
    WebAccessProgram program;
    ASSERT_TRUE(program.start("", SITE));
    const qint64 pid = program.monitor.processId();
    const size_t filesBefore = openFiles(pid);

    std::vector<int> slow;
    for (int i = 0; i < 300; ++i) {
        const int fd = connectFrom("127.0.0." + std::to_string(2 + i % 10), program.port);
        ASSERT_GE(fd, 0);
        (void)::send(fd, "G", 1, MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    const auto opened = Clock::now();

    // A normal request meanwhile is answered at once.
    const std::string answered =
        test::run("curl -s --max-time 1 -o /dev/null -w '%{http_code}' " + program.url("/?SITES"));
    EXPECT_EQ(answered, "200");

    size_t mostFiles = 0;
    std::vector<bool> closed(slow.size(), false);
    auto nextByte = opened + std::chrono::seconds(5);
    while (Clock::now() < opened + std::chrono::milliseconds(11'000)) {
        mostFiles = std::max(mostFiles, openFiles(pid));
        if (Clock::now() >= nextByte) {
            for (size_t i = 0; i < slow.size(); ++i)
                if (!closed[i])
                    (void)::send(slow[i], "E", 1, MSG_NOSIGNAL);
            nextByte += std::chrono::seconds(5);
        }
        for (size_t i = 0; i < slow.size(); ++i)
            closed[i] = closed[i] || closedByServer(slow[i]);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (size_t i = 0; i < slow.size(); ++i)
        closed[i] = closed[i] || closedByServer(slow[i]);
    EXPECT_EQ(std::count(closed.begin(), closed.end(), false), 0) << "trickling connections still open after 11 s";
    EXPECT_LE(mostFiles, filesBefore + size_t(256) + 8);
    for (int fd : slow)
        ::close(fd);
}

// 2026-12-18 issue 37: a 33rd connection from one address (a reverse proxy, a load tester) was
// refused at once; now it waits its turn, and a slow address still cannot hold the house.
TEST(WebAccessFault, ConnectionsBeyondTheShareOfOneAddressWaitTheirTurn)
{
    WebAccessProgram program;
    ASSERT_TRUE(program.start("", SITE));

    // All of them open before any sends, so 32 are being read while 8 wait.
    std::vector<int> clients;
    for (int i = 0; i < 40; ++i) {
        const int fd = connectFrom("127.0.0.1", program.port);
        ASSERT_GE(fd, 0);
        clients.push_back(fd);
    }
    const std::string request = "GET /?SITES HTTP/1.0\r\n\r\n";
    for (int fd : clients)
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    for (size_t i = 0; i < clients.size(); ++i) {
        const std::string reply = readReply(clients[i]);
        EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "HTTP/1.0 200 OK") << "connection " << i;
        ::close(clients[i]);
    }

    // 40 silent connections of one address: another address is still answered while they wait,
    // and the waiting ones are closed with the rest once their head is overdue.
    std::vector<int> silent;
    for (int i = 0; i < 40; ++i)
        silent.push_back(connectFrom("127.0.0.2", program.port));
    EXPECT_EQ(test::run("curl -s --max-time 1 -o /dev/null -w '%{http_code}' " + program.url("/?SITES")), "200");
    const auto opened = Clock::now();
    while (Clock::now() < opened + std::chrono::seconds(12) &&
        !std::all_of(silent.begin(), silent.end(), [](int fd) { return closedByServer(fd); }))
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int fd) { return fd >= 0 && closedByServer(fd); }));
    for (int fd : silent)
        ::close(fd);
}

// 2026-12-18 issue 37: a client that never read held its reply and its connection for ever.
TEST(WebAccessFault, ClientsThatNeverReadAreBoundedAndClosed)
{
    WebAccessProgram program;
    program.folders.root.write("home/Images/big.gif", std::string(2 * 1024 * 1024, 'g'));
    // A sanitizer build keeps freed memory in quarantine (256 MiB by default), which would count
    // as growth here; a small one leaves the measure to the replies held.
    QProcessEnvironment smallQuarantine;
    const QString asan = QProcessEnvironment::systemEnvironment().value("ASAN_OPTIONS");
    smallQuarantine.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "quarantine_size_mb=8");
    ASSERT_TRUE(program.start("", SITE, smallQuarantine));
    const qint64 pid = program.monitor.processId();
    const long before = residentKiB(pid);

    std::vector<int> clients;
    for (int i = 0; i < 100; ++i) {
        const int fd = connectFrom("127.0.0." + std::to_string(2 + i % 4), program.port, 4096);
        ASSERT_GE(fd, 0);
        const std::string request = "GET /big.gif HTTP/1.0\r\n\r\n";
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
        clients.push_back(fd);
    }
    const auto sent = Clock::now();
    long most = before;
    while (Clock::now() < sent + std::chrono::seconds(5)) {
        most = std::max(most, residentKiB(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The replies waiting to be written are capped at 64 MiB over all connections.
    EXPECT_LT(most - before, 100 * 1024) << "KiB grown";

    // Each is aborted once its reply has not moved for 30 s; a loaded machine may have written the
    // last bytes some seconds after the requests went out.
    std::vector<bool> closed(clients.size(), false);
    while (Clock::now() < sent + std::chrono::seconds(45) && std::count(closed.begin(), closed.end(), false) > 0) {
        for (size_t i = 0; i < clients.size(); ++i) {
            // Cut off (reset) after the stall, or answered 503 and closed when the queue was full.
            pollfd entry{clients[i], POLLRDHUP, 0};
            closed[i] = closed[i] || (::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLERR | POLLHUP)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(std::count(closed.begin(), closed.end(), false), 0);
    for (int fd : clients)
        ::close(fd);
}

// 2026-12-18 issue 37: a head line or a body of any size was read into memory.
TEST(WebAccessFault, HugeHeaderLineAndLengthAreRefusedAtOnce)
{
    WebAccessProgram program;
    ASSERT_TRUE(program.start("", SITE));

    const int line = connectFrom("127.0.0.1", program.port);
    ASSERT_GE(line, 0);
    std::string head = "GET / HTTP/1.0\r\nX-Big: ";
    (void)::send(line, head.data(), head.size(), MSG_NOSIGNAL);
    const std::string chunk(64 * 1024, 'x');
    size_t sentBytes = 0;
    const auto start = Clock::now();
    while (sentBytes < 10 * 1024 * 1024) {
        const ssize_t n = ::send(line, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sentBytes += size_t(n);
    }
    const std::string refused = readReply(line);
    EXPECT_EQ(refused.substr(0, refused.find("\r\n")), "HTTP/1.0 431 Request Header Fields Too Large");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    ::close(line);

    const int length = connectFrom("127.0.0.1", program.port);
    ASSERT_GE(length, 0);
    head = "POST / HTTP/1.0\r\nContent-Length: 1073741824\r\n\r\n";
    (void)::send(length, head.data(), head.size(), MSG_NOSIGNAL);
    const std::string tooLarge = readReply(length);
    EXPECT_EQ(tooLarge.substr(0, tooLarge.find("\r\n")), "HTTP/1.0 413 Request Entity Too Large");
    ::close(length);
}
