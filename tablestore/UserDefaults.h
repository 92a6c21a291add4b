// SPDX-License-Identifier: GPL-3.0-or-later
// The table store's per-user setting: the last data folder set on any instance ("DDFPath" in
// section "Defaults" of the application "TBDBF"), kept in the user store (platform Paths) as the
// small text file "TBDBF.ini". Reading a missing file gives ""; writing is atomic and never
// fails the caller.
#pragma once

#include <string>

namespace ostrel::tablestore {

struct UserDefaults {
    static std::string loadDDFPath();
    static void saveDDFPath(const std::string& path);
};

}  // namespace ostrel::tablestore
