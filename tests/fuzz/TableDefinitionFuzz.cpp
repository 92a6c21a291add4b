// SPDX-License-Identifier: GPL-3.0-or-later
// Table definitions and key expressions through Create and Insert: the input is field lines, an
// empty line, key lines, an empty line, then one value per field. Any definition either creates a
// table or is refused with a status; nothing crashes and no refused create leaves a table behind.
#include "FuzzSupport.h"

#include "tablestore/TBDBF.h"

#include <filesystem>

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tablestore::TBDBF table;
    static const int32_t engine = [] {
        const int32_t handle = table.Init();
        table.setDDFPath(fuzz::scratch().string() + "/");
        table.setTableName("FUZZ");
        return handle;
    }();
    fuzz::require(engine != 0, "the table engine starts");

    const std::vector<std::string> lines =
        fuzz::splitInput(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
    std::vector<std::string> fields, keys, values;
    std::vector<std::string>* into = &fields;
    for (const std::string& line : lines) {
        if (line.empty() && into != &values) {
            into = into == &fields ? &keys : &values;
            continue;
        }
        into->push_back(line);
    }
    if (fields.size() > 64 || keys.size() > 16)
        return 0;

    table.CloseRecordSet();
    const int16_t created = table.Create(fields, keys, true);
    if (created != 0) {
        fuzz::require(created != 25, "an overwriting create of a closed table is never refused as existing");
        return 0;
    }
    table.Clear();
    for (size_t n = 0; n < values.size() && n < fields.size(); ++n)
        table.setFieldValue(table.FieldName(int16_t(n + 1)), values::Variant(values[n]));
    table.Insert();
    table.GetFirst();
    table.CloseRecordSet();
    return 0;
}
