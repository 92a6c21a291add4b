// SPDX-License-Identifier: GPL-3.0-or-later
// Table store against SQLite at its best, on the visit database's own table shapes.
//   pages: N inserts into Pages, then N GetEqual searches on its key0 in random order, each
//          reading the record found.
//   mix:   the monitor's table work for N log lines of V visitors: GetEqual on Visitor (reading the
//          visitor found), a new visitor's Visitor and Visits records, GetEqual on Visits, a Pages
//          insert and an update of the visit's page count, last page and time on (the visit found
//          is written, not read).
// The TBDBF side works as the monitor does (Clear, fields by number, Insert, Update; commits once a
// second; WAL), and again in bulk mode, as a first scan or a rebuild fills its tables. The peer is SQLite as fast as it
// goes for the same records and keys: a new file without journal, synchronous OFF, 64 KiB pages, a cache as large as
// the tables, memory statistics off, each key as the primary key of a WITHOUT ROWID table (other tags as indexes), all
// writes in one transaction and all searches in one read transaction, hand-written prepared statements. Each side runs
// three times; the medians and their ratios are printed with the goals. Usage: tablestore_bench [lines [folder
// [raw|tbdbf|gap]]]; raw or tbdbf runs one side only (for profiling); gap runs the pages work and the mix on
// SQLite taken from its best to the table store's stored form one change at a time, beside TBDBF, to show which
// change costs what.
#include "core/visits/VisitTables.h"
#include "tablestore/DbfTable.h"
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

using ostrel::core::VisitTableDef;
using ostrel::tablestore::TBDBF;
using ostrel::values::Date;
using ostrel::values::Variant;
namespace VisitTables = ostrel::core::VisitTables;

namespace {

using Clock = std::chrono::steady_clock;

// Visitors in the mix: a busy site's day.
constexpr int VISITORS = 20000;
constexpr int RUNS = 3;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "tablestore_bench: %s failed\n", what);
        std::exit(1);
    }
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string digits(long n, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld", width, n);
    return buf;
}

std::string address(uint32_t visitor)
{
    const uint32_t a = visitor * 2654435761u;  // a bijection: every visitor its own address
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    return buf;
}

const char* const SITES[] = {"www.example.com", "shop.example.com", "blog.example.org", "intranet", "docs"};

struct Page {
    std::string ip, site, visitNo, page, pageTime, pageNo, pageKey;
};

// Ten pages for each of N/10 visitors, inserted in arrival order (addresses out of key order, as
// real traffic is).
std::vector<Page> makePages(size_t n)
{
    std::vector<Page> pages(n);
    for (size_t i = 0; i < n; ++i) {
        Page& p = pages[i];
        p.ip = address(uint32_t(i / 10));
        p.site = SITES[(i / 10) % 5];
        const int32_t visitNo = int32_t((i / 10) % 99999 + 1), pageNo = int32_t(i % 10 + 1);
        p.visitNo = VisitTables::visitNoText(visitNo);
        p.page = "/articles/" + std::to_string(i % 977) + "/index.html";
        p.pageTime =
            digits(long(i / 3600 % 24), 2) + ":" + digits(long(i / 60 % 60), 2) + ":" + digits(long(i % 60), 2);
        p.pageNo = VisitTables::pageNoText(pageNo);
        p.pageKey = VisitTables::pageRecordKey(p.ip, p.site, visitNo, pageNo);
    }
    return pages;
}

// One log line of the mix: its visitor and the page's number in that visitor's visit.
struct Line {
    uint32_t visitor;
    int pageNo;
    std::string page, time;
};

struct Visitor {
    std::string ip, site, visitorKey, visitKey;
};

std::vector<Line> makeLines(size_t n, std::vector<Visitor>& visitors)
{
    visitors.resize(VISITORS);
    for (uint32_t v = 0; v < VISITORS; ++v) {
        Visitor& vis = visitors[v];
        vis.ip = address(v);
        vis.site = SITES[v % 5];
        vis.visitorKey = VisitTables::visitorRecordKey(vis.ip, vis.site);
        vis.visitKey = VisitTables::visitRecordKey(vis.ip, vis.site, *Date::fromParts(2024, 3, 5), 1);
    }
    std::vector<int> seen(VISITORS, 0);
    std::mt19937 random(7);
    std::vector<Line> lines(n);
    for (size_t i = 0; i < n; ++i) {
        Line& l = lines[i];
        l.visitor = uint32_t(random() % VISITORS);
        l.pageNo = ++seen[l.visitor];
        l.page = "/articles/" + std::to_string(random() % 977) + "/index.html";
        l.time = digits(long(i / 3600 % 24), 2) + ":" + digits(long(i / 60 % 60), 2) + ":" + digits(long(i % 60), 2);
    }
    return lines;
}

struct Timings {
    double insert = 0, search = 0, mix = 0;
};

// --- TBDBF ------------------------------------------------------------------------------------

struct TbTable {
    TBDBF t;

    TbTable(int32_t engine, const std::string& folder, const VisitTableDef& def)
    {
        t.CBHandle = engine;
        t.setDDFPath(folder);
        t.setTableName(def.TableName);
        t.ContainsRecordNoField = def.ContainsRecordNoField;
        auto fields = def.FieldsList();
        auto keys = def.KeyList();
        check(t.Create(fields, keys, true) == 0, "Create");
    }
    ~TbTable() { t.CloseRecordSet(); }
};

Timings tbPages(const std::vector<Page>& pages, const std::vector<size_t>& order, const std::string& folder, bool bulk)
{
    const Date day = *Date::fromParts(2024, 3, 5);
    TBDBF engine;
    const int32_t handle = engine.Init();
    check(handle != 0, "Init");
    Timings out;
    {
        TbTable pg(handle, folder, VisitTables::Pages);
        TBDBF& t = pg.t;
        const int16_t ip = t.fieldNumber("IP"), site = t.fieldNumber("Site"), visitNo = t.fieldNumber("VisitNo"),
                      page = t.fieldNumber("Page"), pageDate = t.fieldNumber("PageDate"),
                      pageTime = t.fieldNumber("PageTime"), pageNo = t.fieldNumber("PageNo"),
                      status = t.fieldNumber("Status");
        auto start = Clock::now();
        if (bulk)
            check(t.beginBulk() == 0, "beginBulk");
        for (const Page& p : pages) {
            t.Clear();
            t.setFieldValueAt(ip, p.ip);
            t.setFieldValueAt(site, p.site);
            t.setFieldValueAt(visitNo, p.visitNo);
            t.setFieldValueAt(page, p.page);
            t.setFieldValueAt(pageDate, day);
            t.setFieldValueAt(pageTime, p.pageTime);
            t.setFieldValueAt(pageNo, p.pageNo);
            t.setFieldValueAt(status, int16_t(200));
            if (t.Insert() != 0)
                check(false, "Insert");
        }
        check((bulk ? t.endBulk() : t.Commit()) == 0, "Commit");
        // Until the table file holds it all, as the peer's time lasts until its file does.
        check(t.CloseRecordSet() == 0, "CloseRecordSet");
        out.insert = seconds(start);
        check(t.OpenRecordSet() == 0, "OpenRecordSet");

        size_t bytes = 0;
        start = Clock::now();
        for (size_t i : order) {
            if (t.GetEqual(pages[i].pageKey) != 0)
                check(false, "GetEqual");
            bytes += t.fieldValueAt(page).toString().size();
        }
        out.search = seconds(start);
        check(bytes > 0, "FieldValue");
        check(t.TotalRecords() == int32_t(pages.size()), "TotalRecords");
    }
    engine.Shutdown();
    return out;
}

double tbMix(const std::vector<Line>& lines, const std::vector<Visitor>& visitors, const std::string& folder, bool bulk)
{
    const Date day = *Date::fromParts(2024, 3, 5);
    TBDBF engine;
    const int32_t handle = engine.Init();
    check(handle != 0, "Init");
    double out;
    {
        TbTable vr(handle, folder, VisitTables::Visitor), vs(handle, folder, VisitTables::Visits),
            pg(handle, folder, VisitTables::Pages);
        // Field numbers, as a caller that writes the same fields for every line keeps them.
        const int16_t vrIp = vr.t.fieldNumber("IP"), vrSite = vr.t.fieldNumber("Site"),
                      vrVisits = vr.t.fieldNumber("Visits"), vrFirstDate = vr.t.fieldNumber("FirstVDate"),
                      vrFirstTime = vr.t.fieldNumber("FirstVTime"), vrLastDate = vr.t.fieldNumber("LastVDate"),
                      vrLastTime = vr.t.fieldNumber("LastVTime");
        const int16_t vsIp = vs.t.fieldNumber("IP"), vsSite = vs.t.fieldNumber("Site"),
                      vsActive = vs.t.fieldNumber("Active"), vsVisitNo = vs.t.fieldNumber("VisitNo"),
                      vsDate = vs.t.fieldNumber("VisitDate"), vsTime = vs.t.fieldNumber("VisitTime"),
                      vsFirstPage = vs.t.fieldNumber("FirstPage"), vsLastPage = vs.t.fieldNumber("LastPage"),
                      vsPagesSeen = vs.t.fieldNumber("PagesSeen"), vsMinsOn = vs.t.fieldNumber("MinsOn");
        const int16_t pgIp = pg.t.fieldNumber("IP"), pgSite = pg.t.fieldNumber("Site"),
                      pgVisitNo = pg.t.fieldNumber("VisitNo"), pgPage = pg.t.fieldNumber("Page"),
                      pgDate = pg.t.fieldNumber("PageDate"), pgTime = pg.t.fieldNumber("PageTime"),
                      pgPageNo = pg.t.fieldNumber("PageNo"), pgStatus = pg.t.fieldNumber("Status");
        const std::string visitNo = VisitTables::visitNoText(1);
        const auto start = Clock::now();
        if (bulk)
            check(vr.t.beginBulk() == 0 && vs.t.beginBulk() == 0 && pg.t.beginBulk() == 0, "beginBulk");
        for (const Line& l : lines) {
            const Visitor& v = visitors[l.visitor];
            if (vr.t.GetEqual(v.visitorKey) == 0) {
                check(vr.t.fieldValueAt(vrVisits).toLong().valueOr(0) == 1, "Visitor FieldValue");
            } else {
                vr.t.Clear();
                vr.t.setFieldValueAt(vrIp, v.ip);
                vr.t.setFieldValueAt(vrSite, v.site);
                vr.t.setFieldValueAt(vrVisits, int32_t(1));
                vr.t.setFieldValueAt(vrFirstDate, day);
                vr.t.setFieldValueAt(vrFirstTime, l.time);
                vr.t.setFieldValueAt(vrLastDate, day);
                vr.t.setFieldValueAt(vrLastTime, l.time);
                check(vr.t.Insert() == 0, "Visitor insert");
                vs.t.Clear();
                vs.t.setFieldValueAt(vsIp, v.ip);
                vs.t.setFieldValueAt(vsSite, v.site);
                vs.t.setFieldValueAt(vsActive, "Y");
                vs.t.setFieldValueAt(vsVisitNo, visitNo);
                vs.t.setFieldValueAt(vsDate, day);
                vs.t.setFieldValueAt(vsTime, l.time);
                vs.t.setFieldValueAt(vsFirstPage, l.page);
                check(vs.t.Insert() == 0, "Visits insert");
            }
            check(vs.t.GetEqual(v.visitKey) == 0, "Visits GetEqual");
            pg.t.Clear();
            pg.t.setFieldValueAt(pgIp, v.ip);
            pg.t.setFieldValueAt(pgSite, v.site);
            pg.t.setFieldValueAt(pgVisitNo, visitNo);
            pg.t.setFieldValueAt(pgPage, l.page);
            pg.t.setFieldValueAt(pgDate, day);
            pg.t.setFieldValueAt(pgTime, l.time);
            pg.t.setFieldValueAt(pgPageNo, VisitTables::pageNoText(l.pageNo));
            pg.t.setFieldValueAt(pgStatus, int16_t(200));
            check(pg.t.Insert() == 0, "Pages insert");
            vs.t.setFieldValueAt(vsLastPage, l.page);
            vs.t.setFieldValueAt(vsPagesSeen, int32_t(l.pageNo));
            vs.t.setFieldValueAt(vsMinsOn, VisitTables::minsOnText(l.pageNo * 7));
            check(vs.t.Update() == 0, "Visits update");
        }
        if (bulk)
            check(pg.t.endBulk() == 0 && vs.t.endBulk() == 0 && vr.t.endBulk() == 0, "endBulk");
        check(pg.t.CloseRecordSet() == 0 && vs.t.CloseRecordSet() == 0 && vr.t.CloseRecordSet() == 0, "Close");
        out = seconds(start);
    }
    engine.Shutdown();
    return out;
}

// --- SQLite ---------------------------------------------------------------------------------------

// One way of keeping the records in SQLite. FORMS starts with SQLite at its best (the bench's peer);
// each form after it adds one change to the one before, the last being what the table store does
// with its files.
struct Form {
    const char* name;
    bool rowid;    // records in record-number order, each key in an index (a tag) beside them
    int pageSize;  // bytes
    bool wal;      // WAL journal, synchronous NORMAL; else no journal, synchronous OFF
    int cacheKib;  // page cache of each connection
    bool batches;  // committed as the table store commits a load written flat out
};

const Form FORMS[] = {
    {"best", false, 65536, false, 1000000, false},
    {"+ key index", true, 65536, false, 1000000, false},
    {"+ 16K pages", true, 16384, false, 1000000, false},
    {"+ WAL", true, 16384, true, 1000000, false},
    {"+ 64MB cache", true, 16384, true, 64 * 1024, false},
    {"+ batches", true, 16384, true, 64 * 1024, true},
};
const Form& BEST = FORMS[0];

// The tables in both layouts. At its best each table is WITHOUT ROWID on its first key; the table
// store's layout has the record number, a deleted flag, the fields (f1.. in the tables' order) and
// one key column per tag with its index. Statements bind the same parameters in both layouts.
struct Layout {
    const char *visitor, *visits, *pages;
    const char *findVisitor, *addVisitor, *addVisit, *findVisit, *updateVisit, *addPage, *findPage;
};

const Layout BEST_LAYOUT = {
    "CREATE TABLE visitor(k0 TEXT PRIMARY KEY, recordno TEXT, ip TEXT, site TEXT, dns TEXT, name TEXT, visits INTEGER,"
    " country TEXT, firstvdate TEXT, firstvtime TEXT, lastvdate TEXT, lastvtime TEXT, browser TEXT, spider TEXT,"
    " spidert TEXT, hackcount INTEGER, flags TEXT) WITHOUT ROWID",
    "CREATE TABLE visits(k0 TEXT PRIMARY KEY, k1 TEXT, recordno TEXT, ip TEXT, site TEXT, active TEXT, alert TEXT,"
    " alertno INTEGER, visitno TEXT, visitdate TEXT, visittime TEXT, firstpage TEXT, lastpage TEXT, pagesseen INTEGER,"
    " minson TEXT, browser TEXT, spider TEXT, spidert TEXT, referrer TEXT, hackraised TEXT, flags TEXT) WITHOUT ROWID;"
    " CREATE INDEX visits_k1 ON visits(k1)",
    "CREATE TABLE pages(k0 TEXT PRIMARY KEY, recordno TEXT, ip TEXT, site TEXT, visitno TEXT, page TEXT, pagedate TEXT,"
    " pagetime TEXT, pageno TEXT, status INTEGER) WITHOUT ROWID",
    "SELECT * FROM visitor WHERE k0 = ?1",
    "INSERT INTO visitor(k0, recordno, ip, site, visits, firstvdate, firstvtime, lastvdate, lastvtime)"
    " VALUES (?1, ?6, ?3, ?4, 1, '20240305', ?5, '20240305', ?5)",
    "INSERT INTO visits(k0, k1, recordno, ip, site, active, visitno, visitdate, visittime, firstpage)"
    " VALUES (?1, ?2, ?9, ?4, ?5, 'Y', ?8, '20240305', ?6, ?7)",
    "SELECT k0 FROM visits WHERE k0 = ?1",
    "UPDATE visits SET lastpage = ?2, pagesseen = ?3, minson = ?4 WHERE k0 = ?1",
    "INSERT INTO pages VALUES (?1, ?9, ?3, ?4, ?5, ?6, '20240305', ?7, ?8, 200)",
    "SELECT * FROM pages WHERE k0 = ?1",
};

const Layout STORED_LAYOUT = {
    "CREATE TABLE records(recno INTEGER PRIMARY KEY, deleted INTEGER NOT NULL DEFAULT 0, f1 TEXT, f2 TEXT, f3 TEXT,"
    " f4 TEXT, f5 TEXT, f6 TEXT, f7 TEXT, f8 TEXT, f9 TEXT, f10 TEXT, f11 TEXT, f12 TEXT, f13 TEXT, f14 TEXT,"
    " f15 TEXT, f16 TEXT, k1 TEXT); CREATE UNIQUE INDEX tag1 ON records(k1) WHERE deleted = 0",
    "CREATE TABLE records(recno INTEGER PRIMARY KEY, deleted INTEGER NOT NULL DEFAULT 0, f1 TEXT, f2 TEXT, f3 TEXT,"
    " f4 TEXT, f5 TEXT, f6 TEXT, f7 TEXT, f8 TEXT, f9 TEXT, f10 TEXT, f11 TEXT, f12 TEXT, f13 TEXT, f14 TEXT,"
    " f15 TEXT, f16 TEXT, f17 TEXT, f18 TEXT, f19 TEXT, k1 TEXT, k2 TEXT);"
    " CREATE UNIQUE INDEX tag1 ON records(k1) WHERE deleted = 0; CREATE INDEX tag2 ON records(k2) WHERE deleted = 0",
    "CREATE TABLE records(recno INTEGER PRIMARY KEY, deleted INTEGER NOT NULL DEFAULT 0, f1 TEXT, f2 TEXT, f3 TEXT,"
    " f4 TEXT, f5 TEXT, f6 TEXT, f7 TEXT, f8 TEXT, f9 TEXT, k1 TEXT);"
    " CREATE UNIQUE INDEX tag1 ON records(k1) WHERE deleted = 0",
    "SELECT * FROM records WHERE k1 = ?1 AND deleted = 0",
    "INSERT INTO records(recno, deleted, f1, f2, f3, f6, f8, f9, f10, f11, k1)"
    " VALUES (?2, 0, ?6, ?3, ?4, 1, '20240305', ?5, '20240305', ?5, ?1)",
    "INSERT INTO records(recno, deleted, f1, f2, f3, f4, f7, f8, f9, f10, k1, k2)"
    " VALUES (?3, 0, ?9, ?4, ?5, 'Y', ?8, '20240305', ?6, ?7, ?1, ?2)",
    "SELECT recno FROM records WHERE k1 = ?1 AND deleted = 0",
    "UPDATE records SET f11 = ?2, f12 = ?3, f13 = ?4 WHERE recno = ?1",
    "INSERT INTO records(recno, deleted, f1, f2, f3, f4, f5, f6, f7, f8, f9, k1)"
    " VALUES (?2, 0, ?9, ?3, ?4, ?5, ?6, '20240305', ?7, ?8, 200, ?1)",
    "SELECT * FROM records WHERE k1 = ?1 AND deleted = 0",
};

void text(sqlite3_stmt* s, int i, const std::string& v)
{
    sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_STATIC);
}

void run(sqlite3_stmt* s, const char* what)
{
    if (sqlite3_step(s) != SQLITE_DONE)
        check(false, what);
    sqlite3_reset(s);
}

// Steps to the row and reads every column, as a search hands the record to the caller.
bool fetchRow(sqlite3_stmt* s, size_t& bytes)
{
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    if (found)
        for (int c = 0, n = sqlite3_column_count(s); c < n; ++c)
            bytes += size_t(sqlite3_column_bytes(s, c)) + (sqlite3_column_text(s, c) != nullptr);
    sqlite3_reset(s);
    return found;
}

// One table in a file of its own, written in one transaction or in the table store's batches.
class SqlTable {
public:
    // `ddl` makes a new file, which must not exist.
    SqlTable(const Form& f, const std::string& path, const char* ddl) : m_form(f)
    {
        check(sqlite3_open(path.c_str(), &m_db) == SQLITE_OK, "sqlite3_open");
        if (ddl) {
            exec("PRAGMA page_size = " + std::to_string(f.pageSize));
            if (f.rowid)
                exec("PRAGMA auto_vacuum = INCREMENTAL");
        }
        exec(f.wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = OFF");
        if (ddl)
            exec(ddl);
        exec(std::string("PRAGMA synchronous = ") + (f.wal ? "NORMAL" : "OFF"));
        exec("PRAGMA cache_size = -" + std::to_string(f.cacheKib));
        if (f.wal) {
            // Copied back after a few MB, as the table store's writer does.
            exec("PRAGMA journal_size_limit = 4194304");
            sqlite3_wal_autocheckpoint(m_db, f.batches ? 4194304 / f.pageSize : 0);
        }
        exec("BEGIN");
    }
    // Commits, and closes (the WAL copied back).
    ~SqlTable()
    {
        exec("COMMIT");
        for (sqlite3_stmt* s : m_statements)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    SqlTable(const SqlTable&) = delete;
    SqlTable& operator=(const SqlTable&) = delete;

    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) == SQLITE_OK, sql);
        m_statements.push_back(s);
        return s;
    }
    // Commits, copies the WAL back into the file, and opens the next transaction.
    void commitAll()
    {
        exec("COMMIT");
        if (m_form.wal)
            check(sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK,
                "checkpoint");
        exec("BEGIN");
    }
    void wrote()
    {
        using ostrel::tablestore::DbfTable;
        if (m_form.batches &&
            (++m_batch >= DbfTable::BATCH_WRITES || Clock::now() - m_batchStart >= DbfTable::COMMIT_INTERVAL)) {
            exec("COMMIT; BEGIN");
            m_batch = 0;
            m_batchStart = Clock::now();
        }
    }

private:
    void exec(const std::string& sql)
    {
        check(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, sql.c_str());
    }

    const Form& m_form;
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
    long m_batch = 0;
    Clock::time_point m_batchStart = Clock::now();
};

// Binds a page's record to the layouts' addPage statement.
void bindPage(sqlite3_stmt* s, const std::string& key, long recordNo, const std::string& number, const std::string& ip,
    const std::string& site, const std::string& visitNo, const std::string& page, const std::string& time,
    const std::string& pageNo)
{
    text(s, 1, key);
    sqlite3_bind_int64(s, 2, recordNo);
    text(s, 3, ip);
    text(s, 4, site);
    text(s, 5, visitNo);
    text(s, 6, page);
    text(s, 7, time);
    text(s, 8, pageNo);
    text(s, 9, number);
}

Timings sqlPages(
    const Form& f, const std::vector<Page>& pages, const std::vector<size_t>& order, const std::string& folder)
{
    const Layout& layout = f.rowid ? STORED_LAYOUT : BEST_LAYOUT;
    const std::string path = folder + "pages.db";
    std::filesystem::remove(path);
    Timings out;
    auto start = Clock::now();
    SqlTable pg(f, path, layout.pages);
    sqlite3_stmt* insert = pg.prepare(layout.addPage);
    long recordNo = 0;
    for (const Page& p : pages) {
        const std::string number = digits(++recordNo, 9);
        bindPage(insert, p.pageKey, recordNo, number, p.ip, p.site, p.visitNo, p.page, p.pageTime, p.pageNo);
        run(insert, "insert");
        pg.wrote();
    }
    pg.commitAll();
    out.insert = seconds(start);

    // In one read transaction, the cache as the load left it.
    sqlite3_stmt* select = pg.prepare(layout.findPage);
    size_t bytes = 0;
    start = Clock::now();
    for (size_t i : order) {
        text(select, 1, pages[i].pageKey);
        if (!fetchRow(select, bytes))
            check(false, "select");
    }
    out.search = seconds(start);
    check(bytes > 0, "columns");
    return out;
}

double sqlMix(
    const Form& f, const std::vector<Line>& lines, const std::vector<Visitor>& visitors, const std::string& folder)
{
    const Layout& layout = f.rowid ? STORED_LAYOUT : BEST_LAYOUT;
    for (const char* name : {"visitor.db", "visits.db", "pages.db"})
        std::filesystem::remove(folder + name);
    Clock::time_point start;
    {
        SqlTable vr(f, folder + "visitor.db", layout.visitor), vs(f, folder + "visits.db", layout.visits),
            pg(f, folder + "pages.db", layout.pages);
        sqlite3_stmt* findVisitor = vr.prepare(layout.findVisitor);
        sqlite3_stmt* addVisitor = vr.prepare(layout.addVisitor);
        sqlite3_stmt* addVisit = vs.prepare(layout.addVisit);
        sqlite3_stmt* findVisit = vs.prepare(layout.findVisit);
        sqlite3_stmt* updateVisit = vs.prepare(layout.updateVisit);
        sqlite3_stmt* addPage = pg.prepare(layout.addPage);
        const std::string visitNo = VisitTables::visitNoText(1);
        long visitorNo = 0, pageRecordNo = 0;
        size_t bytes = 0;
        start = Clock::now();
        for (const Line& l : lines) {
            const Visitor& v = visitors[l.visitor];
            text(findVisitor, 1, v.visitorKey);
            if (!fetchRow(findVisitor, bytes)) {
                const std::string number = digits(++visitorNo, 9);
                text(addVisitor, 1, v.visitorKey);
                sqlite3_bind_int64(addVisitor, 2, visitorNo);
                text(addVisitor, 3, v.ip);
                text(addVisitor, 4, v.site);
                text(addVisitor, 5, l.time);
                text(addVisitor, 6, number);
                run(addVisitor, "visitor insert");
                vr.wrote();
                const std::string byDate = VisitTables::siteKey(v.site) + "20240305" + visitNo;
                text(addVisit, 1, v.visitKey);
                text(addVisit, 2, byDate);
                sqlite3_bind_int64(addVisit, 3, visitorNo);
                text(addVisit, 4, v.ip);
                text(addVisit, 5, v.site);
                text(addVisit, 6, l.time);
                text(addVisit, 7, l.page);
                text(addVisit, 8, visitNo);
                text(addVisit, 9, number);
                run(addVisit, "visit insert");
                vs.wrote();
            }
            // The visit is found, not read: its record is written below.
            text(findVisit, 1, v.visitKey);
            if (sqlite3_step(findVisit) != SQLITE_ROW)
                check(false, "visit select");
            const int64_t visitRecno = sqlite3_column_int64(findVisit, 0);
            sqlite3_reset(findVisit);
            // Bound without a copy: they live until the insert ran.
            const std::string key = VisitTables::pageRecordKey(v.ip, v.site, 1, l.pageNo),
                              number = digits(++pageRecordNo, 9), pageNo = VisitTables::pageNoText(l.pageNo);
            bindPage(addPage, key, pageRecordNo, number, v.ip, v.site, visitNo, l.page, l.time, pageNo);
            run(addPage, "page insert");
            pg.wrote();
            const std::string minsOn = VisitTables::minsOnText(l.pageNo * 7);
            if (f.rowid)
                sqlite3_bind_int64(updateVisit, 1, visitRecno);
            else
                text(updateVisit, 1, v.visitKey);
            text(updateVisit, 2, l.page);
            sqlite3_bind_int(updateVisit, 3, l.pageNo);
            text(updateVisit, 4, minsOn);
            run(updateVisit, "visit update");
            vs.wrote();
        }
        check(bytes > 0, "columns");
    }
    return seconds(start);
}

// --- the runs -----------------------------------------------------------------------------------

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void printRow(const char* what, const std::vector<double>& raw, const std::vector<double>& tb, double goal)
{
    const double r = median(raw), t = median(tb);
    if (raw.empty() || tb.empty()) {
        std::printf("%-10s %11.3fs %11.3fs\n", what, r, t);
        return;
    }
    std::printf("%-10s %11.3fs %11.3fs %7.2fx   (goal <= %.1fx)%s\n", what, r, t, t / r, goal,
        t / r <= goal ? "" : "   MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    const size_t n = argc > 1 ? size_t(std::atol(argv[1])) : 1000000;
    std::string folder = argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "tablestore-bench").string();
    if (folder.back() != '/')
        folder += '/';
    const std::string only = argc > 3 ? argv[3] : "";
    // Before SQLite starts: no global mutex around every allocation for statistics nobody reads.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

    const std::vector<Page> pages = makePages(n);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    std::vector<Visitor> visitors;
    const std::vector<Line> lines = makeLines(n, visitors);

    std::vector<double> rawInsert, rawSearch, rawMixes, tbInsert, tbSearch, tbMixes, bulkInsert, bulkMixes;
    const auto fresh = [&folder] {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    };
    if (only == "gap") {
        constexpr size_t FORM_COUNT = std::size(FORMS);
        std::vector<double> formInsert[FORM_COUNT], formSearch[FORM_COUNT], formMixes[FORM_COUNT];
        for (int run = 0; run < RUNS; ++run) {
            for (size_t f = 0; f < FORM_COUNT; ++f) {
                fresh();
                const Timings t = sqlPages(FORMS[f], pages, order, folder);
                formInsert[f].push_back(t.insert);
                formSearch[f].push_back(t.search);
                fresh();
                formMixes[f].push_back(sqlMix(FORMS[f], lines, visitors, folder));
            }
            fresh();
            const Timings tb = tbPages(pages, order, folder, false);
            tbInsert.push_back(tb.insert);
            tbSearch.push_back(tb.search);
            fresh();
            tbMixes.push_back(tbMix(lines, visitors, folder, false));
        }
        std::filesystem::remove_all(folder);
        std::printf(
            "%zu records and log lines, median of %d runs; each line adds one change to the line above\n", n, RUNS);
        std::printf("%-14s %10s %7s %10s %7s %10s %7s\n", "", "insert", "ratio", "GetEqual", "ratio", "mix", "ratio");
        const double best[] = {median(formInsert[0]), median(formSearch[0]), median(formMixes[0])};
        const auto row = [&best](const char* name, const std::vector<double>& insert, const std::vector<double>& search,
                             const std::vector<double>& mix) {
            const double t[] = {median(insert), median(search), median(mix)};
            std::printf("%-14s %9.3fs %6.2fx %9.3fs %6.2fx %9.3fs %6.2fx\n", name, t[0], t[0] / best[0], t[1],
                t[1] / best[1], t[2], t[2] / best[2]);
        };
        for (size_t f = 0; f < FORM_COUNT; ++f)
            row(FORMS[f].name, formInsert[f], formSearch[f], formMixes[f]);
        row("TBDBF", tbInsert, tbSearch, tbMixes);
        return 0;
    }
    for (int run = 0; run < RUNS; ++run) {
        if (only != "tbdbf") {
            fresh();
            const Timings raw = sqlPages(BEST, pages, order, folder);
            rawInsert.push_back(raw.insert);
            rawSearch.push_back(raw.search);
            fresh();
            rawMixes.push_back(sqlMix(BEST, lines, visitors, folder));
        }
        if (only != "raw") {
            fresh();
            const Timings tb = tbPages(pages, order, folder, false);
            tbInsert.push_back(tb.insert);
            tbSearch.push_back(tb.search);
            fresh();
            bulkInsert.push_back(tbPages(pages, order, folder, true).insert);
            fresh();
            tbMixes.push_back(tbMix(lines, visitors, folder, false));
            fresh();
            bulkMixes.push_back(tbMix(lines, visitors, folder, true));
        }
    }
    std::filesystem::remove_all(folder);
    std::printf("%zu records and log lines (%d visitors), median of %d runs\n", n, VISITORS, RUNS);
    std::printf("%-10s %12s %12s %8s\n", "", "SQLite best", "TBDBF", "ratio");
    printRow("insert", rawInsert, tbInsert, 1.5);
    printRow("  bulk", rawInsert, bulkInsert, 1.5);
    printRow("GetEqual", rawSearch, tbSearch, 2.0);
    printRow("mix", rawMixes, tbMixes, 1.5);
    printRow("  bulk", rawMixes, bulkMixes, 1.5);
    return 0;
}
