// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window: its tree, history, periods, header texts and settings (headless model), the
// chart file and CSV formats, and the widget's exports, chart file and mail offscreen.
#include "ViewerFixture.h"

#include "viewer/charts/ChartCanvas.h"
#include "viewer/charts/ChartFile.h"
#include "viewer/charts/ChartWindow.h"
#include "viewer/charts/frmCharts.h"

#include "core/registry/RegSettings.h"
#include "uikit/GridPrinter.h"
#include "uikit/ImageList.h"

#include <QBarCategoryAxis>
#include <QDateEdit>
#include <QTabWidget>

#include <fstream>

using namespace ostrel;
using namespace ostrel::test;
using values::Date;
using viewer::ChartWindow;

namespace {

// Checks the chart window on three levels: the ChartWindow model driven by node clicks and tool
// keys, the chart file, CSV and file name functions on plain text, and the frmCharts and
// ChartCanvas widgets. The fixture fills the tables through the monitor's layer, starts the viewer
// over them, and hands out models that share the viewer's state and registry. Model tests call
// Form_Load before any click or tool, and widget tests call open() instead. Results are read back
// from the model's public fields, and redraws are counted through its changed callback.
Date day(int year, int month, int d) { return *Date::fromParts(year, month, d); }

/// "beta" comes first and has a rule of its own, so alpha's rules stand at positions 2 and 3.
constexpr const char* CHART_SITES = "[beta]\r\nDomain=beta.example\r\n\r\nAlert=Beta rule\r\nAlertNo=1\r\n\r\n"
                                    "[alpha]\r\nDomain=alpha.example\r\n\r\nAlert=Everyone\r\nAlertNo=1\r\n\r\n"
                                    "Alert=Bad hosts\r\nAlertNo=2\r\n\r\n[gamma]\r\nDomain=gamma.example\r\n\r\n";
// Site numbers are the places of the sections in CHART_SITES, counted from 1. Moving a section
// means changing these numbers and the a2 and a3 node keys in the tests.
constexpr int32_t ALPHA = 2;
constexpr int32_t BETA = 1;
constexpr int32_t GAMMA = 3;  // never written by the monitor

// Alpha has one summary for each day from 1 to 10 March 2024, and its visitor count equals the day
// of the month. A sum over a range can therefore be worked out by hand, and 10 March is the last
// day with data.
class ChartWindowTest : public ViewerTest {
protected:
    void SetUp() override
    {
        program.write("OSTREL.INI", CHART_SITES);
        {
            // The inner block destroys the writer after commit(), so the viewer starts when the
            // writer is already gone.
            std::unique_ptr<MonitorWriter> m = monitor();
            for (int d = 1; d <= 10; ++d)
                m->daySummary("alpha", day(2024, 3, d), d, 0, 0, 0);
            m->visit({.site = "alpha", .ip = "10.0.0.1", .start = day(2024, 3, 5).addSeconds(3600), .ended = true});
            m->commit();
        }
        writeIpcc(dataFolder(), {{"010000000000", "GB"}});
        viewer = startViewer();
        // A fatal failure in SetUp keeps the test body from running, which matters because
        // window() dereferences the database without a check.
        ASSERT_TRUE(viewer->database());
    }
    // The site is set in the viewer's state before the model is built. A second call with another
    // site changes that state while the first model still exists, so the tests that do this leave
    // the first model alone afterwards.
    std::unique_ptr<ChartWindow> window(int32_t site = ALPHA)
    {
        viewer->state().SelectedSite = site;
        auto w = std::make_unique<ChartWindow>(viewer->state(), *viewer->database(), viewer->registry(), clock);
        // The counter is shared by every model of a test and also counts the draws of loading, so
        // tests compare it with a value saved just before the step.
        w->changed = [this] { ++draws; };
        return w;
    }
    void setting(const char* key, const std::string& value)
    {
        core::SaveSetting(viewer->registry(), "Quorvane", "OstrelCharts", key, value);
    }
    // A missing key gives "(none)", which tells a value that was not written from one written
    // empty.
    std::string setting(const char* key)
    {
        return core::GetSetting(viewer->registry(), "Quorvane", "OstrelCharts", key, "(none)");
    }
    // Takes the first HistoryCount entries. HistoryPos counts from 1, so the entry on show is
    // ChartHistory[HistoryPos - 1].
    std::vector<std::string> history(const ChartWindow& w)
    {
        std::vector<std::string> keys;
        for (int i = 0; i < w.HistoryCount; ++i)
            keys.push_back(w.ChartHistory[size_t(i)].nodeKey);
        return keys;
    }

    // The models are built over this program's state, database and registry. As locals of the test
    // bodies they are destroyed before it.
    std::unique_ptr<viewer::ViewerProgram> viewer;
    int draws = 0;
};

// The number in a rule's key is its place in the table of all sites, not its AlertNo: "Everyone"
// has AlertNo 1 but the key a2, because beta's rule takes place 1.
TEST_F(ChartWindowTest, TreeListsTheSitesRulesByTheirPlaceInTheWholeTable)
{
    auto w = window();
    w->Form_Load();
    std::vector<std::string> alerts;
    for (const viewer::ChartNode& node : w->tree) {
        if (node.parent == "ROOT5")
            alerts.push_back(node.key + " " + node.caption);
    }
    EXPECT_EQ(alerts, (std::vector<std::string>{"a2 Everyone", "a3 Bad hosts"}));
    EXPECT_EQ(w->tree.front().key, "SUM");
    // Loading selects the first chart and not the first node of the tree, which is the summary
    // node.
    EXPECT_EQ(w->selectedNode, "c1");
    EXPECT_EQ(w->caption, "Ostrel Database Charts: alpha");

    auto b = window(BETA);
    b->Form_Load();
    const auto beta = std::count_if(b->tree.begin(), b->tree.end(), [](auto& n) { return n.parent == "ROOT5"; });
    EXPECT_EQ(beta, 1);
}

// A choice made after going back overwrites the next slot and leaves the later ones. With c1, c2,
// c3 and the position at 1, clicking c4 fills slot 2: the list becomes c1, c4, c3, its count stays
// 3, and Forward still leads to c3.
TEST_F(ChartWindowTest, HistoryGoesBackAndForwardAndForgetsNothingAfterANewChoice)
{
    auto w = window();
    w->Form_Load();
    w->Tree_NodeClick("c2");
    w->Tree_NodeClick("c3");
    EXPECT_EQ(history(*w), (std::vector<std::string>{"c1", "c2", "c3"}));
    const int before = draws;
    w->BackBar_ToolClick("miForward");  // already at the end
    EXPECT_EQ(draws, before);
    w->BackBar_ToolClick("miBack");
    w->BackBar_ToolClick("miBack");
    // Two steps back from position 3 end at position 1, the chart that Form_Load selected.
    EXPECT_EQ(w->choice.ChartCaption, "Total Visitors");
    w->BackBar_ToolClick("miBack");  // already at the start
    EXPECT_EQ(w->HistoryPos, 1);
    w->Tree_NodeClick("c4");
    EXPECT_EQ(history(*w), (std::vector<std::string>{"c1", "c4", "c3"}));
    EXPECT_EQ(w->HistoryPos, 2);
    EXPECT_TRUE(w->forwardEnabled());
    w->BackBar_ToolClick("miForward");
    // The number in a "c" key is the chart type, so c3 gives type 3.
    EXPECT_EQ(w->choice.ChartType, 3);
    EXPECT_EQ(w->lblAdminObjectName, "alpha - Spiders");
    EXPECT_EQ(w->chartFileName(".chr"), "Spiders.chr");

    // Group nodes change nothing; the shown chart clicked again is a new entry.
    w->Tree_NodeClick("ROOT2");
    w->Tree_NodeClick("SUM");
    EXPECT_EQ(w->HistoryCount, 3);
    // Forward left the position at 3, the end of the list, so this click adds a fourth slot
    // instead of overwriting one.
    w->Tree_NodeClick("c3");
    EXPECT_EQ(w->HistoryCount, 4);

    w->Tree_NodeClick("a3");
    EXPECT_EQ(w->choice.ChartType, viewer::CHART_ALERT_RULE);
    // The choice holds the rule's own AlertNo, 2, although its node key carries the table place,
    // 3.
    EXPECT_EQ(w->choice.ChartAlertNo, 2);
    EXPECT_EQ(w->choice.ChartCaption, "Bad hosts");
    w->Tree_NodeClick("e1");
    EXPECT_EQ(w->choice.ChartType, viewer::CHART_EXCEPTION_TYPE);
    // The key e1 is a place in the exception type table, counted from 1, while the choice holds
    // the Number of the type found there.
    EXPECT_EQ(w->choice.ChartExNumber, viewer->state().ExTypes.front().Number);
    w->BackBar_ToolClick("miBack");
    EXPECT_EQ(w->choice.ChartCaption, "Bad hosts");
}

TEST_F(ChartWindowTest, AFullHistoryReplacesItsLastEntry)
{
    auto w = window();
    w->Form_Load();
    // Form_Load makes one entry and the loop adds up to 205 more, so the list fills up only while
    // HISTORY_SIZE is at most 206. Raising the constant above that means raising the loop count
    // too.
    for (int i = 0; i < 205; ++i)
        w->Tree_NodeClick(i % 2 ? "c2" : "c3");
    EXPECT_EQ(w->HistoryCount, ChartWindow::HISTORY_SIZE);
    EXPECT_EQ(w->HistoryPos, ChartWindow::HISTORY_SIZE);
    EXPECT_FALSE(w->forwardEnabled());
    w->Tree_NodeClick("c5");
    // With the list full, the new choice goes into the last slot, and count and position stay at
    // HISTORY_SIZE.
    EXPECT_EQ(w->ChartHistory.back().nodeKey, "c5");
}

// Month and year run from the start date to the end of its calendar month or year, so 31 January
// gives a single day and 10 February ends on the 29th of a leap year. A week is the start date
// plus six days, 15 to 21 March. With all data the start date stays and only the end is looked up.
TEST_F(ChartWindowTest, PeriodsSetTheRangeFromTheStartDate)
{
    struct Case {
        const char* tool;
        Date from, to;
    };
    // clang-format off
    const Case CASES[] = {
        {"miPrdMonth", day(2024, 1, 31), day(2024, 1, 31)},
        {"miPrdMonth", day(2024, 2, 10), day(2024, 2, 29)},
        {"miPrdYear", day(2024, 3, 15), day(2024, 12, 31)},
        {"miPrdWeek", day(2024, 3, 15), day(2024, 3, 21)},
        {"miPrdAll", day(2024, 3, 2), day(2024, 3, 10)},  // alpha's last day summary
    };
    // clang-format on
    auto w = window();
    w->Form_Load();
    for (const Case& c : CASES) {
        w->txtFromDate_Validate(c.from);
        w->ToolClick(c.tool);
        EXPECT_EQ(w->choice.FromDate, c.from) << c.tool;
        EXPECT_EQ(w->choice.ToDate, c.to) << c.tool;
    }

    auto empty = window(GAMMA);  // no day summaries: all data runs to today
    empty->Form_Load();
    empty->ToolClick("miPrdAll");
    EXPECT_EQ(empty->choice.ToDate, clock.now().dateOnly());
}

// A step lands on the start of the neighbouring period: from 15 March, a month back gives 1 to 29
// February and a year back gives all of 2023. A week moves by seven days and keeps its weekday, 15
// to 8 March. With all data the step forward goes to 1 January of the next year and the end stays
// at alpha's last summary.
TEST_F(ChartWindowTest, MoveDateStepsByThePeriod)
{
    struct Case {
        const char* period;
        bool back;
        Date from, to;
    };
    const Case CASES[] = {
        {"miPrdMonth", true, day(2024, 2, 1), day(2024, 2, 29)},
        {"miPrdMonth", false, day(2024, 4, 1), day(2024, 4, 30)},
        {"miPrdYear", true, day(2023, 1, 1), day(2023, 12, 31)},
        {"miPrdAll", false, day(2025, 1, 1), day(2024, 3, 10)},
        {"miPrdWeek", true, day(2024, 3, 8), day(2024, 3, 14)},
    };
    for (const Case& c : CASES) {
        // Each case gets its own model, so it does not start from the range that the previous case
        // moved to.
        auto w = window();
        w->Form_Load();
        w->txtFromDate_Validate(day(2024, 3, 15));
        w->ToolClick(c.period);
        w->ToolClick(c.back ? "miPrev" : "miNext");
        EXPECT_EQ(w->choice.FromDate, c.from) << c.period << c.back;
        EXPECT_EQ(w->choice.ToDate, c.to) << c.period << c.back;
        // The date field has to follow the step as well as the choice does.
        EXPECT_EQ(w->txtFromDate, c.from);
    }
}

TEST_F(ChartWindowTest, HeaderNamesTheRangeAndItsDays)
{
    auto w = window();
    w->Form_Load();
    w->txtFromDate_Validate(day(2024, 1, 1));
    w->ToolClick("miPrdMonth");
    // Both ends count as days, so 1 to 31 January makes 31.
    EXPECT_EQ(w->lblAdminObjectDesc, "Monday 1 January 2024 - Wednesday 31 January 2024 31 Days");
    w->txtFromDate_Validate(day(2024, 1, 31));
    // The blank before the 1 matters: without it a text ending in "31 Days" would pass too. The
    // word stays "Days" for a single day.
    EXPECT_TRUE(w->lblAdminObjectDesc.ends_with(" 1 Days"));

    // The picker left on the same date draws nothing.
    const int before = draws;
    w->txtFromDate_Validate(day(2024, 1, 31));
    EXPECT_EQ(draws, before);

    // A chart number outside the table leaves the chart and the grid as they were.
    w->txtFromDate_Validate(day(2024, 3, 1));
    // March holds alpha's summaries, so the chart and the grid have content that an unwanted
    // redraw would change.
    w->ToolClick("miPrdMonth");
    // A copy, since RefreshChart works on the model's own chart and a reference would compare it
    // with itself.
    const viewer::ChartData shown = w->chart;
    const int rows = w->DataGrid.rowCount();
    w->choice.ChartType = 555;
    w->RefreshChart();
    EXPECT_EQ(w->chart, shown);
    EXPECT_EQ(w->DataGrid.rowCount(), rows);
}

TEST_F(ChartWindowTest, SettingsAreReadAtLoadAndTheChoicesWrittenAtClose)
{
    // The settings have to be in the registry before Form_Load reads them. They are kept as text:
    // dates as year-month-day, the grouping as a number, flags as True or False.
    setting("FromDate", "2024-03-01");
    setting("ToDate", "2024-03-07");
    setting("GroupBy", "1");
    setting("ExcludeWeekend", "True");
    auto w = window();
    w->Form_Load();
    EXPECT_EQ(w->choice.FromDate, day(2024, 3, 1));
    EXPECT_EQ(w->choice.ToDate, day(2024, 3, 7));
    EXPECT_EQ(w->choice.GroupBy, viewer::GROUP_WEEKLY);
    EXPECT_TRUE(w->choice.ExcludeWeekend);
    // No FormWidth is stored yet, so this is the default width.
    EXPECT_EQ(w->placement().width, 10500);
    // Mon 4 to Thu 7 March: 4 + 5 + 6 + 7; the weekend of 2 and 3 March is left out.
    EXPECT_EQ(w->DataGrid.text(6, 1), "22");

    // The tool is a switch: the flag loaded as True is written back as False at close.
    w->ToolClick("miWeekends");
    w->ToolClick("miMonthly");
    w->Form_Unload(false, {1, 2, 3, 4});
    EXPECT_EQ(setting("ExcludeWeekend"), "False");
    EXPECT_EQ(setting("GroupBy"), "2");
    EXPECT_EQ(setting("FormWidth"), "(none)");  // maximised: the placement is kept as it was
    // The first argument tells whether the placement may be saved. The third number of the
    // placement is its width, stored as FormWidth.
    w->Form_Unload(true, {10, 20, 3000, 4000});
    EXPECT_EQ(setting("FormWidth"), "3000");
    EXPECT_EQ(setting("FromDate"), "2024-03-01");
}

// The marks tool changes both the model's flag and the series of the chart already built, so the
// two must be kept in step.
TEST_F(ChartWindowTest, MarksLegendAndPagesFollowTheirTools)
{
    auto w = window();
    w->Form_Load();
    EXPECT_TRUE(w->chart.series.at(0).marksVisible);
    w->ToolClick("miMarks");
    EXPECT_FALSE(w->marks);
    EXPECT_FALSE(w->chart.series.at(0).marksVisible);
    w->ToolClick("miLegend");
    EXPECT_FALSE(w->legend);
    EXPECT_FALSE(w->firstPageEnabled());
    EXPECT_FALSE(w->lastPageEnabled());
}

// --- the chart file and the CSV ---

viewer::ChartFileContents sampleContents()
{
    // Gathers values that a text format loses easily: a bar in a name and in a label, a line end
    // and a percent sign in the caption, a point without colour, and a fraction that does not end.
    viewer::ChartFileContents c;
    c.site = "shop|one";
    c.choice.FromDate = day(2024, 2, 28);
    c.choice.ToDate = day(2024, 3, 6);
    c.choice.GroupBy = viewer::GROUP_WEEKLY;
    c.choice.ExcludeWeekend = true;
    c.choice.ChartType = viewer::CHART_EXCEPTION_TYPE;
    // A percent sign starts an escape in the file, and a raw line end would cut the value short,
    // so both must be written escaped.
    c.choice.ChartCaption = "HTTP Page [value] 100% not found\r\nline two";
    c.choice.ChartExNumber = 404;
    c.chart.header = {"shop HTTP", "Wed 28 February 2024 - Wed 06 March 2024"};
    c.chart.footer = "shop.example";
    c.chart.pointsPerPage = 30;
    viewer::ChartSeries bars{"Data", viewer::SeriesKind::Bar, 0xFF0000, "32", {}, 0, true, viewer::MarksStyle::Value};
    // The second point has no colour and must come back without one. Colour 0, used by the line's
    // point, is a different value.
    bars.points = {{2, "2024-02-28", 0xFF0000}, {0.25, "label|with|bars", std::nullopt}};
    // 10.0 / 3 has no exact short decimal form, so the comparison holds only if the number is
    // written with enough digits.
    viewer::ChartSeries line{"Moving Avg", viewer::SeriesKind::Line, 0, "Moving Avg", {{10.0 / 3, "x", 0}}, 2, false,
        viewer::MarksStyle::Percent};
    c.chart.series = {bars, line};
    c.columns = "Caption|>Value|>%";
    c.rows = {{"Lowest", "0", ""}, {"Sat 02 Mar 2024 Week 9", "17", "53.1%"}};
    return c;
}

TEST(ChartFile, RoundTripKeepsEverything)
{
    const viewer::ChartFileContents c = sampleContents();
    const std::string text = viewer::writeChartFile(c);
    EXPECT_TRUE(text.starts_with("OstrelChart=1\n"));
    // The line end inside the caption must not add a line here. A key added to the format changes
    // this number.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22);  // every value on its own line
    const values::Result<viewer::ChartFileContents> back = viewer::parseChartFile(text);
    // Has to be an ASSERT, because the result is dereferenced next.
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_TRUE(*back == c);
    // CR LF line ends and a byte-order mark, as an editor may leave them.
    std::string crlf = "\xEF\xBB\xBF";
    for (char ch : text)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const values::Result<viewer::ChartFileContents> edited = viewer::parseChartFile(crlf);
    ASSERT_TRUE(edited) << edited.error().message;
    EXPECT_TRUE(*edited == c);

    TempDir folder;
    ASSERT_TRUE(viewer::saveChartFile(folder.path() / "a.chr", c));
    const values::Result<viewer::ChartFileContents> loaded = viewer::loadChartFile(folder.path() / "a.chr");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(*loaded == c);
}

// The message carries the number of the first line that fails, and 0 for an empty text, which has
// no line. The first line must be the OstrelChart key with a known version, and only then are
// other keys read. One case has a Point with no Series before it, another a Point whose value is
// not a number.
TEST(ChartFile, ForeignOrDamagedFilesAreRefusedWithTheLine)
{
    const std::pair<std::string, std::string> CASES[] = {
        {"", "line 0: empty"},
        {"PNG\n", "line 1: no \"=\""},
        {"Site=x\n", "line 1: not a chart file"},
        {"OstrelChart=2\nSite=x\n", "line 1: version 2 is not known"},
        {"OstrelChart=1\nPoint=1|a|\n", "line 2: bad point"},
        {"OstrelChart=1\nSeries=D|Bar|1|t|0|True|Value\nPoint=one|a|\n", "line 3: bad point"},
        {"OstrelChart=1\nFrom=2024-13-01\n", "line 2: bad date"},
        {"OstrelChart=1\nCaption=50%\n", "line 2: bad escape"},
        {"OstrelChart=1\nSeries=D|Cake|1|t|0|True|Value\n", "line 2: bad series"},
    };
    for (const auto& [text, why] : CASES) {
        const values::Result<viewer::ChartFileContents> parsed = viewer::parseChartFile(text);
        ASSERT_FALSE(parsed) << text;
        // Only the end of the message is compared, which leaves room for other words in front of
        // the line number.
        EXPECT_TRUE(parsed.error().message.ends_with(why)) << parsed.error().message;
    }
    // Lines of a later version are passed over.
    EXPECT_TRUE(viewer::parseChartFile("OstrelChart=1\nColour3D=yes\n"));
    EXPECT_FALSE(viewer::loadChartFile("/nonexistent/a.chr"));
}

// A cell with a comma or a quote is put in quotes, and inner quotes are doubled. A cell starting
// with "=" gets an apostrophe in front so that a spreadsheet takes it as text, while the plain
// number -3 stays as it is. The ">" alignment marks of the format string do not reach the heading.
TEST(ChartFile, CsvQuotesAndDefusesFormulas)
{
    core::Grid grid;
    grid.setRowCount(1);
    grid.setFixedRows(1);
    grid.setFormatString(">No|Referrer|>Value");
    const std::vector<std::vector<std::string>> ROWS = {
        {"1", "http://a.example/?x=1,2", "5"}, {"2", "say \"hi\"", "-3"}, {"3", "=HYPERLINK(1)", "1"}};
    for (const auto& cells : ROWS) {
        const int row = grid.addRow();
        for (size_t col = 0; col < cells.size(); ++col)
            grid.setText(row, int(col), cells[col]);
    }
    EXPECT_EQ(viewer::tableCsv(grid),
        "No,Referrer,Value\r\n1,\"http://a.example/?x=1,2\",5\r\n"
        "2,\"say \"\"hi\"\"\",-3\r\n3,'=HYPERLINK(1),1\r\n");
}

// Slashes, colons, question marks and line ends become underscores, and leading dots are dropped.
// "../../etc/passwd" turns into ".._.._etc_passwd" and then "_.._etc_passwd". "..." has nothing
// left after that and, like an empty caption, becomes "Chart".
TEST(ChartFile, CaptionsBecomeOneSafeFileName)
{
    const std::pair<const char*, const char*> CASES[] = {
        {"Total Visitors", "Total Visitors"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"HTTP Page [value] not found: 404?", "HTTP Page [value] not found_ 404_"},
        {"...", "Chart"},
        {"", "Chart"},
        {"a\nb", "a_b"},
    };
    for (const auto& [caption, name] : CASES)
        EXPECT_EQ(viewer::safeFileName(caption), name) << caption;
}

// --- the widget, offscreen ---

class RecordingChooser final : public uikit::PrinterChooser {
public:
    // Answers as if the user had cancelled, so no printer is chosen in these tests.
    bool choosePrinter(QPrinter&) override { return false; }
};

// 2026-12-18, issue 35: a date picked from the calendar was ignored; only Enter in the field
// counted.
TEST_F(ChartWindowTest, ADatePickedFromTheCalendarMovesTheRange)
{
    auto w = window();
    uikit::ImageList images = uikit::ImageList::builtIn();
    RecordingChooser printers;
    // Declared after the model, the images and the chooser it is given, so it is destroyed before
    // them.
    viewer::frmCharts form(*w, images, printers);
    form.open();
    // Found by its Qt object name, so renaming the widget's object breaks this lookup.
    auto* date = form.findChild<QDateEdit*>("txtFromDate");
    ASSERT_TRUE(date);
    // Must differ from the date already shown, because Qt reports a date change only when the
    // value really changes.
    const Date picked = w->txtFromDate.addDays(-20);
    // What the calendar pop-up does with the day clicked: no editing of the text ends.
    date->setDate(QDate(picked.year(), picked.month(), picked.day()));
    EXPECT_EQ(w->txtFromDate, picked);
    form.close();
}

// 2026-12-18, issue 35: a daily chart of 41 to 100 days overlapped its value marks, and its
// exported picture showed no date.
TEST(ChartCanvas, ManyDaysGetNoValueMarksAndTheTitleNamesTheirFirstAndLastDay)
{
    // One count for each branch below, which needs LABELLED_CATEGORIES to be at least 30 and less
    // than 60.
    for (int days : {30, 60}) {
        viewer::ChartData data;
        data.header = {"Total Visitors"};
        viewer::ChartSeries series;
        for (int d = 1; d <= days; ++d)
            series.points.push_back({double(1000 + d), "Day " + std::to_string(d), {}});
        data.series.push_back(series);
        viewer::ChartCanvas canvas;
        canvas.show(data, 1, false);
        const QString title = canvas.chart()->title();
        if (days > viewer::ChartCanvas::LABELLED_CATEGORIES) {
            EXPECT_EQ(canvas.markCount(), 0);
            EXPECT_TRUE(title.contains("Day 1 - Day 60")) << title.toStdString();
            // The axis still dates the bars, every second one.
            QStringList named;
            // Bars without a date still have a category, made of blanks and zero-width spaces.
            // trimmed() does not take U+200B away, so it is removed separately before the label
            // counts as empty.
            for (QAbstractAxis* axis : canvas.chart()->axes(Qt::Horizontal))
                if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
                    for (const QString& label : categories->categories())
                        if (!label.trimmed().remove(QChar(0x200B)).isEmpty())
                            named << label;
            EXPECT_EQ(named.size(), 30);
            // value() gives an empty string when the list is too short, so a missing label fails
            // the test instead of stopping the program.
            EXPECT_EQ(named.value(0), "Day 1");
            EXPECT_EQ(named.value(1), "Day 3");
        } else {
            EXPECT_EQ(canvas.markCount(), days);
            EXPECT_EQ(title, "Total Visitors");
        }
    }
}

TEST_F(ChartWindowTest, WindowExportsSavesAndMailsTheShownChart)
{
    auto w = window();
    uikit::ImageList images = uikit::ImageList::builtIn();
    RecordingChooser printers;
    viewer::frmCharts form(*w, images, printers);
    struct Mail {
        std::string to, text;
        std::string bytes;
    };
    std::vector<Mail> mails;
    // Stands in for the mail path and returns an empty string, which means sent. The picture is
    // read during the call, so the test does not depend on the file still existing afterwards.
    form.setMailer([&](const std::string& to, const std::string& text, const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        mails.push_back({to, text, std::string(std::istreambuf_iterator<char>(in), {})});
        return std::string();
    });
    TempDir out;
    form.setTempFolder(out.path());
    form.open();
    form.runTool("miPrdMonth");
    EXPECT_EQ(form.windowTitle().toStdString(), "Ostrel Database Charts: alpha");
    EXPECT_EQ(form.tabs().tabText(0), "Chart");
    EXPECT_EQ(form.tabs().tabText(1), "Data");

    const std::pair<const char*, std::string> MAGIC[] = {
        {"c.png", "\x89PNG"}, {"c.svg", "<?xml"}, {"c.pdf", "%PDF"}, {"c.csv", "Total Visitors Daily"}};
    for (const auto& [name, magic] : MAGIC) {
        // The suffix of the name picks the format, and the first bytes show that the content
        // matches it. No ".part" file may stay behind after an export.
        ASSERT_TRUE(form.exportTo(out.path() / name)) << name;
        EXPECT_TRUE(TempDir::read(out.path() / name).starts_with(magic)) << name;
        EXPECT_FALSE(std::filesystem::exists(out.path() / (std::string(name) + ".part")));
    }
    // An unknown suffix is refused, and so is a folder that does not exist, which the export must
    // not create.
    EXPECT_FALSE(form.exportTo(out.path() / "c.gif"));
    EXPECT_FALSE(form.exportTo(out.path() / "missing" / "c.png"));
    EXPECT_FALSE(std::filesystem::exists(out.path() / "missing"));

    ASSERT_TRUE(form.saveTo(out.path() / "c.chr"));
    const values::Result<viewer::ChartFileContents> saved = viewer::loadChartFile(out.path() / "c.chr");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->site, "alpha");
    EXPECT_EQ(saved->choice.ChartCaption, "Total Visitors");
    // The file keeps the chart as it was drawn, points and texts included, and not just the choice
    // behind it.
    EXPECT_EQ(saved->chart, w->chart);
    EXPECT_EQ(saved->rows.front(), (std::vector<std::string>{"Lowest", "0", ""}));

    EXPECT_EQ(form.mailTo("ops@example.org"), "");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, "ops@example.org");
    EXPECT_TRUE(mails[0].text.starts_with("alpha - Total Visitors\r\n"));
    EXPECT_TRUE(mails[0].bytes.starts_with("\x89PNG"));

    // No node was clicked, so the history has no earlier chart and Back must pass through the
    // widget without harm.
    form.runTool("miBack");
    form.close();
}

}  // namespace
