// SPDX-License-Identifier: GPL-3.0-or-later
// The dotted IPv4 parser on any text, against a plain reading of its rule: four decimal parts of
// one to three digits, each at most 255, blanks around the whole ignored.
#include "FuzzSupport.h"

#include "core/visits/VisitTables.h"

using namespace ostrel;

namespace {

std::optional<uint32_t> reference(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const std::vector<std::string> parts = fuzz::splitInput(text, '.');
    if (parts.size() != 4)
        return std::nullopt;
    uint32_t address = 0;
    for (const std::string& part : parts) {
        if (part.empty() || part.size() > 3)
            return std::nullopt;
        uint32_t octet = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                return std::nullopt;
            octet = octet * 10 + uint32_t(c - '0');
        }
        if (octet > 255)
            return std::nullopt;
        address = address << 8 | octet;
    }
    return address;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<uint32_t> parsed = core::VisitTables::parseIPv4(text);
    fuzz::require(parsed == reference(text), "parseIPv4 follows the dotted-quad rule");
    if (parsed)
        fuzz::require(core::VisitTables::ipccKey(*parsed).size() == 12, "an address's range key has 12 digits");
    return 0;
}
