// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogFormat.h"

#include <array>

namespace ostrel::engine {

namespace {

using O = LogFormatRow::Outgoing;

// clang-format off
constexpr std::array<LogFormatRow, 6> FORMATS{{
    {LogFormat::W3CExtended, "W3C Extended",               ' ',  nullptr,             false, O::Unchanged},
    {LogFormat::IISLog,      "IIS Log File Format",        ',',  &SetIISColumns,      false, O::No},
    {LogFormat::NCSA,        "NCSA Common/Combined",       ' ',  &SetNCSAColumns,     false, O::No},
    {LogFormat::MSProxy,     "MS Proxy Server Log Format", ',',  &SetProxyColumns,    false, O::Yes},
    {LogFormat::XPFirewall,  "WindowsXP Firewall",         ' ',  &SetFirewallColumns, true,  O::Yes},
    {LogFormat::ISAServer,   "MS ISA Server",              '\t', nullptr,             false, O::Yes},
}};
// clang-format on

}  // namespace

// The span views a constant table with static storage, so callers may keep it, and pointers to its
// rows, until the program ends.
std::span<const LogFormatRow> logFormats() { return FORMATS; }

// The number itself is the index and the row's own format field is not compared, so each row must
// stand at the position of its LogFormat value.
const LogFormatRow* findLogFormat(int16_t type)
{
    // Type 5 gives the ISA Server row; 6 and -1 give nullptr.
    return type >= 0 && size_t(type) < FORMATS.size() ? &FORMATS[size_t(type)] : nullptr;
}

}  // namespace ostrel::engine
