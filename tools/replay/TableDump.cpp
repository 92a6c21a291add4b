// SPDX-License-Identifier: GPL-3.0-or-later
// See TableDump.h.
#include "TableDump.h"

#include "values/FixedText.h"

#include <algorithm>

namespace ostrel::tools {

// Turns the records of a table into text lines. tableRecords walks an open control from its first
// record until a status other than 0 comes back, and writes the fields in the order of the table's
// definitions. readTableRecords opens a control of its own around that walk and closes it
// afterwards.
std::vector<std::string> tableRecords(
    tablestore::TBDBF& control, const core::VisitTableDef& table, std::initializer_list<std::string_view> leaveOut)
{
    std::vector<std::string> lines;
    for (int32_t status = control.GetFirst(); status == 0; status = control.SkipRecords(1)) {
        std::string line;
        for (const std::string_view definition : table.Fields) {
            // The name ends at the first '|'; without one, find gives npos and the whole
            // definition is the name.
            const std::string_view name = definition.substr(0, definition.find('|'));
            if (name == "RecordNo" || std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end())
                continue;
            const values::Variant value = control.FieldValue(name);
            if (!line.empty())
                line += ' ';
            line += std::string(name) + "=" + std::string(values::trim(value.toString()));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> readTableRecords(const std::filesystem::path& dataFolder, const core::VisitTableDef& table,
    std::initializer_list<std::string_view> leaveOut)
{
    tablestore::TBDBF control;
    // Init reports failure with 0, whereas OpenRecordSet below reports success with 0.
    if (control.Init() == 0)
        return {};
    std::string folder = dataFolder.string();
    if (!folder.ends_with('/'))
        folder += '/';
    control.setDDFPath(folder);
    control.setTableName(table.TableName);
    control.OpenReadOnly = true;
    std::vector<std::string> lines;
    if (control.OpenRecordSet() == 0) {
        lines = tableRecords(control, table, leaveOut);
        control.CloseRecordSet();
    }
    control.Shutdown();
    return lines;
}

}  // namespace ostrel::tools
