// SPDX-License-Identifier: GPL-3.0-or-later
// robots.dat as any bytes (a damaged or hand-edited file). The file is read, the entries it gave
// are written back and read again: exactly the entries whose names are long enough to be written
// come back, so no name can add, drop or split a line. The cache then answers a spider question.
#include "FuzzSupport.h"

#include "engine/scan/HitTests.h"
#include "engine/scan/RobotsCache.h"

#include "core/fakes/RecordingConsole.h"
#include "platform/AtomicFile.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingEventLog.h"
#include "platform/fakes/RecordingPrompter.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

using namespace ostrel;

namespace {

/// Every run rewrites robots.dat with its flushes to disk, which cost nothing on a memory file
/// system and milliseconds on a disk: the data folder goes to /dev/shm where there is one.
std::filesystem::path dataFolder()
{
    std::string name = std::filesystem::is_directory("/dev/shm") ? std::string("/dev/shm/ostrel-robots-XXXXXX")
                                                                 : (fuzz::scratch() / "data-XXXXXX").string();
    fuzz::require(::mkdtemp(name.data()) != nullptr, "data folder made");
    return name;
}

struct Context {
    std::filesystem::path data = dataFolder();
    platform::FakeClock clock;
    // The log's folder does not exist: lines are composed but go nowhere.
    core::ProgramLog log{fuzz::scratch() / "no-log-folder", clock};
    platform::RecordingPrompter prompter;
    platform::RecordingEventLog eventLog;
    core::RecordingConsole console{eventLog, log};
    core::ErrorReporter errors{log, prompter, console, [] { return false; }, "Ostrel"};
    ~Context()
    {
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Context c;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::require(platform::writeFileAtomically(c.data / engine::ROBOTS_FILE_NAME, bytes).ok(), "robots.dat written");

    engine::RobotsCache first;
    first.ReadRobotsCache(c.data, c.log, c.errors);

    engine::RobotsCache copy;
    size_t longNames = 0;
    for (const auto& entry : first.entries()) {
        copy.add(entry.Key, entry.Name);
        longNames += entry.Name.size() > 2 ? 1 : 0;
    }
    if (copy.RobotsCacheCount() > 0) {
        fuzz::require(copy.WriteRobotsCache(c.data, c.log).ok(), "robots.dat rewritten");
        engine::RobotsCache second;
        second.ReadRobotsCache(c.data, c.log, c.errors);
        fuzz::require(size_t(second.RobotsCacheCount()) == longNames, "every written entry reads back, one a line");
    }
    (void)engine::DetectSpider(bytes, bytes.substr(0, 45), first);
    return 0;
}
