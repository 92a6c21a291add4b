// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file readers on any bytes: the first byte picks the file (SETTINGS.INI,
// EXTYPES.INI or the sites file), the rest is its contents. What is read, written and read again
// must read back the same after one more write: writing never loses or changes what was read.
#include "FuzzSupport.h"

#include "core/ProgramLog.h"
#include "core/settings/ExTypesFile.h"
#include "core/settings/SettingsIni.h"
#include "core/settings/SitesFile.h"
#include "platform/PasswordProtection.h"
#include "platform/fakes/FakeClock.h"

#include <fstream>

using namespace ostrel;

namespace {

void put(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

struct Context {
    platform::FakeClock clock;
    // The log's folder does not exist: lines are composed but go nowhere.
    core::ProgramLog log{fuzz::scratch() / "no-log-folder", clock};
    platform::PasswordProtection passwords{fuzz::scratch() / "store"};
    core::SettingsFiles files{fuzz::scratch() / "app", "Fuzz", passwords, log};
    Context() { std::filesystem::create_directories(files.appFolder()); }
};

// Reads the file as `read` does, writes it back with `text`, and reads it again, twice. The second
// and third reads must agree: a file the system wrote itself reads back whole.
template <class Table, class Read, class Text>
void roundTrip(const std::filesystem::path& file, std::string_view bytes, Read&& read, Text&& text)
{
    put(file, bytes);
    Table reads[3];
    read(reads[0]);
    for (int n = 1; n < 3; ++n) {
        auto written = text(reads[n - 1]);
        if (!written)
            return;  // a password that cannot be sealed: nothing is written
        put(file, *written);
        read(reads[n]);
    }
    fuzz::require(reads[1] == reads[2], "a written file reads back as it was read");
}

struct Sites {
    core::SiteTable table;
    bool operator==(const Sites& other) const
    {
        return table.Sites == other.table.Sites && table.AlertRules == other.table.AlertRules &&
            table.ClusterFolders == other.table.ClusterFolders;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Context context;
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const core::SettingsFiles& files = context.files;
    switch (data[0] % 3) {
    case 0:
        roundTrip<core::GlobalSettings>(
            files.settingsIni(), bytes, [&](core::GlobalSettings& into) { (void)core::readSettingsIni(files, into); },
            [&](const core::GlobalSettings& from) { return std::optional(core::settingsIniText(from, files)); });
        break;
    case 1:
        roundTrip<std::vector<core::ExType>>(
            files.exTypesIni(), bytes,
            [&](std::vector<core::ExType>& into) { (void)core::readExTypesIni(files, into); },
            [](const std::vector<core::ExType>& from) { return std::optional(core::exTypesIniText(from)); });
        break;
    default:
        roundTrip<Sites>(
            files.sitesIni(), bytes, [&](Sites& into) { (void)core::ReadINI(files, into.table); },
            [&](Sites& from) { return std::optional(core::sitesIniText(from.table, files)); });
        break;
    }
    return 0;
}
