// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF: long walks in a tag's order (read ahead in batches) give the records a move at a time
// would, across batches, duplicate keys, both tag orders, and writes between the moves.
#include "TableFixture.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

using namespace ostrel::test;

namespace {

// Fills a table with 300 records, keeps a plain list of the same records beside it, and checks
// that moving through the table visits what sorting that list predicts. The walks run one after
// another on one table, so a group changed or a record deleted in one walk stays so for the next.
// Each write to the table must therefore be repeated in the list at once, or all later predictions
// drift. Within a walk, an index into the predicted order and the table's own position advance by
// the same amount, and are compared at each step.
constexpr int RECORDS = 300;  // several batches, the largest more than once

// The zero padding makes text order equal number order, which the sort for key0 relies on: 7 gives
// "n0007" and 12 gives "n0012". The five characters just fill the Name field.
std::string nameOf(int recno)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "n%04d", recno);
    return buf;
}

class WalkTest : public TableTest {
protected:
    struct Rec {
        std::string group;
        int recno;
        // Deleted records are only marked, because the list is addressed by record number minus
        // one and erasing an entry would shift the rest.
        bool live = true;
    };

    void SetUp() override
    {
        TableTest::SetUp();
        create("Walk", {"Name|C|5", "Grp|C|3"}, {"key0|Name||U|", "bygrp|Grp||N|", "bygrpdown|Grp||N|D"});
        // Thirty records a group, spread over the table, so each key's records span batches.
        for (int i = 1; i <= RECORDS; ++i) {
            char group[4];
            // 7 and 10 share no factor, so any ten records in a row cover all ten groups: records
            // 1, 2 and 3 get g07, g04 and g01.
            std::snprintf(group, sizeof group, "g%02d", (i * 7) % 10);
            table.Clear();
            table.setFieldValue("Name", nameOf(i));
            table.setFieldValue("Grp", group);
            ASSERT_EQ(table.Insert(), 0);
            model.push_back({group, i});
        }
        ASSERT_EQ(table.Commit(), 0);
    }

    /// Live records in the tag's order.
    std::vector<int> order(const std::string& tag) const
    {
        std::vector<const Rec*> live;
        for (const Rec& r : model)
            if (r.live)
                live.push_back(&r);
        std::sort(live.begin(), live.end(), [&](const Rec* a, const Rec* b) {
            if (tag == "key0")
                return a->recno < b->recno;
            // Descending order reverses the record numbers within a group too, so g09 is expected
            // as 297, 287 and so on down to 7.
            return tag == "bygrpdown" ? std::tie(b->group, b->recno) < std::tie(a->group, a->recno)
                                      : std::tie(a->group, a->recno) < std::tie(b->group, b->recno);
        });
        std::vector<int> out;
        for (const Rec* r : live)
            out.push_back(r->recno);
        return out;
    }

    std::vector<Rec> model;
};

enum class Event { None, WriteCurrent, DeleteAhead, Reverse };

struct Walk {
    const char* name;
    const char* tag;
    bool fromTop;
    int skip;     // moves per step, towards the other end
    Event event;  // done after step `at`
    int at;
};

}  // namespace

TEST_F(WalkTest, WalksGiveTheRecordsOfSingleMoves)
{
    const Walk walks[] = {
        {"ascending", "bygrp", true, 1, Event::None, 0},
        {"descending", "bygrpdown", true, 1, Event::None, 0},
        {"ascending from the end", "bygrp", false, 1, Event::None, 0},
        {"descending from the end", "bygrpdown", false, 1, Event::None, 0},
        {"by three", "bygrp", true, 3, Event::None, 0},
        {"back by two", "bygrpdown", false, 2, Event::None, 0},
        {"unique key", "key0", true, 1, Event::None, 0},
        {"write inside a batch", "key0", true, 1, Event::WriteCurrent, 130},
        {"current record moves to another key", "bygrp", true, 1, Event::WriteCurrent, 70},
        {"moved key, descending", "bygrpdown", true, 1, Event::WriteCurrent, 200},
        {"record ahead deleted", "bygrp", true, 1, Event::DeleteAhead, 10},
        {"record ahead deleted at a batch's end", "bygrp", true, 1, Event::DeleteAhead, 124},
        {"record behind deleted, walking back", "bygrpdown", false, 2, Event::DeleteAhead, 40},
        {"turning back", "bygrp", true, 1, Event::Reverse, 100},
        {"turning back, descending", "bygrpdown", true, 1, Event::Reverse, 29},
    };
    // Deletions go through a second instance, so looking up the victim does not move the position
    // of the table being walked.
    TBDBF other;
    bind(other, "Walk");
    ASSERT_EQ(other.OpenRecordSet(), 0);
    ASSERT_TRUE(other.SetCurrentIndex("key0"));
    int edits = 0;
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(table.SetCurrentIndex(w.tag));
        int dir = w.fromTop ? 1 : -1;
        int r = w.fromTop ? table.GetFirst() : table.GetLast();
        std::vector<int> expected = order(w.tag);
        int at = w.fromTop ? 0 : int(expected.size()) - 1;
        for (int step = 0;; ++step) {
            const bool inTable = at >= 0 && at < int(expected.size());
            if (!inTable) {
                // A move that overshoots also ends the walk: by three, index 297 leads to 300 and
                // status 9, though two records still follow 297.
                EXPECT_EQ(r, 9) << "step " << step;
                break;
            }
            ASSERT_EQ(r, 0) << "step " << step;
            const int recno = expected[size_t(at)];
            ASSERT_EQ(table.recordNumber(), recno) << "step " << step;
            ASSERT_EQ(text("Name"), nameOf(recno)) << "step " << step;
            if (step == w.at && w.event == Event::WriteCurrent) {
                char group[4];
                // "h" sorts after every "g" group, so the record jumps to the far end of the
                // order. In the ascending walk, record 106 goes from index 70 to 299 and the next
                // move ends the walk; in the descending one the record goes to the front and the
                // walk passes almost everything again.
                std::snprintf(group, sizeof group, "h%02d", ++edits % 100);
                table.setFieldValue("Grp", group);
                ASSERT_EQ(table.Update(), 0);
                model[size_t(recno - 1)].group = group;
                expected = order(w.tag);
                at = int(std::find(expected.begin(), expected.end(), recno) - expected.begin());
            } else if (step == w.at && w.event == Event::DeleteAhead) {
                // The victim is the record the next move would land on, not always the neighbour:
                // two places away when moving by two.
                const int next = at + dir * w.skip;
                if (next >= 0 && next < int(expected.size())) {
                    const int gone = expected[size_t(next)];
                    ASSERT_EQ(other.GetEqual(nameOf(gone)), 0);
                    ASSERT_EQ(other.Delete(), 0);
                    ASSERT_EQ(other.Commit(), 0);
                    model[size_t(gone - 1)].live = false;
                    expected.erase(expected.begin() + next);
                    // Walking back, the erased entry lay below the current one, which therefore
                    // slides down by one. From index 217 by two, 215 is erased, the current record
                    // becomes 216 and the move lands on 214. Walking forward, the current index is
                    // unaffected.
                    if (dir < 0)
                        --at;
                }
            } else if (step == w.at && w.event == Event::Reverse) {
                dir = -dir;
            }
            at += dir * w.skip;
            r = table.SkipRecords(dir * w.skip);
            if (dir < 0 && at < 0) {
                // Passing the first record leaves the table on it.
                EXPECT_EQ(r, 9);
                // Checked here because the loop's head compares only the status once the index is
                // outside. By two from 299, the last index reached is 1, yet the table must end on
                // index 0.
                EXPECT_EQ(table.recordNumber(), expected.front());
                break;
            }
        }
    }
    EXPECT_EQ(errorLines(), 0u) << errorLog();
}
