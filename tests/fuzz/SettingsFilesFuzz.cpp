// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file readers on any bytes: the first byte picks the file (SETTINGS.INI,
// EXTYPES.INI or the sites file), the rest is its contents. What is read, written and read again
// must be what was read, but for what a write leaves out on purpose, and must read back the same
// after one more write.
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

struct Sites {
    core::SiteTable table;
    bool operator==(const Sites& other) const
    {
        return table.Sites == other.table.Sites && table.AlertRules == other.table.AlertRules &&
            table.ClusterFolders == other.table.ClusterFolders;
    }
};

// A clear password of an older file is stored sealed by the next write: the stored forms change.
void forgetStoredForms(std::initializer_list<core::PasswordSeal*> seals)
{
    for (core::PasswordSeal* seal : seals)
        seal->stored.clear(), seal->openedAs.clear();
}

void forgetStoredForms(core::GlobalSettings& settings)
{
    forgetStoredForms({&settings.WebPasswordSeal, &settings.EmailPasswordSeal, &settings.SQLServerPassSeal});
}

// Reads the file as `read` does, writes it back with `text`, and reads it again, twice. The second
// and third reads must agree: a file the system wrote itself reads back whole. The first and the
// second must agree once `normalise` took out what a write changes on purpose: nothing else is lost.
template <class Table, class Read, class Text, class Normalise>
void roundTrip(
    const std::filesystem::path& file, std::string_view bytes, Read&& read, Text&& text, Normalise&& normalise)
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
    normalise(reads[0]);
    normalise(reads[1]);
    fuzz::require(reads[0] == reads[1], "a write keeps every value that was read");
}

// What the sites writer changes on purpose: a site without a name is left out with its rules and
// folders, so are the folders of a site that reads one folder and the engines of a rule that takes
// every engine; rules are numbered anew within their site; clear passwords are sealed.
void asWritten(Sites& sites)
{
    core::SiteTable& t = sites.table;
    std::vector<int32_t> kept(size_t(t.SiteCount()) + 1, 0);
    std::vector<core::SiteRecord> named;
    for (int32_t n = 1; n <= t.SiteCount(); ++n) {
        if (t.site(n).Name.empty())
            continue;
        named.push_back(t.site(n));
        named.back().FolderCount = 0;
        forgetStoredForms({&named.back().FTPPasswordSeal, &named.back().WebPasswordSeal});
        kept[size_t(n)] = int32_t(named.size());
    }
    std::vector<core::AlertRule> rules;
    std::vector<int16_t> ruleNumber(named.size() + 1, 0);
    for (core::AlertRule rule : t.AlertRules) {
        if ((rule.Site = kept[size_t(rule.Site)]) == 0)
            continue;
        rule.AlertNo = ++ruleNumber[size_t(rule.Site)];
        if (rule.AllEngines)
            rule.Engines.clear();
        rules.push_back(std::move(rule));
    }
    std::vector<core::ClusterRecord> folders;
    for (core::ClusterRecord folder : t.ClusterFolders) {
        if ((folder.Site = kept[size_t(folder.Site)]) == 0 || !named[size_t(folder.Site) - 1].Cluster)
            continue;
        named[size_t(folder.Site) - 1].FolderCount += 1;
        folders.push_back(std::move(folder));
    }
    t.Sites = std::move(named);
    t.AlertRules = std::move(rules);
    t.ClusterFolders = std::move(folders);
}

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
            [&](const core::GlobalSettings& from) { return std::optional(core::settingsIniText(from, files)); },
            [](core::GlobalSettings& read) { forgetStoredForms(read); });
        break;
    case 1:
        roundTrip<std::vector<core::ExType>>(
            files.exTypesIni(), bytes,
            [&](std::vector<core::ExType>& into) { (void)core::readExTypesIni(files, into); },
            [](const std::vector<core::ExType>& from) { return std::optional(core::exTypesIniText(from)); },
            [](std::vector<core::ExType>&) {});
        break;
    default:
        roundTrip<Sites>(
            files.sitesIni(), bytes, [&](Sites& into) { (void)core::ReadINI(files, into.table); },
            [&](Sites& from) { return std::optional(core::sitesIniText(from.table, files)); }, asWritten);
        break;
    }
    return 0;
}
