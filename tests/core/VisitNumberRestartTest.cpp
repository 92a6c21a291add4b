// SPDX-License-Identifier: GPL-3.0-or-later
// Visit numbers when a day is read again over tables an earlier run filled (a restart, or a scan
// killed midway): a visit the earlier run recorded keeps its number, so its pages land under it.
#include "VisitDatabaseFixture.h"

#include "values/FixedText.h"

using namespace ostrel;
using namespace ostrel::test;

namespace {

class VisitNumbersReadAgain : public VisitDatabaseTest {
protected:
    void SetUp() override
    {
        addSite("Shop");
        start();
    }

    void start()
    {
        db = makeDatabase();
        ASSERT_TRUE(db->InitDatabase());
    }
    /// Ends the run as a crash would leave it after its last commit, and starts the next one.
    void restart()
    {
        commitAll(*db);
        db.reset();
        seams.visitors.clear();
        start();
    }

    /// A visit of the address read from the log, with its pages from its first hit on; returns
    /// its number. Without `recorded` its Visits record is not written (lost with the run).
    int32_t visit(
        const std::string& ip, values::Date begin, const std::vector<std::string>& pages, bool recorded = true)
    {
        const int32_t i = openVisit(1, ip, begin);
        core::CurrentVisitor& v = seams.visitors[i];
        v.VisitorNumber = ++m_visitorNumber;
        db->UpdateVisitor(i, false);
        if (recorded)
            db->AddVisitToDatabase(i);
        for (const std::string& page : pages) {
            v.CurrentPage = page;
            v.PagesSeen = int32_t(&page - pages.data()) + 1;
            db->AddPageToDatabase(i);
        }
        const int32_t number = v.VisitNumber;
        seams.visitors.clear();
        return number;
    }

    /// The field of the table's records of the address, in key order, separated by blanks.
    std::string column(std::string_view table, const std::string& field, const std::string& ip = "10.0.0.5")
    {
        std::string text;
        for (const Record& r : readTable(table)) {
            if (values::trim(r.at("IP")) == ip)
                text += (text.empty() ? "" : " ") + std::string(values::trim(r.at(field)));
        }
        return text;
    }

    std::unique_ptr<VisitDatabase> db;
    int32_t m_visitorNumber = 0;
};

}  // namespace

// 2026-12-17, issue 20: a visit read again took the address's visit count as its number, so its
// pages collided with a later visit's and were refused, or landed under the wrong visit.
TEST_F(VisitNumbersReadAgain, AVisitReadAgainKeepsItsNumberAndGetsItsPages)
{
    const std::string ip = "10.0.0.5";
    visit(ip, at(10, 0, 0), {"/a.htm"});  // the run stopped before this visit's second page
    visit(ip, at(11, 0, 0), {"/c.htm"});
    restart();

    EXPECT_EQ(visit(ip, at(10, 0, 0), {"/a.htm", "/b.htm"}), 1);
    EXPECT_EQ(visit(ip, at(11, 0, 0), {"/c.htm"}), 2);
    EXPECT_EQ(visit(ip, at(12, 0, 0), {"/d.htm"}), 3);  // new since the restart

    commitAll(*db);
    EXPECT_EQ(column("Visitor", "Visits"), "3");
    EXPECT_EQ(column("Visits", "VisitNo"), "000000001 000000002 000000003");
    EXPECT_EQ(column("Pages", "VisitNo"), "000000001 000000001 000000002 000000003");
    EXPECT_EQ(column("Pages", "Page"), "/a.htm /b.htm /c.htm /d.htm");
}

// 2026-12-17, issue 20: the number of a visit that began before the address's last counted one.
TEST_F(VisitNumbersReadAgain, AVisitBeganBeforeTheLastCountedOneIsNumberedByItsRecord)
{
    struct Visit {
        values::Date start;
        bool recorded = true;
    };
    struct Case {
        const char* name;
        std::vector<Visit> before;        // read by the run that stopped
        std::vector<values::Date> again;  // read after the restart
        std::vector<int32_t> numbers;     // the numbers these get
        std::string visits;               // the address's visit count at the end
    };
    const values::Date yesterday = at(10, 0, 0).addDays(-1);
    const std::vector<Case> cases = {
        {"two visits begun in one second", {{at(10, 0, 0)}, {at(10, 0, 0)}}, {at(10, 0, 0), at(10, 0, 0), at(10, 0, 0)},
            {1, 2, 3}, "3"},
        {"a Visits record the stop lost", {{at(10, 0, 0)}, {at(11, 0, 0), false}}, {at(10, 0, 0), at(11, 0, 0)}, {1, 2},
            "2"},
        {"the day's only record lost", {{yesterday}, {at(10, 0, 0), false}}, {at(10, 0, 0)}, {2}, "2"},
        {"older lines no run read", {{at(10, 0, 0)}, {at(11, 0, 0)}}, {at(9, 0, 0)}, {3}, "3"},
    };
    // Each case is an address of its own.
    std::string ip = "10.0.0.10";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ip.back() += 1;
        for (const Visit& v : c.before)
            visit(ip, v.start, {"/index.htm"}, v.recorded);
        restart();
        std::vector<int32_t> numbers;
        for (values::Date start : c.again)
            numbers.push_back(visit(ip, start, {"/index.htm"}));
        EXPECT_EQ(numbers, c.numbers);
        commitAll(*db);
        EXPECT_EQ(column("Visitor", "Visits", ip), c.visits);
    }
}
