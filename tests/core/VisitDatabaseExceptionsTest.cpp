// SPDX-License-Identifier: GPL-3.0-or-later
// Exceptions: their text, record, actions, counters and grid row; the actions through one
// recording journal, a real child process and a syslog socket of the test's own.
#include "VisitDatabaseFixture.h"

#include "platform/Paths.h"
#include "platform/PosixProcessLauncher.h"
#include "platform/SyslogEventLog.h"
#include "values/FixedText.h"

#include "tests/support/SyslogSink.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

/// Every action of an exception, in one journal so their order shows: "email", "event", "sms",
/// "net", "run" and "open" lines. An action named in `failing` throws instead (after recording).
class ActionJournal final : public core::NotificationSender,
                            public platform::EventLog,
                            public platform::ProcessLauncher,
                            public platform::UrlOpener {
public:
    void SendEmail(std::string_view text, int32_t site, std::string_view address) override
    {
        add("email", std::string(address) + " site " + std::to_string(site) + ": " + std::string(text));
    }
    std::string SendSMSMessage(std::string_view numbers, std::string_view text) override
    {
        add("sms", std::string(numbers) + ": " + std::string(text));
        return "no gateway";  // a failure the exception does not look at
    }
    void SendNETMessage(std::string_view hosts, std::string_view text) override
    {
        add("net", std::string(hosts) + ": " + std::string(text));
    }
    // Writes the level as its number, so a type whose EventLevel is 2 gives "event 2: ...".
    void write(std::string_view text, platform::EventLevel level) override
    {
        add("event", std::to_string(int(level)) + ": " + std::string(text));
    }
    // Flattens the whole request into one line, so a test that compares that line also sees an
    // argument or variable it did not expect. A planned failure is returned as an error value, not
    // thrown, because that is how a launcher reports one; the attempt is in the journal by then.
    values::Result<int> start(const platform::LaunchRequest& request) override
    {
        std::string line = request.program;
        for (const auto& argument : request.arguments)
            line += " arg=" + argument;
        for (const auto& [name, value] : request.environment)
            line += " " + name + "=" + value;
        add("run", line);
        if (startError)
            return *startError;
        return 4242;
    }
    values::Result<void> openWebAddress(std::string_view address) override
    {
        add("open", std::string(address));
        return {};
    }
    // Shares the kind "open" with openWebAddress, so the journal alone does not tell the two calls
    // apart.
    values::Result<void> openLocalFile(const std::filesystem::path& file) override
    {
        add("open", file.string());
        return {};
    }

    /// The kinds of the journal's lines, in order.
    std::vector<std::string> kinds() const
    {
        std::vector<std::string> out;
        // add() puts a space after the kind, so the cut at the first space is there for each line:
        // "event 2: Shop: [150] ..." becomes "event".
        for (const std::string& line : lines)
            out.push_back(line.substr(0, line.find(' ')));
        return out;
    }

    // Grows across calls; tests that look at one exception clear it first.
    std::vector<std::string> lines;
    // Compared with the kind in add(). Empty matches no kind, so nothing throws.
    std::string failing;
    // Used by start() alone; when unset, start() reports a made-up pid.
    std::optional<values::Error> startError;

private:
    // Records before it throws, so an action that fails still shows in kinds() and a test can tell
    // "tried and failed" from "not tried".
    void add(const std::string& kind, const std::string& text)
    {
        lines.push_back(kind + " " + text);
        if (kind == failing)
            throw std::runtime_error("the " + kind + " action failed");
    }
};

// Columns of the exceptions grid.
constexpr int COL_SN = 0, COL_SITE = 1, COL_NO = 2, COL_NUMBER = 3, COL_TIME = 4, COL_DETAILS = 5;

// Sets up two live sites and one exception type, 150, with all five actions switched on and led to
// the journal. Tests change type() and sites.site() in place and the open database layer follows
// at the next exception; a changed action target needs reopen() as well.
class ExceptionRecords : public VisitDatabaseTest {
protected:
    void SetUp() override
    {
        // With LiveHits off an exception is stored and counted but runs no action, so both sites
        // start with it on.
        addSite("Shop").LiveHits = true;
        addSite("Blog").LiveHits = true;
        // Has to exist, begin with "#!" and be executable: a missing file is skipped and a plain
        // document is opened, not run.
        program = data.write("on-exception.sh", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);

        core::ExType type;
        type.Number = 150;
        type.Description = "The EXE file [filename] was requested";
        type.Raise = true;
        type.Email = true;
        type.EmailAddress = "admin@example.com";
        type.SMS = true;
        type.SMSNumber = "+4912345";
        type.NetMsg = true;
        type.NetDNS = "ops1;ops2";
        type.EventLog = true;
        type.EventLevel = 2;
        type.RunProgram = true;
        type.Run = program.string();
        seams.exTypes.push_back(type);

        // The targets are set before makeDatabase(), since the layer is built over those present
        // at that moment.
        seams.notificationTarget = &journal;
        seams.eventLogTarget = &journal;
        seams.launcherTarget = &journal;
        seams.openerTarget = &journal;
        db = makeDatabase();
        ASSERT_TRUE(db->InitDatabase());
    }

    // A reference into the vector, so edits reach the type the database uses. Adding another type
    // could move the elements and leave an older reference dangling.
    core::ExType& type() { return seams.exTypes.front(); }

    /// A database layer of its own over the action targets as they are set now.
    void reopen()
    {
        // Destroys the old layer first; a plain assignment would build the new one while the old
        // one was still alive.
        db.reset();
        db = makeDatabase();
        ASSERT_TRUE(db->InitDatabase());
    }

    /// Exception 150 of the site at 10:02:03 for "/x/setup.exe", host.example.net, visit 7.
    bool raise(int32_t site = 1)
    {
        // The time lies on the fixture's day, 2024-03-09. The result is that of AddException,
        // which is true also for exceptions that are counted but not stored.
        return db->AddException(site, 150, at(10, 2, 3), values::Variant("/x/setup.exe"), "host.example.net", 7);
    }

    // Commits before reading, so exceptions still pending in the layer are counted too. Calling it
    // before and after a raise gives the number of rows that raise added.
    std::vector<Record> storedExceptions()
    {
        commitAll(*db);
        return readTable("Exceptions");
    }

    std::string programLogText() const { return TempDir::read(programLog.filePath()); }

    const core::Grid& grid() const { return seams.grids.exGrid; }
    // Leaves out the fixed heading rows, so it equals the number of exceptions shown or hidden in
    // the grid.
    int dataRows() const { return grid().rowCount() - grid().fixedRows(); }
    // An index that counts the fixed rows too, as the grid's own methods take it. A new exception
    // is appended, so this is the newest one once there is any.
    int lastRow() const { return grid().rowCount() - 1; }

    std::filesystem::path program;
    ActionJournal journal;
    // Declared after the journal and so destroyed before it: the layer does not outlive the target
    // its actions point to.
    std::unique_ptr<VisitDatabase> db;
};

// What raise() makes of the type's description: the value replaces [filename], then the address
// and the visit number are appended.
const std::string TEXT = "The EXE file /x/setup.exe was requested DNS: host.example.net Visit No: 7";

}  // namespace

// Pins the exact wording for each channel. Email and event log start with "Shop: [150] ", SMS and
// net messages with "[Shop: ] ", and only the email ends with the time.
TEST_F(ExceptionRecords, ActionsRunInOrderWithTheirTexts)
{
    EXPECT_TRUE(raise());

    const std::vector<std::string> expected{
        "email admin@example.com site 1: Shop: [150] " + TEXT + " @ 2024-03-09 10:02:03",
        "event 2: Shop: [150] " + TEXT,
        "sms +4912345: [Shop: ] " + TEXT,
        "net ops1;ops2: [Shop: ] " + TEXT,
        "run " + program.string() +
            " ostrelIPAddress=host.example.net ostrelExceptionNumber=150 ostrelExceptionValue=/x/setup.exe"
            " ostrelSiteName=Shop: ",
    };
    EXPECT_EQ(journal.lines, expected);

    // Text fields come back padded to their width, hence the trims below; the record number is
    // filled with zeros to nine digits.
    const std::vector<Record> rows = storedExceptions();
    ASSERT_EQ(rows.size(), 1u);
    const Record& r = rows[0];
    EXPECT_EQ(values::trim(r.at("Site")), "Shop");
    EXPECT_EQ(r.at("ExDate"), "20240309");
    EXPECT_EQ(r.at("ExTime"), "10:02:03");
    EXPECT_EQ(r.at("Number"), "150");
    EXPECT_EQ(values::trim(r.at("Value")), "/x/setup.exe");
    EXPECT_EQ(values::trim(r.at("IP")), "host.example.net");
    EXPECT_EQ(values::trim(r.at("VisitNo")), "7");
    EXPECT_EQ(r.at("RecordNo"), "000000001");

    // One exception moves four counters, the total and today's for all sites and the same pair for
    // its own site; site 2 stays untouched.
    EXPECT_EQ(seams.counters.AllExceptionsTotal, 1);
    EXPECT_EQ(seams.counters.AllExceptionsToday, 1);
    EXPECT_EQ(sites.site(1).TotalExceptions, 1);
    EXPECT_EQ(sites.site(1).DayExceptions, 1);
    EXPECT_EQ(sites.site(2).TotalExceptions, 0);

    ASSERT_EQ(dataRows(), 1);
    const int row = lastRow();
    EXPECT_EQ(grid().text(row, COL_SN), "1");
    EXPECT_EQ(grid().text(row, COL_SITE), "Shop: ");
    // For an exception of a site this is that site's own count, not the number over all sites.
    EXPECT_EQ(grid().text(row, COL_NO), "1");
    EXPECT_EQ(grid().text(row, COL_NUMBER), "150");
    EXPECT_EQ(grid().text(row, COL_TIME), "2024-03-09 10:02:03");
    EXPECT_EQ(grid().text(row, COL_DETAILS), TEXT);
    EXPECT_FALSE(grid().rowHidden(row));
    // Redrawing must be on again after the row was added, or the grid would stay frozen.
    EXPECT_TRUE(grid().redraw());
    EXPECT_EQ(programLogText(), "");
}

TEST_F(ExceptionRecords, AFailingActionDoesNotStopTheNextOnes)
{
    // Either `failing` makes an action throw or `startError` makes the launch return an error. The
    // two take different paths, which shows in the place named in the log: f.AddException for a
    // throw, f.runThis for a failed start.
    struct Case {
        const char* failing;
        std::optional<values::Error> startError;
        const char* reported;  // the error line in QVM.LOG, "" for none
    };
    const Case cases[] = {
        {"email", {}, "the email action failed From f.AddException"},
        {"event", {}, ""},  // event-log failures are ignored
        {"sms", {}, "the sms action failed From f.AddException"},
        {"net", {}, "the net action failed From f.AddException"},
        {"", values::Error{values::ERR_PATH_ACCESS, "Permission denied"}, "Permission denied From f.runThis"},
        // The program is there: a start that finds no file (its interpreter) is no missing program.
        {"", values::Error{values::ERR_FILE_NOT_FOUND, "No such file or directory: /x"},
            "No such file or directory: /x From f.runThis"},
    };
    int32_t count = 0;
    for (const Case& c : cases) {
        journal.lines.clear();
        journal.failing = c.failing;
        journal.startError = c.startError;
        // Removes the log so that the text read below comes from this case alone.
        std::filesystem::remove(programLog.filePath());

        EXPECT_TRUE(raise()) << c.failing;
        // The full list is expected even for the failing action, as the journal records it before
        // throwing; what matters is that the later kinds follow.
        EXPECT_EQ(journal.kinds(), (std::vector<std::string>{"email", "event", "sms", "net", "run"})) << c.failing;
        const std::string log = programLogText();
        if (*c.reported) {
            EXPECT_NE(log.find(c.reported), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }
        // Raises `count` to this case's number, which the next check relies on, so the two lines
        // must keep their order. A failed action does not keep the exception from being counted or
        // shown.
        EXPECT_EQ(sites.site(1).TotalExceptions, ++count);
        EXPECT_EQ(dataRows(), count);
    }
    // All six exceptions are stored, one for each case, whatever happened to their actions.
    EXPECT_EQ(storedExceptions().size(), std::size(cases));
}

TEST_F(ExceptionRecords, ExcludedCasesStoreAndRunNothing)
{
    // Separates four outcomes that do not go together: `result` is what AddException returns,
    // `stored` a new table row, `actions` the kinds run, and `counted` both the total and the grid
    // row. Re-reading handled lines, for one, returns true and counts but neither stores nor acts.
    struct Case {
        const char* name;
        std::function<void(core::ExType&, core::SiteRecord&)> arrange;
        bool result;
        bool stored;
        std::vector<std::string> actions;
        bool counted;
    };
    const std::vector<std::string> all{"email", "event", "sms", "net", "run"};
    // The order matters: the crash case that expects its exception to be present relies on an
    // equal row stored by an earlier case, since every raise() uses the same time, value, address
    // and visit.
    const std::vector<Case> cases{
        {"no such type", [](core::ExType& x, core::SiteRecord&) { x.Number = 151; }, false, false, {}, false},
        {"raise off", [](core::ExType& x, core::SiteRecord&) { x.Raise = false; }, false, false, {}, false},
        {"re-reading handled lines", [](core::ExType&, core::SiteRecord& site) { site.ResumePos = 5000; }, true, false,
            {}, true},
        {"hits not live", [](core::ExType&, core::SiteRecord& site) { site.LiveHits = false; }, true, true, {}, true},
        {"no mail for exceptions", [](core::ExType&, core::SiteRecord& site) { site.EmailNoExceptions = true; }, true,
            true, {"event", "net", "run"}, true},
        {"every action off",
            [](core::ExType& x, core::SiteRecord&) { x.Email = x.SMS = x.NetMsg = x.EventLog = x.RunProgram = false; },
            true, true, {}, true},
        {"all on", [](core::ExType&, core::SiteRecord&) {}, true, true, all, true},
        // 2026-12-18, issue 33: lines a crashed run may have stored were stored and acted on again.
        {"a line stored in part before a crash, with its exception",
            [](core::ExType&, core::SiteRecord& site) {
                // LastReadPos 8000 lies below UncertainTo 9000, so the line may have been stored
                // already and the table is searched for its exception. One is found, so nothing is
                // stored or run, but it is still counted.
                site.UncertainTo = 9000;
                site.LastReadPos = 8000;
            },
            true, false, {}, true},
        {"a line stored in part before a crash, without its exception",
            [](core::ExType&, core::SiteRecord& site) {
                // The same uncertain range, 8000 below 9000, but the changed site name matches no
                // stored row, so the exception is treated as new.
                site.UncertainTo = 9000;
                site.LastReadPos = 8000;
                site.Name = "Other";
            },
            true, true, all, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies, not references: arrange() edits the live type and site, and each case must start
        // from the fixture's settings.
        const core::ExType saved = type();
        const core::SiteRecord savedSite = sites.site(1);
        const size_t recordsBefore = storedExceptions().size();
        const int rowsBefore = dataRows();
        const int32_t countBefore = seams.counters.AllExceptionsTotal;
        journal.lines.clear();
        c.arrange(type(), sites.site(1));

        EXPECT_EQ(raise(), c.result);
        EXPECT_EQ(storedExceptions().size(), recordsBefore + (c.stored ? 1 : 0));
        EXPECT_EQ(journal.kinds(), c.actions);
        EXPECT_EQ(seams.counters.AllExceptionsTotal, countBefore + (c.counted ? 1 : 0));
        EXPECT_EQ(dataRows(), rowsBefore + (c.counted ? 1 : 0));
        type() = saved;
        // Putting the whole site record back would also wind back the two counters this case
        // moved, so they are carried over the restore.
        const int32_t total = sites.site(1).TotalExceptions, day = sites.site(1).DayExceptions;
        sites.site(1) = savedSite;
        sites.site(1).TotalExceptions = total, sites.site(1).DayExceptions = day;
    }
    EXPECT_EQ(programLogText(), "");
}

TEST_F(ExceptionRecords, AnExceptionOfNoSiteIsStoredActedOnAndShownWithEverySite)
{
    // Makes the count for all sites differ from any site's own, so the number in the grid shows
    // which one was used.
    seams.counters.AllExceptionsToday = 41;
    // Selecting site 2 shows that a row of no site stays visible whichever site is chosen.
    state.CurrentSite = 2;
    sites.site(1).LiveHits = false;  // belongs to a site; does not hold back an exception of none
    EXPECT_TRUE(raise(0));

    EXPECT_EQ(journal.kinds(), (std::vector<std::string>{"email", "event", "sms", "net", "run"}));
    EXPECT_EQ(journal.lines[0], "email admin@example.com site 0: [150] " + TEXT + " @ 2024-03-09 10:02:03");
    EXPECT_EQ(journal.lines[2], "sms +4912345: [] " + TEXT);
    // The variable is still passed, with an empty value, and comes last in the line.
    EXPECT_TRUE(journal.lines[4].ends_with(" ostrelSiteName=")) << journal.lines[4];
    const std::vector<Record> rows = storedExceptions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(values::trim(rows[0].at("Site")), "");
    EXPECT_EQ(sites.site(1).TotalExceptions + sites.site(2).TotalExceptions, 0);

    const int row = lastRow();
    EXPECT_EQ(grid().text(row, COL_SN), "0");
    EXPECT_EQ(grid().text(row, COL_SITE), "");
    // Today's count over all sites: 41 set above plus this exception.
    EXPECT_EQ(grid().text(row, COL_NO), "42");
    EXPECT_FALSE(grid().rowHidden(row));

    // A site's exception shows only while that site or all sites are selected.
    EXPECT_TRUE(raise(1));
    // Site 2 is selected, so the new row of site 1 is added but hidden.
    EXPECT_TRUE(grid().rowHidden(lastRow()));
    state.CurrentSite = 1;
    EXPECT_TRUE(raise(1));
    EXPECT_FALSE(grid().rowHidden(lastRow()));
    EXPECT_EQ(grid().text(lastRow(), COL_NO), "2");  // the site's own count
}

// Every [value] is filled in, but of the other bracketed names only the first: "[value], [path]
// and [x]" with "v" gives "v, v and [x]". An empty address and a visit number of 0 each leave out
// their part of the ending.
TEST_F(ExceptionRecords, TextFillsTheValueAndTheFirstOtherPlaceholder)
{
    struct Case {
        std::string description;
        std::optional<values::Variant> value;
        std::string address;
        int32_t visitNo;
        std::string text;
    };
    const std::vector<Case> cases{
        {"More than [value] active visitors", values::Variant(150), "", 0, "More than 150 active visitors"},
        {"[value] of [value]", values::Variant(3), "", 0, "3 of 3"},
        {"Page [lastpage] seen", values::Variant("/a.htm"), "", 0, "Page /a.htm seen"},
        {"[error] then [servername]", values::Variant("E1"), "", 0, "E1 then [servername]"},
        {"[value], [path] and [x]", values::Variant("v"), "", 0, "v, v and [x]"},
        {"Unclosed [bracket", values::Variant("v"), "", 0, "Unclosed [bracket"},
        {"Limit [value]", std::nullopt, "", 0, "Limit 25"},  // no value: the type's own
        {"Hit", values::Variant(1), "10.1.2.3", 7, "Hit DNS: 10.1.2.3 Visit No: 7"},
        {"Hit", values::Variant(1), "", 12, "Hit Visit No: 12"},
        {"Hit", values::Variant(1), "host", 0, "Hit DNS: host"},
    };
    // Stands in when an exception comes without a value. The number 25.0 appears as "25", in the
    // text and in the stored field.
    type().Value = values::Variant(25.0);
    for (const Case& c : cases) {
        type().Description = c.description;
        journal.lines.clear();
        ASSERT_TRUE(db->AddException(1, 150, at(10, 0, 0), c.value, c.address, c.visitNo));
        EXPECT_EQ(grid().text(lastRow(), COL_DETAILS), c.text) << c.description;
        // Index 3 is the net message, after email, event and SMS. Its text ends with the filled
        // description, without the time the email adds.
        EXPECT_EQ(journal.lines.at(3), "net ops1;ops2: [Shop: ] " + c.text);
    }
    const std::vector<Record> rows = storedExceptions();
    // Rows follow the order of the cases: row 0 is the one with value 150, row 6 the one without a
    // value, where the type's own 25 must be stored.
    EXPECT_EQ(values::trim(rows[0].at("Value")), "150");
    EXPECT_EQ(values::trim(rows[6].at("Value")), "25");
    EXPECT_EQ(values::trim(rows[6].at("VisitNo")), "0");
}

TEST_F(ExceptionRecords, TimeZeroIsTheClocksNowAndCountersStopAtTheirLargestValue)
{
    // Two seconds before midnight, far from the times the other tests pass in, so a match can only
    // come from this clock.
    seams.clock.set(*values::Date::fromParts(2024, 3, 9, 23, 59, 58));
    // One more would overflow a 32-bit signed counter. The totals must stay at this value while
    // the day counters, still at 0, go on to 1.
    seams.counters.AllExceptionsTotal = std::numeric_limits<int32_t>::max();
    sites.site(1).TotalExceptions = std::numeric_limits<int32_t>::max();
    ASSERT_TRUE(db->AddException(1, 150, values::Date(), std::nullopt, "", 0));

    const std::vector<Record> rows = storedExceptions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("ExTime"), "23:59:58");
    EXPECT_EQ(grid().text(lastRow(), COL_TIME), "2024-03-09 23:59:58");
    EXPECT_EQ(seams.counters.AllExceptionsTotal, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(seams.counters.AllExceptionsToday, 1);
    EXPECT_EQ(sites.site(1).TotalExceptions, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(sites.site(1).DayExceptions, 1);
}

// A file that is no program is opened as a document, while a missing file, a folder and an empty
// name are passed over silently, with no line in the program log.
TEST_F(ExceptionRecords, TheProgramIsStartedOrOpenedAsADocumentOrSkippedWhenMissing)
{
    const auto document = data.write("report.txt", "notes\n");
    struct Case {
        std::string run;
        std::string last;  // the journal's last line, "" when nothing ran
    };
    const std::vector<Case> cases{
        {document.string(), "open " + document.string()},
        {(data / "missing.sh").string(), ""},
        {data.path().string(), ""},  // a folder is no file
        {"", ""},
    };
    for (const Case& c : cases) {
        type().Run = c.run;
        journal.lines.clear();
        ASSERT_TRUE(raise());
        // Compares two truths: the net message is the journal's last line exactly when the case
        // expects no run or open. The net action precedes the program, so it is last when nothing
        // followed.
        EXPECT_EQ(journal.lines.back().starts_with("net "), c.last.empty()) << c.run;
        if (!c.last.empty()) {
            EXPECT_EQ(journal.lines.back(), c.last);
        }
    }
    EXPECT_EQ(programLogText(), "");
}

TEST_F(ExceptionRecords, ARealChildGetsTheFourVariablesAndOurEnvironmentStaysAsItWas)
{
    /// The real launcher, keeping the pid of what it started.
    class Launcher final : public platform::ProcessLauncher {
    public:
        // Passes the result on unchanged, a failure included; a pid is kept only when a process
        // was started.
        values::Result<int> start(const platform::LaunchRequest& request) override
        {
            auto pid = real.start(request);
            if (pid)
                pids.push_back(*pid);
            return pid;
        }
        platform::PosixProcessLauncher real;
        std::vector<int> pids;
    } launcher;
    // The layer was built over the journal, so the new target takes effect only through reopen().
    seams.launcherTarget = &launcher;
    reopen();

    const auto out = data / "env.txt";
    // Writes down what the child sees. The bar after the site makes the trailing space of "Shop: "
    // visible, and "$#" proves that the data comes through variables and not as arguments.
    const auto script = data.write("env.sh",
        "#!/bin/sh\n"
        "{\n"
        "  printf 'ip=%s\\n' \"$ostrelIPAddress\"\n"
        "  printf 'number=%s\\n' \"$ostrelExceptionNumber\"\n"
        "  printf 'value=%s\\n' \"$ostrelExceptionValue\"\n"
        "  printf 'site=%s|\\n' \"$ostrelSiteName\"\n"
        "  printf 'args=%s\\n' \"$#\"\n"
        "} > \"" +
            out.string() + "\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    type().Run = script.string();
    // The variables must be absent beforehand, otherwise the same check at the end could not show
    // that the launch left our own environment alone.
    for (std::string_view name : core::EXCEPTION_VARIABLES)
        ASSERT_EQ(std::getenv(std::string(name).c_str()), nullptr) << name;

    // Full of shell syntax. Were it ever put into a command line, it would be expanded or split;
    // as a variable it must reach the script character for character.
    const std::string value = "$(touch pwned); `id` \"quoted\"";
    ASSERT_TRUE(db->AddException(1, 150, at(10, 0, 0), values::Variant(value), "10.1.2.3", 0));
    ASSERT_EQ(launcher.pids.size(), 1u) << programLogText();
    // The child runs on its own, so its output file is complete only after it has ended. Waiting
    // also collects its exit status, which leaves no zombie.
    EXPECT_EQ(launcher.real.waitForExit(launcher.pids[0], 10s), 0);  // ended and reaped

    EXPECT_EQ(TempDir::read(out),
        "ip=10.1.2.3\n"
        "number=150\n"
        "value=" +
            value +
            "\n"
            "site=Shop: |\n"
            "args=0\n");
    EXPECT_FALSE(std::filesystem::exists(data / "pwned"));
    for (std::string_view name : core::EXCEPTION_VARIABLES)
        EXPECT_EQ(std::getenv(std::string(name).c_str()), nullptr) << name;
}

TEST_F(ExceptionRecords, EventLogTextArrivesAtSyslogWithControlCharactersReplaced)
{
    // The sink comes before the event log that sends to its path, and is destroyed after it.
    SyslogSink sink((data / "log").string());
    platform::SyslogEventLog syslog("ostrel20", sink.path());
    seams.eventLogTarget = &syslog;
    reopen();
    // Leaves the event log as the only action, so neither the journal nor the script takes part.
    type().Email = type().SMS = type().NetMsg = type().RunProgram = false;

    // The page came from a log line: it may carry anything.
    ASSERT_TRUE(db->AddException(1, 150, at(10, 0, 0), values::Variant("/a\r\n<13>forged\tentry\x1b"), "host\n", 0));
    const std::string packet = sink.receive();
    // A syslog priority is facility times 8 plus severity: 3 * 8 + 4 = 28 for a daemon's warning,
    // and 3 * 8 + 6 = 30 for the information level below.
    EXPECT_TRUE(packet.starts_with("<28>")) << packet;  // level 2: a warning
    EXPECT_TRUE(packet.ends_with("]: Shop: [150] The EXE file /a  <13>forged entry  was requested DNS: host "))
        << packet;

    type().EventLevel = 0;  // no level given: information
    ASSERT_TRUE(db->AddException(0, 150, at(10, 0, 0), values::Variant("x"), "", 0));
    EXPECT_TRUE(sink.receive().starts_with("<30>"));
}

// 2026-12-17, issue 13: on a closed database AddException wrote eight DBERROR.LOG lines and left
// the last result at success.
TEST_F(ExceptionRecords, OnAClosedDatabaseOneFailureIsReportedAndNothingRecorded)
{
    db->CloseDatabase();
    // Clears what was logged up to the close, so the check below sees only what the exception
    // adds.
    std::filesystem::remove(data / "DBERROR.LOG");
    // True although nothing could be stored; the failure shows in LastTableResult and in the
    // program log instead.
    EXPECT_TRUE(raise());
    EXPECT_LT(db->LastTableResult, 0);
    EXPECT_EQ(errorLog(), "");
    const std::string logged = programLogText();
    EXPECT_NE(logged.find("The visit database is not open From f.AddException"), std::string::npos) << logged;
    // Counting line ends proves there is a single report, not one for each step that needed the
    // database.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
}

// 2026-12-17, issue 13: a document with an execute bit was started (and failed with "Exec format
// error"), and a relative name was taken from the working folder.
TEST_F(ExceptionRecords, OnlyScriptsAndBinariesRunAndRelativeNamesAreTheProgramFolders)
{
    // Relative names are resolved against this folder, so the files are created there and not in
    // the test's data folder.
    const std::filesystem::path home = platform::Paths::fromEnvironment().programFolder;
    std::filesystem::create_directories(home / "actions");
    const auto document = home / "actions" / "notes.txt";
    std::ofstream(document) << "notes\n";
    std::filesystem::permissions(document, std::filesystem::perms::owner_all);  // as on vfat
    std::filesystem::copy_file(program, home / "actions" / "run.sh");
    std::filesystem::permissions(home / "actions" / "run.sh", std::filesystem::perms::owner_all);
    struct Case {
        std::string run;
        std::string last;
    };
    // "actions/notes.txt" and "actions/run.sh" must come out as full paths below the program
    // folder. The document has its execute bit set and is opened all the same, because its content
    // is neither a script nor a binary.
    const Case cases[] = {
        {document.string(), "open " + document.string()},
        {"actions/notes.txt", "open " + document.string()},
        {"actions/run.sh", "run " + (home / "actions" / "run.sh").string()},
        {"/bin/true", "run /bin/true"},
    };
    for (const Case& c : cases) {
        type().Run = c.run;
        journal.lines.clear();
        ASSERT_TRUE(raise());
        // Compares only the beginning, since a "run" line goes on with the exception's variables.
        EXPECT_EQ(journal.lines.back().substr(0, c.last.size()), c.last) << c.run;
    }
}

// 2026-12-18, issue 33: an exception whose value, site name or address is longer than its field
// was not found again in the table when its line was read again after a crash (the stored field
// is cut to its width), so it was stored and acted on a second time.
// 2026-12-18, issue 33: the key an exception is looked up by read its number from a freed
// temporary (ASan: stack-use-after-scope), so a stored exception could be missed and doubled.
TEST_F(ExceptionRecords, ALineReadAgainAfterACrashFindsItsExceptionWhateverTheFieldsWidths)
{
    struct Case {
        const char* name;
        std::string site;
        std::string value;
        std::string address;
    };
    // Each case makes one part of the lookup key too long for its field, so the stored text is
    // shorter than the one raised. In the second, each \xC3\xA9 is one two-byte character, and the
    // cut may fall between its bytes.
    const std::vector<Case> cases{
        {"a value longer than its field", "Shop", "/downloads/tools/setup-2026-12.exe", "10.0.0.1"},
        {"a value cut inside a character", "Shop", "/downloads/\xC3\xA9t\xC3\xA9/\xC3\xA9t\xC3\xA9.exe", "10.0.0.2"},
        {"a site name longer than its field", "www.a-long-shop-name.example", "/x/setup.exe", "10.0.0.3"},
        {"an address longer than its field", "Shop", "/x/setup.exe",
            "fe80:0000:0000:0000:0202:b3ff:fe1e:8329%enp0s31f6-long-zone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const core::SiteRecord savedSite = sites.site(1);
        sites.site(1).Name = c.site;
        // Both raises must be identical, so that the second can be recognised as the first read
        // again.
        const auto raiseIt = [&] {
            return db->AddException(1, 150, at(11, 0, 0), values::Variant(c.value), c.address, 3);
        };
        const size_t before = storedExceptions().size();
        ASSERT_TRUE(raiseIt());
        // Puts the first exception into the table, as if its line had been stored before the
        // crash; the journal is then cleared so that it shows only the second raise.
        commitAll(*db);
        journal.lines.clear();

        // The day read again after a crash, inside the lines a checkpoint was storing.
        sites.site(1).UncertainTo = 9000;
        sites.site(1).LastReadPos = 8000;
        EXPECT_TRUE(raiseIt());
        // One more than before, from the first raise alone: the second finds that row despite the
        // cut field, so it adds nothing and runs no action.
        EXPECT_EQ(storedExceptions().size(), before + 1);
        EXPECT_EQ(journal.kinds(), std::vector<std::string>{});
        // Brings back the name and both positions, so the next case's first raise is again an
        // ordinary one outside the uncertain range.
        sites.site(1) = savedSite;
    }
}
