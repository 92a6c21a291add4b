// SPDX-License-Identifier: GPL-3.0-or-later
// Table store against raw SQLite: N inserts into a table shaped like Pages (fields and the unique
// key0 tag "IP + Site + VisitNo + PageNo") through TBDBF, then N GetEqual searches; and the same
// work with hand-written SQLite prepared statements in one transaction (a table with the same
// columns and a unique index on the four key columns; WAL, synchronous NORMAL and a 16 MB page
// cache, as the table store uses) as the peer. The table store commits once a second as it
// always does, and checkpoints on its flusher thread.
// Prints each time and the ratio TBDBF / raw.
// Usage: tablestore_bench [records [folder [raw|tbdbf]]]; the last argument runs one side only
// (for profiling).
#include "tablestore/TBDBF.h"

#include "values/Date.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using ostrel::tablestore::TBDBF;
using ostrel::values::Date;
using ostrel::values::Variant;

namespace {

using Clock = std::chrono::steady_clock;

struct Page {
    std::string ip, site, visitNo, page, pageTime, pageNo, recordNo;
    int16_t status;
};

std::string pad(const std::string& s, size_t width)
{
    std::string out = s.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// Ten pages for each of N/10 visitors with addresses spread over the whole range, inserted in
// arrival order (addresses out of key order, as real traffic is).
std::vector<Page> makePages(size_t n)
{
    static const char* sites[] = {"www.example.com", "shop.example.com", "blog.example.org", "intranet", "docs"};
    std::vector<Page> pages(n);
    char buf[64];
    for (size_t i = 0; i < n; ++i) {
        const uint32_t a = uint32_t(i / 10) * 2654435761u;  // a bijection: every visitor its own address
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
        Page& p = pages[i];
        p.ip = buf;
        p.site = sites[(i / 10) % 5];
        std::snprintf(buf, sizeof buf, "%05zu", (i / 10) % 99999 + 1);
        p.visitNo = buf;
        p.page = "/articles/" + std::to_string(i % 977) + "/index.html";
        std::snprintf(buf, sizeof buf, "%02zu:%02zu:%02zu", (i / 3600) % 24, (i / 60) % 60, i % 60);
        p.pageTime = buf;
        std::snprintf(buf, sizeof buf, "%04zu", i % 10 + 1);
        p.pageNo = buf;
        std::snprintf(buf, sizeof buf, "%09zu", i + 1);
        p.recordNo = buf;
        p.status = int16_t(i % 7 == 0 ? 404 : 200);
    }
    return pages;
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "tablestore_bench: %s failed\n", what);
        std::exit(1);
    }
}

struct Timings {
    double insert = 0, search = 0;
};

Timings runTbdbf(const std::vector<Page>& pages, const std::vector<size_t>& order, const std::string& folder)
{
    const Date day = *Date::fromParts(2024, 3, 5);
    std::vector<std::string> keys;
    keys.reserve(pages.size());
    for (const Page& p : pages)
        keys.push_back(pad(p.ip, 15) + pad(p.site, 20) + p.visitNo + p.pageNo);

    TBDBF t;
    check(t.Init() != 0, "Init");
    t.setDDFPath(folder);
    t.setTableName("Pages");
    t.ContainsRecordNoField = true;
    std::vector<std::string> fields = {"RecordNo|C|9", "IP|C|15", "Site|C|20", "VisitNo|C|5", "Page|C|40",
        "PageDate|D|8", "PageTime|C|8", "PageNo|C|4", "Status|N|3"};
    std::vector<std::string> tags = {"key0|IP + Site + VisitNo + PageNo||U|"};
    check(t.Create(fields, tags, true) == 0, "Create");

    Timings out;
    auto start = Clock::now();
    for (const Page& p : pages) {
        t.Clear();
        t.setFieldValue("IP", p.ip);
        t.setFieldValue("Site", p.site);
        t.setFieldValue("VisitNo", p.visitNo);
        t.setFieldValue("Page", p.page);
        t.setFieldValue("PageDate", day);
        t.setFieldValue("PageTime", p.pageTime);
        t.setFieldValue("PageNo", p.pageNo);
        t.setFieldValue("Status", p.status);
        if (t.Insert() != 0)
            check(false, "Insert");
    }
    check(t.Commit() == 0, "Commit");
    out.insert = seconds(start);

    start = Clock::now();
    for (size_t i : order)
        if (const int r = t.GetEqual(keys[i]); r != 0) {
            std::fprintf(stderr, "GetEqual(\"%s\") of record %zu gave %d\n", keys[i].c_str(), i + 1, r);
            check(false, "GetEqual");
        }
    out.search = seconds(start);
    check(t.TotalRecords() == int32_t(pages.size()), "TotalRecords");
    t.CloseRecordSet();
    t.Shutdown();
    return out;
}

Timings runRaw(const std::vector<Page>& pages, const std::vector<size_t>& order, const std::string& folder)
{
    const std::string path = folder + "raw.db";
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite3_open");
    check(sqlite3_exec(db,
              "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -16000;"
              "CREATE TABLE pages(recordno TEXT, ip TEXT, site TEXT, visitno TEXT, page TEXT, pagedate TEXT,"
              " pagetime TEXT, pageno TEXT, status INTEGER);"
              "CREATE UNIQUE INDEX key0 ON pages(ip, site, visitno, pageno);",
              nullptr, nullptr, nullptr) == SQLITE_OK,
        "schema");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(
              db, "INSERT INTO pages VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)", -1, &insert, nullptr) == SQLITE_OK,
        "prepare insert");
    const auto text = [](sqlite3_stmt* s, int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_STATIC);
    };
    Timings out;
    auto start = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const Page& p : pages) {
        text(insert, 1, p.recordNo);
        text(insert, 2, p.ip);
        text(insert, 3, p.site);
        text(insert, 4, p.visitNo);
        text(insert, 5, p.page);
        sqlite3_bind_text(insert, 6, "20240305", 8, SQLITE_STATIC);
        text(insert, 7, p.pageTime);
        text(insert, 8, p.pageNo);
        sqlite3_bind_int(insert, 9, p.status);
        if (sqlite3_step(insert) != SQLITE_DONE)
            check(false, "raw insert");
        sqlite3_reset(insert);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "raw commit");
    out.insert = seconds(start);

    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT * FROM pages WHERE ip = ?1 AND site = ?2 AND visitno = ?3 AND pageno = ?4", -1,
              &select, nullptr) == SQLITE_OK,
        "prepare select");
    size_t bytes = 0;
    start = Clock::now();
    for (size_t i : order) {
        const Page& p = pages[i];
        text(select, 1, p.ip);
        text(select, 2, p.site);
        text(select, 3, p.visitNo);
        text(select, 4, p.pageNo);
        if (sqlite3_step(select) != SQLITE_ROW)
            check(false, "raw select");
        for (int c = 0; c < 9; ++c)  // the record's values, as a search hands them to the caller
            bytes += size_t(sqlite3_column_bytes(select, c)) + (sqlite3_column_text(select, c) != nullptr);
        sqlite3_reset(select);
    }
    out.search = seconds(start);
    check(bytes > 0, "raw columns");
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(db);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const size_t n = argc > 1 ? size_t(std::atol(argv[1])) : 1000000;
    std::string folder = argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "tablestore-bench").string();
    if (folder.back() != '/')
        folder += '/';
    std::filesystem::create_directories(folder);

    const std::vector<Page> pages = makePages(n);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(42));

    const std::string only = argc > 3 ? argv[3] : "";
    const Timings raw = only == "tbdbf" ? Timings{1, 1} : runRaw(pages, order, folder);
    const Timings tb = only == "raw" ? Timings{1, 1} : runTbdbf(pages, order, folder);
    std::printf("%zu records, Pages shape, folder %s\n", n, folder.c_str());
    std::printf("%-10s %12s %12s %8s\n", "", "raw SQLite", "TBDBF", "ratio");
    std::printf(
        "%-10s %11.3fs %11.3fs %7.2fx   (goal <= 2x)\n", "insert", raw.insert, tb.insert, tb.insert / raw.insert);
    std::printf(
        "%-10s %11.3fs %11.3fs %7.2fx   (goal <= 3x)\n", "GetEqual", raw.search, tb.search, tb.search / raw.search);
    std::filesystem::remove_all(folder);
    return 0;
}
