// SPDX-License-Identifier: GPL-3.0-or-later
// ExType: the text, threshold and actions of one exception number, and the table of them that
// the program owns (read from EXTYPES.INI, or the 47 built-in types when that file is missing).
// Plain data and the two adders; the file itself is read and written by SettingsFile.h.
#pragma once

#include "values/Variant.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ostrel::core {

struct ExType {
    int16_t Number = 0;       // exception number; searches take the first match
    std::string Description;  // text with placeholders such as "[value]" and "[lastpage]"
    // threshold: a number (Double) or a text; the empty text for a type without one, as the
    // file reads an empty Value back
    values::Variant Value{std::string()};
    bool Raise = false;        // the exception is recorded at all
    bool Email = false;        // send e-mail
    std::string EmailAddress;  // address(es); empty for the default address
    bool SMS = false;          // send a text message
    std::string SMSNumber;     // phone number(s)
    bool NetMsg = false;       // send a network message
    std::string NetDNS;        // receiving computers
    bool EventLog = false;     // write to the system event log
    int16_t EventLevel = 0;    // 1 error, 2 warning, 4 information
    bool RunProgram = false;   // run a program
    std::string Run;           // the program

    bool operator==(const ExType&) const = default;
};

/// One row of a built-in table: number, description, raise and e-mail flags, and the threshold
/// as text (nullptr for a type without one).
struct BuiltInExType {
    int16_t Number;
    const char* Description;
    bool Raise;
    bool Email;
    const char* Value;
};

/// The monitor's 47 built-in exception types, in table order.
std::span<const BuiltInExType> builtInExTypes();

/// Adds or replaces the type `number`: an existing entry keeps its place and its EventLog flag;
/// EventLevel becomes 4 and the other actions are cleared. A numeric `value` is stored as a
/// number, any other as given; Empty (no value) becomes the empty text.
void AddExType(std::vector<ExType>& exTypes, int16_t number, std::string description, bool raise, bool email,
    const values::Variant& value = {});

/// Adds or replaces the rows of `table` (the monitor's built-in types unless another program
/// passes its own), in table order.
void AddDefaultExTypes(std::vector<ExType>& exTypes, std::span<const BuiltInExType> table = builtInExTypes());

/// The 1-based index of the first type with this number, 0 when there is none.
int32_t FindExceptionType(const std::vector<ExType>& exTypes, int16_t number);

}  // namespace ostrel::core
