// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF: field values by dBASE type, stored and read back through the table file.
#include "TableFixture.h"

#include "values/Date.h"

using namespace ostrel::test;
using ostrel::values::Date;

namespace {

// The result of fromParts is dereferenced unchecked, so the parts must form a real calendar date;
// an impossible one such as 31 February is given to the table as text instead.
Variant date(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return Variant(*Date::fromParts(y, m, d, h, n, s));
}

class FieldTest : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        // The widths matter as much as the letters: Small, Wide and Money are all N fields, yet
        // they read back as Integer, Long and Double. K carries a unique key, so each record
        // stored here needs a K of its own.
        create("Types",
            {"K|C|5", "Text|C|5", "Multi|C|4", "Small|N|3", "Wide|N|5", "Money|N|8|2", "Day|D", "Flag|L|1", "Notes|M",
                "Stamp|T", "Cash|Y|8", "Real|B|8", "Single|F|10|3"},
            {"key0|K||U"});
    }
    /// Stores `value` (after `before`, when given) in a new record, then reads it back from the file.
    Variant roundTrip(const std::string& field, const Variant& value, const Variant* before = nullptr)
    {
        // Counting up gives the keys "1", "2" and so on, which keeps the unique tag from refusing
        // a second round trip within one test.
        const std::string key = std::to_string(++m_records);
        table.Clear();
        table.setFieldValue("K", key);
        if (before)
            table.setFieldValue(field, *before);
        // When the value cannot be converted the field keeps `before`, and that is then what gets
        // stored and read back.
        table.setFieldValue(field, value);
        // These are EXPECT checks because the ASSERT forms return without a value, which a
        // function returning a Variant cannot do.
        EXPECT_EQ(table.Insert(), 0);
        // Padding to K's full five characters makes the search exact: a bare "1" is also the start
        // of "10". The search also reloads the record, so the value returned has been through the
        // file.
        EXPECT_EQ(table.GetEqual(pad(key, 5)), 0);
        return table.FieldValue(field);
    }

    int m_records = 0;
};

}  // namespace

TEST_F(FieldTest, ValuesConvertByFieldType)
{
    struct Case {
        const char* field;
        Variant in;
        Variant out;
    };
    // Halves round to the even neighbour in Small: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    // Wide takes the five digits of 70000, while 123456 needs six and reads back as 0. Single
    // keeps only float precision, hence double(1.1f).
    const Case cases[] = {
        {"Text", "abc", "abc  "},
        {"Text", "abcdefgh", "abcde"},
        {"Text", int16_t(42), "42   "},
        {"Text", true, "True "},
        {"Text", Variant(), "     "},
        {"Multi", "a\xC3\xA9\xE2\x82\xAC", "a\xC3\xA9 "},  // "aé€" cut at 4 bytes keeps whole characters
        {"Small", "7", int16_t(7)},
        {"Small", 2.5, int16_t(2)},
        {"Small", 3.5, int16_t(4)},
        {"Small", -2.5, int16_t(-2)},
        {"Small", -99, int16_t(-99)},
        {"Small", 12345, int16_t(0)},  // fits an Integer, not the field: stored as asterisks
        {"Small", Variant(), int16_t(0)},
        {"Wide", 70000, int32_t(70000)},
        {"Wide", 123456, int32_t(0)},
        {"Money", 12.345, 12.35},
        {"Money", -0.5, -0.5},
        {"Day", date(2024, 3, 5), date(2024, 3, 5)},
        {"Day", date(2024, 3, 5, 10, 11, 12), date(2024, 3, 5)},
        {"Day", "2024-03-05", date(2024, 3, 5)},
        {"Day", "20240305", date(2024, 3, 5)},
        {"Flag", "True", "T"},
        {"Flag", "", " "},
        {"Notes", std::string(300, 'x'), std::string(300, 'x')},
        {"Notes", "", ""},
        {"Stamp", date(2024, 3, 5, 10, 11, 12), date(2024, 3, 5, 10, 11, 12)},
        {"Cash", 12.34567, 12.3457},
        {"Real", 1.0 / 3, 1.0 / 3},
        {"Single", 1.1, double(1.1f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundTrip(c.field, c.in), c.out) << c.field << " <- " << c.in.toString();
    // Values too wide for their field, such as 12345 in Small, read back as 0 without a line in
    // the log.
    EXPECT_EQ(errorLines(), 0u) << errorLog();
}

TEST_F(FieldTest, UnconvertibleValuesLeaveTheFieldAndAreLogged)
{
    struct Case {
        const char* field;
        Variant before;
        Variant bad;
        const char* logged;
    };
    // 40000 is above 32767, the limit of the Integer behind Small, and 3e9 is above 2147483647,
    // the limit of the Long behind Wide. Text that is no number or no date is a type mismatch
    // instead.
    const Case cases[] = {
        {"Small", int16_t(5), 40000, "Overflow"},
        {"Small", int16_t(5), "abc", "Type mismatch"},
        {"Wide", int32_t(5), 3e9, "Overflow"},
        {"Day", date(2024, 1, 2), "", "Type mismatch"},
        {"Day", date(2024, 1, 2), Variant(), "Type mismatch"},
        {"Day", date(2024, 1, 2), "31.02.2024", "Type mismatch"},
    };
    for (const Case& c : cases) {
        // The log grows from case to case, so each case is measured against the count just before
        // it.
        const size_t lines = errorLines();
        EXPECT_EQ(roundTrip(c.field, c.bad, &c.before), c.before) << c.field << " <- " << c.bad.toString();
        EXPECT_EQ(errorLines(), lines + 1);
        EXPECT_NE(errorLog().find(std::string(" 0: ") + c.logged), std::string::npos) << errorLog();
    }
}

TEST_F(FieldTest, BlankDatesReadAsEmpty)
{
    table.Clear();
    table.setFieldValue("K", "b");
    // Checked once on the cleared buffer and again below on the stored record, so blank dates stay
    // empty through the file.
    EXPECT_TRUE(table.FieldValue("Day").isEmpty());
    EXPECT_TRUE(table.FieldValue("Stamp").isEmpty());
    ASSERT_EQ(table.Insert(), 0);
    ASSERT_EQ(table.GetEqual("b"), 0);
    EXPECT_TRUE(table.FieldValue("Day").isEmpty());
    // Blank numeric fields differ from blank dates: they read as a zero of the field's own type.
    EXPECT_EQ(table.FieldValue("Small"), Variant(int16_t(0)));
    EXPECT_EQ(table.FieldValue("Money"), Variant(0.0));
}

TEST_F(FieldTest, NumericFieldWidthChoosesTheType)
{
    // No value is set first, so the types come from the field definitions alone. Three digits
    // reach 999 and fit an Integer, five reach 99999 and need a Long, and decimals need a Double.
    table.Clear();
    EXPECT_EQ(table.FieldValue("Small").type(), Variant::Type::Integer);
    EXPECT_EQ(table.FieldValue("Wide").type(), Variant::Type::Long);
    EXPECT_EQ(table.FieldValue("Money").type(), Variant::Type::Double);
}

TEST_F(FieldTest, UnknownFieldNames)
{
    table.Clear();
    EXPECT_EQ(table.FieldValue("Nope"), Variant("#invalid fieldname:Nope!"));
    table.setFieldValue("Nope", "x");
    EXPECT_EQ(table.FieldName(99), "-930");
    EXPECT_EQ(table.FieldType("Nope"), Variant(int32_t(-210)));
    // One line for each of the four calls above: reading, setting, naming by number and asking the
    // type. The two lookups after this succeed.
    EXPECT_EQ(errorLines(), 4u);
    EXPECT_EQ(table.FieldValue("text"), Variant("     ")) << "names are found without regard to case";
    // Field numbers start at 1, so K is 1 and Text is 2.
    EXPECT_EQ(table.FieldName(2), "Text");
}
