// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF against a simple in-memory model: random inserts, updates, deletes, packs, reopenings,
// tag changes, searches and moves on a table with a unique ascending tag and a non-unique
// descending one; every result, position, count and field value must agree.
#include "TableFixture.h"

#include <algorithm>
#include <optional>
#include <random>

using namespace ostrel::test;

namespace {

// Record numbers start at 1, and 0 means no record. The texts are kept unpadded; key and check pad
// them to the field widths.
struct Rec {
    int recno = 0;
    bool deleted = false;
    std::string name, site;
    int visits = 0;
};

// Tag 0 gives nine characters, name and site; tag 1 gives six, site and visits. The visits are
// right-aligned so that text order is number order: "  7" sorts before " 11", while "7" would sort
// after "11".
std::string key(int tag, const Rec& r)
{
    char visits[8];
    std::snprintf(visits, sizeof visits, "%3d", r.visits);
    return tag == 0 ? pad(r.name, 6) + pad(r.site, 3) : pad(r.site, 3) + visits;
}

/// What the table should do, written as plainly as possible.
class Model {
public:
    // The record numbered n sits at index n - 1. Deleted ones keep their place and number until
    // pack.
    std::vector<Rec> records;
    int tag = 0;
    // Nowhere is the state after an open or a pack, End the one after a search or move that found
    // nothing. They differ in recordNumber and in what a forward skip does.
    enum class At { Nowhere, Record, End } at = At::Nowhere;
    int recno = 0;
    // Kept apart from the record so that moves still have a starting point after the record is
    // deleted and has left the tag's order.
    std::string posKey;
    Rec buffer;  // the record buffer's values

    /// Live records in the tag's order.
    std::vector<const Rec*> ordered() const
    {
        // The pointers lead into `records` and hold only until that vector grows or is replaced.
        std::vector<const Rec*> out;
        for (const Rec& r : records)
            if (!r.deleted)
                out.push_back(&r);
        std::sort(out.begin(), out.end(), [&](const Rec* a, const Rec* b) {
            const std::string ka = key(tag, *a), kb = key(tag, *b);
            return ka != kb ? ka < kb : a->recno < b->recno;
        });
        // Reversing the whole list turns the order of equal keys round too: of records 3 and 8
        // with the same key, 8 comes first.
        if (tag == 1)
            std::reverse(out.begin(), out.end());
        return out;
    }
    bool before(const std::string& k1, int r1, const std::string& k2, int r2) const
    {
        const bool less = k1 != k2 ? k1 < k2 : r1 < r2;
        // Descending order is the opposite of `less`, except that a position is never before
        // itself; without that test a move could return the record it started from.
        return tag == 1 ? (!less && (k1 != k2 || r1 != r2)) : less;
    }
    void stand(const Rec* r)
    {
        if (!r) {
            at = At::End;
            recno = 0;
            posKey.clear();
            buffer = Rec();
            return;
        }
        at = At::Record;
        recno = r->recno;
        posKey = key(tag, *r);
        buffer = *r;
    }
    // Compares key and record number with the position instead of looking the current record up in
    // the list, so it also works from a deleted record.
    const Rec* next(bool forward) const
    {
        const auto list = ordered();
        if (forward) {
            for (const Rec* r : list)
                if (before(posKey, recno, key(tag, *r), r->recno))
                    return r;
        } else {
            for (auto it = list.rbegin(); it != list.rend(); ++it)
                if (before(key(tag, **it), (*it)->recno, posKey, recno))
                    return *it;
        }
        return nullptr;
    }
    int edge(bool first)
    {
        const auto list = ordered();
        stand(list.empty() ? nullptr : first ? list.front() : list.back());
        return list.empty() ? 3 : 0;
    }
    int skip(int n)
    {
        // A skip of 0 acts as one step forward.
        if (n == 0)
            n = 1;
        for (int left = std::abs(n); left > 0; --left) {
            // Stays null for a forward step from End, which then counts as running off. A backward
            // step from End or Nowhere starts at the last record.
            const Rec* r = nullptr;
            if (at == At::Record)
                r = next(n > 0);
            else if (n > 0 && at == At::Nowhere)
                r = ordered().empty() ? nullptr : ordered().front();
            else if (n < 0)
                r = ordered().empty() ? nullptr : ordered().back();
            // Running off forward leaves the position at End, running off backward leaves it on
            // the first record, and both return 9. From the second record a skip of -3 reaches the
            // first, fails on the next step and stays on the first.
            if (!r) {
                if (n > 0)
                    stand(nullptr);
                else
                    edge(true);
                return 9;
            }
            stand(r);
        }
        return 0;
    }
    int seek(std::string text)
    {
        // Nine characters is the longest key, that of tag 0.
        text = text.substr(0, 9);
        for (const Rec* r : ordered()) {
            const std::string k = key(tag, *r);
            // In descending order only the key's first characters are compared: a full key such as
            // "x   11" is greater than the search text "x  " and would otherwise be passed over
            // although it begins with it.
            const bool reached = tag == 0 ? k >= text : k.substr(0, text.size()) <= text;
            if (reached) {
                stand(r);
                // 0 means the key begins with the text, 2 that the search stopped on the nearest
                // key after it; 3 below means there was none.
                return k.compare(0, text.size(), text) == 0 ? 0 : 2;
            }
        }
        stand(nullptr);
        return 3;
    }
    int seekNext(std::string text)
    {
        text = text.substr(0, 9);
        // Only a position whose key already begins with the text moves on by one record; from
        // anywhere else this is a fresh search.
        if (at != At::Record || posKey.compare(0, text.size(), text) != 0)
            return seek(text);
        const Rec* r = next(true);
        stand(r);
        if (!r)
            return 3;
        return key(tag, *r).compare(0, text.size(), text) == 0 ? 0 : 2;
    }
    bool uniqueClash(const Rec& candidate, int except) const
    {
        // The unique key is tag 0's whichever tag is current. An update passes its own number as
        // `except` so that it does not clash with itself; an insert passes 0, which no record has.
        for (const Rec& r : records)
            if (!r.deleted && r.recno != except && key(0, r) == key(0, candidate))
                return true;
        return false;
    }
    int insert(const Rec& fresh)
    {
        if (uniqueClash(fresh, 0)) {
            // A refused insert also loses the position and blanks the buffer, whereas a refused
            // update leaves both alone.
            stand(nullptr);
            return 20;
        }
        Rec r = fresh;
        r.recno = int(records.size()) + 1;
        records.push_back(r);
        stand(&records.back());
        return 0;
    }
    int update()
    {
        // A deleted record is in no tag, so its key clashes with nothing.
        if (!records[size_t(recno - 1)].deleted && uniqueClash(buffer, recno))
            return 20;
        Rec& r = records[size_t(recno - 1)];
        r.name = buffer.name;
        r.site = buffer.site;
        r.visits = buffer.visits;
        // The position follows the changed key, so the next move starts from the record's new
        // place in the order.
        posKey = key(tag, r);
        return 0;
    }
    void pack()
    {
        std::vector<Rec> kept;
        for (Rec r : records)
            if (!r.deleted) {
                // Numbers close up over the deleted records: of 1, 2 and 3 with 2 deleted, the old
                // 3 becomes 2.
                r.recno = int(kept.size()) + 1;
                kept.push_back(r);
            }
        records = kept;
        at = At::Nowhere;
        recno = 0;
        buffer = Rec();
    }
    // At End the number is one past the stored records, deleted ones included.
    int recordNumber() const { return at == At::Record ? recno : at == At::End ? int(records.size()) + 1 : 0; }
};

class ModelTest : public TableTest {
protected:
    void check(const Model& m, const std::string& what)
    {
        ASSERT_EQ(table.recordNumber(), m.recordNumber()) << what;
        ASSERT_EQ(table.TotalRecords(), int(m.records.size())) << what;
        ASSERT_EQ(text("Name"), pad(m.buffer.name, 6)) << what;
        ASSERT_EQ(text("Site"), pad(m.buffer.site, 3)) << what;
        ASSERT_EQ(table.FieldValue("Visits"), Variant(int16_t(m.buffer.visits))) << what;
    }
};

}  // namespace

TEST_F(ModelTest, RandomOperationsMatchTheModel)
{
    // The two key expressions must stay in step with key(), which builds the same texts for the
    // model.
    create("Refs", {"Name|C|6", "Site|C|3", "Visits|N|3"}, {"key0|Name + Site||U", "key1|Site + STR(Visits,3)||N|D"});
    Model m;
    // The fixed seed makes each run repeat the same steps, so a failing step number can be
    // reproduced. Plain remainders are used because the standard distributions may differ between
    // libraries.
    std::mt19937 rng(20240305);
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // Short names that begin alike, and only 18 pairs of name and site, make refused keys and
    // partial matches frequent.
    const char* names[] = {"a", "b", "c", "ab", "ba", "cab"};
    const char* sites[] = {"x", "y", "xy"};
    const auto randomRec = [&] {
        Rec r;
        r.name = names[pick(6)];
        r.site = sites[pick(3)];
        r.visits = pick(12);
        return r;
    };
    for (int step = 0; step < 4000; ++step) {
        // The ranges are shares in percent. Updates and deletes need a current record; without one
        // their numbers fall through to the tag change below.
        const int op = pick(100);
        std::string what = "step " + std::to_string(step) + " op " + std::to_string(op);
        if (op < 25) {
            const Rec r = randomRec();
            table.Clear();
            table.setFieldValue("Name", r.name);
            table.setFieldValue("Site", r.site);
            table.setFieldValue("Visits", int16_t(r.visits));
            ASSERT_EQ(table.Insert(), m.insert(r)) << what;
        } else if (op < 35 && m.at == Model::At::Record) {
            Rec r = randomRec();
            if (pick(2))
                table.setFieldValue("Name", m.buffer.name = r.name);
            else
                table.setFieldValue("Visits", int16_t(m.buffer.visits = r.visits));
            // After a refusal both buffers keep the new value while the stored record keeps the
            // old one, so the buffers still agree.
            ASSERT_EQ(table.Update(), m.update()) << what;
        } else if (op < 40 && m.at == Model::At::Record) {
            ASSERT_EQ(table.Delete(), 0) << what;
            // The position and the buffer stay on the deleted record, and later moves start from
            // there.
            m.records[size_t(m.recno - 1)].deleted = true;
        } else if (op < 45) {
            const int tag = pick(2);
            ASSERT_TRUE(table.SetCurrentIndex(tag ? "key1" : "key0"));
            if (m.at == Model::At::Record) {
                // Built from the stored record and not from the buffer, which may still hold a
                // value that a refused update left there.
                m.posKey = key(tag, m.records[size_t(m.recno - 1)]);
            }
            m.tag = tag;
        } else if (op < 55) {
            const bool first = pick(2);
            ASSERT_EQ(first ? table.GetFirst() : table.GetLast(), m.edge(first)) << what;
        } else if (op < 75) {
            const int n = pick(7) - 3;
            ASSERT_EQ(table.SkipRecords(n), m.skip(n)) << what << " skip " << n;
        } else if (op < 97) {
            // Cuts a possible key to between 0 and 9 characters, giving whole keys, partial ones
            // and keys that no record has.
            const std::string probe = key(m.tag, randomRec()).substr(0, size_t(pick(10)));
            what += " search \"" + probe + "\"";
            const int kind = pick(3);
            if (kind == 0)
                ASSERT_EQ(table.GetEqual(probe), m.seek(probe)) << what;
            else if (kind == 1) {
                const int r = m.seek(probe);
                // This search counts stopping on a later key as success, so the model's 2 becomes
                // 0 while 3 stays.
                ASSERT_EQ(table.GetGreaterThanOrEqual(probe), r == 2 ? 0 : r) << what;
            } else
                ASSERT_EQ(table.GetNext(probe), m.seekNext(probe)) << what;
        } else if (op < 98) {
            ASSERT_EQ(table.CompressRecordSet(), 0) << what;
            m.pack();
        } else if (op < 99) {
            // The model has no counterpart: a commit must change nothing that check can see.
            ASSERT_EQ(table.Commit(), 0) << what;
        } else {
            ASSERT_EQ(table.CloseRecordSet(), 0) << what;
            ASSERT_EQ(table.OpenRecordSet(), 0) << what;
            // Reopening returns to the first tag with no position and a blank buffer, but the
            // records stay, deleted ones included.
            m.tag = 0;
            m.at = Model::At::Nowhere;
            m.recno = 0;
            m.buffer = Rec();
        }
        check(m, what);
        // An ASSERT inside check only leaves check, so the loop has to stop here itself.
        if (HasFatalFailure())
            return;
    }
    // Refused keys, failed searches and moves past the ends are ordinary results and leave no line
    // in the log.
    EXPECT_EQ(errorLines(), 0u) << errorLog();
}
