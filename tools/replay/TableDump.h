// SPDX-License-Identifier: GPL-3.0-or-later
// TableDump: the records of a visit table in a stable text form, one line per record in the
// table's key order, "name=value" pairs without the record number. Reads an open table control,
// or a data folder's table opened read-only beside a monitor that may be writing it. Used by the
// replay tool, its monitor and the program tests; writes nothing.
#pragma once

#include "core/visits/VisitTables.h"
#include "tablestore/TBDBF.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::tools {

/// The records of an open table, without the named fields.
std::vector<std::string> tableRecords(tablestore::TBDBF& control, const core::VisitTableDef& table,
    std::initializer_list<std::string_view> leaveOut = {});

/// The records of the table in `dataFolder`, without the named fields; empty when the table
/// cannot be opened (missing, or held exclusively).
std::vector<std::string> readTableRecords(const std::filesystem::path& dataFolder, const core::VisitTableDef& table,
    std::initializer_list<std::string_view> leaveOut = {});

}  // namespace ostrel::tools
