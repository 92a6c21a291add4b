// SPDX-License-Identifier: GPL-3.0-or-later
// The e-mailed views window: its captions and list, the no-mail-server box, and the close after
// a send.
#include "EmailViewFixture.h"

#include "webaccess/mail/frmEmailView.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace ostrel;

// With nothing mailed yet, the first address offered, the default one, is preselected.
TEST(frmEmailView, ShowsItsCaptionsAndTheAddressesOffered)
{
    test::EmailViewFixture f;
    f.settings.EmailSendTo = "ops@example.org";
    f.sites.Sites[1].EmailAddress = "shop@example.org";
    webaccess::frmEmailView window(f.parts(), *webaccess::mainWindowView(4, f.grids, ""), f.prompter);
    EXPECT_EQ(window.windowTitle(), "Email View: Exceptions");
    EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), "Email This View To:");
    EXPECT_EQ(window.findChild<QLabel*>("lbl")->text(), "Recipients: (Separate multiple addresses with ;)");
    EXPECT_EQ(window.btnSend().text(), "&Send");
    // One entry from the default address and one from the second site. Asserted, because the next
    // check reads the entry at index 1.
    ASSERT_EQ(window.cmboEmail().count(), 2);
    EXPECT_EQ(window.cmboEmail().itemText(1), "shop@example.org");
    EXPECT_EQ(window.cmboEmail().currentText(), "ops@example.org");
    EXPECT_TRUE(window.cmboEmail().isEditable());
}

TEST(frmEmailView, WithoutAMailServerSaysSoAndStaysOpen)
{
    test::EmailViewFixture f;
    // A QPointer turns null when the window is deleted, so the test can ask whether it still
    // exists without touching a dead object.
    QPointer<webaccess::frmEmailView> window =
        webaccess::frmEmailView::open(f.parts(), *webaccess::mainWindowView(1, f.grids, ""), f.prompter);
    window->cmboEmail().setEditText("ops@example.org");
    window->btnSend().click();
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].text, "No mail server has been specified so email cannot be sent.");
    EXPECT_EQ(f.prompter.shown[0].title, "Ostrel");
    EXPECT_EQ(f.prompter.shown[0].icon, platform::PromptIcon::Exclamation);
    // The window must still exist before it is asked whether it is visible.
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(f.storedHistory(), "(none)");
    window->close();
}

// A send that is only queued is enough to close the window, so the result does not depend on a
// server answering at this address.
TEST(frmEmailView, ASendClosesTheWindow)
{
    test::EmailViewFixture f;
    f.settings.EmailServer = "127.0.0.1:1";
    QPointer<webaccess::frmEmailView> window =
        webaccess::frmEmailView::open(f.parts(), *webaccess::mainWindowView(1, f.grids, ""), f.prompter);
    window->cmboEmail().setEditText("ops@example.org");
    window->btnSend().click();
    EXPECT_TRUE(f.prompter.shown.empty());
    // The window may be hidden or already deleted by now. The null test comes first so that a
    // deleted one is not dereferenced.
    EXPECT_TRUE(!window || !window->isVisible());
    // Each remembered address is followed by a blank, which separates it from the next.
    EXPECT_EQ(f.storedHistory(), "ops@example.org ");
}
