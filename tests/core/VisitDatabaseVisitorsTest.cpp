// SPDX-License-Identifier: GPL-3.0-or-later
// Visitors, referrers, friendly names and the host-name cache over real tables.
#include "VisitDatabaseFixture.h"

#include "values/FixedText.h"

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Feeds visits to the database and checks the visitor and referrer records they leave, the names
// attached to an address and the answers LookupDNS gives from its cache. Every test starts with an
// open database and two sites, Shop as number 1 and Blog as number 2. Open visits live in
// seams.visitors and are reached by index, so clearing it ends the use of earlier indexes and
// references, while the stored records remain. Rows are read back after commitAll, because
// readTable has a control of its own.
class VisitorRecords : public VisitDatabaseTest {
protected:
    void SetUp() override
    {
        addSite("Shop");
        addSite("Blog");
        db = makeDatabase();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use db
        // without checking it.
        ASSERT_TRUE(db->InitDatabase());
    }

    /// A new visit of the address recorded as the line decoder records it; returns its index.
    int32_t arrive(int32_t site, const std::string& ip, values::Date start, const std::string& referrer = "")
    {
        const int32_t i = openVisit(site, ip, start);
        // The referrer must be in place before UpdateVisitor, which counts it in the same call
        // when the skip flag is false.
        seams.visitors[i].Referrer = referrer;
        db->UpdateVisitor(i, false);
        return i;
    }

    /// A Visitor record of the address with a resolved host name and a friendly name.
    void knownVisitor(int32_t site, const std::string& ip, const std::string& host, const std::string& name)
    {
        const int32_t i = openVisit(site, ip, at(8, 0, 0));
        seams.visitors[i].DNS = host;
        // The skip flag keeps Referrers out of this. The record has to exist before the name is
        // set, since ChangeFriendlyName creates none.
        db->UpdateVisitor(i, true);
        db->ChangeFriendlyName(ip, name);
        // Lets a test open a visit of the same address again; openVisit reports a failure for one
        // that is already open.
        seams.visitors.clear();
    }

    // A wrong number of rows is reported without ending the test. With no rows the caller gets an
    // empty record, and its first at() throws.
    Record onlyRecord(std::string_view table)
    {
        commitAll(*db);
        std::vector<Record> rows = readTable(table);
        EXPECT_EQ(rows.size(), 1u) << table;
        return rows.empty() ? Record{} : rows.front();
    }

    std::unique_ptr<VisitDatabase> db;
};

}  // namespace

TEST_F(VisitorRecords, FirstVisitCreatesTheVisitorAndGivesVisitNumberOne)
{
    const int32_t i = openVisit(1, "10.0.0.5", at(10, 2, 3));
    core::CurrentVisitor& v = seams.visitors[i];
    v.CountryCode = "DE";
    // The fixture opens visits with number 1 already set, so without this the check below would
    // pass even if UpdateVisitor assigned nothing.
    v.VisitNumber = 0;
    db->UpdateVisitor(i, false);

    EXPECT_EQ(v.VisitNumber, 1);
    EXPECT_EQ(v.FriendlyName, "");
    EXPECT_EQ(v.FirstVisitTime, at(10, 2, 3));
    const Record r = onlyRecord("Visitor");
    // The field is 45 wide: 8 characters of address and 37 blanks.
    EXPECT_EQ(r.at("IP"), "10.0.0.5" + std::string(37, ' '));
    EXPECT_EQ(values::trim(r.at("Site")), "Shop");
    // Until a host name is known, the address itself is stored in its place.
    EXPECT_EQ(values::trim(r.at("DNS")), "10.0.0.5");
    EXPECT_EQ(values::trim(r.at("Name")), "");
    EXPECT_EQ(r.at("Visits"), "1");
    EXPECT_EQ(r.at("Country"), "DE");
    EXPECT_EQ(r.at("FirstVDate"), "20240309");
    EXPECT_EQ(r.at("FirstVTime"), "10:02:03");
    EXPECT_EQ(r.at("LastVDate"), "20240309");
    EXPECT_EQ(r.at("LastVTime"), "10:02:03");
    EXPECT_EQ(r.at("Browser"), "IE6  ");
    EXPECT_EQ(r.at("Spider"), "N");
    EXPECT_EQ(r.at("HackCount"), "0");
    EXPECT_EQ(values::trim(r.at("Flags")), "");
    EXPECT_TRUE(readTable("Referrers").empty());  // no referrer, no record
}

TEST_F(VisitorRecords, ResolvedHostNameIsStoredWithoutCountingTheVisitAgain)
{
    const int32_t i = arrive(1, "10.0.0.5", at(10, 0, 0), "http://ref.example.org/page");
    core::CurrentVisitor& v = seams.visitors[i];
    v.DNS = "host.example.net";
    v.Referrer = "http://other.example.org/";  // the skip flag leaves Referrers alone
    db->UpdateVisitor(i, true);

    EXPECT_EQ(v.VisitNumber, 1);
    const Record r = onlyRecord("Visitor");
    EXPECT_EQ(r.at("Visits"), "1");
    EXPECT_EQ(values::trim(r.at("DNS")), "host.example.net");
    const Record ref = onlyRecord("Referrers");
    EXPECT_EQ(values::trim(ref.at("Name")), "http://ref.example.org");
    EXPECT_EQ(ref.at("Visits"), "1");
}

// 2026-12-17, issue 20: a visit older than the address's last one, that no run had recorded, took
// the last one's number, and its pages were refused as that visit's.
TEST_F(VisitorRecords, LaterVisitCountsAndAnOlderOneNoRunRecordedGetsANumberOfItsOwn)
{
    // The visit goes into Visits as well as Visitor. The one read late further down has no record
    // there, which is the case under test.
    db->AddVisitToDatabase(arrive(1, "10.0.0.5", at(10, 0, 0), "http://ref.example.org/a"));
    db->ChangeFriendlyName("10.0.0.5", "Joe");
    seams.visitors.clear();

    const int32_t later = arrive(1, "10.0.0.5", at(10, 0, 0).addDays(1), "http://ref.example.org/b");
    db->AddVisitToDatabase(later);
    EXPECT_EQ(seams.visitors[later].VisitNumber, 2);
    EXPECT_EQ(seams.visitors[later].FriendlyName, "Joe");
    EXPECT_EQ(seams.visitors[later].FirstVisitTime, at(10, 0, 0));
    seams.visitors.clear();

    // Lines of an older visit read late (another folder of the site): counted, but the last visit
    // stays the latest, and the referrer counts by its own last visit.
    const int32_t older = arrive(1, "10.0.0.5", at(9, 0, 0), "http://ref.example.org/c");
    // Numbers follow the order of arrival: this visit began an hour before the first one but is
    // the third to be counted.
    EXPECT_EQ(seams.visitors[older].VisitNumber, 3);

    const Record r = onlyRecord("Visitor");
    EXPECT_EQ(r.at("Visits"), "3");
    EXPECT_EQ(r.at("FirstVDate"), "20240309");
    EXPECT_EQ(r.at("LastVDate"), "20240310");
    EXPECT_EQ(r.at("LastVTime"), "10:00:00");
    const Record ref = onlyRecord("Referrers");
    // Two of the three visits count. The 9:00 visit of 9 March is older than the referrer's last
    // visit on 10 March, so it changes neither the count nor the dates.
    EXPECT_EQ(ref.at("Visits"), "2");
    EXPECT_EQ(ref.at("FirstVDate"), "20240309");
    EXPECT_EQ(ref.at("LastVDate"), "20240310");
    EXPECT_EQ(values::trim(ref.at("Site")), "Shop");
}

TEST_F(VisitorRecords, AFrozenReferrerStaysFrozen)
{
    arrive(1, "10.0.0.5", at(10, 0, 0), "http://spam.example.com/x");
    seams.visitors.clear();
    // The top-referrers window removes it from the lists.
    ASSERT_EQ(db->TBREF.GetFirst(), 0);
    // A count of -1 marks the referrer as frozen; later visits must neither raise it nor move its
    // last time.
    db->TBREF.setFieldValue("Visits", -1);
    ASSERT_EQ(db->TBREF.Update(), 0);

    arrive(1, "10.0.0.6", at(11, 0, 0), "http://spam.example.com/y");
    arrive(1, "10.0.0.7", at(12, 0, 0), "http://spam.example.com/");
    arrive(2, "10.0.0.7", at(12, 0, 0), "http://spam.example.com/");  // another site's own record

    commitAll(*db);
    const std::vector<Record> rows = readTable("Referrers");
    ASSERT_EQ(rows.size(), 2u);
    // The rows are told apart by site, so the test does not depend on the order of the tag.
    const Record& shop = values::trim(rows[0].at("Site")) == "Shop" ? rows[0] : rows[1];
    const Record& blog = values::trim(rows[0].at("Site")) == "Shop" ? rows[1] : rows[0];
    EXPECT_EQ(shop.at("Visits"), "-1");
    // The visits at 11:00 and 12:00 left the time of the first one in place.
    EXPECT_EQ(shop.at("LastVTime"), "10:00:00");
    EXPECT_EQ(blog.at("Visits"), "1");
}

TEST_F(VisitorRecords, ReturningVisitorAtTheLimitRaisesExceptionEveryVisitButNotASpider)
{
    core::AddDefaultExTypes(seams.exTypes);
    // FindExceptionType counts positions from 1, hence the minus one for the index.
    seams.exTypes[size_t(core::FindExceptionType(seams.exTypes, 133) - 1)].Raise = true;
    sites.site(1).ExReturnsLimit = 2;

    for (int day = 0; day < 3; ++day) {
        // Each round is a day later, so every visit is newer than the last and is counted: numbers
        // 1, 2 and 3 against a limit of 2.
        const int32_t i = openVisit(1, "10.0.0.5", at(10, 0, 0).addDays(day));
        seams.visitors[i].DNS = "host.example.net";
        // The exception takes its time from the last hit, so nine seconds after the start tell the
        // two apart: 10:00:09, not 10:00:00.
        seams.visitors[i].LastHitTime = at(10, 0, 9).addDays(day);
        db->UpdateVisitor(i, false);
        const int32_t spider = openVisit(1, "66.249.66.1", at(10, 0, 0).addDays(day));
        seams.visitors[spider].IsSpider = true;
        db->UpdateVisitor(spider, false);
        seams.visitors.clear();
    }
    commitAll(*db);

    // Visits 2 and 3 of the address raised it, visit 1 did not; the record was written anyway.
    const std::vector<Record> exceptions = readTable("Exceptions");
    ASSERT_EQ(exceptions.size(), 2u);
    EXPECT_EQ(exceptions[0].at("Number"), "133");
    EXPECT_EQ(values::trim(exceptions[0].at("Value")), "2");
    EXPECT_EQ(values::trim(exceptions[0].at("IP")), "host.example.net");  // kept whole
    EXPECT_EQ(values::trim(exceptions[0].at("VisitNo")), "2");
    EXPECT_EQ(exceptions[0].at("ExDate"), "20240310");
    EXPECT_EQ(exceptions[0].at("ExTime"), "10:00:09");
    EXPECT_EQ(values::trim(exceptions[1].at("Value")), "3");
    // The 3 in the text is the count reached by this visit, not the limit, which is 2.
    EXPECT_EQ(
        seams.grids.exGrid.text(2, 5), "Same visitor returning more than 3 times DNS: host.example.net Visit No: 3");
    const std::vector<Record> visitors = readTable("Visitor");
    ASSERT_EQ(visitors.size(), 2u);
    EXPECT_EQ(visitors[0].at("Visits"), "3");
    EXPECT_EQ(visitors[0].at("LastVDate"), "20240311");
    EXPECT_EQ(visitors[1].at("Visits"), "3");
    EXPECT_EQ(visitors[1].at("Spider"), "Y");
}

TEST_F(VisitorRecords, LookupOfAnAddressIsNotAnsweredByALongerOneStartingWithIt)
{
    knownVisitor(1, "1.2.3.45", "host45.example.com", "Forty-five");
    const int32_t i = openVisit(1, "1.2.3.4", at(10, 0, 0));
    // A marker value: a look-up that finds nothing must not write to the visit.
    seams.visitors[i].FriendlyName = "unchanged";

    EXPECT_EQ(db->LookupDNS("1.2.3.4", i), "");
    EXPECT_EQ(seams.visitors[i].FriendlyName, "unchanged");
    EXPECT_EQ(db->GetFriendlyName("1.2.3.4"), "");
    // No record has this address yet, so nothing may change; the next look-up would show
    // "wrong.example.com" if the longer address had been matched by its start.
    db->UpdateDNS("1.2.3.4", "wrong.example.com");

    EXPECT_EQ(db->LookupDNS("1.2.3.45", i), "host45.example.com");
    EXPECT_EQ(seams.visitors[i].FriendlyName, "Forty-five");
    // With the longer address in the cache, the shorter one is still looked up on its own.
    seams.visitors.clear();
    knownVisitor(1, "1.2.3.4", "host4.example.com", "Four");
    EXPECT_EQ(db->LookupDNS("1.2.3.4", 0), "host4.example.com");
    EXPECT_EQ(db->LookupDNS("1.2.3.45", 0), "host45.example.com");
    EXPECT_EQ(db->GetFriendlyName("1.2.3.4"), "Four");
    EXPECT_EQ(db->GetFriendlyName("1.2.3.45"), "Forty-five");
}

TEST_F(VisitorRecords, NeverResolvedAddressGivesNoHostNameButItsFriendlyName)
{
    knownVisitor(1, "10.0.0.1", "one.example.com", "One");
    knownVisitor(1, "10.0.0.2", "10.0.0.2", "Two");  // stored with its own address as host name
    // Fills the cache. Index 0 is what openVisit treats as no visit, so no open visit is named to
    // receive the friendly name.
    EXPECT_EQ(db->LookupDNS("10.0.0.1", 0), "one.example.com");

    const int32_t i = openVisit(1, "10.0.0.2", at(10, 0, 0));
    EXPECT_EQ(db->LookupDNS("10.0.0.2", i), "");
    EXPECT_EQ(seams.visitors[i].FriendlyName, "Two");
    // The cache still holds the last address found with a name.
    db->UpdateDNS("10.0.0.1", "renamed.example.com");
    EXPECT_EQ(db->LookupDNS("10.0.0.1", 0), "one.example.com");
}

TEST_F(VisitorRecords, CachedAddressIsAnsweredFromTheCacheUntilAnotherReplacesIt)
{
    knownVisitor(1, "10.0.0.1", "one.example.com", "One");
    knownVisitor(1, "10.0.0.2", "two.example.com", "Two");
    const int32_t i = openVisit(1, "10.0.0.1", at(10, 0, 0));

    EXPECT_EQ(db->LookupDNS("10.0.0.1", i), "one.example.com");
    db->UpdateDNS("10.0.0.1", "renamed.example.com");
    db->ChangeFriendlyName("10.0.0.1", "Uno");
    EXPECT_EQ(db->LookupDNS("10.0.0.1", i), "one.example.com");
    EXPECT_EQ(seams.visitors[i].FriendlyName, "One");

    EXPECT_EQ(db->LookupDNS("10.0.0.2", 0), "two.example.com");
    EXPECT_EQ(db->LookupDNS("10.0.0.1", i), "renamed.example.com");
    EXPECT_EQ(seams.visitors[i].FriendlyName, "Uno");
    EXPECT_EQ(db->LookupDNS("10.9.9.9", 0), "");  // unknown: the cache stays
    EXPECT_EQ(db->LookupDNS("10.0.0.1", 0), "renamed.example.com");
}

TEST_F(VisitorRecords, FriendlyNameAndHostNameGoToEveryRecordOfTheAddressOnly)
{
    knownVisitor(1, "10.0.0.1", "10.0.0.1", "");
    knownVisitor(2, "10.0.0.1", "10.0.0.1", "");
    knownVisitor(1, "10.0.0.10", "ten.example.com", "Ten");

    db->ChangeFriendlyName("10.0.0.1", "Joe");
    db->UpdateDNS("10.0.0.1", "joe.example.com");
    db->ChangeFriendlyName("10.9.9.9", "Nobody");  // never visited: nothing is created
    EXPECT_EQ(db->GetFriendlyName("10.0.0.1"), "Joe");
    EXPECT_EQ(db->GetFriendlyName("10.9.9.9"), "");

    commitAll(*db);
    const std::vector<Record> rows = readTable("Visitor");
    ASSERT_EQ(rows.size(), 3u);
    for (const Record& r : rows) {
        const bool joe = values::trim(r.at("IP")) == "10.0.0.1";
        EXPECT_EQ(values::trim(r.at("Name")), joe ? "Joe" : "Ten") << r.at("IP") << r.at("Site");
        EXPECT_EQ(values::trim(r.at("DNS")), joe ? "joe.example.com" : "ten.example.com");
    }
}

TEST_F(VisitorRecords, AnIPv6AddressIsKeptWhole)
{
    const std::string v6 = "2001:db8:85a3::8a2e:370:7334";
    knownVisitor(1, v6, v6, "Six");
    db->UpdateDNS(v6, "v6.example.net");
    EXPECT_EQ(db->LookupDNS(v6, 0), "v6.example.net");
    EXPECT_EQ(db->GetFriendlyName(v6), "Six");
    const Record r = onlyRecord("Visitor");
    EXPECT_EQ(values::trim(r.at("IP")), v6);
}

// 2026-12-17, issue 13: address fields kept 15 characters, so two IPv6 visitors sharing them were
// one: the second got the first's names, and UpdateDNS overwrote the first's.
TEST_F(VisitorRecords, TwoIPv6VisitorsSharingTheirStartAreTwoRecords)
{
    // The two share their first 27 of 31 characters, so a field or key cut to that length or less
    // would make them one visitor.
    const std::string a = "2001:db8:85a3:0:0:8a2e:370:7334";
    const std::string b = "2001:db8:85a3:0:0:8a2e:370:9999";
    knownVisitor(1, a, "a.example.net", "Alice");
    knownVisitor(1, b, "b.example.net", "Bob");
    // Only the second address is renamed; the checks below would show the first one changing with
    // it.
    db->UpdateDNS(b, "b2.example.net");
    EXPECT_EQ(db->GetFriendlyName(a), "Alice");
    EXPECT_EQ(db->GetFriendlyName(b), "Bob");
    EXPECT_EQ(db->LookupDNS(a, 0), "a.example.net");
    EXPECT_EQ(db->LookupDNS(b, 0), "b2.example.net");
    commitAll(*db);
    EXPECT_EQ(readTable("Visitor").size(), 2u);
}

// 2026-12-17, issue 13: running UpdateVisitor again after the host name resolved raised 133 a
// second time for the same visit.
TEST_F(VisitorRecords, AReturningVisitorsExceptionIsRaisedOncePerVisit)
{
    core::AddDefaultExTypes(seams.exTypes);
    seams.exTypes[size_t(core::FindExceptionType(seams.exTypes, 133) - 1)].Raise = true;
    // With a limit of 1 the first visit already raises the exception, so one visit updated twice
    // is enough to show a repeat.
    sites.site(1).ExReturnsLimit = 1;
    const int32_t i = openVisit(1, "10.0.0.5", at(10, 0, 0));
    db->UpdateVisitor(i, false);
    seams.visitors[i].DNS = "host.example.net";
    db->UpdateVisitor(i, true);  // the reverse look-up answered
    commitAll(*db);
    EXPECT_EQ(readTable("Exceptions").size(), 1u);
    // The running total is checked besides the table, so a repeat that was counted but not stored
    // would show as well.
    EXPECT_EQ(seams.counters.AllExceptionsTotal, 1);
}
