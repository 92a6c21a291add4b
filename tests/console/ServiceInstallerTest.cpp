// SPDX-License-Identifier: GPL-3.0-or-later
// The service installer: the unit it writes, installed and removed under another root folder with
// the real systemctl, and the dialog's refusals.
#include "console/service/frmService.h"

#include "platform/fakes/RecordingPrompter.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace ostrel;
using namespace ostrel::console;
namespace fs = std::filesystem;

namespace {

// Checks the service installer at three levels: the unit text it builds, what installing and
// removing leave under a temporary root, and the dialog on top. The fixture points a
// ServiceInstaller at that root and wraps it in a ServiceInstall whose prompts are recorded, so a
// refusal shows as a message plus the absence of files. Tests read the written unit back as text
// and compare whole lines. A file that cannot be opened reads as an empty string, so a missing
// unit fails the line checks instead of throwing.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares whole lines, not substrings, so text that merely sits inside another value, such as a
// description, does not count as a directive.
bool hasLine(const std::string& text, const std::string& line)
{
    std::istringstream in(text);
    std::string each;
    while (std::getline(in, each))
        if (each == line)
            return true;
    return false;
}

/// Every file or link left under the folder.
std::vector<std::string> filesUnder(const fs::path& root)
{
    std::vector<std::string> found;
    // is_directory() follows links, so the is_symlink() test is needed to keep a link to a folder
    // in the list. Empty folders are not reported: an empty result means no files or links, not an
    // untouched root.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory() || entry.is_symlink())
            found.push_back(fs::relative(entry.path(), root).string());
    return found;
}

// The shell returns a non-zero status when the command is not found, so a missing systemctl gives
// false here.
bool systemctlAvailable() { return std::system("systemctl --version >/dev/null 2>&1") == 0; }

struct InstallerFixture : ::testing::Test {
    // Declared first because the installer is built from its path; it is also destroyed last,
    // after everything that works in the folder.
    test::TempDir root;
    ServiceInstaller installer{root.path()};
    platform::RecordingPrompter prompter;
    bool serviceMode = false;
    // The lambda reads serviceMode at the time of the call, so a test can switch it on after the
    // fixture is built.
    ServiceInstall install{ServiceInstallParts{installer, prompter, core::Branding{}, [this] { return serviceMode; },
        "/opt/ostrel/bin/ostrel20", "/srv/ostrel home", localAccountGroup}};

    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running. The plain ServiceUnit test does
        // not use this fixture and runs without systemctl.
        if (!systemctlAvailable())
            GTEST_SKIP() << "systemctl is not installed (Debian package systemd)";
    }
    // The link that enabling creates for a unit with WantedBy=multi-user.target; its presence is
    // what makes the start automatic.
    fs::path wantsLink() const { return root.path() / "etc/systemd/system/multi-user.target.wants/ostrel20.service"; }
};

}  // namespace

TEST(ServiceUnit, PointsTheTemplateAtTheRunningProgramAndItsFolder)
{
    // The spaces and the percent sign are deliberate. Paths with spaces need quotes in a unit, and
    // systemd expands % as a specifier, so "100%" has to be written as "100%%".
    ServiceUnit unit{"/opt/my ostrel/ostrel20", "/srv/ostrel 100%", "Ostrel Web Site Monitor", "www", "www"};
    std::string text = buildServiceUnit(serviceUnitTemplate(), unit);
    EXPECT_TRUE(hasLine(text, "ExecStart=\"/opt/my ostrel/ostrel20\"")) << text;
    EXPECT_TRUE(hasLine(text, "Environment=\"OSTREL_HOME=/srv/ostrel 100%%\"")) << text;
    EXPECT_TRUE(hasLine(text, "ReadWritePaths=\"/srv/ostrel 100%%\"")) << text;
    EXPECT_TRUE(hasLine(text, "Description=Ostrel Web Site Monitor")) << text;
    EXPECT_TRUE(hasLine(text, "User=www"));
    EXPECT_TRUE(hasLine(text, "Group=www"));
    EXPECT_TRUE(hasLine(text, "Type=notify"));
    EXPECT_TRUE(hasLine(text, "WantedBy=multi-user.target"));
    // A value never opens a line of its own in the unit.
    unit.description = "Monitor\nExecStartPre=/bin/evil";
    // The text may still occur inside the Description line; what must not happen is that the line
    // break turns it into a directive of its own.
    EXPECT_FALSE(hasLine(buildServiceUnit(serviceUnitTemplate(), unit), "ExecStartPre=/bin/evil"));
}

TEST_F(InstallerFixture, AnAutomaticStartEnablesTheUnitAndAManualOneDoesNot)
{
    // The first flag asks for an automatic start, the second for the system account, and the text
    // is the account used otherwise.
    ASSERT_TRUE(install.install({true, true, "SYSTEM"}));
    ASSERT_TRUE(fs::exists(installer.unitPath()));
    EXPECT_TRUE(fs::is_symlink(wantsLink()));
    std::string unit = readFile(installer.unitPath());
    EXPECT_TRUE(hasLine(unit, "User=ostrel")) << unit;
    EXPECT_TRUE(hasLine(unit, "ExecStart=\"/opt/ostrel/bin/ostrel20\""));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
        "Service Installed Successfully. Close Ostrel and use the Services Applet to "
        "start the service, or restart your computer.");
    EXPECT_EQ(prompter.shown[0].icon, platform::PromptIcon::Information);

    // A second install replaces the first: manual start, a named account typed as "system".
    ASSERT_TRUE(install.install({false, false, "  system "}));
    EXPECT_TRUE(fs::exists(installer.unitPath()));
    // symlink_status looks at the link itself. A plain exists(path) follows it and would also
    // report false for a leftover link whose target does not resolve.
    EXPECT_FALSE(fs::exists(fs::symlink_status(wantsLink())));
    // The second flag is off, yet "  system " still gives User=ostrel: surrounding spaces and
    // letter case do not matter for that name.
    EXPECT_TRUE(hasLine(readFile(installer.unitPath()), "User=ostrel"));

    ASSERT_TRUE(installer.remove());
    EXPECT_EQ(filesUnder(root.path()), std::vector<std::string>{});
}

TEST_F(InstallerFixture, ANamedAccountMustExist)
{
    EXPECT_FALSE(install.install({true, false, "no-such-account-here"}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "The account no-such-account-here does not exist on this computer.");
    // The account is checked before anything is written, so a refusal leaves no unit behind.
    EXPECT_FALSE(fs::exists(installer.unitPath()));

    ASSERT_TRUE(install.install({true, false, "root"}));
    std::string unit = readFile(installer.unitPath());
    EXPECT_TRUE(hasLine(unit, "User=root"));
    // The caller gives an account alone; the group in the unit is looked up from it.
    EXPECT_TRUE(hasLine(unit, "Group=root"));
}

TEST_F(InstallerFixture, NothingIsInstalledWhileTheMonitorRunsAsTheService)
{
    serviceMode = true;
    EXPECT_FALSE(install.install({true, true, "SYSTEM"}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
        "The Service is currently running. Please stop the Service before selecting this option.");
    EXPECT_EQ(filesUnder(root.path()), std::vector<std::string>{});
}

TEST_F(InstallerFixture, SystemdAcceptsTheWrittenUnit)
{
    if (std::system("systemd-analyze --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "systemd-analyze is not installed";
    // Verification also looks at the program named in ExecStart, so the unit names one that exists
    // on an ordinary system.
    ServiceUnit unit{"/bin/true", "/var/lib/ostrel", "Ostrel Web Site Monitor", "root", "root"};
    fs::path file = root.path() / "ostrel20.service";
    // The temporary stream is closed at the end of this statement, so the whole unit is on disk
    // before systemd-analyze opens it.
    std::ofstream(file) << buildServiceUnit(serviceUnitTemplate(), unit);
    std::string command = "systemd-analyze verify --man=no '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string said;
    char buffer[512];
    // Reading to the end of the output before pclose lets the command finish writing, and keeps
    // its messages for the failure text.
    while (fgets(buffer, sizeof buffer, pipe))
        said += buffer;
    EXPECT_EQ(pclose(pipe), 0) << said;
}

TEST_F(InstallerFixture, TheDialogTakesItsChoicesFromItsBoxes)
{
    frmService dialog(install);
    EXPECT_EQ(dialog.windowTitle(), "Install Ostrel Service");
    // The system account is the initial choice, so the account field stays disabled until that box
    // is cleared.
    EXPECT_FALSE(dialog.accountField().isEnabled());
    dialog.systemBox().setChecked(false);
    EXPECT_TRUE(dialog.accountField().isEnabled());
    dialog.accountField().setText("root");
    dialog.automaticBox().setChecked(false);
    // Called directly, without running the dialog's event loop; result() then tells whether the
    // install was accepted.
    dialog.onInstall();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(hasLine(readFile(installer.unitPath()), "User=root"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(wantsLink())));
}
