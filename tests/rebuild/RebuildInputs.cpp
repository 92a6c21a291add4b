// SPDX-License-Identifier: GPL-3.0-or-later
// See RebuildInputs.h.
#include "RebuildInputs.h"

namespace ostrel::test {

namespace {

// Called while the members are being initialised, so the folder exists before programLog and
// errors are built on it. A folder that is already there is no error.
std::filesystem::path madeDataFolder(const std::filesystem::path& program)
{
    std::filesystem::create_directories(program / "Data");
    return program / "Data";
}

}  // namespace

// Members are initialised in the order the struct declares them, so data must stay ahead of the
// two logs, and store ahead of registry.
RebuildInputs::RebuildInputs(
    const std::filesystem::path& programFolder, const platform::Clock& runClock, platform::Prompter& boxes)
    : program(programFolder), data(madeDataFolder(programFolder)), clock(runClock), prompter(boxes),
      programLog(data, clock), errors(data, clock, prompter, "", "Ostrel"),
      store(program / "machine", program / "user"), registry(store)
{
    settings.DDFPath = data.string() + "/";
    settings.ReverseDNS = false;
    settings.PageExtensions = core::defaultPageExtensions();
    core::AddDefaultExTypes(exTypes);
    // Without this, logged errors could add boxes to the prompter, whose contents the tests count
    // exactly.
    errors.setShowBox(false);
}

// The reference points into the site vector, so a later addSite may invalidate it.
core::SiteRecord& RebuildInputs::addSite(int16_t type, const std::string& folder, const std::string& name)
{
    core::SiteRecord site;
    site.Name = name;
    site.Type = type;
    site.Folder = folder;
    site.Cluster = folder.find(';') != std::string::npos;
    site.Mask = "*.log";
    site.Domain = "www.shop.example";
    site.HomePage = "default.htm";
    site.Unix = true;
    sites.Sites.push_back(site);
    return sites.Sites.back();
}

rebuild::RebuildParts RebuildInputs::parts()
{
    // The values are matched by position, so their order must follow RebuildParts.
    return {settings, sites, exTypes, countries, robots, programLog, errors, registry, branding, clock, prompter,
        program, 0};
}

}  // namespace ostrel::test
