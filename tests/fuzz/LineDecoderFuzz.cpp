// SPDX-License-Identifier: GPL-3.0-or-later
// The line decoder on any bytes: the first byte picks one of six fixed sites (one per log format),
// the rest is fed as log text through the real decoder into real tables. Besides the sanitizers,
// the open visits must stay consistent with the site's counter after every input.
#include "FuzzSupport.h"

#include "ReplayMonitor.h"

#include "engine/decode/LogHit.h"

#include <array>
#include <memory>

using namespace ostrel;

namespace {

tools::ReplayMonitor& monitorOf(size_t type)
{
    static std::array<std::unique_ptr<tools::ReplayMonitor>, 6> monitors;
    if (!monitors[type]) {
        tools::ReplaySite site;
        site.Type = int16_t(type);
        const auto folder = fuzz::scratch() / ("site" + std::to_string(type));
        std::filesystem::create_directories(folder);
        monitors[type] = std::make_unique<tools::ReplayMonitor>(folder, *values::Date::fromParts(2024, 3, 9), site);
    }
    return *monitors[type];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    // The line-level steps on the whole input as one line.
    engine::LogScanState scan;
    engine::splitFields(text, " ", scan);
    (void)engine::readDate(text, int16_t(data[0] % 6));
    (void)engine::readNcsaDateTime(text);
    (void)engine::readNcsaZone(text);

    tools::ReplayMonitor& monitor = monitorOf(data[0] % 6);
    monitor.feedText(text);
    int32_t open = 0;
    for (const core::CurrentVisitor& visitor : monitor.visitors())
        open += visitor.SiteNumber == 1 ? 1 : 0;
    fuzz::require(open == monitor.site().CurrentVisitors, "the site counts its open visits");
    return 0;
}
