// SPDX-License-Identifier: GPL-3.0-or-later
#include "DayFixture.h"

#include "core/registry/RegSettings.h"
#include "uikit/GridView.h"
#include "viewer/charts/frmCharts.h"
#include "viewer/daylists/frmViewer.h"
#include "viewer/program/ViewerWindows.h"
#include "viewer/program/frmSelect.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Drives the real Qt windows over an install that holds one written day. The path is the same
// throughout: show the start page, press start, work in the day lists or the charts, and close
// them to get the start page back. Choices travel between windows and runs through settings in the
// viewer's registry, which tests store beforehand to steer a window or read afterwards to see what
// it kept. SetUp writes the tables and the day before the viewer starts, and builds the windows
// last because they work on the running viewer.
class ViewerWindowsTest : public ViewerTest {
protected:
    void SetUp() override
    {
        prepareInstall();
        writeFixtureDay(*monitor());
        viewer = startViewer();
        core::SaveSetting(viewer->registry(), "Quorvane", "OstrelViewer", "FirstRun", "False");
        windows = std::make_unique<viewer::ViewerWindows>(*viewer);
    }

    std::unique_ptr<viewer::ViewerProgram> viewer;
    // Declared after viewer and so destroyed before it; the windows refer to the viewer and must
    // not outlive it.
    std::unique_ptr<viewer::ViewerWindows> windows;
};

TEST_F(ViewerWindowsTest, StartOpensTheDayListsAndClosingThemBringsTheStartPageBack)
{
    windows->showStartPage();
    ASSERT_TRUE(windows->startPage()->isVisible());
    pressStart(*windows);
    EXPECT_FALSE(windows->startPage()->isVisible());
    viewer::frmViewer* lists = windows->dayLists();
    ASSERT_TRUE(lists);
    EXPECT_TRUE(lists->isVisible());
    EXPECT_EQ(lists->windowTitle(), "Ostrel Database Viewer: alpha");
    EXPECT_TRUE(lists->tool("miCurrent")->isChecked());
    // The live view has no next day to step to. The exceptions list belongs to a day, so the same
    // tool is enabled there.
    EXPECT_FALSE(lists->tool("miNext")->isEnabled());

    lists->runTool("miExceptions");
    EXPECT_TRUE(lists->tool("miExceptions")->isChecked());
    EXPECT_TRUE(lists->tool("miNext")->isEnabled());
    EXPECT_TRUE(lists->viewOf(windows->dayListsModel()->EXGrid).isVisible());
    // One grid shows at a time: choosing the exceptions must hide the live grid as well as show
    // its own.
    EXPECT_FALSE(lists->viewOf(windows->dayListsModel()->CurrentGrid).isVisible());
    EXPECT_EQ(lists->viewOf(windows->dayListsModel()->EXGrid).model()->rowCount(), 2);

    lists->runTool("miClose");
    // Lets the event loop run for 20 ms, so that events posted by the close are handled before the
    // start page is checked.
    QTest::qWait(20);
    EXPECT_TRUE(windows->startPage()->isVisible());
    // The exceptions list was the last view chosen, and closing stores it as 3. The empty default
    // makes a setting that was never written fail here.
    EXPECT_EQ(core::GetSetting(viewer->registry(), "Quorvane", "OstrelViewer", "ViewType", ""), "3");

    // A spy counts only signals sent after it is made, so it has to exist before the page is
    // closed.
    QSignalSpy finished(windows.get(), &viewer::ViewerWindows::finished);
    windows->startPage()->close();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(viewer->database());
}

// 2026-12-18, issue 35: each keystroke in the date field started a load that took the focus
// away, so a date could not be typed.
TEST_F(ViewerWindowsTest, ADateIsTypedWholeAndLoadedWhenFinished)
{
    windows->showStartPage();
    pressStart(*windows);
    viewer::frmViewer* lists = windows->dayLists();
    ASSERT_TRUE(lists);
    lists->runTool("miVisitors");
    viewer::DayLists& model = *windows->dayListsModel();
    // A copy taken before typing, to show that the model keeps its date until the edit is
    // finished.
    const values::Date shown = model.ViewDate;
    auto* date = lists->findChild<QDateEdit*>("txtDate");
    ASSERT_TRUE(date);
    date->setFocus();
    // Typing starts in the day section and moves on as each section fills: 08 is the day, 03 the
    // month and 2024 the year, which gives 8 March 2024.
    date->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(date, "08032024");
    EXPECT_EQ(model.ViewDate, shown) << "nothing loads while the date is typed";
    // Return ends the edit, and that is what loads the day.
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_EQ(model.ViewDate, *values::Date::fromParts(2024, 3, 8));
}

// 2026-12-18, issue 35: printing the live view with no printer did nothing and said nothing.
TEST_F(ViewerWindowsTest, PrintingWithoutAPrinterSaysSo)
{
    // With a printer present the tool could really print, so the test only runs on a machine
    // without one.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    windows->showStartPage();
    pressStart(*windows);
    viewer::frmViewer* lists = windows->dayLists();
    ASSERT_TRUE(lists);
    lists->runTool("miCurrent");
    // Drops any earlier box, so that shown[0] below is the one raised by printing.
    prompter.shown.clear();
    lists->runTool("miPrint");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("Nothing was printed"), std::string::npos) << prompter.shown[0].text;
    lists->runTool("miClose");
}

// 2026-12-18, issue 35: the start page showed a literal "&&".
TEST_F(ViewerWindowsTest, TheStartPageShowsItsTextsAsWritten)
{
    windows->showStartPage();
    // A QLabel without a buddy draws ampersands as they stand. Doubling them is right for buttons
    // and menus but would show both characters here.
    for (QLabel* label : windows->startPage()->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("&&")) << label->text().toStdString();
    windows->startPage()->close();
}

TEST_F(ViewerWindowsTest, ABusyDayLoadsWithTheWindowResponding)
{
    {
        auto m = monitor();
        for (int i = 0; i < 3000; ++i)
            m->visit({.site = "beta",
                .ip = "10.4." + std::to_string(i / 250) + "." + std::to_string(i % 250),
                .start = at(13, 0, i % 60),
                .ended = true});
        m->commit();
    }
    // The view and the site are stored before the start page is shown, so that pressing start goes
    // straight to the busy day of beta.
    core::SaveSetting(viewer->registry(), "Quorvane", "OstrelViewer", "ViewType", "0");
    core::SaveSetting(viewer->registry(), "Quorvane", "OstrelViewer", "LastSite", "beta");
    windows->showStartPage();
    int ticks = 0;
    QTimer timer;
    // A timeout is delivered only while events are processed, so a load that held the thread from
    // beginning to end would leave ticks at 0.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    pressStart(*windows);
    EXPECT_GT(ticks, 0);  // timers ran while the day loaded
    EXPECT_EQ(windows->dayListsModel()->DayVisitors, 3000);
    // The view's model counts data rows without a heading: 3,000 visits make 3,000 rows.
    EXPECT_EQ(windows->dayLists()->viewOf(windows->dayListsModel()->logGrid).model()->rowCount(), 3000);
}

TEST_F(ViewerWindowsTest, TheChartsOptionOpensTheChartWindowAndClosingItBringsTheStartPageBack)
{
    windows->showStartPage();
    for (QRadioButton* option : windows->startPage()->findChildren<QRadioButton*>()) {
        if (option->text().contains("Graphical")) {
            EXPECT_TRUE(option->isEnabled());
            option->setChecked(true);
        }
    }
    pressStart(*windows);
    viewer::frmCharts* charts = windows->charts();
    ASSERT_TRUE(charts);
    EXPECT_TRUE(charts->isVisible());
    EXPECT_FALSE(windows->startPage()->isVisible());
    EXPECT_EQ(charts->windowTitle(), "Ostrel Database Charts: alpha");
    EXPECT_EQ(windows->chartsModel()->choice.ChartCaption, "Total Visitors");
    EXPECT_EQ(core::GetSetting(viewer->registry(), "Quorvane", "OstrelViewer", "LastSelect", ""), "1");

    charts->runTool("miClose");
    QTest::qWait(20);
    EXPECT_TRUE(windows->startPage()->isVisible());
    // Closing the charts writes their settings; the default is empty, so "0" can only have come
    // from the store.
    EXPECT_EQ(core::GetSetting(viewer->registry(), "Quorvane", "OstrelCharts", "GroupBy", ""), "0");
}

// 2026-12-18, issue 35: the chart list showed its longer chart names cut at the window's size.
TEST_F(ViewerWindowsTest, TheChartListShowsEveryNameOnShowWhole)
{
    // A window of 1,000 pixels, as a user's placement or a first opening on a common screen.
    core::SaveSetting(viewer->registry(), "Quorvane", "OstrelCharts", "FormWidth", "15000");
    windows->showStartPage();
    for (QRadioButton* option : windows->startPage()->findChildren<QRadioButton*>()) {
        if (option->text().contains("Graphical"))
            option->setChecked(true);
    }
    pressStart(*windows);
    viewer::frmCharts* charts = windows->charts();
    ASSERT_TRUE(charts);
    auto* tree = charts->findChild<QTreeWidget*>("Tree1");
    ASSERT_TRUE(tree);
    // The widest name on show, with its indentation; the list takes its width once laid out.
    int needed = 0;
    std::string widest;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        // Children of a collapsed parent are not on show, so their names do not count towards the
        // width.
        if (item->parent() && !item->parent()->isExpanded())
            continue;
        int depth = 0;
        // The item itself is counted, so a top-level name has depth 1 and its child depth 2. With
        // an indentation of 20 and a text 150 pixels wide, the child needs 2 * 20 + 150 = 190
        // pixels.
        for (const QTreeWidgetItem* up = item; up; up = up->parent())
            ++depth;
        const int width = depth * tree->indentation() + tree->fontMetrics().horizontalAdvance(item->text(0));
        if (width > needed) {
            needed = width;
            widest = item->text(0).toStdString();
        }
    }
    // The viewport is measured and not the tree, because the frame and a vertical scroll bar take
    // room that the names cannot use.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->viewport()->width() >= needed; }, 2000))
        << widest << ": " << needed << " pixels, the list " << tree->viewport()->width();
}

}  // namespace
