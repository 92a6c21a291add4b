// SPDX-License-Identifier: GPL-3.0-or-later
// The band layout file when the program folder will not have it: a failed write never stops the
// close and is logged; a layout that cannot be read leaves the designed bands.
#include "ConsoleFixtures.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ostrel;

namespace {

std::string programLog(const std::filesystem::path& folder)
{
    std::ifstream in(folder / "QVM.LOG");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(frmLogFault, ALayoutThatCannotBeWrittenIsLoggedAndTheWindowStillCloses)
{
    test::TempDir dir;
    // A folder where the file should be: the rename over it fails, as on a read-only or full disk.
    std::filesystem::create_directory(dir.path() / console::LAYOUT_FILE);
    test::ConsoleFixture fixture(dir.path());
    console::frmLog& window = fixture.makeWindow();
    window.load();
    window.show();
    window.model().onLayoutChanged();
    fixture.seams.prompter.answers = {platform::PromptAnswer::Yes};
    bool confirmed = false;
    QObject::connect(&window, &console::frmLog::closeConfirmed, [&] { confirmed = true; });
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(confirmed);
    const std::string log = programLog(dir.path());
    EXPECT_NE(log.find("Toolbar layout ignored"), std::string::npos) << "the unreadable layout at load";
    EXPECT_NE(log.find("Toolbar layout not saved"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / console::LAYOUT_FILE));
}

TEST(frmLogFault, ATruncatedLayoutFromAKilledWriteIsIgnored)
{
    test::TempDir dir;
    std::string whole;
    {
        test::ConsoleFixture fixture(dir.path());
        console::frmLog& window = fixture.makeWindow();
        window.load();
        window.bands().band("BandToolBar")->hide();
        ASSERT_TRUE(window.bands().saveLayout(dir.path() / console::LAYOUT_FILE).ok());
        whole = test::TempDir::read(dir.path() / console::LAYOUT_FILE);
    }
    for (size_t cut : {size_t(3), size_t(10), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        dir.write(console::LAYOUT_FILE, whole.substr(0, cut));
        test::ConsoleFixture fixture(dir.path());
        console::frmLog& window = fixture.makeWindow();
        window.load();
        EXPECT_TRUE(window.bands().bandVisible("BandToolBar")) << "the designed layout";
    }
}
