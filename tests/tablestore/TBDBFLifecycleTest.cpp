// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF: engine, properties, opening and closing, the error log and the per-user default folder.
#include "TableFixture.h"

#include "tablestore/UserDefaults.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace ostrel::test;
using ostrel::tablestore::TBDBFProperties;
using ostrel::tablestore::TBOpenMode;

TEST(TBDBFProperties, DDFPathIsTrimmedAndEndsInASlash)
{
    struct Case {
        const char* set;
        const char* expect;
    };
    // One instance runs through all rows, so their order counts: the empty and the blank path
    // leave the earlier "/data/y/" in place.
    const Case cases[] = {
        {"  /data/x  ", "/data/x/"},
        {"/data/y/", "/data/y/"},
        {"", "/data/y/"},
        {"   ", "/data/y/"},
        {"rel", "rel/"},
    };
    TBDBF t;
    for (const Case& c : cases) {
        t.setDDFPath(c.set);
        EXPECT_EQ(t.DDFPath(), c.expect) << '"' << c.set << '"';
    }
}

TEST(TBDBFProperties, TableNameReadsBackWithoutItsExtension)
{
    TBDBF t;
    t.setTableName("Visitor");
    EXPECT_EQ(t.TableName(), "Visitor");
    t.setTableName("IPCC.dat");
    EXPECT_EQ(t.TableName(), "IPCC");
    // The name is cut at the first dot, not the last, so "a.b.c" leaves "a" and not "a.b".
    t.setTableName("a.b.c");
    EXPECT_EQ(t.TableName(), "a");
}

TEST(TBDBFProperties, LocationKeepsTheFileNameOnly)
{
    TBDBF t;
    // Everything up to the last slash is dropped; a name without a slash stays as it is.
    t.setLocation("/home/u/forms/frmMain.frm");
    EXPECT_EQ(t.Location(), "frmMain.frm");
    t.setLocation("plain");
    EXPECT_EQ(t.Location(), "plain");
}

TEST(TBDBFProperties, PlainValuesAreStoredAsGiven)
{
    TBDBF t;
    EXPECT_EQ(t.OpenMode(), TBOpenMode::Normal);
    t.setOpenMode(TBOpenMode::Exclusive);
    EXPECT_EQ(t.OpenMode(), TBOpenMode::Exclusive);
    t.setTotalFields(7);
    EXPECT_EQ(t.TotalFields(), 7);
    t.setAutoOpen(true);
    t.setTBDebugMode(true);
    EXPECT_TRUE(t.AutoOpen());
    EXPECT_TRUE(t.TBDebugMode());
}

TEST(TBDBFProperties, DDFPathChangesAreTheNextInstancesDefault)
{
    TBDBF a;
    // Setting the path also saves it for the user, already with its closing slash, which is why a
    // fresh instance finds it below.
    a.setDDFPath("/srv/ostrel/Data");
    EXPECT_EQ(ostrel::tablestore::UserDefaults::loadDDFPath(), "/srv/ostrel/Data/");
    EXPECT_EQ(TBDBF().userFolderFallback(), "/srv/ostrel/Data/");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Checked before use because building a std::string from a null pointer is undefined.
    ASSERT_TRUE(config);
    EXPECT_TRUE(std::filesystem::exists(std::string(config) + "/ostrel/TBDBF.ini"));
}

TEST(TBDBFProperties, SavedPropertySetRoundTripsWithTheDefaultExtension)
{
    TBDBF original;
    original.setDDFPath("/d");
    original.setLocation("/x/frmDB.frm");
    // The extension is lost as soon as the name is read back, so the saved set holds "Visitor" and
    // ".OLD" does not survive the round trip.
    original.setTableName("Visitor.OLD");
    original.setTBDebugMode(true);
    const TBDBFProperties saved = original.saveProperties();
    EXPECT_EQ(*saved.TableName, "Visitor");

    TBDBF loaded(saved);
    EXPECT_EQ(loaded.DDFPath(), "/d/");
    EXPECT_EQ(loaded.Location(), "frmDB.frm");
    EXPECT_EQ(loaded.TableName(), "Visitor");
    EXPECT_TRUE(loaded.TBDebugMode());
    // An instance built from a property set does not take up the user's saved folder, unlike the
    // default-constructed one in the test before.
    EXPECT_EQ(loaded.userFolderFallback(), "");

    // An empty set shows the defaults for properties that were not saved: AutoOpen on, debug mode
    // off and no path.
    TBDBF defaults(TBDBFProperties{});
    EXPECT_TRUE(defaults.AutoOpen());
    EXPECT_FALSE(defaults.TBDebugMode());
    EXPECT_EQ(defaults.DDFPath(), "");
}

TEST_F(TableTest, InitReturnsTheSharedHandle)
{
    EXPECT_EQ(table.CBHandle, engine);
    EXPECT_EQ(table.Init(), engine) << "a second Init keeps the engine";
    TBDBF other;
    // Giving the handle before Init makes this instance join the running engine instead of
    // starting one.
    other.CBHandle = engine;
    EXPECT_EQ(other.Init(), engine);
}

TEST_F(TableTest, OpenStatuses)
{
    TBDBF noEngine;
    noEngine.setDDFPath(dir.folder());
    noEngine.setTableName("Pages");
    // This instance has a folder and a table name but neither a handle nor a call to Init, so the
    // open stops with 20 before it matters whether the file exists.
    EXPECT_EQ(noEngine.OpenRecordSet(), 20);

    TBDBF missing;
    bind(missing, "Pages");
    EXPECT_EQ(missing.OpenRecordSet(), 12);
    // Neither refusal, 20 without an engine or 12 for a missing file, writes to the error log.
    EXPECT_EQ(errorLines(), 0u);

    create("Pages", pagesFields(), pagesKeys());
    EXPECT_EQ(table.OpenRecordSet(), 0) << "an open table opens as a no-op";
    table.CloseRecordSet();
    EXPECT_EQ(table.CloseRecordSet(), 0) << "closing a closed table";

    TBDBF reader;
    bind(reader, "Pages");
    EXPECT_EQ(reader.OpenRecordSet(), 0);
    EXPECT_EQ(reader.OpenRecordSet(), 0);
    EXPECT_EQ(reader.TotalFields(), 9);
    // After an open the first tag of the table is the current one, with no call to
    // SetCurrentIndex.
    EXPECT_EQ(reader.IndexName(), "key0");
    EXPECT_EQ(reader.CloseRecordSet(), 0);
}

TEST_F(TableTest, TableFileIsFoundWithoutRegardToCase)
{
    create("Pages", pagesFields(), pagesKeys());
    table.CloseRecordSet();
    TBDBF upper;
    // Both the case of the name and the case of the extension differ from the file on disk.
    bind(upper, "PAGES.dbf");
    EXPECT_EQ(upper.OpenRecordSet(), 0);
}

TEST_F(TableTest, ReadOnlyOpenRefusesWritesAndLogsThem)
{
    create("Pages", pagesFields(), pagesKeys());
    addPage("1.2.3.4", "site", 1, 1);
    table.CloseRecordSet();

    TBDBF reader;
    bind(reader, "Pages");
    // Must be set before OpenRecordSet, since the mode is taken by the open.
    reader.OpenReadOnly = true;
    ASSERT_EQ(reader.OpenRecordSet(), 0);
    ASSERT_EQ(reader.GetFirst(), 0);
    // Setting a field only changes the record buffer; the refusal comes at Update, where the file
    // would be written.
    reader.setFieldValue("Page", "/changed");
    EXPECT_LT(reader.Update(), 0);
    // A negative code follows the table name directly, its minus sign standing where code 0 has a
    // blank.
    EXPECT_NE(errorLog().find("Pages-70:"), std::string::npos) << errorLog();

    TBDBF writer;  // read-only belongs to the open that asked for it
    bind(writer, "Pages");
    ASSERT_EQ(writer.OpenRecordSet(), 0);
    ASSERT_EQ(writer.GetFirst(), 0);
    writer.setFieldValue("Page", "/changed");
    EXPECT_EQ(writer.Update(), 0);
}

TEST_F(TableTest, ShutdownEndsTheEngineForEveryInstance)
{
    create("Pages", pagesFields(), pagesKeys());
    // The table is still open here, so this also covers ending the engine under an open table.
    EXPECT_EQ(table.Shutdown(), 0);
    EXPECT_NE(table.CBHandle, 0) << "handles keep their values";
    EXPECT_NE(table.DBHandle, 0);
    TBDBF late;
    bind(late, "Pages");
    EXPECT_EQ(late.OpenRecordSet(), 20) << "the ended engine's handle names no engine";
    // With no engine left to end, Shutdown still reports success.
    EXPECT_EQ(late.Shutdown(), 0);
    EXPECT_NE(table.Init(), 0) << "Init after Shutdown starts a new engine";
}

namespace {

/// True when `text` starts with a general date and time, "yyyy-mm-dd hh:mm:ss".
bool startsWithDateTime(const std::string& text)
{
    // Each "d" stands for one digit and any other character for itself, 19 characters in all.
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    if (text.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i])
            return false;
    return true;
}

}  // namespace

TEST_F(TableTest, ErrorLogLineFormat)
{
    create("Visitor", {"IP|C|15"}, {"key0|IP||U"});
    table.FieldValue("Nope");
    // With the error already logged and taken, this call logs a second line with code 0 and no
    // description.
    EXPECT_EQ(table.ShowError(), 0) << "the failure took the pending error";
    const std::string log = errorLog();
    // Points just past the first line's CR LF, so both parts keep their line ends and can be
    // compared whole.
    const size_t second = log.find("\r\n") + 2;
    const std::string first = log.substr(0, second), next = log.substr(second);
    EXPECT_TRUE(startsWithDateTime(first)) << log;
    // The first 19 characters are the date and time, which change from run to run; from there on
    // the text is fixed.
    EXPECT_EQ(first.substr(19), " Visitor-210:Unrecognized Field Name: Field \"Nope\" not found \r\n");
    EXPECT_TRUE(startsWithDateTime(next)) << log;
    EXPECT_EQ(next.substr(19), " Visitor 0: \r\n") << "code 0 follows the name after a blank";
}

TEST_F(TableTest, RuntimeFailuresLogTheirDescription)
{
    create("Visitor", {"IP|C|15", "Hacks|N|3"}, {"key0|IP||U"});
    table.Clear();
    // 40000 exceeds the Integer limit of 32767. A conversion failure has no table status of its
    // own, so it is logged as code 0 with its description.
    table.setFieldValue("Hacks", 40000);
    EXPECT_NE(errorLog().find("Visitor 0: Overflow\r\n"), std::string::npos) << errorLog();
}

TEST_F(TableTest, DebugBoxOnlyWhenAskedAndOn)
{
    std::vector<std::string> shown;
    // Capturing the box's title and text lets the test count the boxes without showing one.
    table.debugBox = [&](const std::string& title, const std::string& text) { shown.push_back(title + "|" + text); };
    table.setTableName("T");
    table.setLocation("frmDB.frm");
    // Three combinations follow: asked with debug mode off, not asked with it on, and both. Only
    // the last one shows a box.
    table.ShowError(true);
    EXPECT_TRUE(shown.empty());
    table.setTBDebugMode(true);
    table.ShowError(false);
    EXPECT_TRUE(shown.empty());
    table.ShowError(true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("TBDebug|T frmDB.frm\r\n0 ", 0), 0u) << shown[0];
    EXPECT_EQ(errorLines(), 3u) << "every call logs a line";
}

// 2026-12-18, issue 33: the error log and the lock files were made 0666 under umask 000.
TEST_F(TableTest, TheTablesFilesAreNotWritableByOthersWhateverTheUmask)
{
    // A zero umask removes no permission bits, so the modes found below are those the table code
    // itself asks for. It applies to the whole process and is restored once the files exist,
    // before any ASSERT can leave the test.
    const mode_t saved = ::umask(0);
    create("Pages", pagesFields(), pagesKeys());
    addPage("1.2.3.4", "site", 1, 1);
    table.FieldValue("Nope");  // a line in DBERROR.LOG
    table.CloseRecordSet();
    ::umask(saved);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.folder())) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        // The mask drops the file type and keeps the permission and special bits: the owner may
        // write, others may only read.
        EXPECT_EQ(info.st_mode & 07777, 0644u) << entry.path();
    }
    // Keeps the loop from passing merely because it found few files or none.
    EXPECT_GE(files, 3) << "the table, its lock file and DBERROR.LOG";
}

TEST(TBDBFErrorLog, UnwritableFolderIsPassedOverQuietly)
{
    TBDBF t;
    t.Init();
    // Folders cannot be created under /proc, even by root, so neither the table nor its error log
    // can be written there.
    t.setDDFPath("/proc/no-such-folder");
    t.setTableName("Pages");
    EXPECT_EQ(t.OpenRecordSet(), 12);
    EXPECT_EQ(t.ShowError(), 0);
    t.Shutdown();
}

TEST_F(TableTest, DestroyingAnOpenInstanceClosesItsTable)
{
    {
        // Create leaves the table open, and the block ends without CloseRecordSet, so only the
        // destructor can release it.
        TBDBF scoped;
        bind(scoped, "Pages");
        std::vector<std::string> f = pagesFields(), k = pagesKeys();
        ASSERT_EQ(scoped.Create(f, k), 0);
    }
    table.setTableName("Pages");
    EXPECT_TRUE(table.KillDatabase("Pages")) << "nothing holds the table any more";
}
