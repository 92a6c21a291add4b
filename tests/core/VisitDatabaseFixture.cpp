// SPDX-License-Identifier: GPL-3.0-or-later
#include "VisitDatabaseFixture.h"

namespace ostrel::test {

// Reads stored tables back through a table control of its own and writes the country table, so
// tests can compare what is stored with what the layer reports. What the layer has written must be
// committed first, by commitAll or a flush, before readTable can be expected to find it. A table
// that cannot be read fails the test and gives an empty vector.
std::vector<Record> VisitDatabaseTest::readTable(std::string_view name, std::string_view tag) const
{
    TBDBF reader;
    EXPECT_NE(reader.Init(), 0);
    reader.setDDFPath(data.folder());
    reader.setTableName(name);
    std::vector<Record> records;
    if (reader.OpenRecordSet() == 0 && reader.SetCurrentIndex(tag)) {
        for (int32_t status = reader.GetFirst(); status == 0; status = reader.SkipRecords(1)) {
            Record record;
            for (int16_t i = 1; i <= reader.TotalFields(); ++i) {
                const std::string field = reader.FieldName(i);
                const values::Variant value = reader.FieldValue(field);
                // Dates become eight digits, so 9 March 2024 reads "20240309"; other values keep
                // the blanks that pad their field.
                record[field] = value.type() == values::Variant::Type::Date
                    ? values::Format(*value.toDate(), "yyyymmdd")
                    : value.toString();
            }
            records.push_back(std::move(record));
        }
    } else {
        ADD_FAILURE() << "cannot read " << name << ": " << errorLog();
    }
    reader.CloseRecordSet();
    reader.Shutdown();
    return records;
}

int32_t VisitDatabaseTest::openVisit(int32_t site, const std::string& ip, values::Date start)
{
    const int32_t index = seams.openVisit(site, ip, start);
    EXPECT_NE(index, 0) << "already open: " << ip;
    return index;
}

void VisitDatabaseTest::commitAll(VisitDatabase& db)
{
    // Pending visits go into the tables first; the commits below would otherwise leave them out.
    db.savePendingVisits();
    for (TBDBF* control : {&db.TBVISITS, &db.TBVIS, &db.TBREF, &db.TBEXP, &db.TBPG, &db.TBDL, &db.TBDAY})
        control->Commit();
}

void VisitDatabaseTest::writeIpcc(const std::vector<std::pair<std::string, std::string>>& records) const
{
    TBDBF writer;
    // A fatal assertion returns from this helper only; the calling test goes on.
    ASSERT_NE(writer.Init(), 0);
    writer.setDDFPath(data.folder());
    writer.setTableName(core::VisitTables::IPCC.TableName);
    std::vector<std::string> fields = core::VisitTables::IPCC.FieldsList();
    std::vector<std::string> keys = core::VisitTables::IPCC.KeyList();
    ASSERT_EQ(writer.Create(fields, keys), 0) << errorLog();
    for (const auto& [ip, country] : records) {
        writer.Clear();
        writer.setFieldValue("IP", ip);
        writer.setFieldValue("Country", country);
        ASSERT_EQ(writer.Insert(), 0) << ip;
    }
    writer.CloseRecordSet();
    writer.Shutdown();
}

}  // namespace ostrel::test
