// SPDX-License-Identifier: GPL-3.0-or-later
// See VisitDatabase.h. Visits, pages and downloads: the records of an open visit, written from
// its CurrentVisitor as the line decoder and the idle sweep call in. Reads the visitor and its
// site; writes nothing of them but the site's DayDownloads and the visitor's HackCount.
#include "VisitDatabase.h"

#include "tablestore/EngineError.h"
#include "values/FixedText.h"
#include "values/Saturating.h"
#include "values/VbConversions.h"

#include <algorithm>
#include <utility>

namespace ostrel::core {

namespace {

using namespace VisitTables;

/// The file name of a requested page: after its last "/", then after the last "\".
std::string_view downloadName(std::string_view page)
{
    if (const size_t slash = page.rfind('/'); slash != std::string_view::npos)
        page.remove_prefix(slash + 1);
    if (const size_t backslash = page.rfind('\\'); backslash != std::string_view::npos)
        page.remove_prefix(backslash + 1);
    return page;
}

}  // namespace

std::pair<CurrentVisitor*, SiteRecord*> VisitDatabase::visitorAndSite(int32_t index)
{
    if (!m_context.visitors.valid(index))
        return {nullptr, nullptr};
    CurrentVisitor& visitor = m_context.visitors[index];
    if (visitor.SiteNumber < 1 || visitor.SiteNumber > m_context.sites.SiteCount())
        return {nullptr, nullptr};
    return {&visitor, &m_context.sites.site(visitor.SiteNumber)};
}

void VisitDatabase::setFields(
    tablestore::TBDBF& control, std::initializer_list<std::pair<std::string_view, values::Variant>> fields)
{
    for (const auto& [name, value] : fields)
        control.setFieldValue(name, value);
}

void VisitDatabase::rewriteFound(tablestore::TBDBF& control)
{
    // A Clear whose Insert failed leaves NewRec set, and Update would then write nothing.
    control.NewRec = false;
    LastTableResult = checked(control, control.Update(), "f.UpdateRecord");
}

void VisitDatabase::saveRecord(tablestore::TBDBF& control, bool isNew)
{
    if (isNew)
        LastTableResult = checked(control, control.Insert(), "f.AddRecord");
    else
        rewriteFound(control);
}

void VisitDatabase::insertUnlessFound(tablestore::TBDBF& control, std::string_view key,
    std::initializer_list<std::pair<std::string_view, values::Variant>> fields)
{
    LastTableResult = control.GetEqual(key);
    // Found, or the search failed: the record is not written a second time.
    if (LastTableResult <= 0)
        return;
    control.Clear();
    setFields(control, fields);
    LastTableResult = checked(control, control.Insert(), "f.AddRecord");
}

void VisitDatabase::insertUnique(
    tablestore::TBDBF& control, std::initializer_list<std::pair<std::string_view, values::Variant>> fields)
{
    // The table's unique tag refuses a record that is there already (lines read again), which
    // leaves the table as a search that found it would have: one statement instead of two.
    control.Clear();
    setFields(control, fields);
    LastTableResult = checked(control, control.Insert(), "f.AddRecord");
}

void VisitDatabase::AddVisitToDatabase(int32_t index)
{
    if (!m_databaseOpen)
        return;
    auto [visitor, site] = visitorAndSite(index);
    if (!visitor)
        return;
    const CurrentVisitor& v = *visitor;

    std::string key = visitRecordKey(v.IPAddress, site->Name, v.StartTime, v.VisitNumber);
    if (m_pendingIndex.contains(key))
        return;
    if (m_pendingVisits.empty())
        m_pendingSince = std::chrono::steady_clock::now();
    m_pendingIndex.emplace(key, m_pendingVisits.size());
    m_pendingVisits.push_back({std::move(key), v.IPAddress, site->Name, v.AlertRaised, v.AlertNumber, v.VisitNumber,
        v.StartTime, v.FirstPage, v.Browser, v.IsSpider, v.SpiderName, shortReferrer(v.Referrer)});
    savePendingIfDue();
}

void VisitDatabase::setVisitStart(const PendingVisit& p)
{
    setFields(TBVISITS,
        {
            {"IP", storedAddress(p.ip)},
            {"Site", p.site},
            {"Alert", yesNo(p.alert)},
            {"AlertNo", p.alertNo},
            {"VisitNo", visitNoText(p.visitNo)},
            {"VisitDate", p.start.dateOnly()},
            {"VisitTime", timeText(p.start)},
            {"FirstPage", p.firstPage},
            {"LastPage", p.firstPage},
            {"Browser", p.browser},
            {"Spider", yesNo(p.spider)},
            {"SpiderT", p.spiderName},
            {"Referrer", p.referrer},
            {"PagesSeen", 1},
            {"Active", "Y"},
        });
}

void VisitDatabase::setVisitEnd(const CurrentVisitor& v)
{
    setFields(TBVISITS,
        {
            {"LastPage", v.CurrentPage},
            {"PagesSeen", v.PagesSeen},
            {"MinsOn", minsOnText(values::Date::elapsedSeconds(v.StartTime, v.LastHitTime))},
            {"Active", "N"},
            {"HackRaised", yesNo(v.HackRaised)},
            {"Flags", yesNo(!v.FriendlyName.empty()) + yesNo(!v.GroupName.empty())},
        });
}

void VisitDatabase::savePendingIfDue()
{
    // Another program sees a visit within about a second of its start.
    constexpr auto PENDING_KEPT = std::chrono::seconds(1);
    if (!m_pendingVisits.empty() && std::chrono::steady_clock::now() - m_pendingSince >= PENDING_KEPT) {
        savePendingVisits();
        // At once, not up to a second later with the table store's own commit.
        (void)checked(TBVISITS, TBVISITS.Commit(), "f.FlushDatabase");
    }
}

void VisitDatabase::savePendingVisits()
{
    if (m_pendingVisits.empty())
        return;
    std::vector<PendingVisit> pending = std::exchange(m_pendingVisits, {});
    m_pendingIndex.clear();
    if (!m_databaseOpen)
        return;
    for (const PendingVisit& visit : pending) {
        if (visit.key.empty())
            continue;
        // A record there already (lines read again) is refused by the unique tag.
        TBVISITS.Clear();
        setVisitStart(visit);
        LastTableResult = checked(TBVISITS, TBVISITS.Insert(), "f.AddRecord");
    }
}

void VisitDatabase::AddPageToDatabase(int32_t index)
{
    auto [visitor, site] = visitorAndSite(index);
    if (!visitor) {
        m_context.errors.ReportError("F.AddPageToDatabase", false, values::subscriptError());
        return;
    }
    const CurrentVisitor& v = *visitor;
    savePendingIfDue();

    // The same page number of a visit is never stored twice (lines read again).
    insertUnique(TBPG,
        {
            {"IP", storedAddress(v.IPAddress)},
            {"Site", site->Name},
            {"VisitNo", visitNoText(v.VisitNumber)},
            {"Page", v.CurrentPage},
            {"PageNo", pageNoText(v.PagesSeen)},
            {"PageDate", v.PageTime.dateOnly()},
            {"PageTime", timeText(v.PageTime)},
            {"Status", v.LastStatus},
        });
}

void VisitDatabase::AddDownload(int32_t index)
{
    auto [visitor, site] = visitorAndSite(index);
    if (!visitor) {
        m_context.errors.ReportError("F.AddDownload", false, values::subscriptError());
        return;
    }
    CurrentVisitor& v = *visitor;
    // Every download counts for the day, also those of a visit that has one recorded.
    values::raiseCounter(site->DayDownloads);
    // One search per visit: at its first download, which an earlier run may have recorded.
    if (v.DownloadRecorded)
        return;

    insertUnlessFound(TBDL, visitDownloadsKey(v.IPAddress, site->Name, v.VisitNumber),
        {
            {"IP", storedAddress(v.IPAddress)},
            {"Site", site->Name},
            {"VisitDate", v.PageTime.dateOnly()},
            {"VisitTime", timeText(v.PageTime)},
            {"VisitNo", visitNoText(v.VisitNumber)},
            {"Download", std::string(downloadName(v.CurrentPage))},
            {"Status", v.LastStatus},
        });
    v.DownloadRecorded = LastTableResult == 0;
}

void VisitDatabase::UpdateVisitInDatabase(int32_t index)
{
    if (!m_databaseOpen)
        return;
    auto [visitor, site] = visitorAndSite(index);
    if (!visitor)
        return;
    const CurrentVisitor& v = *visitor;

    const std::string key = visitRecordKey(v.IPAddress, site->Name, v.StartTime, v.VisitNumber);
    if (const auto pending = m_pendingIndex.find(key); pending != m_pendingIndex.end()) {
        PendingVisit& visit = m_pendingVisits[pending->second];
        TBVISITS.Clear();
        setVisitStart(visit);
        setVisitEnd(v);
        LastTableResult = checked(TBVISITS, TBVISITS.Insert(), "f.AddRecord");
        visit.key.clear();
        m_pendingIndex.erase(pending);
        // A record an earlier run wrote (lines read again) is completed below.
        if (LastTableResult != tablestore::R4_UNIQUE)
            return;
    }

    LastTableResult = TBVISITS.GetEqual(key);
    if (LastTableResult != 0)
        return;
    setVisitEnd(v);
    rewriteFound(TBVISITS);
}

void VisitDatabase::UpdateHackCount(int32_t index)
{
    auto [visitor, site] = visitorAndSite(index);
    if (!visitor) {
        m_context.errors.ReportError("F.UpdateHackCount", false, values::subscriptError());
        return;
    }

    LastTableResult = TBVIS.GetEqual(visitorRecordKey(visitor->IPAddress, site->Name));
    if (LastTableResult != 0)
        return;

    const int32_t stored = TBVIS.FieldValue("HackCount").toLong().valueOr(0);
    // A line a flush cut short by a crash may have stored: its raise is in the table when the
    // table holds the count that flush wrote. (Counts only grow, so a later flush's is higher.)
    if (site->UncertainTo > 0 && site->LastReadPos <= site->UncertainTo) {
        for (const HackRaise& raise : m_raisesInDoubt) {
            if (raise.site == site->Name && raise.address == visitor->IPAddress &&
                (raise.to == 0 || site->LastReadPos <= raise.to) && stored >= raise.count) {
                visitor->HackCount = stored;
                return;
            }
        }
    }
    const int32_t count = std::min(values::saturatingAdd(stored, 1), MAX_HACK_COUNT);
    TBVIS.setFieldValue("HackCount", count);
    visitor->HackCount = count;
    rewriteFound(TBVIS);
    // Named copies: a lambda may not capture the structured bindings with every compiler the
    // project builds with.
    const std::string& siteName = site->Name;
    const std::string& address = visitor->IPAddress;
    auto kept = std::find_if(m_hackRaises.begin(), m_hackRaises.end(),
        [&](const HackRaise& raise) { return raise.site == siteName && raise.address == address; });
    if (kept == m_hackRaises.end())
        m_hackRaises.push_back({site->Name, visitor->IPAddress, count});
    else
        kept->count = count;
}

}  // namespace ostrel::core
