// SPDX-License-Identifier: GPL-3.0-or-later
// The top-N charts (ByVisitor) and the tally's sort; see ChartBuilders.h. One walk over the
// range's visits in day order counts each distinct value; the tally keeps the order in which
// values were first met, which decides the order of equal counts after the sort.
#include "ChartBuilders.h"

#include "core/settings/CountryNames.h"
#include "core/visits/VisitTables.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <array>
#include <unordered_map>

namespace ostrel::viewer {

namespace {

namespace VisitTables = core::VisitTables;

/// The address chart shows this many addresses; the per cents still count every visit.
constexpr int32_t TOP_ADDRESSES = 25;
/// Above this many entries the chart shows them a page at a time.
constexpr int POINTS_PER_PAGE = 30;

struct TopKind {
    SeriesKind series;
    MarksStyle marks;
    std::string_view layout;
};
// clang-format off
constexpr std::array<TopKind, 7> TOP_KINDS{{
    {SeriesKind::Pie, MarksStyle::LabelPercent, ">No    |Country Name                                |>Value            |>%           "},
    {SeriesKind::Pie, MarksStyle::LabelPercent, ">No    |Browser                                |>Value            |>%           "},
    {SeriesKind::Pie, MarksStyle::LabelPercent, ">No    |Spider Type                        |>Value            |>%           "},
    {SeriesKind::HorizontalBar, MarksStyle::Percent, ">No    |DNS                                                        |>Value            |>%           "},
    {SeriesKind::HorizontalBar, MarksStyle::Percent, ">No    |Hour                   |>Value            |>%           "},
    {SeriesKind::HorizontalBar, MarksStyle::Percent, ">No    |Day                     |>Value            |>%           "},
    {SeriesKind::HorizontalBar, MarksStyle::Percent, ">No    |Referrer                                                                                                    |>Value            |>%           "},
}};
// clang-format on
constexpr int16_t KIND_COUNTRY = 0;
constexpr int16_t KIND_SPIDER_TYPE = 2;
constexpr int16_t KIND_ADDRESS = 3;
constexpr int16_t KIND_HOUR = 4;
constexpr int16_t KIND_WEEKDAY = 5;

/// The Visits fields a top-N walk reads, by number: a year's walk reads them millions of times.
struct VisitFields {
    explicit VisitFields(tablestore::TBDBF& visits)
        : site(visits.fieldNumber("Site")), date(visits.fieldNumber("VisitDate")), ip(visits.fieldNumber("IP")),
          spider(visits.fieldNumber("Spider")), spiderType(visits.fieldNumber("SpiderT")),
          browser(visits.fieldNumber("Browser")), time(visits.fieldNumber("VisitTime")),
          referrer(visits.fieldNumber("Referrer"))
    {}
    int16_t site, date, ip, spider, spiderType, browser, time, referrer;
};

/// The value a visit counts under for the kind; empty for a visit of the wrong sort. Countries
/// are looked up once per address in a walk: a visitor's record is the same for all its visits.
std::string topValue(ViewerDatabase& db, const ChartChoice& choice, int16_t kind, const VisitFields& f,
    std::unordered_map<std::string, std::string>& countries)
{
    tablestore::TBDBF& visits = db.TBVISITS;
    const bool spider = visits.fieldValueAt(f.spider).toString() == "Y";
    if (spider != (kind == KIND_SPIDER_TYPE))
        return {};
    switch (kind) {
    case KIND_COUNTRY: {
        const std::string ip(values::trim(visits.fieldValueAt(f.ip).toString()));
        const auto [known, added] = countries.try_emplace(ip);
        if (added) {
            db.LastTableResult = db.TBVIS.GetEqual(VisitTables::visitorRecordKey(ip, choice.SiteKey));
            if (db.LastTableResult == 0)
                known->second = db.TBVIS.FieldValue("Country").toString();
        }
        return known->second;
    }
    case 1:
        return visits.fieldValueAt(f.browser).toString();
    case KIND_SPIDER_TYPE:
        return visits.fieldValueAt(f.spiderType).toString();
    case KIND_ADDRESS:
        return visits.fieldValueAt(f.ip).toString();
    case KIND_HOUR:
        return visitHourOf(visits.fieldValueAt(f.time).toString());
    case KIND_WEEKDAY: {
        const values::Result<values::Date> date = visits.fieldValueAt(f.date).toDate();
        return date ? values::Format(*date, "dddd") : std::string();
    }
    default:
        return visits.fieldValueAt(f.referrer).toString();
    }
}

}  // namespace

void ShellSort(std::vector<TallyEntry>& list)
{
    const size_t n = list.size();
    if (n == 0)
        return;
    size_t h = 0;
    while (h <= n)
        h = 3 * h + 1;
    do {
        h /= 3;
        for (size_t i = h; i < n; ++i) {
            TallyEntry t = list[i];
            size_t j = i;
            while (list[j - h].Count < t.Count) {
                list[j] = list[j - h];
                j -= h;
                if (j < h)
                    break;
            }
            list[j] = std::move(t);
        }
    } while (h > 1);
}

void ChartBuilders::ByVisitor(const ChartChoice& choice, int16_t kind, ChartData& chart, core::Grid& DataGrid)
{
    if (kind < 0 || kind >= int16_t(TOP_KINDS.size()))
        return;
    selectTags();
    const TopKind& layout = TOP_KINDS[size_t(kind)];
    core::DrawingOff drawingOff(DataGrid);
    chart.clear();
    DataGrid.setRowCount(1);
    DataGrid.setFixedRows(1);
    DataGrid.setFixedColumns(0);
    DataGrid.setFormatString(layout.layout);

    // The tally in the order values were first met, with its one empty entry at the end.
    m_tally.assign(1, TallyEntry{});
    std::unordered_map<std::string, size_t> positions;
    core::CountryNames countries(m_state.Countries);
    int32_t total = 0;
    tablestore::TBDBF& visits = m_db.TBVISITS;
    std::unordered_map<std::string, std::string> knownCountries;
    m_db.LastTableResult = visits.GetGreaterThanOrEqual(choice.SiteKey + choice.FromDate.toDigits());
    const VisitFields fields(visits);
    while (m_db.LastTableResult == 0) {
        const values::Result<values::Date> date = visits.fieldValueAt(fields.date).toDate();
        if (!date || date->dateOnly() > choice.ToDate || visits.fieldValueAt(fields.site).toString() != choice.SiteKey)
            break;
        const std::string value(values::trim(topValue(m_db, choice, kind, fields, knownCountries)));
        if (!value.empty()) {
            auto [found, added] = positions.try_emplace(value, m_tally.size() - 1);
            if (added) {
                TallyEntry& entry = m_tally.back();
                entry.Key = value;
                entry.Label = kind == KIND_COUNTRY ? std::string(values::trim(countries.CountryName(value))) : value;
                m_tally.emplace_back();
            }
            ++m_tally[found->second].Count;
            ++total;
        }
        m_db.LastTableResult = visits.SkipRecords(1);
    }

    ShellSort(m_tally);
    m_tally.pop_back();  // the empty entry, last after the sort
    if (kind == KIND_ADDRESS) {
        if (m_tally.size() > size_t(TOP_ADDRESSES))
            m_tally.resize(size_t(TOP_ADDRESSES));
        for (TallyEntry& entry : m_tally) {
            m_db.LastTableResult = m_db.TBVIS.GetEqual(VisitTables::visitorRecordKey(entry.Key, choice.SiteKey));
            entry.Label = m_db.LastTableResult == 0 ? std::string(values::trim(m_db.TBVIS.FieldValue("DNS").toString()))
                                                    : entry.Key;
        }
    }

    ChartSeries series;
    series.name = "Data";
    series.kind = layout.series;
    series.marks = layout.marks;
    series.marksVisible = true;
    for (const TallyEntry& entry : m_tally)
        series.points.push_back({double(entry.Count), std::string(values::trim(entry.Label)), std::nullopt});

    const int totalRow = DataGrid.addRow();
    DataGrid.setText(totalRow, 1, "Total");
    DataGrid.setText(totalRow, 2, std::to_string(total));
    for (size_t i = 0; i < m_tally.size(); ++i) {
        const int row = DataGrid.addRow();
        DataGrid.setText(row, 0, std::to_string(i + 1));
        DataGrid.setText(row, 1, m_tally[i].Label);
        DataGrid.setText(row, 2, std::to_string(m_tally[i].Count));
        DataGrid.setText(row, 3, sharePercent(m_tally[i].Count, total));
    }

    frameChart(choice, chart);
    chart.pointsPerPage = m_tally.size() > size_t(POINTS_PER_PAGE) ? POINTS_PER_PAGE : 0;
    chart.series.push_back(std::move(series));
}

}  // namespace ostrel::viewer
