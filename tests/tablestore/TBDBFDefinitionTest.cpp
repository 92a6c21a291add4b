// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF: definition texts, Create, KillDatabase and CompressRecordSet.
#include "TableFixture.h"

#include "tablestore/TableDefinition.h"

#include <filesystem>

using namespace ostrel::test;
using namespace ostrel::tablestore;

// Takes table definitions from text to disk: entry strings are parsed into fields and tags,
// `TableDefinition::build` checks them against each other, and `KeyExpression` turns a raw record
// into index key text. The fixture tests then drive the same texts through `TBDBF`, which creates,
// removes and compresses real files. Parsing is lenient and leaves limits and names to `build`, so
// a bad definition can fail at either stage. A table must be closed before it can be replaced or
// removed, which sets the order of calls in several tests.
TEST(TableDefinition, FieldEntriesAreNormalisedAndParsed)
{
    struct Case {
        const char* entry;
        const char* normalised;
        const char* name;
        char type;
        int length;
        int decimals;
    };
    // Commas become bars, outer blanks and control characters go, but blanks inside an entry stay,
    // so "  Site,C, 20 " becomes "Site|C| 20". The type is the first character of its part,
    // upper-cased in the parsed field but not in the text; in "Odd| C|2" it is therefore a blank.
    // Decimals count only when there are exactly four parts: "Amount|N|8|2|x" gets 0. D and T are
    // 8 long and M is 10, whatever length is given or left out.
    const Case cases[] = {
        {"RecordNo|C|9", "RecordNo|C|9", "RecordNo", 'C', 9, 0},
        {"  Site,C, 20 ", "Site|C| 20", "Site", 'C', 20, 0},
        {"Visits|n|5", "Visits|n|5", "Visits", 'N', 5, 0},
        {"Amount|N|8|2", "Amount|N|8|2", "Amount", 'N', 8, 2},
        {"Amount|N|8|2|x", "Amount|N|8|2|x", "Amount", 'N', 8, 0},
        {"When|D", "When|D", "When", 'D', 8, 0},
        {"Stamp|T|3", "Stamp|T|3", "Stamp", 'T', 8, 0},
        {"Notes|M", "Notes|M", "Notes", 'M', 10, 0},
        {"Ta\tb|C|2\r\n", "Tab|C|2", "Tab", 'C', 2, 0},
        {"Odd| C|2", "Odd| C|2", "Odd", ' ', 2, 0},
        {"Half|C|2.5", "Half|C|2.5", "Half", 'C', 2, 0},
    };
    for (const Case& c : cases) {
        // The parser normalises the string it is given, so it needs a copy that can be changed.
        std::string entry = c.entry;
        auto f = parseFieldEntry(entry);
        ASSERT_TRUE(f) << c.entry;
        EXPECT_EQ(entry, c.normalised);
        EXPECT_EQ(f->name, c.name);
        EXPECT_EQ(f->type, c.type) << c.entry;
        EXPECT_EQ(f->length, c.length) << c.entry;
        EXPECT_EQ(f->decimals, c.decimals) << c.entry;
    }
    // Type C has no length of its own, unlike D and M above, so leaving it out is an error.
    std::string noLength = "Site|C";
    EXPECT_FALSE(parseFieldEntry(noLength));
    std::string noType = "Site";
    EXPECT_FALSE(parseFieldEntry(noType));
    // 70000 does not fit in 16 bits and fails in the parser itself, whereas a merely excessive
    // length such as 255 parses and is refused later by `build`.
    std::string huge = "Site|C|70000";
    EXPECT_EQ(parseFieldEntry(huge).error().code, ostrel::values::ERR_OVERFLOW);
}

TEST(TableDefinition, TagEntriesAreParsed)
{
    struct Case {
        const char* entry;
        const char* name;
        const char* expression;
        bool unique;
        bool descending;
    };
    // The parts are name, expression, filter, unique and descending. Letters count in either case,
    // and another letter such as x, or a missing part, leaves the flag off. An empty or missing
    // filter becomes ".NOT. DELETED()", and a trailing bar does no harm.
    const Case cases[] = {
        {"key0|Site + DTOS(Dated)||U|", "key0", "SITE + DTOS(DATED)", true, false},
        {"key1|Site + STR(Visits,5)||N|D", "key1", "SITE + STR(VISITS,5)", false, true},
        {"key1|IP + Site + VisitNo", "key1", "IP + SITE + VISITNO", false, false},
        {"key0|ip + site||u", "key0", "IP + SITE", true, false},
        {" key2 |Site||x|d", "key2", "SITE", false, true},
        {"key3|Site||U|D|", "key3", "SITE", true, false},
    };
    for (const Case& c : cases) {
        std::string entry = c.entry;
        auto t = parseTagEntry(entry);
        ASSERT_TRUE(t) << c.entry;
        EXPECT_EQ(t->name, c.name);
        EXPECT_EQ(t->expression, c.expression);
        EXPECT_EQ(t->filter, ".NOT. DELETED()");
        EXPECT_EQ(t->unique, c.unique) << c.entry;
        EXPECT_EQ(t->descending, c.descending) << c.entry;
    }
}

TEST(TableDefinition, EngineRefusesWhatItCannotKeep)
{
    struct Case {
        std::vector<std::string> fields;
        std::vector<std::string> keys;
        int code;
    };
    // Every entry here parses; the refusal comes from `build`. Fields are judged before tags:
    // "1st" is reported as a bad field name although its key also names an unknown field X. N|3|2
    // fails because the point and two decimals use up all three places. Field and tag names are
    // compared without regard to case, so A clashes with a, and key0 with KEY0.
    const Case cases[] = {
        {{"Site|X|5"}, {"key0|Site"}, E4_FIELD_TYPE},
        {{"Site| C|5"}, {"key0|Site"}, E4_FIELD_TYPE},
        {{"Site|C|0"}, {"key0|Site"}, E4_FIELD_LENGTH},
        {{"Site|C|255"}, {"key0|Site"}, E4_FIELD_LENGTH},
        {{"N|N|21"}, {"key0|STR(N)"}, E4_FIELD_LENGTH},
        {{"N|N|3|2"}, {"key0|STR(N)"}, E4_FIELD_LENGTH},
        {{"FarTooLongName|C|5"}, {"key0|FarTooLongName"}, E4_FIELD_NAME},
        {{"1st|C|5"}, {"key0|X"}, E4_FIELD_NAME},
        {{"A|C|5", "a|C|5"}, {"key0|A"}, E4_FIELD_NAME},
        {{"A|C|5"}, {"key0|B"}, E4_EXPR_FIELD},
        {{"A|C|5"}, {"key0|UPPER(A)"}, E4_EXPR_FUNCTION},
        {{"A|C|5", "N|N|3"}, {"key0|A + N"}, E4_EXPR_TYPE},
        {{"A|C|5", "D|D"}, {"key0|A + D"}, E4_EXPR_TYPE},
        {{"A|C|5"}, {"key0|DTOS(A)"}, E4_EXPR_TYPE},
        {{"A|C|5"}, {"key0|A -"}, E4_EXPRESSION},
        {{"A|C|5"}, {"key0|A|DELETED()"}, E4_EXPR_FUNCTION},
        {{"A|C|5"}, {"key0|A", "KEY0|A"}, E4_TAG_NAME},
    };
    for (const Case& c : cases) {
        std::vector<FieldDef> fields;
        std::vector<TagDef> tags;
        // Taken by value because parsing rewrites the entry while the case table is const.
        for (std::string f : c.fields)
            fields.push_back(*parseFieldEntry(f));
        for (std::string k : c.keys)
            tags.push_back(*parseTagEntry(k));
        auto def = TableDefinition::build(fields, tags);
        ASSERT_FALSE(def) << c.fields[0] << " " << c.keys[0];
        EXPECT_EQ(def.error().code, c.code) << c.fields[0] << " " << c.keys[0] << ": " << def.error().message;
    }
}

TEST(KeyExpression, KeysAreFixedWidthText)
{
    std::vector<FieldDef> fields;
    for (std::string f : {"Site|C|6", "Dated|D", "Visits|N|5", "Cost|N|7|2"})
        fields.push_back(*parseFieldEntry(f));
    // A definition without tags is valid for `build`, though `Create` makes no table from one.
    auto def = TableDefinition::build(fields, {});
    ASSERT_TRUE(def);
    struct Case {
        const char* expression;
        std::string record;  // Site(6) Dated(8) Visits(5) Cost(7)
        const char* key;
    };
    // Records are plain text with the fields end to end at fixed widths, so each piece must fill
    // its field exactly or the later fields shift.
    const std::string full = pad("abc", 6) + "20240305" + "   42" + "  12.50";
    const std::string negative = pad("abc", 6) + "20240305" + "   42" + " -12.50";
    // A blank date and a number field filled with asterisks: the date gives eight blanks and the
    // number reads as 0.
    const std::string blanks = pad("abc", 6) + pad("", 8) + "  ***" + "  12.50";
    // `STR` right-aligns in 10 places unless told otherwise, and with no decimals asked for it
    // rounds: -12.50 in 4 places gives " -13". A number too wide for its places becomes asterisks,
    // as 42 does in one place. Joining keeps the padding, so "abc" still takes six characters
    // before the date.
    const Case cases[] = {
        {"SITE + DTOS(DATED)", full, "abc   20240305"},
        {"SITE+STR(VISITS,5)", full, "abc      42"},
        {"STR(VISITS)", full, "        42"},
        {"STR(VISITS,1)", full, "*"},
        {"STR(COST,6,1)", full, "  12.5"},
        {"STR(COST,4)", negative, " -13"},
        {"DTOS(DATED)", blanks, "        "},
        {"STR(VISITS,3)", blanks, "  0"},
    };
    for (const Case& c : cases) {
        auto key = KeyExpression::parse(c.expression, *def);
        ASSERT_TRUE(key) << c.expression;
        std::string out;
        key->build(c.record, out);
        EXPECT_EQ(out, c.key) << c.expression;
        // The declared width must hold for every record, even a blank or overflowing one, since
        // keys are fixed-width.
        EXPECT_EQ(out.size(), key->width());
    }
}

TEST_F(TableTest, CreateLeavesTheTableOpenOnKey0)
{
    std::vector<std::string> fields = {" Name ,C, 50", "Site|C|20", "Visits|N|5"};
    std::vector<std::string> keys = {"key0|Name + Site||U|", "key1|site + str(visits,5)||N|D"};
    table.setTableName("Referrers");
    ASSERT_EQ(table.Create(fields, keys), 0) << errorLog();
    // Only the ends of the entry are trimmed, so the blank before the first separator survives in
    // the text, while the field name itself comes out as "Name".
    EXPECT_EQ(fields[0], "Name |C| 50") << "entries are written back normalised";
    EXPECT_EQ(table.TotalFields(), 3);
    EXPECT_EQ(table.IndexName(), "key0");
    EXPECT_EQ(table.IndexExpression(), "NAME + SITE");
    EXPECT_EQ(table.IndexFilter(), ".NOT. DELETED()");
    EXPECT_TRUE(table.IndexUnique());
    // Opening a table that is already open succeeds.
    EXPECT_EQ(table.OpenRecordSet(), 0);
    ASSERT_TRUE(table.SetCurrentIndex("KEY1"));
    EXPECT_EQ(table.IndexName(), "key1");
    EXPECT_EQ(table.IndexExpression(), "SITE + STR(VISITS,5)");
    EXPECT_FALSE(table.IndexUnique());
    // Fields are numbered from 1.
    EXPECT_EQ(table.FieldName(1), "Name");
    // The type comes back as the character code of its letter in a 16-bit integer.
    EXPECT_EQ(table.FieldType("visits"), Variant(int16_t('N')));
    EXPECT_EQ(table.FieldSize("Site"), 20);
    EXPECT_EQ(table.FieldSize("Nope"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "Referrers.DBF"));
}

TEST_F(TableTest, CreateStatuses)
{
    std::vector<std::string> fields = pagesFields(), keys = pagesKeys();
    // Given a folder and a table name but no `bind`, so there is no engine and `Create` answers
    // 20.
    TBDBF noEngine;
    noEngine.setDDFPath(dir.folder());
    noEngine.setTableName("Pages");
    EXPECT_EQ(noEngine.Create(fields, keys), 20);

    create("Pages", pagesFields(), pagesKeys());
    addPage("1.1.1.1", "s", 1, 1);
    TBDBF second;
    bind(second, "Pages");
    EXPECT_EQ(second.Create(fields, keys), 25) << "exists, no overwrite";
    // The overwrite flag does not override another object's hold on the table; the same call
    // succeeds once `table` has closed it.
    EXPECT_EQ(second.Create(fields, keys, true), 25) << "exists and is held open";
    table.CloseRecordSet();
    EXPECT_EQ(second.Create(fields, keys, true), 0) << "replaced";
    EXPECT_EQ(second.TotalRecords(), 0);
}

TEST_F(TableTest, CreateWithNothingToCreate)
{
    create("Pages", pagesFields(), pagesKeys());
    table.CloseRecordSet();
    std::vector<std::string> none, keys = pagesKeys();
    // With overwrite set, the old file is removed before the empty field list ends the call, so a
    // result of 0 does not mean that a table exists.
    EXPECT_EQ(table.Create(none, keys, true), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "Pages.DBF")) << "the old table went, nothing new came";
    EXPECT_EQ(table.TotalFields(), 0);
    std::vector<std::string> fields = pagesFields();
    EXPECT_EQ(table.Create(fields, none), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "Pages.DBF")) << "no tags: no table";
    // 12 is the status for opening a table whose file is missing.
    EXPECT_EQ(table.OpenRecordSet(), 12);
}

// A definition the parser cannot read makes no table and must not look like a success.
TEST_F(TableTest, BadDefinitionFailsVisiblyAndLeavesNoTable)
{
    struct Case {
        std::vector<std::string> fields;
        std::vector<std::string> keys;
        const char* logged;
    };
    // The first two cases fail while an entry is split into parts; the third parses and fails when
    // its key expression names an unknown field.
    const Case cases[] = {
        {{"Site|C"}, {"key0|Site"}, "Subscript out of range"},
        {{"Site|C|5"}, {"key0"}, "Subscript out of range"},
        {{"Site|C|5"}, {"key0|Nope"}, "Unrecognized Field in Expression"},
    };
    table.setTableName("Bad");
    // Copied for each pass because `Create` writes normalised entries back into the vectors.
    for (Case c : cases) {
        EXPECT_LT(table.Create(c.fields, c.keys), 0) << c.logged;
        EXPECT_FALSE(std::filesystem::exists(dir / "Bad.DBF"));
        EXPECT_NE(errorLog().find(c.logged), std::string::npos) << errorLog();
    }
}

TEST_F(TableTest, KillDatabaseRemovesEveryFileOfTheTable)
{
    create("Visits", pagesFields(), pagesKeys());
    table.CloseRecordSet();
    // Planted side files, with extensions in mixed case, that share only the base name with the
    // table.
    for (const char* ext : {".DBT", ".cdx", ".MDX", ".FPT"})
        dir.write(std::string("Visits") + ext, "x");
    dir.write("Other.DBF", "x");
    // The extension given is ignored; the base name decides what is removed, so Other.DBF stays.
    EXPECT_TRUE(table.KillDatabase("Visits.xyz"));
    for (const char* name : {"Visits.DBF", "Visits.DBT", "Visits.cdx", "Visits.MDX", "Visits.FPT", "Visits.DBF.lock"})
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(dir / "Other.DBF"));
    // Removing a table that is already gone counts as success and logs nothing.
    EXPECT_TRUE(table.KillDatabase("Visits")) << "nothing left to remove";
    EXPECT_EQ(errorLines(), 0u);
}

TEST_F(TableTest, KillDatabaseRefusesAnOpenTable)
{
    create("Visits", pagesFields(), pagesKeys());
    // The refusal must come before anything is deleted, so the table file is still there
    // afterwards.
    EXPECT_FALSE(table.KillDatabase("Visits"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Visits.DBF"));
    table.CloseRecordSet();
    EXPECT_TRUE(table.KillDatabase("Visits"));
}

TEST_F(TableTest, CompressRecordSetDropsDeletedRecordsAndRenumbers)
{
    create("Pages", pagesFields(), pagesKeys());
    table.ContainsRecordNoField = true;
    for (int i = 1; i <= 6; ++i)
        addPage("10.0.0." + std::to_string(i), "s", 1, 1);
    for (int i : {2, 3, 5}) {
        // `GetEqual` makes the record current, and `Delete` then acts on that one.
        ASSERT_EQ(table.GetEqual(pad("10.0.0." + std::to_string(i), 15)), 0);
        EXPECT_EQ(table.Delete(), 0);
    }
    // Deleting only marks a record; it still counts until the table is compressed.
    EXPECT_EQ(table.TotalRecords(), 6);
    EXPECT_EQ(table.CompressRecordSet(), 0);
    EXPECT_EQ(table.TotalRecords(), 3);
    ASSERT_TRUE(table.SetCurrentIndex("key0"));
    std::vector<int> numbers;
    for (int r = table.GetFirst(); r == 0; r = table.SkipRecords(1))
        numbers.push_back(table.recordNumber());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(table.GetEqual(pad("10.0.0.6", 15)), 0);
    EXPECT_EQ(table.recordNumber(), 3);
    EXPECT_EQ(text("RecordNo"), "000000006") << "stored values are kept as they were";
    table.CloseRecordSet();
    EXPECT_EQ(table.CompressRecordSet(), 0) << "nothing open";
}

TEST_F(TableTest, OptimizeNeedsOnlyAnEngine)
{
    // No table is open here; a bound engine is enough.
    EXPECT_EQ(table.Optimize(), 0);
    TBDBF none;
    EXPECT_LT(none.Optimize(), 0);
}
