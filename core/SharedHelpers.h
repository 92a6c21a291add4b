// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers every part of the monitor calls: colours for web pages, folder creation, times
// read from text, opening addresses and help pages, the platform number and a string sort.
// They keep no state; the ones that reach the desktop take the UrlOpener they are to use.
#pragma once

#include "platform/UrlOpener.h"
#include "values/Date.h"
#include "values/Result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::core {

/// A colour value 0x00BBGGRR as "#RRGGBB"; "" for 0 (no colour).
std::string ColourToHTML(int32_t colour);

/// Makes sure the folder exists: a folder that can be entered is left alone, otherwise it is
/// created (one level; the parent must exist). Never changes the working folder. A failed
/// creation comes back as error 76 (the parent is missing) or 75 (any other reason).
values::Result<void> EnsureFolder(const std::filesystem::path& folder);

/// The time of day the text gives ("10:22", "10:22:05", "10:22AM", also after a date part as in
/// "03-15-04  10:22AM" or "Mar 15 10:22"), as a Date without date part; midnight when the text
/// holds no valid time.
values::Date TimeFromString(std::string_view text);

/// The date plus the time of day of the text; the date alone when the text is empty or blank or
/// not a time.
values::Date DatePlusTime(values::Date date, std::string_view timeText);

/// Opens an address in the browser. An empty address opens appDomain. Only http and https
/// addresses are opened (the text may come from a log); anything else is refused silently.
/// True when the address was handed to the browser.
bool OpenURL(platform::UrlOpener& opener, std::string_view address, std::string_view appDomain);

/// Opens the help page "<program folder>/help/<topic>.htm". Does nothing as a service. The
/// caller's topic is trimmed and ".htm" appended to it, and stays so. Failures end silently.
void ShowHelp(
    platform::UrlOpener& opener, const std::filesystem::path& programFolder, bool serviceMode, std::string& topic);

/// The platform number the rest of the system tests: 2, the NT family (every feature offered).
constexpr int32_t GetWindowsVersion() { return 2; }

/// Sorts in place, ascending by byte value (case-sensitive: "B" before "a"), by exchanges.
void BubbleSortStringArray(std::vector<std::string>& items);

}  // namespace ostrel::core
