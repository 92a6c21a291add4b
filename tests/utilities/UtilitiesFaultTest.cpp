// SPDX-License-Identifier: GPL-3.0-or-later
// The companions under faults: a web-server configuration built to hang its reader, a sites file
// and an archive that cannot be written, and a full disk under the log folder.
#include "ArchiveFixture.h"
#include "CompanionFiles.h"

#include "utilities/siteimport/SitesFileAppend.h"
#include "utilities/siteimport/WebServerSites.h"

#include "platform/PasswordProtection.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sys/mount.h>

using namespace ostrel;
using namespace ostrel::archive;
using namespace ostrel::siteimport;
using test::ArchiveRun;
namespace fs = std::filesystem;

namespace {

bool contains(const std::vector<std::string>& notes, const std::string& part)
{
    return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(part) != n.npos; });
}

}  // namespace

// A broken or hostile configuration: two files that include each other, an include chain deeper
// than any real one, a file that is a folder, and ten thousand hosts in one file.
TEST(WebServerSitesFault, HostileConfigurationIsReadWithoutHanging)
{
    test::TempDir root;
    root.write("etc/apache2/apache2.conf", "Include a.conf\nInclude deep0.conf\nInclude sites-enabled/*.conf\n");
    root.write("etc/apache2/a.conf", "Include b.conf\n");
    root.write("etc/apache2/b.conf", "Include a.conf\n");
    for (int n = 0; n < 40; ++n)
        root.write(
            "etc/apache2/deep" + std::to_string(n) + ".conf", "Include deep" + std::to_string(n + 1) + ".conf\n");
    std::filesystem::create_directories(root / "etc/apache2/sites-enabled/folder.conf");
    std::string many;
    for (int n = 0; n < 10000; ++n)
        many += "<VirtualHost *:80>\nServerName h" + std::to_string(n) + ".example.com\nCustomLog /var/log/h" +
            std::to_string(n) + ".log combined\n</VirtualHost>\n";
    root.write("etc/apache2/sites-enabled/many.conf", many + "<VirtualHost *:80>\nServerName unclosed\n");
    std::vector<IISSite> sites;
    std::vector<std::string> notes;
    ReadIISSites(root.path(), sites, &notes);
    ASSERT_EQ(sites.size(), 10001u);
    EXPECT_EQ(sites[9999].ServerComment, "h9999.example.com");
    EXPECT_EQ(sites[9999].LogFileDirectory, "/var/log/");
    EXPECT_EQ(sites[10000].ServerComment, "unclosed");
    EXPECT_TRUE(contains(notes, "/etc/apache2/a.conf: read before"));
    EXPECT_TRUE(contains(notes, "nested more than"));
}

// A sites file that cannot be replaced (here a folder in its place) loses nothing and is reported.
TEST(SitesFileAppendFault, UnwritableSitesFileIsKept)
{
    test::CompanionFiles c;
    std::filesystem::create_directories(c.program / "OSTREL.INI");
    core::SiteTable added;
    added.Sites.push_back({});
    added.Sites.back().Name = "x";
    auto result = appendSites(c.files, c.data.path(), added);
    EXPECT_FALSE(result);
    EXPECT_TRUE(std::filesystem::is_directory(c.program / "OSTREL.INI"));
}

// An archive that cannot be written deletes nothing; the error reaches both logs, and an
// unattended run shows no box.
TEST_F(ArchiveRun, UnwritableArchiveDeletesNothing)
{
    addSite("Shop", logs1.folder(), "*.log");
    writeLog(logs1, "old.log", "old", 45);
    fs::create_directories(logs1 / "ARCHIVE.ZIP");
    auto w = wizard(true);
    w->Activate();
    EXPECT_EQ(test::TempDir::read(logs1 / "old.log"), "old");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_NE(test::TempDir::read(data / "errors.log").find(" ZIPWIZARD:"), std::string::npos);
    EXPECT_NE(log().find("ZIPWIZARD:"), std::string::npos);
    EXPECT_NE(log().find(" FROM ZipAndDelete"), std::string::npos);
    EXPECT_EQ(w->lblProc.rfind("ERROR:", 0), 0u);
    EXPECT_EQ(w->lblResults, "No new log files were added to the archives.");
}

// A full disk: the logs fill a small tmpfs, so the archive cannot be written. Runs in a child
// with a mount namespace of its own; skipped where mounting is not allowed.
TEST(ArchiveRunFault, FullDiskDeletesNothing)
{
    test::TempDir mountPoint;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=512k") != 0)
            ::_exit(77);
        const fs::path logs = mountPoint.path();
        // Random bytes do not compress, so the archive needs about the logs' own room again.
        std::mt19937 random(2026);
        std::string noise;
        for (int n = 0; n < 200000; ++n)
            noise += char(random() & 0xff);
        platform::FakeClock clock{*values::Date::fromParts(2024, 6, 30, 12, 0, 0)};
        for (const char* name : {"a.log", "b.log"}) {
            std::ofstream(logs / name, std::ios::binary) << noise;
            fs::last_write_time(logs / name, std::chrono::file_clock::from_sys(clock.now().addDays(-90).toTimePoint()));
        }
        core::SiteTable sites;
        sites.Sites.push_back({});
        sites.Sites.back().Name = "Full";
        sites.Sites.back().Folder = logs.string();
        sites.Sites.back().AutoArchive = true;
        test::TempDir data;
        core::ProgramLog archiveLog{data.path(), clock, ArchiveWizard::LOG_FILE};
        platform::RecordingPrompter prompter;
        core::ErrorsLog errors{data.path(), clock, prompter, "ZIPWIZARD:", "Ostrel"};
        ArchiveWizard w({core::Branding{}, sites, 30, true, archiveLog, errors, prompter, clock, nullptr});
        w.Load();
        w.Activate();
        bool kept = true;
        for (const char* name : {"a.log", "b.log"})
            kept = kept && test::TempDir::read(logs / name) == noise;
        const bool reported = test::TempDir::read(data / "errors.log").find("ZipAndDelete") != std::string::npos;
        ::umount(logs.c_str());
        ::_exit(kept && reported && w.archivedCount() == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no permission to mount a small file system here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
