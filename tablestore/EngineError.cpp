// SPDX-License-Identifier: GPL-3.0-or-later
// Texts of the engine's statuses; see EngineError.h.
#include "EngineError.h"

namespace ostrel::tablestore {

// Searches a fixed table from top to bottom and returns the text of the first row whose code
// matches. A code without a row is decided by its sign: a negative one is still a failure and gets
// the general text, anything else gets an empty string. So -60 gives "Opening File", -61 gives
// "Engine Error", and 20, which has no row here, gives "".
std::string engineErrorText(int code)
{
    struct Row {
        int code;
        const char* text;
    };
    static constexpr Row ROWS[] = {
        {E4_CLOSE, "Closing File"},
        {E4_CREATE, "Creating File"},
        {E4_LOCK, "Locking"},
        {E4_OPEN, "Opening File"},
        {E4_PERMISSION, "Permission Error"},
        {E4_READ, "Reading File"},
        {E4_REMOVE, "Removing File"},
        {E4_WRITE, "Writing to File"},
        {E4_DATA, "File is not a Data File"},
        {E4_FIELD_NAME, "Unrecognized Field Name"},
        {E4_FIELD_TYPE, "Unrecognized Field Type"},
        {E4_FIELD_LENGTH, "Illegal Field Length"},
        {E4_TAG_NAME, "Tag Name not Found"},
        {E4_EXPRESSION, "Expression Error"},
        {E4_EXPR_FIELD, "Unrecognized Field in Expression"},
        {E4_EXPR_TYPE, "Type Mismatch in Expression"},
        {E4_EXPR_FUNCTION, "Unrecognized Function or Operator"},
        {E4_MEMORY, "Out of Memory"},
        {E4_PARAMETER, "Invalid Parameter"},
    };
    for (const Row& row : ROWS)
        if (row.code == code)
            return row.text;
    return code < 0 ? "Engine Error" : "";
}

}  // namespace ostrel::tablestore
