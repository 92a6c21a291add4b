// SPDX-License-Identifier: GPL-3.0-or-later
// See ArchiveSettings.h.
#include "ArchiveSettings.h"

#include "core/settings/IniFile.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::archive {

// Works out the options of a run from SETTINGS.INI and the command line. The reader changes only
// the fields whose keys it meets, so what the caller put in beforehand serves as the default, and
// effectiveMinimumAge() is applied later, by the wizard.
void ReadSettingsINI(const core::SettingsFiles& files, ArchiveSettings& settings)
{
    (void)core::IniFile::read(files.settingsIni(), core::IniFile::Values::Unchanged, files.log(),
        [&](const core::IniLine& line) -> values::Result<void> {
            if (line.key == "DDFPATH" && !line.value.empty()) {
                settings.dataFolder = std::string(line.value);
            } else if (line.key == "AUTOARCHIVEDAYS") {
                const double days = std::round(values::Val(line.value));
                // Limited while still a double, because converting one outside the range of
                // int32_t is undefined: 1e12 becomes 2147483647.
                const double limit = std::numeric_limits<int32_t>::max();
                settings.minimumAge = int32_t(std::clamp(days, -limit, limit));
            }
            return {};
        });
}

bool isAutomatic(const std::vector<std::string>& arguments)
{
    std::string line;
    // The space keeps "AU" and "TO" apart as two arguments, while "--auto" matches.
    for (const std::string& argument : arguments)
        line += argument + " ";
    return values::toUpper(line).find("AUTO") != std::string::npos;
}

int32_t effectiveMinimumAge(int32_t setting) { return setting < 1 ? 30 : setting; }

}  // namespace ostrel::archive
