// SPDX-License-Identifier: GPL-3.0-or-later
#include "MonitorWriter.h"

#include "core/visits/VisitTables.h"
#include "tablestore/TBDBF.h"

#include <array>

namespace ostrel::test {

// Writes fixture records by playing the monitor's part: each visit is put among the open visitors
// of the recording seams, handed to VisitDatabase by its index there, and taken out again. The
// constructor fills the settings and the site table before it opens the database, and site names
// are turned into 1-based numbers in the order given. The result of opening is kept in m_open,
// which callers check through open() before writing. Records are flushed by commit(), and the
// destructor closes a database that was opened.
MonitorWriter::MonitorWriter(const std::filesystem::path& dataFolder, const std::filesystem::path& machineStore,
    const std::filesystem::path& userStore, const std::vector<std::string>& siteNames)
    : m_log(dataFolder, m_clock), m_store(machineStore, userStore), m_registry(m_store), m_seams(m_log)
{
    m_settings.DDFPath = dataFolder.string() + "/";
    for (const std::string& name : siteNames) {
        m_sites.Sites.emplace_back();
        m_sites.Sites.back().Name = name;
        m_sites.Sites.back().ExReturnsLimit = 30000;  // no returning-visitor exceptions of their own
        m_sites.Sites.back().ExPagesLimit = 30000;
    }
    core::AddDefaultExTypes(m_seams.exTypes);
    m_db = std::make_unique<core::VisitDatabase>(
        m_seams.context(m_settings, m_sites, m_state, m_log, m_registry, m_branding));
    m_open = m_db->InitDatabase();
}

MonitorWriter::~MonitorWriter()
{
    if (m_open)
        m_db->CloseDatabase();
}

// The match is exact and the first one wins: with alpha, alpha2 and beta, "beta" gives 3. An
// unknown name gives 0, which is no site's number, so callers must pass a name given to the
// constructor.
int32_t MonitorWriter::siteNumber(const std::string& name) const
{
    for (int32_t i = 1; i <= m_sites.SiteCount(); ++i) {
        if (m_sites.site(i).Name == name)
            return i;
    }
    return 0;
}

namespace {

core::CurrentVisitor openVisit(const FixtureVisit& spec, int32_t site)
{
    core::CurrentVisitor v;
    v.SiteNumber = site;
    v.IPAddress = spec.ip;
    v.DNS = spec.dns.empty() ? spec.ip : spec.dns;
    v.Browser = spec.browser;
    v.IsSpider = !spec.spider.empty();
    v.SpiderName = spec.spider;
    v.Referrer = spec.referrer;
    v.CountryCode = spec.country;
    v.AlertRaised = spec.alertNo > 0;
    v.AlertNumber = spec.alertNo;
    v.FirstPage = spec.firstPage;
    v.CurrentPage = spec.firstPage;
    v.LastStatus = 200;
    // All three times begin at the start, so a visit without further pages has its last activity
    // at its start time.
    v.StartTime = v.LastHitTime = v.PageTime = spec.start;
    // The first page counts already; a visit with two further pages ends at 3.
    v.PagesSeen = 1;
    return v;
}

}  // namespace

// visit() keeps no visitor open, so the visitor is rebuilt here from the same spec. visitNo must
// be the number visit() returned, since a rebuilt visitor has none of its own.
void MonitorWriter::end(const FixtureVisit& spec, int32_t visitNo)
{
    core::CurrentVisitor v = openVisit(spec, siteNumber(spec.site));
    v.VisitNumber = visitNo;
    const int32_t index = m_seams.visitors.add(std::move(v));
    m_db->UpdateVisitInDatabase(index);
    // v has been moved from, so the key is read from the stored entry, and copied because remove()
    // takes that entry away.
    const std::array<std::string, 1> keys{m_seams.visitors[index].Key};
    m_seams.visitors.remove(keys);
}

// The order matters: the visitor and visit are recorded before their pages, and the visit number
// is read back from the entry after the database calls, as openVisit() sets none.
int32_t MonitorWriter::visit(const FixtureVisit& spec)
{
    const int32_t index = m_seams.visitors.add(openVisit(spec, siteNumber(spec.site)));
    m_db->UpdateVisitor(index, false);
    m_db->AddVisitToDatabase(index);
    m_db->AddPageToDatabase(index);
    for (const auto& [page, seconds] : spec.pages) {
        core::CurrentVisitor& open = m_seams.visitors[index];
        open.CurrentPage = page;
        // Seconds count from the start of the visit, not from the page before: with a start of
        // 11:00:00, pages at 30 and 90 fall at 11:00:30 and 11:01:30.
        open.PageTime = open.LastHitTime = spec.start.addSeconds(seconds);
        ++open.PagesSeen;
        m_db->AddPageToDatabase(index);
    }
    core::CurrentVisitor& open = m_seams.visitors[index];
    open.HackRaised = spec.hack;
    const int32_t visitNo = open.VisitNumber;
    if (spec.ended)
        m_db->UpdateVisitInDatabase(index);
    const std::array<std::string, 1> keys{open.Key};
    m_seams.visitors.remove(keys);
    return visitNo;
}

void MonitorWriter::exception(const std::string& site, int16_t number, values::Date time,
    std::optional<values::Variant> value, const std::string& ip, int32_t visitNo)
{
    m_db->AddException(siteNumber(site), number, time, std::move(value), ip, visitNo);
}

void MonitorWriter::friendlyName(const std::string& ip, const std::string& name) { m_db->ChangeFriendlyName(ip, name); }

void MonitorWriter::daySummary(const std::string& site, values::Date day, int32_t visitors, int32_t alerts,
    int32_t spiders, int32_t exceptions, int32_t downloads)
{
    // UpdateDaySummaries() takes no arguments, so the counts and the day must be in the site table
    // and the state before the call. They stay there afterwards.
    core::SiteRecord& record = m_sites.site(siteNumber(site));
    record.DayVisitors = visitors;
    record.DayAlerts = alerts;
    record.DaySpiders = spiders;
    record.DayExceptions = exceptions;
    record.DayDownloads = downloads;
    m_state.Today = day;
    m_db->UpdateDaySummaries();
}

void MonitorWriter::commit() { m_db->FlushDatabase(); }

void writeIpcc(const std::filesystem::path& dataFolder, const std::vector<std::pair<std::string, std::string>>& rows)
{
    tablestore::TBDBF writer;
    // The two results read in opposite ways: 0 from Init() stops the work, while 0 from Create()
    // lets the rows be written.
    if (writer.Init() == 0)
        return;
    writer.setDDFPath(dataFolder.string());
    writer.setTableName(core::VisitTables::IPCC.TableName);
    std::vector<std::string> fields = core::VisitTables::IPCC.FieldsList();
    std::vector<std::string> keys = core::VisitTables::IPCC.KeyList();
    if (writer.Create(fields, keys) == 0) {
        for (const auto& [ip, country] : rows) {
            writer.Clear();
            writer.setFieldValue("IP", ip);
            writer.setFieldValue("Country", country);
            writer.Insert();
        }
    }
    // Runs also when Create() did not return 0, so the engine is shut down once Init() has
    // succeeded.
    writer.CloseRecordSet();
    writer.Shutdown();
}

}  // namespace ostrel::test
