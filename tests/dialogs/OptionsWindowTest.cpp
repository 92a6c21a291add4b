// SPDX-License-Identifier: GPL-3.0-or-later
// The options window driven offscreen: the side menu and its help strip, the enabling rules on the
// widgets, OK refused and then stored, and the exception type editor opened from the grid.
#include "dialogs/frmSettings.h"

#include "OptionsFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace ostrel;
using namespace ostrel::dialogs;
using namespace ostrel::dialogs::test;

namespace {

// Drives the real window over the fixture's own settings, exception types and engines, so a test
// works the widgets and then reads those same members to see what was stored. State that should be
// on the pages at the start is set before open(), and widgets are then found by object name
// through child(). Message boxes are recorded instead of shown, while the exception editor is a
// real modal dialog that has to be answered from inside its own event loop. The window has no
// parent: a test either deletes it or watches closing destroy it.
class OptionsWindowTest : public OptionsFixture {
protected:
    frmSettings* open()
    {
        auto* window =
            new frmSettings(OptionsParts{parts, files, settings, exTypes, engines, 3600, [](const std::string&) {},
                                [this](bool on) { sqlSwitched.push_back(on); }, {}},
                DialogChoosers{}, nullptr);
        // Showing is needed even offscreen, because isVisible() on a child is true only while its
        // ancestors are shown too.
        window->show();
        return window;
    }
    template <class T>
    static T* child(QWidget* window, const char* name)
    {
        // The search by object name is recursive, so the page a widget sits on need not be
        // current. EXPECT_NE is used because fatal gtest assertions compile only in functions that
        // return void.
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(OptionsWindowTest, SideMenuShowsThePageAndItsDescription)
{
    // QPointer turns null when the window is destroyed, which is how the last check sees that
    // closing deleted it.
    QPointer<frmSettings> window = open();
    EXPECT_EQ(window->windowTitle(), "Options");
    auto* pages = child<QStackedWidget>(window, "SSActiveTabs1");
    EXPECT_EQ(pages->currentWidget()->objectName(), "miGeneral");
    auto* strip = child<QFrame>(window, "Picture1");
    EXPECT_FALSE(strip->isVisible());

    window->showPage("miGMT");
    EXPECT_EQ(pages->currentWidget()->objectName(), "miGMT");
    EXPECT_TRUE(strip->isVisible());
    EXPECT_TRUE(child<QLabel>(window, "lblTabHelp")->text().startsWith("Time values are normally stored"));
    EXPECT_EQ(child<QLabel>(window, "lblGMTBias")->text(), "3600");
    window->showPage("SectionScan");  // a group heading changes nothing
    EXPECT_EQ(pages->currentWidget()->objectName(), "miGMT");
    window->showPage("miGeneral");
    EXPECT_FALSE(strip->isVisible());
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
}

TEST_F(OptionsWindowTest, TickingABoxAppliesTheEnablingRules)
{
    settings.WebAccessControl = false;
    frmSettings* window = open();
    EXPECT_TRUE(child<QLineEdit>(window, "txtPort")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(window, "txtWebUser")->isEnabled());
    // click() toggles, so the result depends on the starting state: the box begins unticked from
    // the setting above and this ticks it.
    child<QCheckBox>(window, "chkWebAccessControl")->click();
    EXPECT_TRUE(child<QLineEdit>(window, "txtWebUser")->isEnabled());
    EXPECT_TRUE(child<QLabel>(window, "lblWebUser")->isEnabled());
    // This unticks web access. The user box goes grey although its own access control box is still
    // ticked, so the outer switch wins over the inner one.
    child<QCheckBox>(window, "chkWebAccess")->click();
    EXPECT_FALSE(child<QLineEdit>(window, "txtPort")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(window, "txtWebUser")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(window, "btnColourChange")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(window, "txtSQLUser")->isEnabled());  // SQL Server monitoring is off
    delete window;
}

TEST_F(OptionsWindowTest, OkRefusedStaysOpenThenStoresAndCloses)
{
    QPointer<frmSettings> window = open();
    int saved = 0;
    QObject::connect(window, &frmSettings::saved, [&] { ++saved; });
    auto* minutes = child<QLineEdit>(window, "txtMins");
    // One minute is below the minimum of 2, so OK must leave both the window and the stored
    // default of 10 alone.
    minutes->setText("1");
    child<QPushButton>(window, "btnOK")->click();
    EXPECT_EQ(boxes(), std::vector<std::string>{"The Inactivity Minutes must be at least 2"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(settings.InactivityMins, 10);

    minutes->setText("30");
    auto* grid = child<QTableWidget>(window, "refGrid");
    // Column 0 of the grid is the engine's name, and row 0 maps to engines[0].
    grid->item(0, 0)->setText("Googol");
    child<QPushButton>(window, "btnOK")->click();
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(settings.InactivityMins, 30);
    EXPECT_EQ(engines[0].Name, "Googol");
    EXPECT_NE(settingsFile().find("InactivityMins= 30\r\n"), std::string::npos);
    QApplication::processEvents();
    // Deferred deletes are sent explicitly because no event loop is running here to deliver them.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(OptionsWindowTest, TheExceptionEditorOpensFromTheGridAndItsOkRefillsIt)
{
    frmSettings* window = open();
    window->showPage("miExceptions");
    auto* grid = child<QTableWidget>(window, "exGrid");
    ASSERT_EQ(grid->rowCount(), int(exTypes.size()));
    EXPECT_EQ(grid->item(0, 5)->text().toStdString(), window->model().FillExGrid()[0].description);
    grid->setCurrentCell(2, 0);
    // The editor blocks inside click() below, so its answers are queued first; the timer fires
    // once the editor's own event loop runs.
    QTimer::singleShot(0, [] {
        auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        auto* description = editor->findChild<QLineEdit*>("txtDesc");
        description->setText("Renamed");
        editor->findChild<QPushButton*>("btnOK")->click();
    });
    child<QPushButton>(window, "btnEditException")->click();
    // Row 2 of the grid stands for exTypes[2]. The refill must show the new text in column 5 and
    // keep that row current.
    EXPECT_EQ(exTypes[2].Description, "Renamed");
    EXPECT_EQ(grid->item(2, 5)->text(), "Renamed");
    EXPECT_EQ(grid->currentRow(), 2);
    delete window;
}

}  // namespace

namespace {

// The SMS gateway's test from the page's boxes, saved or not: a port nobody listens on fails.
TEST_F(OptionsWindowTest, TestConnectionTellsAGatewayThatIsNotThere)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Listening without a port number lets the system pick a free one. Closing the server then
    // leaves a port where a connection should be refused.
    const quint16 port = closed.serverPort();
    closed.close();
    frmSettings* window = open();
    child<QLineEdit>(window, "txtSMSServerName")->setText("127.0.0.1");
    child<QLineEdit>(window, "txtSMSServerPort")->setText(QString::number(port));
    child<QPushButton>(window, "btnSMSTest")->click();
    // The outcome can arrive after click() returns, so events are processed for up to 10 seconds
    // until one box is recorded.
    QTRY_COMPARE_WITH_TIMEOUT(prompter.shown.size(), size_t(1), 10000);
    // Only the start of the text is compared, since the reason after it depends on the system.
    EXPECT_EQ(prompter.shown[0].text.rfind("Connection to Textolan failed: ", 0), 0u) << prompter.shown[0].text;
    // The port typed into the box was used for the test without being stored.
    EXPECT_EQ(settings.SMSServerPort, 3339);
    delete window;
}

}  // namespace
