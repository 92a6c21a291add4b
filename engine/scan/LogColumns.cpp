// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogColumns.h"

#include "values/FixedText.h"

#include <limits>

namespace ostrel::engine {

namespace {

using C = LogColumns;

const std::array<int16_t C::*, C::SLOT_COUNT> SLOTS{&C::ColDate, &C::ColTime, &C::ColClientIP, &C::ColUserName,
    &C::ColSiteName, &C::ColComputerName, &C::ColServerIP, &C::ColMethod, &C::ColUriStem, &C::ColUriQuery,
    &C::ColStatus, &C::ColWin32Status, &C::ColBytesSent, &C::ColBytesReceived, &C::ColTimeTaken, &C::ColServerPort,
    &C::ColVersion, &C::ColUserAgent, &C::ColCookie, &C::ColReferrer};

/// Field numbers of the fixed layouts; slots not listed are -1 in all four.
struct PresetRow {
    int16_t C::*slot;
    int16_t iis, ncsa, proxy, firewall;
};
// clang-format off
constexpr PresetRow PRESETS[] = {
    //                       IIS  NCSA  Proxy  Firewall
    {&C::ColDate,            2,   3,    4,     0},
    {&C::ColTime,            3,   -1,   5,     1},   // NCSA: the time is inside the date field
    {&C::ColClientIP,        0,   0,    0,     5},   // firewall: the destination address
    {&C::ColUserName,        -1,  -1,   1,     -1},
    {&C::ColUriStem,         13,  6,    18,    2},   // firewall: the action
    {&C::ColStatus,          10,  8,    -1,    -1},
    {&C::ColWin32Status,     -1,  -1,   21,    12},  // firewall: the TCP window
    {&C::ColBytesSent,       -1,  9,    -1,    -1},
    {&C::ColBytesReceived,   -1,  -1,   13,    8},
    {&C::ColTimeTaken,       -1,  -1,   12,    -1},
    {&C::ColUserAgent,       -1,  11,   2,     3},   // firewall: the protocol
    {&C::ColReferrer,        -1,  10,   -1,    -1},
};

/// Header keywords naming each slot, by format: W3C Extended, MS ISA Server, Windows XP firewall.
/// nullptr: the format has no keyword for the slot.
struct KeywordRow {
    const char* w3c;
    const char* isa;
    const char* firewall;
};
constexpr std::array<KeywordRow, C::SLOT_COUNT> KEYWORDS{{
    {"DATE",            "DATE",            "DATE"},
    {"TIME",            "TIME",            "TIME"},
    {"C-IP",            "C-IP",            "DST-IP"},
    {"CS-USERNAME",     "CS-USERNAME",     nullptr},
    {"S-SITENAME",      "S-SITENAME",      nullptr},
    {"S-COMPUTERNAME",  "S-COMPUTERNAME",  nullptr},
    {"S-IP",            "S-IP",            nullptr},
    {"CS-METHOD",       "CS-METHOD",       nullptr},
    {"CS-URI-STEM",     "CS-URI",          "ACTION"},
    {"CS-URI-QUERY",    "CS-URI-QUERY",    nullptr},
    {"SC-STATUS",       "SC-STATUS",       nullptr},
    {"SC-WIN32-STATUS", "SC-WIN32-STATUS", "TCPWIN"},
    {"SC-BYTES",        "SC-BYTES",        "SIZE"},
    {"CS-BYTES",        "CS-BYTES",        nullptr},
    {"TIME-TAKEN",      "TIME-TAKEN",      nullptr},
    {"S-PORT",          "S-PORT",          "DST-PORT"},
    {"CS-VERSION",      "CS-VERSION",      "CS-VERSION"},
    {"CS(USER-AGENT)",  "C-AGENT",         "PROTOCOL"},
    {"CS(COOKIE)",      "CS(COOKIE)",      nullptr},
    {"CS(REFERER)",     nullptr,           nullptr},
}};
// clang-format on

void applyPreset(LogColumns& columns, int16_t PresetRow::*layout)
{
    columns = LogColumns{};
    for (const PresetRow& row : PRESETS)
        columns.*row.slot = row.*layout;
}

/// The keyword column of a format's header lines, or nullptr for a format without them.
const char* KeywordRow::*keywordColumn(int16_t logFormat)
{
    switch (logFormat) {
    case 0:
        return &KeywordRow::w3c;
    case 4:
        return &KeywordRow::firewall;
    case 5:
        return &KeywordRow::isa;
    default:
        return nullptr;
    }
}

}  // namespace

const std::array<int16_t LogColumns::*, LogColumns::SLOT_COUNT>& LogColumns::slots() { return SLOTS; }

void SetIISColumns(LogColumns& columns) { applyPreset(columns, &PresetRow::iis); }
void SetNCSAColumns(LogColumns& columns) { applyPreset(columns, &PresetRow::ncsa); }
void SetProxyColumns(LogColumns& columns) { applyPreset(columns, &PresetRow::proxy); }
void SetFirewallColumns(LogColumns& columns) { applyPreset(columns, &PresetRow::firewall); }

void ParseFieldsLine(LogColumns& columns, int16_t logFormat, std::string_view fieldsText)
{
    columns = LogColumns{};
    const auto column = keywordColumn(logFormat);
    if (!column)
        return;

    // W3C extended log: "#Fields:" names the fields of every following line, blank-separated.
    size_t position = 0;
    size_t begin = 0;
    while (begin <= fieldsText.size() && position <= size_t(std::numeric_limits<int16_t>::max())) {
        size_t end = fieldsText.find_first_of(" \t", begin);
        if (end == std::string_view::npos)
            end = fieldsText.size();
        const std::string name = values::toUpper(values::trim(fieldsText.substr(begin, end - begin)));
        for (size_t slot = 0; slot < LogColumns::SLOT_COUNT; ++slot) {
            const char* keyword = KEYWORDS[slot].*column;
            if (keyword && name == keyword) {
                columns.*SLOTS[slot] = int16_t(position);
                break;
            }
        }
        ++position;
        begin = end + 1;
    }
}

std::optional<std::string> FieldsLineText(std::string_view line)
{
    constexpr std::string_view PREFIX = "#FIELDS:";
    std::string text = values::toUpper(values::trim(line));
    if (!text.starts_with(PREFIX))
        return std::nullopt;
    // The W3C header writes one blank after the colon; a header without it keeps its first name.
    text.erase(0, PREFIX.size() + (text.size() > PREFIX.size() && text[PREFIX.size()] == ' ' ? 1 : 0));
    return text;
}

}  // namespace ostrel::engine
