// SPDX-License-Identifier: GPL-3.0-or-later
// tablestore_peer: a second program for the two-process tests. Started with
// "--read-only-view <folder>", it first sees that folder read-only (a mount of its own) and says
// "ready", or "skip <why>" when it cannot. It reads one command a line on standard input and
// answers each with one line on standard output:
//   use <folder> <table>             set the data folder and table name (answers "ok")
//   create                           create a Pages-shaped table, replacing none  -> status
//   open <mode 0|1|2> <readonly 0|1> OpenRecordSet                                -> status
//   insert <prefix> <from> <count>   Pages records with IP "<prefix><n>"         -> last status
//   commit | count | close           Commit, TotalRecords, CloseRecordSet         -> number
//   find <ip>                        GetEqual on the padded address               -> status
//   kill                             KillDatabase                                 -> 1 or 0
//   bulk <prefix> <from> <count>     beginBulk, then insert as above              -> last status
//   endbulk                          endBulk                                      -> status
//   reopen <count>                   open and close that often                    -> "<failed> <first status>"
//   stream <prefix> <every>          insert for ever, committing every <every>
//                                    records and answering "committed <total>" each time
//   write <flat|steady|burst> <prefix>  insert for ever, never committing: flat out, one record
//                                    every 5 ms, or 2000 flat out then 300 ms of rest; answers
//                                    "at <monotonic ns> <n>" after Insert n returned (every few ms)
//   flood <prefix> <ms>              insert flat out for that long, then Commit
//                                    -> "<records> <longest call, us> <failed calls>"
//   scan <ms>                        read (first, last, count) flat out for that long
//                                    -> "<reads> <longest call, us> <failed calls>"
//   quit
#include "tablestore/TBDBF.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <vector>

using ostrel::tablestore::TBDBF;
using ostrel::tablestore::TBOpenMode;
using Clock = std::chrono::steady_clock;

namespace {

std::string pad(const std::string& s, size_t width)
{
    std::string out = s.substr(0, width);
    out.resize(width, ' ');
    return out;
}

int insertPage(TBDBF& t, const std::string& ip)
{
    t.Clear();
    t.setFieldValue("IP", ip);
    t.setFieldValue("Site", "site");
    t.setFieldValue("VisitNo", "00001");
    t.setFieldValue("PageNo", "0001");
    t.setFieldValue("Page", "/page/of/" + ip);
    t.setFieldValue("Status", int16_t(200));
    return t.Insert();
}

/// Runs `call` flat out for `ms`; answers how often, its longest run and how many calls failed.
template <typename Call>
void timed(int ms, Call call)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    long calls = 0, failed = 0;
    Clock::duration longest{};
    for (auto now = Clock::now(); now < end;) {
        failed += call(calls + 1) != 0;
        ++calls;
        const auto after = Clock::now();
        longest = std::max(longest, after - now);
        now = after;
    }
    std::cout << calls << ' ' << std::chrono::duration_cast<std::chrono::microseconds>(longest).count() << ' ' << failed
              << std::endl;
}

/// Inserts for ever in the given rhythm, telling when each insert returned.
int writeForEver(TBDBF& t, const std::string& mode, const std::string& prefix)
{
    auto told = Clock::now();
    for (long n = 1;; ++n) {
        if (insertPage(t, prefix + std::to_string(n)) != 0)
            return 1;
        const auto now = Clock::now();
        const bool restNext = mode == "burst" && n % 2000 == 0;
        if (mode == "steady" || restNext || now - told > std::chrono::milliseconds(2)) {
            std::cout << "at " << now.time_since_epoch().count() << ' ' << n << '\n' << std::flush;
            told = now;
        }
        if (mode == "steady")
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        else if (restNext)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

/// Makes the folder read-only for this program alone (as read-only media): "" or why not.
std::string readOnlyView(const char* folder)
{
    const auto failed = [](const char* what) { return std::string(what) + ": " + std::strerror(errno); };
    // A mount namespace of this program's own, so the view ends with it.
    if (::unshare(CLONE_NEWNS) != 0)
        return failed("unshare");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("private mounts");
    if (::mount(folder, folder, nullptr, MS_BIND, nullptr) != 0)
        return failed("bind mount");
    if (::mount(nullptr, folder, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return failed("read-only remount");
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    // Before the engine starts its thread: a program of several threads cannot leave its
    // mount namespace.
    if (argc == 3 && std::string(argv[1]) == "--read-only-view") {
        const std::string why = readOnlyView(argv[2]);
        std::cout << (why.empty() ? "ready" : "skip " + why) << std::endl;
        if (!why.empty())
            return 0;
    }
    TBDBF t;
    t.Init();
    t.ContainsRecordNoField = true;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "use") {
            std::string folder, table;
            in >> folder >> table;
            t.setDDFPath(folder);
            t.setTableName(table);
            std::cout << "ok" << std::endl;
        } else if (cmd == "create") {
            std::vector<std::string> fields = {"RecordNo|C|9", "IP|C|15", "Site|C|20", "VisitNo|C|5", "Page|C|40",
                "PageDate|D|8", "PageTime|C|8", "PageNo|C|4", "Status|N|3"};
            std::vector<std::string> keys = {"key0|IP + Site + VisitNo + PageNo||U|"};
            std::cout << t.Create(fields, keys) << std::endl;
        } else if (cmd == "open") {
            int mode = 0, readOnly = 0;
            in >> mode >> readOnly;
            t.setOpenMode(TBOpenMode(mode));
            t.OpenReadOnly = readOnly != 0;
            std::cout << t.OpenRecordSet() << std::endl;
        } else if (cmd == "insert") {
            std::string prefix;
            int from = 0, count = 0, r = 0;
            in >> prefix >> from >> count;
            for (int i = from; i < from + count; ++i)
                r = insertPage(t, prefix + std::to_string(i));
            std::cout << r << std::endl;
        } else if (cmd == "bulk") {
            std::string prefix;
            int from = 0, count = 0;
            in >> prefix >> from >> count;
            int r = t.beginBulk();
            for (int i = from; i < from + count && r == 0; ++i)
                r = insertPage(t, prefix + std::to_string(i));
            std::cout << r << std::endl;
        } else if (cmd == "endbulk") {
            std::cout << t.endBulk() << std::endl;
        } else if (cmd == "commit") {
            std::cout << t.Commit() << std::endl;
        } else if (cmd == "count") {
            std::cout << t.TotalRecords() << std::endl;
        } else if (cmd == "close") {
            std::cout << t.CloseRecordSet() << std::endl;
        } else if (cmd == "find") {
            std::string ip;
            in >> ip;
            std::cout << t.GetEqual(pad(ip, 15)) << std::endl;
        } else if (cmd == "kill") {
            std::cout << (t.KillDatabase(t.TableName()) ? 1 : 0) << std::endl;
        } else if (cmd == "reopen") {
            int count = 0, failed = 0, first = 0;
            in >> count;
            for (int i = 0; i < count; ++i) {
                if (const int r = t.OpenRecordSet(); r != 0 && failed++ == 0)
                    first = r;
                t.CloseRecordSet();
            }
            std::cout << failed << ' ' << first << std::endl;
        } else if (cmd == "stream") {
            std::string prefix;
            int every = 1;
            in >> prefix >> every;
            for (int total = 1;; ++total) {
                if (insertPage(t, prefix + std::to_string(total)) != 0)
                    return 1;
                if (total % every == 0 && t.Commit() == 0)
                    std::cout << "committed " << total << std::endl;
            }
        } else if (cmd == "write") {
            std::string mode, prefix;
            in >> mode >> prefix;
            return writeForEver(t, mode, prefix);
        } else if (cmd == "flood") {
            std::string prefix;
            int ms = 0;
            in >> prefix >> ms;
            timed(ms, [&](long n) { return insertPage(t, prefix + std::to_string(n)); });
            t.Commit();
        } else if (cmd == "scan") {
            int ms = 0;
            in >> ms;
            timed(ms, [&](long) { return t.GetFirst() < 0 || t.GetLast() < 0 || t.TotalRecords() < 0; });
        } else if (cmd == "quit") {
            break;
        } else {
            std::cout << "?" << std::endl;
        }
    }
    t.CloseRecordSet();
    t.Shutdown();
    return 0;
}
