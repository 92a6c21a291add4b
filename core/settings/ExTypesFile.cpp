// SPDX-License-Identifier: GPL-3.0-or-later
// EXTYPES.INI reading and writing; see ExTypesFile.h.
#include "ExTypesFile.h"

namespace ostrel::core {

using values::Result;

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
    return IniFile::read(
        files.exTypesIni(), IniFile::Values::Unchanged, files.log(), [&](const IniLine& line) -> Result<void> {
            if (line.section)
                return {};
            if (line.key == "NUMBER") {
                ExType added;
                if (auto done = readIniKey(keys[0], added, line.value); !done)
                    return done;
                exTypes.push_back(std::move(added));
                return {};
            }
            const IniKey<ExType>* key = findIniKey(keys, line.key);
            if (!key)
                return {};
            if (exTypes.empty())
                return values::Error{values::ERR_BAD_CALL, "no Number line before this key"};
            return readIniKey(*key, exTypes.back(), line.value);
        });
}

std::string exTypesIniText(const std::vector<ExType>& exTypes)
{
    std::string out;
    IniFile::writeRaw(out, "[Exception Types]");
    for (const ExType& type : exTypes) {
        IniFile::writeRaw(out, "[" + std::to_string(type.Number) + "]");
        writeIniKeys(exTypeKeys(), type, out);
        IniFile::writeRaw(out, "");
    }
    IniFile::writeRaw(out, "");
    return out;
}

}  // namespace ostrel::core
