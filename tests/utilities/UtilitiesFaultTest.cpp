// SPDX-License-Identifier: GPL-3.0-or-later
// The companions under faults: a web-server configuration built to hang its reader, a sites file
// and an archive that cannot be written, and a full disk under the log folder.
#include "ArchiveFixture.h"
#include "CompanionFiles.h"

#include "utilities/siteimport/SitesFileAppend.h"
#include "utilities/siteimport/WebServerSites.h"

#include "platform/PasswordProtection.h"

#include "tests/support/NoFileOverride.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <random>
#include <sys/mount.h>

using namespace ostrel;
using namespace ostrel::archive;
using namespace ostrel::siteimport;
using test::ArchiveRun;
using test::unzipTestPasses;
namespace fs = std::filesystem;

namespace {

bool contains(const std::vector<std::string>& notes, const std::string& part)
{
    return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(part) != n.npos; });
}

/// Runs `body` in a child process with a mount namespace of its own and a tmpfs of `size` on
/// `folder`; the child's exit code is `body`'s, or 77 where mounting is not allowed here.
int inSmallFileSystem(const fs::path& folder, const char* size, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0)
            ::_exit(77);
        const int code = body();
        ::umount(folder.c_str());
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

/// A wizard of one site with archiving on and its own data folder, as the tests in a child build it.
struct ChildRun {
    explicit ChildRun(const fs::path& logs, const char* name)
    {
        sites.Sites.push_back({});
        sites.Sites.back().Name = name;
        sites.Sites.back().Folder = logs.string();
        sites.Sites.back().Mask = "*.log";
        sites.Sites.back().AutoArchive = true;
    }
    /// One unattended run; the number of files it archived.
    int run()
    {
        ArchiveWizard w({core::Branding{}, sites, 30, true, archiveLog, errors, prompter, clock, nullptr});
        w.Load();
        w.Activate();
        return w.archivedCount();
    }
    void oldLog(const fs::path& file, const std::string& bytes) const
    {
        std::ofstream(file, std::ios::binary) << bytes;
        fs::last_write_time(file, std::chrono::file_clock::from_sys(clock.now().addDays(-90).toTimePoint()));
    }

    platform::FakeClock clock{*values::Date::fromParts(2024, 6, 30, 12, 0, 0)};
    core::SiteTable sites;
    test::TempDir data;
    core::ProgramLog archiveLog{data.path(), clock, ArchiveWizard::LOG_FILE};
    platform::RecordingPrompter prompter;
    core::ErrorsLog errors{data.path(), clock, prompter, "ZIPWIZARD:", "Ostrel"};
};

/// Random bytes, which do not compress.
std::string noise(size_t size)
{
    std::mt19937 random(2026);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random() & 0xff);
    return bytes;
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

// A full disk: the logs fill a small tmpfs, so the archive cannot be written.
TEST(ArchiveRunFault, FullDiskDeletesNothing)
{
    test::TempDir mountPoint;
    const int code = inSmallFileSystem(mountPoint.path(), "512k", [&] {
        const fs::path logs = mountPoint.path();
        ChildRun child(logs, "Full");
        // The archive needs about the logs' own room again.
        const std::string bytes = noise(200000);
        for (const char* name : {"a.log", "b.log"})
            child.oldLog(logs / name, bytes);
        const int archived = child.run();
        bool kept = true;
        for (const char* name : {"a.log", "b.log"})
            kept = kept && test::TempDir::read(logs / name) == bytes;
        const bool reported = test::TempDir::read(child.data / "errors.log").find("ZipAndDelete") != std::string::npos;
        return kept && reported && archived == 0 ? 0 : 1;
    });
    if (code == 77)
        GTEST_SKIP() << "no permission to mount a small file system here";
    EXPECT_EQ(code, 0);
}

// 2026-12-18, issue 36: one unreadable log kept every log of its folder, every night, and the
// message named the archive instead of the log.
TEST_F(ArchiveRun, AnUnreadableLogIsNamedAndTheOthersAreArchived)
{
    addSite("Shop", logs1.folder(), "*.log");
    for (const char* name : {"a.log", "b.log", "c.log"})
        writeLog(logs1, name, name, 60);
    fs::permissions(logs1 / "b.log", fs::perms::none);
    test::NoFileOverride asOwner;  // root would read it anyway
    auto w = wizard(true);
    w->Activate();
    fs::permissions(logs1 / "b.log", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(w->archivedCount(), 2);
    EXPECT_FALSE(fs::exists(logs1 / "a.log"));
    EXPECT_EQ(test::TempDir::read(logs1 / "b.log"), "b.log");
    EXPECT_FALSE(fs::exists(logs1 / "c.log"));
    EXPECT_EQ(entryNames(logs1 / "ARCHIVE.ZIP"), (std::vector<std::string>{"a.log", "c.log"}));
    const std::string errorsLog = test::TempDir::read(data / "errors.log");
    EXPECT_NE(errorsLog.find("Cannot read " + (logs1 / "b.log").string() + ": Permission denied FROM ZipAndDelete"),
        std::string::npos)
        << errorsLog;
    EXPECT_EQ(w->errorCount(), 1);
}

// A session broken off mid-write (the process killed while it writes in place) is undone at the
// next run, and the archive then holds exactly what it held before.
TEST_F(ArchiveRun, ASessionKilledMidWriteIsUndoneAtTheNextRun)
{
    const fs::path zip = logs1 / "ARCHIVE.ZIP";
    std::vector<ZipMember> first{{logs1.write("a.log", std::string(100000, 'a')), {}}};
    ASSERT_TRUE(addToArchive(zip, first));
    const std::string before = test::TempDir::read(zip);
    std::mt19937 random(36);  // random bytes do not compress, so the output keeps up with the input
    std::string big(3000000, '\0');
    for (char& c : big)
        c = char(random() & 0xff);
    const fs::path bigLog = logs1.write("b.log", big);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<ZipMember> second{{bigLog, {}}};
        // The kept entry is the first half of the session's progress, the new one the second.
        (void)addToArchive(zip, second, [](int percent) {
            if (percent >= 80)
                ::kill(::getpid(), SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(undoFileOf(zip)));
    EXPECT_NE(test::TempDir::read(zip), before) << "the session had begun to write in place";

    addSite("Shop", logs1.folder(), "b.log");
    fs::last_write_time(bigLog, std::chrono::file_clock::from_sys(clock.now().addDays(-60).toTimePoint()));
    auto w = wizard(true);
    w->Activate();
    EXPECT_NE(log().find(zip.string() + ": the unfinished changes of an earlier run were undone."), std::string::npos);
    EXPECT_EQ(w->archivedCount(), 1);
    EXPECT_EQ(entryNames(zip), (std::vector<std::string>{"a.log", "b.log"}));
    EXPECT_EQ(*readEntry(zip, "b.log"), big);
    EXPECT_TRUE(unzipTestPasses(zip));
    EXPECT_FALSE(fs::exists(undoFileOf(zip)));
}

// 2026-12-18, issue 36: each run rewrote the whole archive, so it needed free room of the
// archive's size and failed every night once the disk was filling up.
TEST(ArchiveRunFault, AFolderWithLessRoomThanItsArchiveStillTakesNewLogs)
{
    test::TempDir mountPoint;
    const int code = inSmallFileSystem(mountPoint.path(), "2m", [&] {
        const fs::path logs = mountPoint.path();
        const fs::path zip = logs / "ARCHIVE.ZIP";
        ChildRun child(logs, "Tight");
        child.oldLog(logs / "first.log", noise(600000));
        if (child.run() != 1)
            return 2;
        // The disk is filled up to 150 KB short of full, with the new log in it: less than the
        // archive's 600 KB.
        std::ofstream(logs / "filler", std::ios::binary) << std::string(fs::space(logs).available - 350000, 'f');
        std::string lines;
        while (lines.size() < 200000)
            lines += "10.0.0." + std::to_string(lines.size() % 250) +
                " - - [01/Apr/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200 512\n";
        child.oldLog(logs / "second.log", lines);
        if (fs::space(logs).available >= fs::file_size(zip))
            return 3;
        const bool archived = child.run() == 1 && !fs::exists(logs / "second.log");
        const bool both = entryNames(zip) == std::vector<std::string>{"first.log", "second.log"} &&
            readEntry(zip, "second.log").valueOr("") == lines;
        return archived && both && unzipTestPasses(zip) ? 0 : 10 + archived + 2 * both;
    });
    if (code == 77)
        GTEST_SKIP() << "no permission to mount a small file system here";
    EXPECT_EQ(code, 0);
}
