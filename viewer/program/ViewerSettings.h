// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's readers of the monitor's settings files: the exception types (EXTYPES.INI, else
// the viewer's own built-in list), the country names ("Countries.txt") and the sites with their
// alert rules (the sites file). They read through the core's readers and never write a file;
// SETTINGS.INI plays no part, so its data folder never moves the viewer's.
#pragma once

#include "ViewerState.h"

#include "core/settings/ExType.h"
#include "core/settings/SettingsFiles.h"

#include <span>

namespace ostrel::viewer {

/// The built-in exception types of the viewer: the monitor's 47, except that 132 has the
/// threshold 5 and 133 is raised without e-mail, with the threshold 25.
std::span<const core::BuiltInExType> viewerExTypes();

/// Fills ExTypes from EXTYPES.INI in the program folder (the built-in list only when the file is
/// missing; an empty file gives no types) and Countries from "Countries.txt" in the data folder.
/// Lines that cannot be read are logged and skipped by the core's readers.
void ReadSettingsINI(ViewerState& state, const core::SettingsFiles& files);

/// Empties and fills the sites and alert rules from the sites file; none when it is missing.
void ReadINI(ViewerState& state, const core::SettingsFiles& files);

}  // namespace ostrel::viewer
