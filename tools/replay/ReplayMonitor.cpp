// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplayMonitor.h"

#include "TableDump.h"

#include "console/monitor/ScanEngine.h"

#include "core/settings/ExType.h"
#include "core/visits/VisitTables.h"
#include "engine/scan/LogFormat.h"
#include "values/FixedText.h"

#include <vector>

namespace ostrel::tools {

// Runs a log through the real scan engine by one of two ways: feedText() splits text itself and
// passes lines to the engine's decoder, while scanFile() and scanAgain() let the engine read the
// file from disk. Both work on site 1 and the same database; finish() then ends the open visits,
// and records() and dump() read the tables back. The constructor's order matters: settings and
// site come first, then the database, the checkpoint and the engine that refer to them, and last
// beginScan(), which lines fed by hand rely on.
ReplayMonitor::ReplayMonitor(const std::filesystem::path& dataFolder, values::Date day, const ReplaySite& replaySite)
    : m_folder(dataFolder), m_clock(day.addSeconds(23 * 3600 + 59 * 60)),
      m_programLog((std::filesystem::create_directories(dataFolder / "Data"), dataFolder / "Data"), m_clock),
      m_store(dataFolder / "machine", dataFolder / "user"), m_registry(m_store), m_seams(m_programLog),
      m_live(m_seams.grids, m_seams.visitors, m_sites, m_seams.exTypes, m_seams.counters, m_state, m_captions,
          m_seams.errors),
      m_countries(m_countryList), m_programFolder(dataFolder)
{
    m_settings.DDFPath = (dataFolder / "Data").string() + "/";
    m_settings.ReverseDNS = false;
    m_settings.PageExtensions = core::defaultPageExtensions();
    m_state.Today = day.dateOnly();
    core::AddDefaultExTypes(m_seams.exTypes);

    // Sites are numbered from 1, so this single record is the one site() returns.
    m_sites.Sites.push_back({});
    core::SiteRecord& site = m_sites.Sites.back();
    // Null for an unknown log type; the site then gets a blank as separator, no outgoing log and
    // no preset columns.
    const engine::LogFormatRow* format = engine::findLogFormat(replaySite.Type);
    site.Name = "Replay";
    site.Type = replaySite.Type;
    site.Separator = std::string(1, format ? format->separator : ' ');
    site.OutgoingLog = format && format->outgoing == engine::LogFormatRow::Outgoing::Yes;
    site.Domain = replaySite.Domain;
    site.HomePage = replaySite.HomePage;
    site.IncludeQuery = replaySite.IncludeQuery;
    site.Exclude = replaySite.Exclude;
    site.ExcludePages = replaySite.ExcludePages;
    site.Unix = replaySite.Unix;
    site.LiveHits = true;
    // The first scan since start: visits split by the log's own times.
    site.ScanCount = 1;
    // The exception types' thresholds, as the scan schedule copies them before the first scan.
    site.ExPagesLimit = 25;
    site.ExMinutesLimit = 10;
    site.ExReturnsLimit = 100;
    site.Ex404Limit = 10;
    site.ExPageMinutesLimit = 5;
    // Puts the format's fixed columns in place before beginScan(), so that a log without a
    // "#Fields:" line can be decoded.
    if (format && format->preset)
        format->preset(m_scan.columns);

    m_database = std::make_unique<core::VisitDatabase>(
        m_seams.context(m_settings, m_sites, m_state, m_programLog, m_registry, m_branding));
    // Throwing here skips the destructor, as the object is not fully built; the members made so
    // far are still destroyed.
    if (!m_database->InitDatabase())
        throw std::runtime_error("the visit tables cannot be opened in " + m_settings.DDFPath);
    m_checkpoint = std::make_unique<core::ScanCheckpoint>(m_sites, *m_database, m_programLog, m_settings.DDFPath);

    // The parts are matched by position and mostly refer to members of this object, so the engine
    // must not outlive them.
    m_engine = std::make_unique<console::ScanEngine>(
        console::ScanEngineParts{m_settings, m_sites, m_state, m_seams.visitors, m_seams.counters, m_seams.grids,
            *m_database, *m_checkpoint, m_countries, m_live, m_captions, m_events, m_robots, m_seams.notifications,
            m_sounds, m_seams.launcher, m_seams.opener, m_seams.prompter, m_clock, m_programLog, m_seams.errors,
            m_seams.console, m_programFolder, m_branding.AppTitle, 0, [](std::string_view) {}});
    // The replay machine keeps UTC: log times are taken as they stand.
    m_scan.SystemTimeOffsetSeconds = 0;
    decoder().beginScan(1, m_scan);
}

ReplayMonitor::~ReplayMonitor()
{
    // Users go before what they use: the engine refers to the checkpoint and the database, and the
    // checkpoint to the database, which can be closed only when both are gone.
    m_engine.reset();
    m_checkpoint.reset();
    if (m_database)
        m_database->CloseDatabase();
}

engine::LogLineDecoder& ReplayMonitor::decoder() { return m_engine->decoder(); }

void ReplayMonitor::feedLine(std::string_view line)
{
    core::SiteRecord& record = site();
    if (line.starts_with('#')) {
        const engine::LogFormatRow* format = engine::findLogFormat(record.Type);
        // A fields line counts only for a known format that has no preset or lets such lines
        // replace it; otherwise the columns stay as they are.
        if (const auto fields = engine::FieldsLineText(line);
            fields && format && (!format->preset || format->fieldsLinesReplacePreset)) {
            engine::ParseFieldsLine(m_scan.columns, record.Type, *fields);
            // The scanner's rule: without IncludeQuery no query comes from a column of its own.
            if (!record.IncludeQuery)
                m_scan.columns.ColUriQuery = -1;
        }
        return;
    }
    if (values::trim(line).empty())
        return;
    // The decoder takes positions from the scan state, so they are copied before the split. A line
    // fed directly, not through feedLines(), carries the positions left by the last text, or 0.
    m_scan.LineStartPos = m_lineStart;
    m_scan.CurrentReadPos = m_position;
    decoder().SplitLine(line, 1, m_scan);
}

// Each call counts positions from the start again and treats the end of the text as the end of the
// last line.
void ReplayMonitor::feedText(std::string_view text) { feedLines(text, 0, true); }

// Example: "a\r\nb" at offset 0 without atEnd feeds "a" with line start 1 and next position 4,
// then returns 3, so the caller must offer "b" again once more text has come. With atEnd "b" is
// fed too and the result is 4.
size_t ReplayMonitor::feedLines(std::string_view text, int64_t offset, bool atEnd)
{
    // The mark is looked for only at the start of the log. Its three bytes still count, so the
    // first line then starts at position 4.
    size_t begin = offset == 0 && text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (begin < text.size()) {
        size_t end = text.find_first_of("\r\n", begin);
        // A line whose end is not read yet, or a CR whose LF may follow, waits for more text.
        if (!atEnd && (end == std::string_view::npos || end + 1 == text.size()))
            break;
        if (end == std::string_view::npos)
            end = text.size();
        // For a last line without an end this is one past the text, which is why both uses below
        // are capped at its size.
        size_t next = end + 1;
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++next;
        // Positions count from 1 and name the next byte to read.
        m_lineStart = offset + int64_t(begin) + 1;
        m_position = offset + int64_t(std::min(next, text.size())) + 1;
        feedLine(text.substr(begin, end - begin));
        begin = next;
    }
    return std::min(begin, text.size());
}

bool ReplayMonitor::scanFile(const std::filesystem::path& file)
{
    core::SiteRecord& record = site();
    record.Folder = file.parent_path().string() + "/";
    record.Mask = file.filename().string();
    // Clearing the remembered file and position makes the engine start afresh even if this object
    // has scanned another log before.
    record.LastLogFile.clear();
    record.LastReadPos = 0;
    record.LookForNewest = true;
    m_engine->scanSite(1);
    return record.RetryCount == 0;
}

bool ReplayMonitor::scanAgain()
{
    core::SiteRecord& record = site();
    // Moves the count past 1, the value that marks the first scan since start.
    ++record.ScanCount;
    m_engine->scanSite(1);
    record.LiveHits = true;
    return record.RetryCount == 0;
}

void ReplayMonitor::finish()
{
    // Visits are only marked here and removed together afterwards, so the numbering holds during
    // the loop.
    for (int32_t i = 1; i <= m_seams.visitors.CurrentVisitorCount(); ++i)
        m_seams.visitors[i].Ended = true;
    m_engine->visitEnd().RemoveInactive();
    m_database->FlushDatabase();
}

// Finds the open table whose name matches the definition, ignoring case, and gives an empty list
// if there is none. It also writes: pending visits are saved and the table committed before it is
// read.
std::vector<std::string> ReplayMonitor::records(
    const core::VisitTableDef& table, std::initializer_list<std::string_view> leaveOut)
{
    tablestore::TBDBF* control = nullptr;
    core::VisitDatabase& db = *m_database;
    for (auto* candidate : {&db.TBVIS, &db.TBVISITS, &db.TBPG, &db.TBDL, &db.TBEXP, &db.TBREF, &db.TBDAY})
        if (values::equalsNoCase(candidate->TableName(), table.TableName))
            control = candidate;
    if (!control)
        return {};
    // What the tables hold a second on, when the visits begun last are written too.
    db.savePendingVisits();
    control->Commit();
    return tableRecords(*control, table, leaveOut);
}

std::string ReplayMonitor::dump()
{
    std::string out;
    const core::VisitTableDef* tables[] = {&core::VisitTables::Visitor, &core::VisitTables::Visits,
        &core::VisitTables::Pages, &core::VisitTables::Downloads, &core::VisitTables::Exceptions};
    for (const core::VisitTableDef* table : tables) {
        const auto lines = records(*table);
        out += "[" + std::string(table->TableName) + "] " + std::to_string(lines.size()) + "\n";
        for (const std::string& line : lines)
            out += line + "\n";
    }
    // The totals come from three places: the site's own record, the program-wide counters and the
    // size of the robots cache.
    const core::SiteRecord& record = site();
    const core::ProgramCounters& c = m_seams.counters;
    out += "[Counters]\n";
    out += "Visitors=" + std::to_string(record.TotalVisitors) + " Hits=" + std::to_string(record.HitCount) +
        " Downloads=" + std::to_string(record.DayDownloads) + " Exceptions=" + std::to_string(c.AllExceptionsTotal) +
        " Alerts=" + std::to_string(c.AllAlertsTotal) + " Spiders=" + std::to_string(c.AllSpidersTotal) +
        " Robots=" + std::to_string(m_robots.RobotsCacheCount()) + "\n";
    return out;
}

}  // namespace ostrel::tools
