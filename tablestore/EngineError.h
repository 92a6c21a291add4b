// SPDX-License-Identifier: GPL-3.0-or-later
// Status numbers of the table engine and the texts the error log shows for them. Positive values
// are results of searches and moves, negative values are failures; the numbers follow the dBASE
// engine the callers were written against, so code that tests "negative" or "20" keeps working.
// Nothing here touches files or SQLite.
#pragma once

#include <string>

namespace ostrel::tablestore {

/// Results of searches and moves.
inline constexpr int R4_SUCCESS = 0;
inline constexpr int R4_AFTER = 2;    // a search stopped on the next greater key
inline constexpr int R4_EOF = 3;      // a search or move ran past the last record
inline constexpr int R4_UNIQUE = 20;  // a unique tag refused a repeated key

/// Statuses of the control itself.
inline constexpr int TB_SKIPPED_PAST_END = 9;
inline constexpr int TB_FILE_MISSING = 12;
inline constexpr int TB_NO_ENGINE = 20;
inline constexpr int TB_FILE_EXISTS = 25;

/// Engine failures.
inline constexpr int E4_CLOSE = -10;
inline constexpr int E4_CREATE = -20;
inline constexpr int E4_LOCK = -50;
inline constexpr int E4_OPEN = -60;
inline constexpr int E4_PERMISSION = -70;
inline constexpr int E4_READ = -100;
inline constexpr int E4_REMOVE = -110;
inline constexpr int E4_WRITE = -150;
inline constexpr int E4_DATA = -200;
inline constexpr int E4_FIELD_NAME = -210;
inline constexpr int E4_FIELD_TYPE = -220;
inline constexpr int E4_FIELD_LENGTH = -230;
inline constexpr int E4_TAG_NAME = -330;
inline constexpr int E4_EXPRESSION = -400;
inline constexpr int E4_EXPR_FIELD = -420;
inline constexpr int E4_EXPR_TYPE = -460;
inline constexpr int E4_EXPR_FUNCTION = -470;
inline constexpr int E4_MEMORY = -920;
inline constexpr int E4_PARAMETER = -930;

/// The engine's text for a status ("" for 0 and for the positive results).
std::string engineErrorText(int code);

/// A failure of an engine call: the status and what exactly went wrong.
struct EngineFailure {
    int code = 0;
    std::string detail;
};

}  // namespace ostrel::tablestore
