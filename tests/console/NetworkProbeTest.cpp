// SPDX-License-Identifier: GPL-3.0-or-later
// Ping and trace route for real: a chain of network namespaces the test makes (client, two
// routers, target; documentation addresses only), with the probes sent from the client's namespace
// over a raw socket and over an ICMP datagram socket, IPv4 and IPv6. Needs root (or the right to
// make namespaces); skipped with the reason otherwise.
#include "console/nettools/ProbeRun.h"

#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace ostrel::console;

namespace {

// Goes through the shell, so a command may quote arguments that contain spaces or semicolons.
// Output is thrown away and only exit status 0 gives true, so a caller that wants to say what went
// wrong has to name the command itself.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

/// client --- router1 --- router2 --- target, with a second target address that drops every probe.
class NamespaceChain {
public:
    // Does not throw or assert: the first step that fails is noted in m_failed and the rest is
    // skipped, so that the test can read failed() and skip. m_names is filled before the first
    // command, so the destructor can clean up a half-built chain as well.
    NamespaceChain()
    {
        // Names of network namespaces are shared by the whole machine, so the process id keeps two
        // test programs running at once apart. The cases within one program reuse the same four
        // names, which works because a chain is deleted before the next is built.
        const std::string tag = std::to_string(getpid());
        for (const char* role : {"c", "r1", "r2", "t"})
            m_names.push_back("ostrel-" + tag + "-" + role);
        // References into m_names, valid because the vector does not grow after the loop above.
        const std::string &c = m_names[0], &r1 = m_names[1], &r2 = m_names[2], &t = m_names[3];
        const std::vector<std::string> commands = {
            "ip netns add " + c,
            "ip netns add " + r1,
            "ip netns add " + r2,
            "ip netns add " + t,
            "ip link add c0 netns " + c + " type veth peer name r1c netns " + r1,
            "ip link add r1n netns " + r1 + " type veth peer name r2n netns " + r2,
            "ip link add r2t netns " + r2 + " type veth peer name t0 netns " + t,
            // client
            "ip -n " + c + " addr add 192.0.2.2/24 dev c0",
            "ip -n " + c + " addr add 2001:db8:1::2/64 dev c0 nodad",
            "ip -n " + c + " link set c0 up",
            "ip -n " + c + " link set lo up",
            "ip -n " + c + " route add default via 192.0.2.1",
            "ip -n " + c + " -6 route add default via 2001:db8:1::1",
            // router 1
            "ip -n " + r1 + " addr add 192.0.2.1/24 dev r1c",
            "ip -n " + r1 + " addr add 2001:db8:1::1/64 dev r1c nodad",
            "ip -n " + r1 + " addr add 198.51.100.1/24 dev r1n",
            "ip -n " + r1 + " addr add 2001:db8:2::1/64 dev r1n nodad",
            "ip -n " + r1 + " link set r1c up",
            "ip -n " + r1 + " link set r1n up",
            "ip -n " + r1 + " link set lo up",
            "ip -n " + r1 + " route add 203.0.113.0/24 via 198.51.100.2",
            "ip -n " + r1 + " -6 route add 2001:db8:3::/64 via 2001:db8:2::2",
            // router 2
            "ip -n " + r2 + " addr add 198.51.100.2/24 dev r2n",
            "ip -n " + r2 + " addr add 2001:db8:2::2/64 dev r2n nodad",
            "ip -n " + r2 + " addr add 203.0.113.1/24 dev r2t",
            "ip -n " + r2 + " addr add 2001:db8:3::1/64 dev r2t nodad",
            "ip -n " + r2 + " link set r2n up",
            "ip -n " + r2 + " link set r2t up",
            "ip -n " + r2 + " link set lo up",
            "ip -n " + r2 + " route add 192.0.2.0/24 via 198.51.100.1",
            "ip -n " + r2 + " -6 route add 2001:db8:1::/64 via 2001:db8:2::1",
            // target, with a second address nobody answers on
            "ip -n " + t + " addr add 203.0.113.2/24 dev t0",
            "ip -n " + t + " addr add 2001:db8:3::2/64 dev t0 nodad",
            "ip -n " + t + " addr add 203.0.113.3/24 dev t0",
            "ip -n " + t + " link set t0 up",
            "ip -n " + t + " link set lo up",
            "ip -n " + t + " route add default via 203.0.113.1",
            "ip -n " + t + " -6 route add default via 2001:db8:3::1",
        };
        // Later commands build on earlier ones, so the first failure ends the set-up and is the
        // one reported.
        for (const std::string& command : commands) {
            if (!run(command)) {
                m_failed = "cannot build the namespaces (" + command + "): needs root and iproute2";
                return;
            }
        }
        // Without forwarding a router drops packets that are not addressed to itself, and the
        // target could not be reached. These settings belong to the namespace they are made in, so
        // the machine's own stay as they are.
        for (const std::string& router : {r1, r2}) {
            run("ip netns exec " + router + " sysctl -w net.ipv4.ip_forward=1");
            run("ip netns exec " + router + " sysctl -w net.ipv6.conf.all.forwarding=1");
            // Routers limit their ICMP errors per destination; a new destination's first one may wait.
            run("ip netns exec " + router + " sysctl -w net.ipv4.icmp_ratelimit=0");
            run("ip netns exec " + router + " sysctl -w net.ipv6.icmp.ratelimit=0");
        }
        if (!run("ip netns exec " + t +
                " nft 'add table inet probe; add chain inet probe input { type filter hook input priority 0; }; "
                "add rule inet probe input ip daddr 203.0.113.3 drop'"))
            m_failed = "cannot add the drop rule: needs nftables";
    }
    // Leaving comes first, because a thread still inside the client's namespace would keep it
    // alive after its name is gone. This also covers a test that ended early on a failed
    // assertion. Deleting a name that was not created merely fails, and that result is ignored.
    // The links vanish with their namespaces.
    ~NamespaceChain()
    {
        leave();
        for (const std::string& name : m_names)
            run("ip netns del " + name);
    }
    const std::string& failed() const { return m_failed; }

    /// Moves this thread (and the threads it starts from now on) into the client's namespace.
    bool enterClient(bool datagramSockets)
    {
        // The kernel lets a process open an ICMP datagram socket only if one of its groups lies in
        // this range, and a new namespace starts with the empty range "1 0". The datagram cases
        // open it for all groups; the raw cases leave it empty, so a datagram socket is refused
        // there even to root.
        if (datagramSockets &&
            !run("ip netns exec " + m_names[0] + " sysctl -w net.ipv4.ping_group_range='0 2147483647'"))
            return false;
        // Taken before the switch, since afterwards the same path would lead to the client's
        // namespace and there would be no way back.
        m_home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        // "ip netns add" keeps a namespace reachable under this path.
        int client = ::open(("/run/netns/" + m_names[0]).c_str(), O_RDONLY | O_CLOEXEC);
        // setns moves the calling thread alone. Naming CLONE_NEWNET makes the kernel refuse a
        // descriptor that is not a network namespace.
        bool ok = client >= 0 && setns(client, CLONE_NEWNET) == 0;
        // The descriptor is not needed after the switch: a thread keeps the namespace it is in
        // alive.
        if (client >= 0)
            ::close(client);
        return ok;
    }
    void leave()
    {
        // -1 means there is nothing to return to, so a second call does nothing. The test calls
        // this itself and the destructor calls it again.
        if (m_home >= 0) {
            setns(m_home, CLONE_NEWNET);
            ::close(m_home);
            m_home = -1;
        }
    }

private:
    // In the order client, router 1, router 2, target; enterClient relies on the client being at
    // index 0.
    std::vector<std::string> m_names;
    // Empty as long as the set-up has succeeded; otherwise the text the test is skipped with.
    std::string m_failed;
    // Descriptor of the namespace the thread came from, owned here from enterClient until leave.
    int m_home = -1;
};

// Collects what a run reports through its callbacks. A hop is kept as its number and address, and
// failure stays empty unless an error is reported.
struct Recorded {
    std::vector<ProbeResult> probes;
    std::vector<std::pair<int, std::string>> hops;
    std::string failure;
    bool finished = false;
};

// Turns the event-driven run into a plain call by turning the event loop until the finish callback
// or for 20 seconds. After a time-out it returns what has arrived so far with finished still
// false, so a caller has to check that or the number of probes.
Recorded runPlan(ProbePlan plan)
{
    Recorded recorded;
    // The callbacks write into the local record by reference; it is declared before the run and
    // therefore outlives it. The third callback and the last argument of the second are ignored,
    // as the tests compare hop numbers and addresses only.
    ProbeRun run(ProbeEvents{
        [&](int, const ProbeResult& r) { recorded.probes.push_back(r); },
        [&](int hop, const std::string& address, int) { recorded.hops.emplace_back(hop, address); },
        [](int, const std::string&) {},
        [&](int, const std::string& why) { recorded.failure = why; },
        [&] { recorded.finished = true; },
    });
    run.start(plan);
    (void)QTest::qWaitFor([&] { return recorded.finished; }, 20000);
    return recorded;
}

// One row of the table below. The route includes the target itself as its last hop, and a hop's
// number follows from its position.
struct Case {
    const char* name;
    bool datagram;
    const char* target;
    const char* dropped;  ///< an address of the target nobody answers on; null: none
    std::vector<std::string> route;
};

// googletest finds this by the argument's namespace and uses it in its messages; without it a
// failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class NetworkProbe : public ::testing::TestWithParam<Case> {};

}  // namespace

// Builds a new chain for each case, then traces the target, pings it, and where the case names one
// pings the address that does not answer.
TEST_P(NetworkProbe, TraceShowsEachHopAndPingCountsReplies)
{
    const Case& c = GetParam();
    NamespaceChain chain;
    if (!chain.failed().empty())
        GTEST_SKIP() << chain.failed();
    // Has to come before the first run, so that its sockets belong to the client's namespace.
    ASSERT_TRUE(chain.enterClient(c.datagram));

    ProbePlan trace;
    trace.mode = ProbePlan::Mode::Trace;
    trace.host = c.target;
    // A fresh IPv6 link resolves its neighbours in about a second: the first packets wait for it.
    trace.timeout = std::chrono::milliseconds(3000);
    Recorded traced = runPlan(trace);
    ASSERT_TRUE(traced.finished);
    EXPECT_EQ(traced.failure, "");
    std::vector<std::pair<int, std::string>> expected;
    for (size_t i = 0; i < c.route.size(); ++i)
        expected.emplace_back(int(i) + 1, c.route[i]);
    EXPECT_EQ(traced.hops, expected);

    // The mode stays at its default, which is what yields the five echo probes expected below.
    ProbePlan ping;
    ping.host = c.target;
    ping.timeout = std::chrono::milliseconds(3000);
    Recorded pinged = runPlan(ping);
    // The count is asserted first, because the loop would pass without checking anything on an
    // empty list.
    ASSERT_EQ(pinged.probes.size(), 5u) << pinged.failure;
    for (const ProbeResult& r : pinged.probes) {
        EXPECT_EQ(r.kind, ProbeResult::Kind::Reply);
        EXPECT_EQ(r.from, c.target);
        // Linux sends with a TTL of 64 and each of the two routers takes one off: 64 - 2 = 62.
        EXPECT_EQ(r.ttl, 62) << "two routers on the way";
    }

    if (c.dropped) {
        // Reuses the ping plan with another host. Here the probes are meant to time out, so a
        // short limit keeps the test quick.
        ping.host = c.dropped;
        ping.timeout = std::chrono::milliseconds(200);
        Recorded lost = runPlan(ping);
        ASSERT_EQ(lost.probes.size(), 5u) << lost.failure;
        for (const ProbeResult& r : lost.probes)
            EXPECT_EQ(r.kind, ProbeResult::Kind::TimedOut);
    }
    chain.leave();
}

// The lambda's name becomes the last part of the test's name, which is why the case names hold
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Sockets, NetworkProbe,
    ::testing::Values(
        Case{"RawIPv4", false, "203.0.113.2", "203.0.113.3", {"192.0.2.1", "198.51.100.2", "203.0.113.2"}},
        Case{"DatagramIPv4", true, "203.0.113.2", "203.0.113.3", {"192.0.2.1", "198.51.100.2", "203.0.113.2"}},
        Case{"RawIPv6", false, "2001:db8:3::2", nullptr, {"2001:db8:1::1", "2001:db8:2::2", "2001:db8:3::2"}},
        Case{"DatagramIPv6", true, "2001:db8:3::2", nullptr, {"2001:db8:1::1", "2001:db8:2::2", "2001:db8:3::2"}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// An account that may neither open an ICMP datagram socket nor a raw one is told what it lacks.
// As root the check runs again as "nobody" in a namespace of its own (ping_group_range "1 0").
TEST(IcmpProbe, WithoutPermissionTheReasonNamesWhatIsMissing)
{
    // Root may open raw sockets whatever the range says, so the check itself has to run under
    // another account. The program starts itself again for that and judges the child by its exit
    // status.
    if (::geteuid() == 0) {
        // The mark set for the child. Finding it while still root means the change of account had
        // no effect; without this check the program would go on starting itself.
        if (std::getenv("OSTREL_PROBE_CHILD"))
            GTEST_SKIP() << "runuser kept root";
        const std::string ns = "ostrel-" + std::to_string(getpid()) + "-np";
        // readlink does not end its result with a zero byte. The zeroed buffer and the one byte
        // held back make sure there is one.
        char self[4096] = {};
        ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(length, 0);
        // The trial run of "true" tells a machine without a working runuser, which is a skip, from
        // a child whose check failed.
        if (!run("ip netns add " + ns) || !run("runuser -u nobody -- true"))
            GTEST_SKIP() << "needs iproute2 namespaces and runuser";
        // The filter limits the child to this one test. googletest exits with 0 for a skipped test
        // too, so a skip in the child counts as a pass here.
        int rc = std::system(("ip netns exec " + ns + " runuser -u nobody -- env OSTREL_PROBE_CHILD=1 " +
            std::string(self) + " --gtest_filter=IcmpProbe.WithoutPermission* >/dev/null 2>&1")
                                 .c_str());
        run("ip netns del " + ns);
        EXPECT_EQ(rc, 0);
        return;
    }
    // IPv4 and IPv6 open different sockets, so the refusal is checked for both, each with a new
    // probe.
    for (int family : {AF_INET, AF_INET6}) {
        IcmpProbe probe;
        // If the socket opens, there is no refusal to look at and the test has nothing to check.
        if (probe.open(family))
            GTEST_SKIP() << "this account may send ICMP echo requests";
        // The reason has to name both ways to get permission: the group range for datagram sockets
        // and the capability for raw ones.
        EXPECT_NE(probe.reason().find("net.ipv4.ping_group_range"), std::string::npos) << probe.reason();
        EXPECT_NE(probe.reason().find("CAP_NET_RAW"), std::string::npos) << probe.reason();
    }
}
