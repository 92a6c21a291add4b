// SPDX-License-Identifier: GPL-3.0-or-later
// The visitor windows opened through the main window's own commands, offscreen: each shows its
// list for the visitor or site of the main window; one window opens another; Esc closes; print,
// mail and the opening of addresses go to their services, a referrer only when it is a web address.
#include "VisitorWindowsFixture.h"

#include "uikit/GridView.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

using namespace ostrel;
using test::VisitorWindowsFixture;

namespace {

/// Selects the visitors grid's row of the address, as the user's click does.
void selectVisitor(VisitorWindowsFixture& f, const std::string& address)
{
    core::Grid& grid = f.console.seams.grids.VsGrid;
    for (int r = grid.fixedRows(); r < grid.rowCount(); ++r)
        if (grid.rowData(r).find(address) != std::string::npos)
            grid.selectRow(r);
}

QWidget* shownWindow(const QString& titleStart)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().startsWith(titleStart))
            return w;
    return nullptr;
}

}  // namespace

TEST(VisitorWindows, OpenThroughTheMainWindowsCommands)
{
    VisitorWindowsFixture f;
    ASSERT_TRUE(f.build());
    selectVisitor(f, "192.0.2.10");

    f.console.window->ActiveBar_ToolClick("miHistory");
    auto* previous = dynamic_cast<console::frmPrevVisits*>(shownWindow("Previous Visits For"));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->view().model()->rowCount(), 6);
    EXPECT_EQ(previous->parentWidget(), f.console.window.get());

    f.console.window->ActiveBar_ToolClick("miViewDownloads");
    auto* downloads = dynamic_cast<console::frmPrevDownloads*>(shownWindow("Downloaded Files For"));
    ASSERT_NE(downloads, nullptr);
    EXPECT_EQ(downloads->view().model()->rowCount(), 6);

    selectVisitor(f, "198.51.100.7");
    f.console.window->ActiveBar_ToolClick("miViewVisitDetails");
    auto* details = dynamic_cast<console::frmVisitDetails*>(shownWindow("Visit Details"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->model().grid.text(0, 0), "Site");
    EXPECT_EQ(details->model().grid.text(4, 1), "3");

    f.console.seams.state.CurrentSite = 1;
    f.console.window->ActiveBar_ToolClick("miTopReferers");
    auto* referrers = dynamic_cast<console::frmReferers*>(shownWindow("Top Referrers: www.example.com"));
    ASSERT_NE(referrers, nullptr);
    EXPECT_EQ(referrers->view().model()->index(0, 4).data().toString(), "http://www.google.com");

    f.console.window->ActiveBar_ToolClick("miTopDownloads");
    auto* top = dynamic_cast<console::frmTopDownloads*>(shownWindow("Top Downloads: www.example.com On: 2024-05-06"));
    ASSERT_NE(top, nullptr);
    EXPECT_GT(top->view().model()->rowCount(), 1);

    // The same window again: one instance each.
    f.console.window->ActiveBar_ToolClick("miHistory");
    EXPECT_EQ(shownWindow("Previous Visits For"), previous);
}

TEST(VisitorWindows, WindowsOpenEachOtherAndCloseWithEsc)
{
    VisitorWindowsFixture f;
    ASSERT_TRUE(f.build());
    console::frmPrevVisits& previous = f.windows->openPreviousVisits("1:192.0.2.10", f.console.window.get());
    // A double-click on a visit opens its details, owned by the list, without the tool back to it.
    const QModelIndex second = previous.view().model()->index(1, 0);
    emit previous.view().doubleClicked(second);
    auto* details = dynamic_cast<console::frmVisitDetails*>(shownWindow("Visit Details"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->parentWidget(), &previous);
    EXPECT_FALSE(details->bands().visible("miPrevVisits"));
    std::vector<std::string> pages;
    for (int r = 0; r < details->model().grid.rowCount(); ++r)
        pages.push_back(details->model().grid.text(r, 1));
    EXPECT_NE(std::find(pages.begin(), pages.end(), "/products/old.htm 404 Error"), pages.end());
    // Its downloads tool opens the shared downloads window over it.
    details->bands().action("miDownloads", "Band1")->trigger();
    auto* downloads = dynamic_cast<console::frmPrevDownloads*>(shownWindow("Downloaded Files For"));
    ASSERT_NE(downloads, nullptr);
    EXPECT_EQ(downloads->parentWidget(), details);
    // Esc in the grid closes the window.
    QTest::keyClick(&downloads->view(), Qt::Key_Escape);
    EXPECT_FALSE(downloads->isVisible());
    // Closing the list closes the details it opened last.
    QPointer<console::frmVisitDetails> opened(details);
    previous.close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isNull() || !opened->isVisible());
}

// 2026-12-18, issue 43: a referrer or page was opened in the browser whatever its text was.
TEST(VisitorWindows, OnlyWebAddressesAreOpenedAndPrintAndMailReachTheirServices)
{
    VisitorWindowsFixture f;
    ASSERT_TRUE(f.build());
    f.console.seams.state.CurrentSite = 1;
    console::frmReferers& referrers = f.windows->openTopReferrers(f.console.window.get());
    const QModelIndex first = referrers.view().model()->index(0, console::TopReferrers::COL_NAME);
    emit referrers.view().doubleClicked(first);
    ASSERT_EQ(f.console.opener.openedAddresses.size(), 1u);
    EXPECT_EQ(f.console.opener.openedAddresses[0], "http://www.google.com");
    // A name typed over into something else is not opened.
    f.windows->openTopReferrers(nullptr);
    const_cast<core::Grid&>(referrers.view().grid()).setText(1, console::TopReferrers::COL_NAME, "file:///etc/passwd");
    emit referrers.view().doubleClicked(first);
    EXPECT_EQ(f.console.opener.openedAddresses.size(), 1u);

    referrers.bands().action("miPrint", "Band1")->trigger();
    EXPECT_EQ(f.printers.asked, 1);
    referrers.bands().action("miEmail", "Band1")->trigger();
    ASSERT_EQ(f.mailed.size(), 1u);
    EXPECT_EQ(f.mailed[0], (std::pair<int16_t, std::string>{5, "Top Referrers: www.example.com"}));
}
