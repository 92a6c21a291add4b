// SPDX-License-Identifier: GPL-3.0-or-later
// EXTYPES.INI reading and writing; see ExTypesFile.h.
#include "ExTypesFile.h"

namespace ostrel::core {

using values::Result;

namespace {
constexpr std::string_view HEADING = "[Exception Types]";
}

// This one table serves both directions: readExTypesIni looks its keys up here and exTypesIniText
// writes them in this order. Number must stay first, because the reader takes keys[0] as the
// Number key.
std::span<const IniKey<ExType>> exTypeKeys()
{
    static constexpr IniKey<ExType> KEYS[] = {
        {"Number", &ExType::Number},
        {"Description", &ExType::Description, IniRead::Text},
        {"Value", &ExType::Value, IniRead::NumberOrText},
        {"Raise", &ExType::Raise},
        {"EventLog", &ExType::EventLog},
        {"EventLevel", &ExType::EventLevel, IniRead::Number, IniWrite::Blank},
        {"Email", &ExType::Email},
        {"EmailAddress", &ExType::EmailAddress, IniRead::Text},
        {"SMS", &ExType::SMS},
        {"SMSNumber", &ExType::SMSNumber, IniRead::Text},
        {"NetMsg", &ExType::NetMsg},
        {"NetDNS", &ExType::NetDNS, IniRead::Text},
        {"RunProgram", &ExType::RunProgram},
        {"Run", &ExType::Run, IniRead::Text},
    };
    return KEYS;
}

Result<bool> readExTypesIni(const SettingsFiles& files, std::vector<ExType>& exTypes)
{
    const auto keys = exTypeKeys();
    // Types the caller already had are not counted as read from this file in the check after the
    // loop.
    const size_t before = exTypes.size();
    // The type the key lines belong to: none after a section line until its Number line is
    // read, so a type's keys never land on the type before it.
    bool current = false;
    bool heading = false;  // a file written with no type holds its heading alone
    // Unchanged keeps blanks that follow the "="; blanks at the end of the line are gone already,
    // because the whole line is trimmed before it is split.
    auto found = IniFile::read(
        files.exTypesIni(), IniFile::Values::Unchanged, files.log(), [&](const IniLine& line) -> Result<void> {
            if (line.section) {
                current = false;
                if (!line.sectionName())
                    return values::Error{values::ERR_BAD_CALL, "no closing bracket"};
                // The text between the brackets never sets a number: "[7]" followed by "Number=9"
                // gives type 9.
                heading = heading || values::equalsNoCase(line.text, HEADING);
                return {};
            }
            // A key outside the table is accepted without a log entry, even where no type is
            // current.
            const IniKey<ExType>* key = findIniKey(keys, line.key);
            if (!key)
                return {};
            if (line.key == "NUMBER") {
                ExType added;
                // Cleared before the number is read, so after a bad Number line the keys that
                // follow are refused instead of changing the previous type.
                current = false;
                if (auto done = readIniKey(keys[0], added, line.value); !done)
                    return values::Error{done.error().code, "not a type number; its keys are skipped"};
                exTypes.push_back(std::move(added));
                current = true;
                return {};
            }
            if (!current)
                return values::Error{values::ERR_BAD_CALL, "no readable Number line of this type before this key"};
            // back() exists here, since current is set only after a push_back. A refused value
            // costs its own line; the entry stays in the table.
            return readIniKey(*key, exTypes.back(), line.value);
        });
    // An existing file that gave neither a type nor the heading goes to keepUnusable. The heading
    // alone is a valid empty table, which is what exTypesIniText writes for no types.
    if (found && *found && exTypes.size() == before && !heading)
        files.keepUnusable(files.exTypesIni(), "exception types");
    return found;
}

std::string exTypesIniText(const std::vector<ExType>& exTypes)
{
    std::string out;
    IniFile::writeRaw(out, HEADING);
    for (const ExType& type : exTypes) {
        IniFile::writeRaw(out, "[" + std::to_string(type.Number) + "]");
        writeIniKeys(exTypeKeys(), type, out);
        IniFile::writeRaw(out, "");
    }
    IniFile::writeRaw(out, "");
    return out;
}

}  // namespace ostrel::core
