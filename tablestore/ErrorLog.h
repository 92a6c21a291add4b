// SPDX-License-Identifier: GPL-3.0-or-later
// The table store's error log "DBERROR.LOG" in a data folder: one line per failure, appended in
// one write so several programs can log to the same file. Writing never fails the caller.
#pragma once

#include "values/Date.h"

#include <string>
#include <string_view>

namespace ostrel::tablestore {

inline constexpr std::string_view ERROR_LOG_NAME = "DBERROR.LOG";

/// "<general date> <table><code>:<engine text> <failure>" with CR LF; a code of 0 or more gets
/// a leading blank, so "Visitor 0:" and "Visitor-60:".
std::string errorLogLine(
    values::Date now, std::string_view table, int code, std::string_view engineText, std::string_view failure);

/// Appends a line to `folder` + "DBERROR.LOG" (the current folder when `folder` is empty);
/// a folder that cannot be written is passed over silently.
void appendErrorLog(const std::string& folder, const std::string& line);

}  // namespace ostrel::tablestore
