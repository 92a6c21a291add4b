// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's settings readers; see ViewerSettings.h.
#include "ViewerSettings.h"

#include "core/settings/ExTypesFile.h"
#include "core/settings/LookupLists.h"
#include "core/settings/SitesFile.h"

#include <algorithm>
#include <vector>

namespace ostrel::viewer {

// Fills the look-up tables of ViewerState through the core's readers, with viewerExTypes as the
// fallback list of exception types. Both readers clear their lists first, so a repeated call
// replaces entries instead of adding to them. A failed read is only logged; the caller judges the
// result by what the state then holds.
std::span<const core::BuiltInExType> viewerExTypes()
{
    // Built once, on the first call, from a copy: the monitor's list stays unchanged and the
    // returned span stays valid.
    static const std::vector<core::BuiltInExType> TABLE = [] {
        std::span<const core::BuiltInExType> monitor = core::builtInExTypes();
        std::vector<core::BuiltInExType> rows(monitor.begin(), monitor.end());
        for (core::BuiltInExType& row : rows) {
            if (row.Number == 132) {
                row.Value = "5";
            } else if (row.Number == 133) {
                row.Raise = true;
                row.Email = false;
                row.Value = "25";
            }
        }
        return rows;
    }();
    return TABLE;
}

void ReadSettingsINI(ViewerState& state, const core::SettingsFiles& files)
{
    state.ExTypes.clear();
    const values::Result<bool> read = core::readExTypesIni(files, state.ExTypes);
    // False means no file, so the defaults go in; an error is logged and adds none.
    if (read && !*read)
        core::AddDefaultExTypes(state.ExTypes, viewerExTypes());
    else if (!read)
        files.log().WriteProgramLog(read.error().message + " From ReadSettingsINI");

    state.Countries.clear();
    // DDFPath must be set by now; only an error is logged, not a false result.
    const values::Result<bool> countries = core::readCountries(
        core::SettingsFiles::dataFile(state.DDFPath, core::SettingsFiles::COUNTRIES_TXT), state.Countries, files.log());
    if (!countries)
        files.log().WriteProgramLog(countries.error().message + " From ReadSettingsINI");
}

void ReadINI(ViewerState& state, const core::SettingsFiles& files)
{
    state.Sites.clear();
    const values::Result<bool> read = core::ReadINI(files, state.Sites);
    if (!read)
        files.log().WriteProgramLog(read.error().message + " From ReadINI");
}

}  // namespace ostrel::viewer
