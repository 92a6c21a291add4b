// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: "#Fields:" header lines as a log (or a hostile writer of one) may hold them. The
// first byte picks the log format; the rest is the line. Every slot must end -1 or name a field
// the header has.
#include "FuzzSupport.h"

#include "engine/scan/LogColumns.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto format = int16_t(int8_t(data[0]) % 8);
    const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);

    ostrel::engine::LogColumns columns;
    const auto text = ostrel::engine::FieldsLineText(line);
    ostrel::engine::ParseFieldsLine(columns, format, text ? std::string_view(*text) : line);

    const std::string_view parsed = text ? std::string_view(*text) : line;
    size_t names = 1;
    for (char c : parsed)
        names += c == ' ' || c == '\t' ? 1 : 0;
    for (auto slot : ostrel::engine::LogColumns::slots()) {
        const int16_t field = columns.*slot;
        ostrel::fuzz::require(
            field >= -1 && (field < 0 || size_t(field) < names), "a slot names a field of the header");
    }
    return 0;
}
