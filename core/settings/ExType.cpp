// SPDX-License-Identifier: GPL-3.0-or-later
// The exception-type table and the monitor's built-in types; see ExType.h.
#include "ExType.h"

#include "values/VbConversions.h"

#include <algorithm>

namespace ostrel::core {
namespace {

// The built-in types, copied as the system has always shipped them (typos and the double blank
// of 160 included: users and filters may match these texts).
constexpr BuiltInExType BUILT_IN[] = {
    {110, "More than [value] active visitors", true, false, "100"},
    {120, "More than [value] active visitors", true, true, "200"},
    {122, "No visitors for [value] minutes", true, false, "60"},
    {123, "No visitors for [value] minutes", true, true, "120"},
    {130, "Single visitor on site for more than [value] minutes", true, false, "10"},
    {131, "Single visitor viewed more than [value] pages", true, false, "25"},
    {132, "Same visitor returning more than [value] times in a single day", true, true, "10"},
    {133, "Same visitor returning more than [value] times", false, false, "100"},
    {134, "Single visitor viewed page [lastpage] for more than 5 minutes", true, false, "5"},
    {150, "The EXE file [filename] was requested", true, true, nullptr},
    {151, "The DLL file [filename] was requested", true, true, nullptr},
    {152, "The BAT file [filename] was requested", true, true, nullptr},
    {153, "The VBS file [filename] was requested", true, true, nullptr},
    {160, "The requested path [path] contains  ../", true, true, nullptr},
    {161, "Visitor generated more than [value] 404 errors", true, true, "10"},
    {162, "Visitor used a PUT request on page [lastpage]", true, true, nullptr},
    {163, "Visitor used a DELETE request on page [lastpage]", true, true, nullptr},
    {164, "Visitor requested more than [value] pages during 1 minute", true, true, "60"},
    {165, "Possible HACKER detected!", true, true, nullptr},
    {170, "Touch failed with error [error]. The web server may be down!", true, true, nullptr},
    {171, "Touch resumed. The web server is back up!", true, true, nullptr},
    {180, "Failed to logon to SQL Server [servername]. The SQL Server may be down!", true, true, nullptr},
    {181, "Logon to SQL Server [servername] resumed. The SQL Server appears to be back on-line!", true, true, nullptr},
    {400, "HTTP Bad request. Page: [lastpage]", true, true, nullptr},
    {401, "HTTP Unauthorised. Page: [lastpage]", true, true, nullptr},
    {403, "HTTP Forbidden. Page: [lastpage]", true, true, nullptr},
    {404, "HTTP Page [lastpage] not found 404 error", true, true, nullptr},
    {405, "HTTP Method not allowed. Page: [lastpage]", true, true, nullptr},
    {406, "HTTP Not acceptable. Page: [lastpage]", true, false, nullptr},
    {407, "HTTP Proxy authentication required. Page: [lastpage]", true, false, nullptr},
    {408, "HTTP Request timeout. Page: [lastpage]", true, false, nullptr},
    {409, "HTTP Conflict. Page: [lastpage]", true, false, nullptr},
    {410, "HTTP Gone. Page: [lastpage]", true, false, nullptr},
    {411, "HTTP Length required. Page: [lastpage]", true, false, nullptr},
    {412, "HTTP Precondition failed. Page: [lastpage]", true, false, nullptr},
    {413, "HTTP Request entity too large. Page: [lastpage]", true, false, nullptr},
    {414, "HTTP Request URI too log. Page: [lastpage]", true, false, nullptr},
    {415, "HTTP Unsupported media type. Page: [lastpage]", true, false, nullptr},
    {416, "HTTP Requested range not satisfiable. Page: [lastpage]", true, false, nullptr},
    {417, "HTTP Expectation failed. Page: [lastpage]", true, false, nullptr},
    {500, "HTTP Internal server error. Page: [lastpage]", true, true, nullptr},
    {502, "HTTP Bad gateway. Page: [lastpage]", true, true, nullptr},
    {503, "HTTP Server overloaded.", true, true, nullptr},
    {504, "HTTP Gateway timeout.", true, true, nullptr},
    {505, "HTTP Version not supported.", true, true, nullptr},
    {900, "Unrecognised browser: [browser]", true, false, nullptr},
    {902, "New unknown spider detected: [spider]", true, true, nullptr},
};
// Adding or removing a row stops the build until this count is changed with it.
static_assert(std::size(BUILT_IN) == 47);

}  // namespace

// The span views the constant table itself, which lasts as long as the program, so callers may
// keep it without copying.
std::span<const BuiltInExType> builtInExTypes() { return BUILT_IN; }

// Defines the type with this number, overwriting the first entry that has it or appending a new
// one. Going through here keeps a list free of duplicate numbers, which FindExceptionType relies
// on to give one clear answer.
void AddExType(std::vector<ExType>& exTypes, int16_t number, std::string description, bool raise, bool email,
    const values::Variant& value)
{
    auto it = std::find_if(exTypes.begin(), exTypes.end(), [&](const ExType& t) { return t.Number == number; });
    if (it == exTypes.end()) {
        exTypes.emplace_back();
        // emplace_back may move the whole vector and leave the old iterator invalid, so it is
        // taken anew. For the same reason callers must not hold references to entries across this
        // call.
        it = exTypes.end() - 1;
    }
    ExType& t = *it;
    t.Number = number;
    t.Description = std::move(description);
    t.Raise = raise;
    t.Email = email;
    // From here to Run the fields get fixed starting values, so an entry that is defined again
    // loses its address, SMS, network message and program settings.
    t.EventLevel = 4;
    t.EmailAddress.clear();
    t.SMS = false;
    t.SMSNumber.clear();
    t.NetMsg = false;
    t.NetDNS.clear();
    t.RunProgram = false;
    t.Run.clear();
    // Tested before isNumeric, so an empty value ends as an empty text whatever isNumeric says of
    // it. A numeric value is kept as a Double, so a threshold given as the text "100" is stored as
    // the number 100; other values are kept as they come.
    if (value.isEmpty())
        t.Value = values::Variant(std::string());
    else if (value.isNumeric())
        t.Value = values::Variant(*value.toDouble());
    else
        t.Value = value;
}

void AddDefaultExTypes(std::vector<ExType>& exTypes, std::span<const BuiltInExType> table)
{
    // Rows are applied in table order, so new types are appended in that order and a later row
    // with the same number would win. Entries already in the list are reset to the row's values,
    // while numbers the table lacks are left alone. A row with a null Value passes an empty
    // Variant, which AddExType stores as an empty text.
    for (const BuiltInExType& row : table)
        AddExType(exTypes, row.Number, row.Description, row.Raise, row.Email,
            row.Value ? values::Variant(row.Value) : values::Variant());
}

// Returns a position counted from 1, with 0 for "not found", so callers must test for 0 and
// subtract 1 before indexing. With the built-in table loaded into an empty list, 110 gives 1 and
// 122 gives 3. The position follows the order in the list and holds only until entries are removed
// or reordered.
int32_t FindExceptionType(const std::vector<ExType>& exTypes, int16_t number)
{
    for (size_t i = 0; i < exTypes.size(); ++i)
        if (exTypes[i].Number == number)
            return int32_t(i + 1);
    return 0;
}

}  // namespace ostrel::core
