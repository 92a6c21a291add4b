// SPDX-License-Identifier: GPL-3.0-or-later
// The visitor windows' models over tables written by the database layer's own write path (the
// calls the line decoder makes for each visit, download and referrer): previous visits with
// their limit and order, IPv6 visitors, a visit's details, previous downloads, the top referrers
// with their limit, delete and exclusion, and the top downloads of a day and of all days.
#include "console/visitorwindows/PreviousDownloads.h"
#include "console/visitorwindows/PreviousVisits.h"
#include "console/visitorwindows/TopDownloads.h"
#include "console/visitorwindows/TopReferrers.h"
#include "console/visitorwindows/VisitDetails.h"

#include "VisitDatabaseFixture.h"

#include "core/visits/VisitTables.h"
#include "platform/fakes/RecordingPrompter.h"
#include "values/FixedText.h"

using namespace ostrel;
using namespace ostrel::test;
using console::VisitorWindowParts;
using platform::PromptAnswer;

namespace {

// Fixture for the tests of the visitor window models. SetUp creates two sites and an open
// database, and each test then writes its visits with visit(), commits them and builds a model
// from parts(). The tests check what the model offers its window, such as grid cells, captions and
// status texts, rather than the window itself. Two of them also read the tables directly, to see
// what a load or a delete left behind.
class VisitorWindowModels : public VisitDatabaseTest {
protected:
    void SetUp() override
    {
        // The order matters: the tests use the site numbers that follow from it, 1 for Shop and 2
        // for Blog.
        addSite("Shop");
        addSite("Blog");
        db = makeDatabase();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // database that did not open.
        ASSERT_TRUE(db->InitDatabase());
    }

    VisitorWindowParts parts()
    {
        // The day is read through a callback at each request, so a test can move state.Today after
        // the model is built and the model sees the new day.
        return {*db, sites, [this] { return state.Today; }};
    }

    /// One visit as the line decoder records it: the visitor, its referrer, the Visits record,
    /// then the visit ends. Returns its visit number.
    int32_t visit(int32_t site, const std::string& ip, values::Date start, const std::string& referrer = "",
        const std::string& download = "")
    {
        // The result is an index into seams.visitors, and the database calls below take the
        // visitor by that index.
        const int32_t i = openVisit(site, ip, start);
        core::CurrentVisitor& v = seams.visitors[i];
        v.Referrer = referrer;
        db->UpdateVisitor(i, referrer.empty());
        db->AddVisitToDatabase(i);
        db->AddPageToDatabase(i);
        if (!download.empty()) {
            // CurrentPage is replaced only after AddPageToDatabase has run, so the page record
            // keeps the page set by openVisit and the download record gets the file.
            v.CurrentPage = download;
            db->AddDownload(i);
        }
        db->UpdateVisitInDatabase(i);
        // Copied before the clear below, which destroys the visitor v refers to.
        const int32_t number = v.VisitNumber;
        seams.visitors.clear();
        return number;
    }

    // A time in March 2024. The result of fromParts is dereferenced at once, so d must be a real
    // day of that month; the tests reach other months with addDays.
    static values::Date day(int d, int hour = 10) { return *values::Date::fromParts(2024, 3, d, hour, 0, 0); }

    // The texts of one column without the heading rows. A grid that holds only its heading gives
    // an empty vector.
    std::vector<std::string> column(const core::Grid& grid, int col)
    {
        std::vector<std::string> texts;
        for (int r = grid.fixedRows(); r < grid.rowCount(); ++r)
            texts.push_back(grid.text(r, col));
        return texts;
    }

    std::unique_ptr<VisitDatabase> db;
    std::vector<core::CountryEntry> countryList{{"DE", "Germany"}};
};

}  // namespace

TEST_F(VisitorWindowModels, PreviousVisitsListsTheOldest500OfTheSiteOldestFirst)
{
    // 600 visits over 600 days, and one of the same address on the other site.
    for (int n = 0; n < 600; ++n)
        visit(1, "10.0.0.5", day(1).addDays(n - 600));
    // This visit is 100 days older than the oldest one on Shop. If the site were ignored, it would
    // take row 1 and the date check below would fail.
    visit(2, "10.0.0.5", day(1).addDays(-700));
    commitAll(*db);
    console::PreviousVisits model(parts());
    model.VisitorKey = "1:10.0.0.5";
    ASSERT_TRUE(model.GetPrev().ok());
    const core::Grid& grid = model.grid;
    ASSERT_EQ(grid.rowCount() - grid.fixedRows(), 500);
    EXPECT_EQ(grid.text(1, console::PreviousVisits::COL_NO), "1");
    // The oldest visit is n = 0, 600 days before 2024-03-01, which is 2022-07-10. The 500th row is
    // n = 499, so the newest 100 visits are the ones left out.
    EXPECT_EQ(grid.text(1, console::PreviousVisits::COL_DATE), "2022-07-10");
    EXPECT_EQ(grid.text(500, console::PreviousVisits::COL_NO), "500");
    // The cell is trimmed because site names carry trailing blanks; the caption checked below
    // keeps them.
    EXPECT_EQ(values::trim(grid.text(1, console::PreviousVisits::COL_SITE)), "Shop");
    EXPECT_TRUE(grid.columnHidden(console::PreviousVisits::COL_SITE));
    EXPECT_EQ(model.txtIP, "10.0.0.5");
    // The address was never resolved: no host name.
    EXPECT_EQ(model.lblDNS, "");
    EXPECT_EQ(model.caption, "Previous Visits For  On Site Shop                ");
    // A row's visit for the details window.
    const auto chosen = model.visitOfRow(2);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->VisitNo, 2);
    EXPECT_EQ(values::Format(chosen->VisitDate, "Short Date"), "2022-07-11");
    // Row 0 is the heading and stands for no visit.
    EXPECT_FALSE(model.visitOfRow(0));
}

TEST_F(VisitorWindowModels, KeysWithoutAColonOrWithABadSiteChangeNothing)
{
    visit(1, "10.0.0.5", day(1));
    commitAll(*db);
    console::PreviousVisits model(parts());
    // A key without a colon is no error: GetPrev succeeds and the caption keeps its initial text.
    for (const char* key : {"", "10.0.0.5"}) {
        model.VisitorKey = key;
        EXPECT_TRUE(model.GetPrev().ok());
        EXPECT_EQ(model.caption, "Previous Visits");
    }
    model.VisitorKey = "x:10.0.0.5";
    EXPECT_FALSE(model.GetPrev().ok());
    // The number is well formed, but only sites 1 and 2 exist, so the lookup of the site has to
    // fail.
    model.VisitorKey = "9:10.0.0.5";
    EXPECT_FALSE(model.GetPrev().ok());
    EXPECT_EQ(model.grid.rowCount(), 1);
}

TEST_F(VisitorWindowModels, Ipv6VisitorsAreFoundInEveryWindow)
{
    // At 36 characters this is far longer than the 15 of the longest dotted IPv4 address, so a key
    // or field cut to that length would show up here.
    const std::string v6 = "2001:db8:85a3:8d3:1319:8a2e:370:7348";
    const int32_t first = visit(1, v6, day(8), "https://search.example/?q=x", "/files/setup.exe");
    visit(1, v6, day(9), "", "/files/tool.zip");
    // An address sharing the first 15 characters is another visitor.
    visit(1, "2001:db8:85a3:8d3:1319:8a2e:370:1", day(9));
    commitAll(*db);

    console::PreviousVisits previous(parts());
    // This key holds eight colons. Only the first one separates the site from the address.
    previous.VisitorKey = "1:" + v6;
    ASSERT_TRUE(previous.GetPrev().ok());
    EXPECT_EQ(column(previous.grid, console::PreviousVisits::COL_NO), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(previous.txtIP, v6);

    console::PreviousDownloads downloads(parts());
    downloads.VisitorKey = "1:" + v6;
    ASSERT_TRUE(downloads.GetPrev().ok());
    // The visits recorded "/files/setup.exe" and "/files/tool.zip"; the grid shows the names
    // without the folder.
    EXPECT_EQ(column(downloads.grid, console::PreviousDownloads::COL_FILE),
        (std::vector<std::string>{"setup.exe", "tool.zip"}));
    EXPECT_EQ(column(downloads.grid, console::PreviousDownloads::COL_VISIT_NO), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(downloads.caption, "Downloaded Files For  On Site Shop                ");
    EXPECT_EQ(downloads.txtIP, v6);

    core::CountryNames countries(countryList);
    console::VisitDetails details(parts(), countries);
    details.VisitorKey = "1:" + v6;
    details.VisitNo = first;
    details.VisitDate = day(8);
    // With this flag FillGrid looks for the visit on VisitDate; without it, as in the next test,
    // it goes by today's date. The call also resets the flag, as checked below, so it has to be
    // set again before each such use.
    details.FromPreviousVisits = true;
    ASSERT_TRUE(details.FillGrid().ok());
    EXPECT_FALSE(details.previousVisitsShown());
    EXPECT_FALSE(details.FromPreviousVisits);
    std::vector<std::string> rows;
    // Starts at row 0, unlike column(), because the first row here is already a label with its
    // value. "Time=Page" is the heading of the page rows that follow it.
    for (int r = 0; r < details.grid.rowCount(); ++r)
        rows.push_back(details.grid.text(r, 0) + "=" + details.grid.text(r, 1));
    EXPECT_EQ(rows,
        (std::vector<std::string>{"Site=Shop                ", "IP Address=" + v6, "DNS=" + v6,
            "Location=", "Visit Number=1", "Browser=IE6", "Referrer=https://search.example/?q=x",
            "Session Started=2024-03-08 10:00:00", "Time=Page", "10:00:00=/index.htm"}));
}

TEST_F(VisitorWindowModels, VisitDetailsOfTodayAndOfAMissingVisit)
{
    // Midnight, while the visit starts at 10:00: the visit must be found by its day, whatever the
    // time.
    state.Today = day(9, 0);
    visit(1, "10.0.0.5", day(9));
    commitAll(*db);
    core::CountryNames countries(countryList);
    console::VisitDetails details(parts(), countries);
    details.VisitorKey = "1:10.0.0.5";
    details.VisitNo = 1;
    ASSERT_TRUE(details.FillGrid().ok());
    EXPECT_TRUE(details.previousVisitsShown());
    EXPECT_EQ(details.grid.text(0, 0), "Site");
    // The next day the same window looks at that day.
    state.Today = day(10, 0);
    // VisitNo is still 1, but the visitor has no visit on the 10th, so the message row replaces
    // the earlier contents.
    ASSERT_TRUE(details.FillGrid().ok());
    ASSERT_EQ(details.grid.rowCount(), 1);
    EXPECT_EQ(details.grid.text(0, 0), "Visit Record Not Found!");
}

TEST_F(VisitorWindowModels, TopReferrersListTheThousandMostFrequentAndSkipZeroAndExcluded)
{
    // 1,200 referrers with 1 to 1,200 counted visits, written as the engine writes them.
    for (int n = 1; n <= 1200; ++n) {
        for (int visits = 0; visits < (n > 1195 ? n - 1190 : 1); ++visits)
            visit(1, "10.1." + std::to_string(n / 250) + "." + std::to_string(n % 250), day(1).addDays(visits),
                "http://ref" + std::to_string(n) + ".example");
    }
    commitAll(*db);
    platform::RecordingPrompter prompter;
    console::TopReferrers model(parts(), prompter, "Ostrel", "Ostrel");
    ASSERT_TRUE(model.Load(1).ok());
    EXPECT_EQ(model.caption, "Top Referrers: Shop");
    EXPECT_EQ(model.siteNames, (std::vector<std::string>{"Shop", "Blog"}));
    // An index into siteNames, not a site number: site 1 is entry 0.
    EXPECT_EQ(model.selectedSite, 0);
    const core::Grid& grid = model.grid;
    ASSERT_EQ(grid.rowCount() - 1, 1000);
    EXPECT_EQ(grid.text(1, console::TopReferrers::COL_NAME), "http://ref1200.example");
    EXPECT_EQ(grid.text(1, console::TopReferrers::COL_VISITS), "10");
    EXPECT_EQ(grid.text(1000, console::TopReferrers::COL_NO), "1000");
    EXPECT_EQ(grid.text(1000, console::TopReferrers::COL_VISITS), "1");
    // The control is back on the tag the engine's upserts use.
    EXPECT_EQ(db->TBREF.IndexName(), "key0");

    // Delete: Yes then Cancel changes nothing; Yes then No deletes; Yes then Yes excludes.
    model.grid.setCurrentRow(1);
    prompter.answers = {PromptAnswer::Yes, PromptAnswer::Cancel};
    ASSERT_TRUE(model.Delete().ok());
    EXPECT_EQ(model.grid.text(1, console::TopReferrers::COL_NAME), "http://ref1200.example");
    EXPECT_EQ(prompter.shown[0].text,
        "Are you sure you want to delete the referrer \r\n\r\nhttp://ref1200.example\r\n\r\nfrom the Ostrel database?");
    prompter.answers = {PromptAnswer::Yes, PromptAnswer::No};
    ASSERT_TRUE(model.Delete().ok());
    EXPECT_EQ(model.grid.text(1, console::TopReferrers::COL_NAME), "http://ref1199.example");
    // The current row stays at 1, which now holds ref1199, so the next Delete acts on that one
    // without a new selection.
    EXPECT_EQ(model.grid.currentRow(), 1);
    prompter.answers = {PromptAnswer::Yes, PromptAnswer::Yes};
    ASSERT_TRUE(model.Delete().ok());
    EXPECT_EQ(model.grid.text(1, console::TopReferrers::COL_NAME), "http://ref1198.example");

    // A referrer whose count is 0 is not listed either.
    ASSERT_EQ(db->TBREF.GetEqual(core::VisitTables::referrerRecordKey("http://ref1198.example", "Shop")), 0);
    // GetEqual made the record current; the field change and Update work on that record, so the
    // three calls must stay in this order.
    db->TBREF.setFieldValue("Visits", values::Variant(int32_t(0)));
    ASSERT_EQ(db->TBREF.Update(), 0);
    // The next visits of both: the deleted one comes back with 1, the excluded one stays out.
    visit(1, "10.9.9.1", day(20), "http://ref1200.example");
    visit(1, "10.9.9.2", day(20), "http://ref1199.example");
    commitAll(*db);
    // The grid is a copy of what was read earlier, so the new visits appear only after loading
    // again.
    ASSERT_TRUE(model.LoadGrid().ok());
    const std::vector<std::string> names = column(model.grid, console::TopReferrers::COL_NAME);
    EXPECT_EQ(std::count(names.begin(), names.end(), "http://ref1199.example"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "http://ref1198.example"), 0);
    // With 1200 back at 1, 1199 excluded and 1198 at 0, the leader is 1197 with its 7 visits.
    EXPECT_EQ(names.front(), "http://ref1197.example");
    // There are 1,198 referrers with a count above 0 for 1,000 rows, and 1,196 of them are tied at
    // 1. This check therefore also depends on the order among equal counts.
    EXPECT_EQ(std::count(names.begin(), names.end(), "http://ref1200.example"), 1);
    std::vector<Record> stored = readTable("Referrers");
    int excluded = 0;
    for (const Record& r : stored)
        excluded += values::trim(r.at("Name")) == "http://ref1199.example" && r.at("Visits") == "-1";
    // Exactly one record at -1 shows that the later visit neither raised the mark nor added a
    // second excluded record.
    EXPECT_EQ(excluded, 1);
}

TEST_F(VisitorWindowModels, TopDownloadsOfADayOfAllDaysAndStepping)
{
    state.Today = day(9, 0);
    visit(1, "10.0.0.1", day(8), "", "/a.zip");
    visit(1, "10.0.0.2", day(9), "", "/a.zip");
    visit(1, "10.0.0.3", day(9), "", "/a.zip");
    visit(1, "10.0.0.4", day(9), "", "/a.zip");
    visit(1, "10.0.0.5", day(9), "", "/b.exe");
    // Later than today's date, so it is reached only by stepping forward or by showing all dates.
    visit(1, "10.0.0.6", day(11), "", "/a.zip");
    visit(2, "10.0.0.7", day(9), "", "/c.exe");
    commitAll(*db);
    console::TopDownloads model(parts());
    ASSERT_TRUE(model.Load(1).ok());
    EXPECT_EQ(model.caption, "Top Downloads: Shop On: 2024-03-09");
    EXPECT_EQ(column(model.grid, console::TopDownloads::COL_FILE), (std::vector<std::string>{"a.zip", "b.exe"}));
    EXPECT_EQ(column(model.grid, console::TopDownloads::COL_DOWNLOADS), (std::vector<std::string>{"3", "1"}));
    // The sum of the Downloads column, 3 + 1, not the number of files listed.
    EXPECT_EQ(model.status, "4 Downloads");
    EXPECT_EQ(db->TBDL.IndexName(), "key1");

    // A day without downloads, then the next day with one.
    ASSERT_TRUE(model.Step(1).ok());
    EXPECT_EQ(model.grid.rowCount(), 1);
    EXPECT_EQ(model.status, "0 Downloads");
    EXPECT_EQ(model.caption, "Top Downloads: Shop On: 2024-03-10");
    ASSERT_TRUE(model.Step(1).ok());
    EXPECT_EQ(column(model.grid, console::TopDownloads::COL_DOWNLOADS), (std::vector<std::string>{"1"}));

    ASSERT_TRUE(model.ToggleAllDates().ok());
    EXPECT_EQ(model.caption, "Top Downloads: Shop [All Dates]");
    // a.zip adds up over the three days as 1 + 3 + 1 = 5, and b.exe stays at 1, which gives the 6
    // in the status. The file of site 2 is not counted.
    EXPECT_EQ(column(model.grid, console::TopDownloads::COL_DOWNLOADS), (std::vector<std::string>{"5", "1"}));
    EXPECT_EQ(model.grid.text(1, console::TopDownloads::COL_FIRST), "2024-03-08");
    EXPECT_EQ(model.grid.text(1, console::TopDownloads::COL_LAST), "2024-03-11");
    EXPECT_EQ(model.status, "6 Downloads");

    // "All Sites" in the main window: nothing listed until a site is looked up.
    console::TopDownloads none(parts());
    ASSERT_TRUE(none.Load(0).ok());
    // No entry of the site list is selected, and Load still succeeds with just the heading row.
    EXPECT_EQ(none.selectedSite, -1);
    EXPECT_EQ(none.grid.rowCount(), 1);
    ASSERT_TRUE(none.Lookup("Blog", day(9)).ok());
    // Shop has downloads on the same day, so finding c.exe alone shows that Lookup filters by the
    // named site.
    EXPECT_EQ(column(none.grid, console::TopDownloads::COL_FILE), (std::vector<std::string>{"c.exe"}));
}
