// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogLineDecoder.h"

#include "core/grid/VisitorPages.h"
#include "engine/LiveGrids.h"
#include "engine/dns/ReverseDNS.h"
#include "engine/scan/AlertRuleMatch.h"
#include "engine/scan/HitTests.h"
#include "engine/scan/RobotsCache.h"
#include "engine/scan/VisitorGroups.h"
#include "engine/visitors/AlertRows.h"
#include "engine/visitors/VisitEnd.h"
#include "engine/visitors/VisitorEvents.h"
#include "values/FixedText.h"
#include "values/Saturating.h"

#include <algorithm>
#include <limits>

namespace ostrel::engine {

namespace {

// Log types, as the site's Type holds them.
constexpr int16_t TYPE_NCSA = 2;
constexpr int16_t TYPE_PROXY = 3;
constexpr int16_t TYPE_ISA = 5;

// Exceptions a single hit can raise.
constexpr int16_t EX_UNKNOWN_BROWSER = 900;
constexpr int16_t EX_NEW_ROBOT = 902;
constexpr int16_t EX_PAGE_TOO_LONG = 134;
constexpr int16_t EX_MANY_404 = 161;
constexpr int16_t EX_PATH_TRICK = 160;
constexpr int16_t EX_PUT = 162;
constexpr int16_t EX_DELETE = 163;
constexpr int16_t EX_MANY_PAGES = 131;
constexpr int16_t EX_LONG_VISIT = 130;
constexpr int16_t EX_HACKER = 165;

/// What a requested file type does to the visit: its exception (0 for none), whether it is a
/// download, and what it adds to the hack score when the request failed.
struct FileTypeRow {
    std::string_view extension;
    int16_t exception;
    bool download;
    int32_t failedHack;
};
constexpr FileTypeRow FILE_TYPES[] = {
    {"exe", 150, true, 2},
    {"dll", 151, true, 2},
    {"bat", 152, false, 0},
    {"vbs", 153, false, 0},
    {"zip", 0, true, 0},
    {"pdf", 0, true, 0},
};

/// Path tricks that climb out of the site's folders, as logged (case-sensitive).
constexpr std::string_view PATH_TRICKS[] = {"../", "..%2F", ".%5c."};

/// The query part of a request: the text after the first "?", and the page before it.
void cutQuery(std::string& page, std::string& query, bool keepQuery)
{
    const size_t mark = page.find('?');
    if (mark == std::string::npos) {
        query.clear();
        return;
    }
    if (keepQuery)
        query.assign(page, mark + 1);
    else
        query.clear();
    page.resize(mark);
}

void eraseQuotes(std::string& text) { std::erase(text, '"'); }

}  // namespace

void LogLineDecoder::beginScan(int32_t, LogScanState& scan)
{
    ClearHit(scan);
    const auto& settings = m_context.settings;
    scan.TimeOffsetSeconds = settings.GMTBaisUseSystem ? scan.SystemTimeOffsetSeconds : settings.GMTBais;
}

void LogLineDecoder::SplitLine(std::string_view line, int32_t siteNumber, LogScanState& scan)
{
    if (siteNumber < 1 || siteNumber > m_context.sites.SiteCount())
        return;
    core::SiteRecord& site = m_context.sites.site(siteNumber);
    try {
        followCatchUp(scan);
        ClearHit(scan);
        values::Date time;
        if (!readFields(line, site, scan, time) || !readPage(site, scan))
            return;
        const LogColumns& columns = scan.columns;
        LogHit& hit = scan.hit;
        if (columns.ColClientIP >= 0 && size_t(columns.ColClientIP) < scan.fields.size())
            hit.ClientIP.assign(scan.fields[size_t(columns.ColClientIP)]);
        if (IsExcluded(hit.ClientIP, hit.Page, site))
            return;
        readOtherFields(site.Type, scan);
        sweepByLogTime(siteNumber, site, time);

        m_alertRule = 0;
        int32_t index = findVisit(siteNumber, site, hit, time);
        if (index < 0)
            return;
        if (index == 0)
            index = NewVisitor(siteNumber, site, scan, time);
        if (index > 0)
            countHit(index, site, scan, time, line);
    } catch (const std::exception& e) {
        // A line must never stop the scan; the program log says which line failed and why.
        m_context.errors.ReportError("SplitLine", false, {values::ERR_INTERNAL, e.what()});
    }
}

void LogLineDecoder::endScan(int32_t, LogScanState& scan)
{
    if (scan.gridsCatchingUp) {
        scan.gridsCatchingUp = false;
        m_context.liveGrids.endCatchUp();
    }
}

void LogLineDecoder::followCatchUp(LogScanState& scan)
{
    const bool catchingUp = scan.catchingUp();
    if (catchingUp != scan.gridsCatchingUp) {
        scan.gridsCatchingUp = catchingUp;
        catchingUp ? m_context.liveGrids.beginCatchUp() : m_context.liveGrids.endCatchUp();
    }
    if (catchingUp)
        m_context.liveGrids.catchUpLine();
}

bool LogLineDecoder::readFields(std::string_view line, core::SiteRecord& site, LogScanState& scan, values::Date& time)
{
    splitFields(line, site.Separator, scan);
    const LogColumns& columns = scan.columns;
    LogHit& hit = scan.hit;
    const auto field = [&scan](int16_t column) -> std::optional<std::string_view> {
        if (column < 0 || size_t(column) >= scan.fields.size())
            return std::nullopt;
        return scan.fields[size_t(column)];
    };

    if (columns.ColDate < 0) {
        hit.HitDate = m_context.clock.now().dateOnly();
    } else if (const auto text = field(columns.ColDate)) {
        if (site.Type == TYPE_NCSA) {
            if (const auto when = readNcsaDateTime(*text)) {
                hit.HitDate = when->dateOnly();
                hit.HitTime = when->timeOfDay();
            }
            // The logged time is the server's local time in its zone: back to UTC, then to ours.
            if (m_context.settings.GMTBaisUseSystem)
                if (const auto zoneText = field(int16_t(columns.ColDate + 1)))
                    if (const auto zone = readNcsaZone(*zoneText))
                        scan.TimeOffsetSeconds = scan.SystemTimeOffsetSeconds - *zone;
        } else {
            if (const auto date = readDate(*text, site.Type))
                hit.HitDate = *date;
            if (site.Type == 1 || site.Type == TYPE_PROXY)
                scan.TimeOffsetSeconds = 0;
        }
    }
    if (const auto text = field(columns.ColTime))
        if (const auto when = readTime(*text))
            hit.HitTime = *when;

    time = hit.HitDate.dateOnly().addSeconds(hit.HitTime.timeSeconds() + scan.TimeOffsetSeconds);
    if (!m_dayChange && holdForRollOver(time)) {
        scan.lineHeld = true;
        return false;
    }
    site.LastReadPos = decltype(site.LastReadPos)(scan.CurrentReadPos);
    if (time.dateOnly() != m_context.state.Today.dateOnly()) {
        if (!m_dayChange)
            return false;
        m_dayChange(time.dateOnly());
    }
    site.LastReadDateTime = time;
    // The day's re-read after a restart begins here, so the day's first line must be part of it.
    if (site.LastReadPosDay == 0)
        site.LastReadPosDay =
            decltype(site.LastReadPosDay)(scan.LineStartPos > 0 ? scan.LineStartPos : scan.CurrentReadPos);
    if (site.Rereading && site.LastReadPos > site.ResumePos)
        site.ResumePos = 0;
    // The robots an earlier run learned today were unknown to it until it met them; past its
    // lines they are known again.
    if (site.ResumePos == 0 && m_context.robots.settingAside())
        m_context.robots.knowAgain(site.Name);
    return true;
}

bool LogLineDecoder::holdForRollOver(values::Date time) const
{
    // The day rolls over at 00:01 (its summaries and reports of the day just ended come first);
    // a line of the next day met before then waits in the log instead of being dropped as another
    // day's. Near midnight too, for a server whose clock runs a little ahead of this one.
    const values::Date today = m_context.state.Today.dateOnly();
    const values::Date nextDay = today.addDays(1);
    if (time.dateOnly() != nextDay)
        return false;
    const values::Date now = m_context.clock.now();
    return now >= nextDay.addMinutes(-ROLL_OVER_HOLD_MINUTES);
}

bool LogLineDecoder::readPage(core::SiteRecord& site, LogScanState& scan)
{
    const int16_t column = scan.columns.ColUriStem;
    // A line too short to hold a page is no hit.
    if (column < 0 || size_t(column) >= scan.fields.size())
        return false;
    LogHit& hit = scan.hit;
    hit.Page.assign(scan.fields[size_t(column)]);
    switch (site.Type) {
    case TYPE_NCSA:
        // The request carries its query; the page and its extension are the part before it.
        cutQuery(hit.Page, hit.Query, site.IncludeQuery);
        if (hit.Page == "/")
            hit.Page += site.HomePage;
        break;
    case TYPE_PROXY:
        cutQuery(hit.Page, hit.Query, true);
        break;
    case TYPE_ISA:
        if (const size_t slash = hit.Page.rfind('/'); slash != std::string::npos) {
            hit.Referrer.assign(hit.Page, 0, slash + 1);
            hit.Page.erase(0, slash + 1);
        }
        cutQuery(hit.Page, hit.Query, site.IncludeQuery);
        break;
    default:
        break;
    }

    const size_t dot = hit.Page.rfind('.');
    if (dot == std::string::npos) {
        m_extension.clear();
        return hit.Page.size() > 1;
    }
    m_extension.assign(hit.Page, dot + 1);
    std::transform(m_extension.begin(), m_extension.end(), m_extension.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (!isPageExtension(m_extension))
        return false;
    const std::string_view trimmed = values::trim(hit.Page);
    const size_t from = size_t(trimmed.data() - hit.Page.data()) + (trimmed.starts_with('/') ? 1 : 0);
    hit.Page.assign(hit.Page, from, trimmed.size() - (trimmed.starts_with('/') ? 1 : 0));
    return true;
}

bool LogLineDecoder::isPageExtension(std::string_view extension)
{
    // A short list (about twenty): comparing in place beats hashing a fresh key per line.
    const auto& list = m_context.settings.PageExtensions;
    return std::find(list.begin(), list.end(), extension) != list.end();
}

void LogLineDecoder::readOtherFields(int16_t type, LogScanState& scan)
{
    const LogColumns& columns = scan.columns;
    LogHit& hit = scan.hit;
    const auto text = [&scan](int16_t column, std::string& target) {
        if (column >= 0 && size_t(column) < scan.fields.size())
            target.assign(scan.fields[size_t(column)]);
    };
    const auto number = [&scan](int16_t column, int32_t& target) {
        if (column >= 0 && size_t(column) < scan.fields.size())
            if (const auto value = readNumber(scan.fields[size_t(column)]))
                target = *value;
    };
    text(columns.ColUriQuery, hit.Query);
    text(columns.ColReferrer, hit.Referrer);
    if (scan.hit.Referrer.starts_with('"'))
        eraseQuotes(hit.Referrer);
    if (type == TYPE_NCSA && columns.ColUserAgent >= 0 && size_t(columns.ColUserAgent) < scan.fields.size())
        hit.UserAgent.assign(JoinAgentFields(scan, m_agentBuffer));
    else
        text(columns.ColUserAgent, hit.UserAgent);
    text(columns.ColUserName, hit.UserName);
    number(columns.ColStatus, hit.Status);
    number(columns.ColWin32Status, hit.Win32Status);
    text(columns.ColMethod, hit.Method);
    eraseQuotes(hit.UserAgent);
}

int32_t LogLineDecoder::findVisit(int32_t siteNumber, core::SiteRecord& site, const LogHit& hit, values::Date time)
{
    // The visitor key built in a buffer kept from line to line: no allocation per line.
    m_key.assign(std::to_string(siteNumber));
    m_key += ':';
    m_key += hit.ClientIP;
    int32_t index = m_context.visitors.findKey(m_key);
    if (index == 0) {
        // A late line of the visit the idle sweep has just ended.
        if (site.LastIP == hit.ClientIP && site.LastTime >= time)
            return -1;
        index = m_context.groups.GetVisitorByGroup(siteNumber, hit.ClientIP);
    }
    // A first scan re-reads the day: a gap in the log's own times ends a visit.
    if (site.ScanCount == 1 && index != 0 &&
        values::Date::elapsedMinutes(m_context.visitors[index].LastHitTime, time) > m_context.settings.InactivityMins) {
        endVisit(index);
        index = 0;
    }
    // A proxy client moving to another web site begins a new visit.
    if (index != 0 && site.Type == TYPE_ISA && m_context.visitors[index].Referrer != hit.Referrer) {
        endVisit(index);
        index = 0;
    }
    return index;
}

void LogLineDecoder::sweepByLogTime(int32_t siteNumber, const core::SiteRecord& site, values::Date time)
{
    // The idle sweep waits while a scan runs, so a first scan reading a whole day would keep every
    // visitor of the day open until its end. Each minute of log time it ends what the sweep would
    // end by the log's own time at that point.
    if (site.ScanCount != 1)
        return;
    const int64_t minute = values::Date::minutesBetween(values::Date(), time);
    auto [swept, first] = m_sweptMinute.try_emplace(siteNumber, minute);
    if (!first && swept->second == minute)
        return;
    swept->second = minute;
    m_context.visitEnd.ScanToRemove();
}

void LogLineDecoder::endVisit(int32_t index)
{
    m_context.visitors[index].Ended = true;
    m_context.visitEnd.RemoveInactive();
}

int32_t LogLineDecoder::NewVisitor(
    int32_t siteNumber, core::SiteRecord& site, const LogScanState& scan, values::Date time)
{
    const LogHit& hit = scan.hit;
    std::string browser = SelectBrowser(hit.UserAgent, m_context.errors);
    if (browser == "-" && !hit.Method.empty())
        browser = hit.Method;
    // The product's own requests (its availability check) are no visitors.
    if (browser == "OT")
        return 0;

    std::string spider;
    if (!site.OutgoingLog) {
        const bool robotsFile = values::equalsNoCase(hit.Page, "robots.txt");
        spider = DetectSpider(hit.UserAgent, hit.ClientIP, m_context.robots);
        if (spider.empty() && robotsFile) {
            spider = "Unknown";
            if (hit.UserAgent.size() > 1 && !m_context.robots.hasKey(hit.ClientIP)) {
                m_context.robots.add(hit.ClientIP, hit.UserAgent, site.Name);
                raise(siteNumber, EX_NEW_ROBOT, time, values::Variant(hit.UserAgent), hit.ClientIP, 0);
            }
        }
    }
    if (!spider.empty() && m_context.settings.NoSpiders)
        return 0;

    m_context.counters.countVisitor();
    values::raiseCounter(site.TotalVisitors);
    values::raiseCounter(site.DayVisitors);
    values::raiseCounter(site.CurrentVisitors);

    core::CurrentVisitor record;
    record.FilePosition = scan.CurrentReadPos;
    record.VisitNumber = 1;
    record.SiteNumber = siteNumber;
    record.StartTime = time;
    record.LastHitTime = time;
    record.LastSeenClock = m_context.clock.now();
    record.IPAddress = hit.ClientIP;
    record.VisitorNumber = site.TotalVisitors;
    record.Browser = browser;
    record.UserAgent = hit.UserAgent;
    record.UserName = hit.UserName;
    record.FirstPage = hit.Page;
    record.IsSpider = !spider.empty();
    record.SpiderName = spider;
    if (hit.Referrer.size() > 1) {
        // An empty Domain is found in every referrer, so such a site keeps none.
        if (hit.Referrer.find(site.Domain) == std::string::npos) {
            record.Referrer = hit.Referrer;
            if (record.Referrer.starts_with('"'))
                eraseQuotes(record.Referrer);
        }
    } else if (hit.UserName.size() > 1) {
        record.Referrer = hit.UserName;
    }
    const int32_t index = m_context.visitors.add(std::move(record));
    if (index == 0)
        return 0;
    // The table grows with add(): take the visitor's place only now.
    core::CurrentVisitor& visitor = m_context.visitors[index];

    if (!visitor.IsSpider) {
        const int32_t rule =
            RaiseAlert(m_context.sites.AlertRules, siteNumber, m_context.visitors, index, m_context.errors);
        if (rule > 0 && rule <= m_context.sites.AlertRuleCount()) {
            visitor.AlertNumber = m_context.sites.AlertRules[size_t(rule - 1)].AlertNo;
            visitor.AlertRaised = true;
            m_alertRule = rule;
        }
    }
    visitor.SpiderRowPending = visitor.IsSpider;
    visitor.DNS = m_context.dns.ResolveDNS(index);
    if (m_context.database.IPCCOpen()) {
        visitor.CountryCode = m_context.database.LookupCountryCode(hit.ClientIP);
        visitor.CountryName = m_context.countries.CountryName(visitor.CountryCode);
    }

    if (site.ResumePos == 0 && site.LiveHits) {
        const auto& settings = m_context.settings;
        if (!visitor.AlertRaised && site.ScanCount > 2 && !settings.DefaultSound.empty() && settings.NewVisitorSound)
            m_context.sounds.play(settings.DefaultSound);
        if (m_context.events.InterfaceInstances() > 0)
            m_context.events.RaiseVisitorArrived({site.Domain, visitor.IPAddress, visitor.StartTime, hit.Page, browser,
                spider, visitor.Referrer, visitor.AlertRaised});
    }

    m_context.database.UpdateVisitor(index, false);
    m_context.database.AddVisitToDatabase(index);
    if (!visitor.IsSpider && browser.empty() && !hit.UserAgent.empty())
        raise(siteNumber, EX_UNKNOWN_BROWSER, time, values::Variant(hit.UserAgent), hit.ClientIP, visitor.VisitNumber);
    m_context.liveGrids.AddVisitorToGrid(index);
    return index;
}

void LogLineDecoder::countHit(
    int32_t index, core::SiteRecord& site, const LogScanState& scan, values::Date time, std::string_view line)
{
    const LogHit& hit = scan.hit;
    core::CurrentVisitor& visitor = m_context.visitors[index];
    visitor.LastHitTime = time;
    if (site.Type == TYPE_ISA)
        visitor.Referrer = hit.Referrer;
    // The same page again, or a second request in the page's second (its images): no new page.
    if (visitor.CurrentPage == hit.Page || time == visitor.PageTime)
        return;

    values::raiseCounter(site.HitCount);
    if (visitor.PagesSeen > 1 && values::Date::elapsedMinutes(visitor.PageTime, time) >= site.ExPageMinutesLimit)
        raise(visitor.SiteNumber, EX_PAGE_TOO_LONG, time, values::Variant(visitor.CurrentPage), visitor.IPAddress,
            visitor.VisitNumber);

    visitor.PageTime = time;
    visitor.LastSeenClock = m_context.clock.now();
    visitor.CurrentPage = hit.Page;
    visitor.LastStatus = hit.Status;
    visitor.LastMethod = hit.Method;
    visitor.QueryText.clear();
    if (hit.Query.size() > 1)
        visitor.QueryText.append(1, '?').append(hit.Query);
    values::raiseCounter(visitor.PagesSeen);
    visitor.RowChanged = true;
    visitor.Idle = false;
    visitor.Ended = false;

    hitExceptions(index, site, time);
    if (site.ResumePos == 0)
        livePart(index, site, line);

    if (visitor.HackLevel > 3 && !visitor.HackRaised) {
        raise(visitor.SiteNumber, EX_HACKER, time, std::nullopt, visitor.IPAddress, visitor.VisitNumber);
        visitor.HackRaised = true;
        // A line the previous run already counted raises the visitor's hack count once only.
        if (site.ResumePos == 0)
            m_context.database.UpdateHackCount(index);
    }
    m_context.liveGrids.UpdateGrid(index);
    if (visitor.AlertRaised && m_alertRule > 0)
        m_context.alertRows.AddAlert(index, m_alertRule - 1);
    if (visitor.SpiderRowPending)
        m_context.alertRows.AddSpiderRow(index);
}

void LogLineDecoder::hitExceptions(int32_t index, core::SiteRecord& site, values::Date time)
{
    core::CurrentVisitor& visitor = m_context.visitors[index];
    const auto raisePage = [&](int16_t number) {
        raise(visitor.SiteNumber, number, time, values::Variant(visitor.CurrentPage), visitor.DNS, visitor.VisitNumber);
    };
    const bool failed = visitor.LastStatus >= 400;

    // An HTTP error is its own exception type; 400 itself is not one. Numbers beyond the types'
    // range name no type.
    if (visitor.LastStatus > 400 && visitor.LastStatus <= std::numeric_limits<int16_t>::max())
        raisePage(int16_t(visitor.LastStatus));
    if (visitor.LastStatus == 404) {
        values::raiseCounter(visitor.Count404);
        if (visitor.Count404 >= site.Ex404Limit) {
            raise(visitor.SiteNumber, EX_MANY_404, time, values::Variant(visitor.Count404), visitor.DNS,
                visitor.VisitNumber);
            visitor.Count404 = 0;
            visitor.HackLevel = values::saturatingAdd(visitor.HackLevel, 2);
        }
    }

    for (const FileTypeRow& row : FILE_TYPES) {
        if (row.extension != m_extension)
            continue;
        if (row.exception != 0)
            raisePage(row.exception);
        if (row.download)
            m_context.database.AddDownload(index);
        if (failed)
            visitor.HackLevel = values::saturatingAdd(visitor.HackLevel, row.failedHack);
        break;
    }

    if (std::any_of(std::begin(PATH_TRICKS), std::end(PATH_TRICKS),
            [&](std::string_view trick) { return visitor.CurrentPage.find(trick) != std::string::npos; })) {
        raisePage(EX_PATH_TRICK);
        visitor.HackLevel = values::saturatingAdd(visitor.HackLevel, 1);
    }
    if (visitor.LastMethod == "PUT") {
        raisePage(EX_PUT);
        if (failed)
            visitor.HackLevel = values::saturatingAdd(visitor.HackLevel, 1);
    } else if (visitor.LastMethod == "DELETE") {
        raisePage(EX_DELETE);
        if (failed)
            visitor.HackLevel = values::saturatingAdd(visitor.HackLevel, 2);
    }

    if (visitor.PagesSeen > site.ExPagesLimit && !visitor.PagesRaised) {
        raise(visitor.SiteNumber, EX_MANY_PAGES, time, values::Variant(visitor.PagesSeen), visitor.DNS,
            visitor.VisitNumber);
        visitor.PagesRaised = true;
    }
    if (values::Date::elapsedMinutes(visitor.StartTime, visitor.PageTime) > site.ExMinutesLimit &&
        !visitor.MinutesRaised) {
        raise(visitor.SiteNumber, EX_LONG_VISIT, time, values::Variant(site.ExMinutesLimit), visitor.DNS,
            visitor.VisitNumber);
        visitor.MinutesRaised = true;
    }
}

void LogLineDecoder::livePart(int32_t index, core::SiteRecord& site, std::string_view line)
{
    core::CurrentVisitor& visitor = m_context.visitors[index];
    if (site.LiveHits && m_context.events.InterfaceInstances() > 0 && visitor.PagesSeen > 1)
        m_context.events.RaiseVisitorPageMove(site.Domain, visitor.IPAddress, visitor.PageTime, visitor.CurrentPage);
    // A catch-up shows no row per line: the pages are in their table.
    if (site.LiveHits && !m_context.liveGrids.catchingUp()) {
        core::Grid& pages = m_context.grids.pageGrid;
        const int row = pages.addRow(visitor.Key);
        pages.setText(row, 0, std::to_string(visitor.PagesSeen));
        pages.setText(row, 1, visitor.CurrentPage + visitor.QueryText);
        pages.setText(row, 2, visitor.LastHitTime.toTimeText());
        // Shown only while its visitor is the selected one.
        pages.setRowHidden(row, core::selectedVisitorKey(m_context.grids) != visitor.Key);
        if (m_context.state.ShowTraceView && m_context.addTrace)
            m_context.addTrace(visitor.SiteNumber, line);
    }
    m_context.database.AddPageToDatabase(index);
}

void LogLineDecoder::raise(int32_t site, int16_t number, values::Date time, std::optional<values::Variant> value,
    std::string_view address, int32_t visitNo)
{
    m_context.database.AddException(site, number, time, std::move(value), address, visitNo);
}

}  // namespace ostrel::engine
