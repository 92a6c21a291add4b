// SPDX-License-Identifier: GPL-3.0-or-later
// DialogParts: what the site dialogs (the new-site wizard, site properties, the alert rule editor
// and the log folder picker) work on and call, handed over by the program's wiring class: the
// site table they edit in place, the console state with DialogCancelled and CurrentSite, the
// boxes, the error reporter and the writer of the sites file. Also the checks of typed texts that
// the sites file could not carry. Plain C++; no widget here.
#pragma once

#include "core/ErrorReporter.h"
#include "core/grid/MainWindowState.h"
#include "core/registry/Branding.h"
#include "core/settings/SiteTable.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "values/Result.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace ostrel::dialogs {

struct DialogParts {
    core::SiteTable& sites;
    core::MainWindowState& state;
    platform::Prompter& prompter;
    core::ErrorReporter& errors;
    const platform::Clock& clock;
    core::Branding branding;
    std::filesystem::path programFolder;
    /// Rewrites the sites file from the table (WriteINI).
    std::function<values::Result<void>()> writeSites;
    /// The stored host name of an address, "" when none is known (LookupDNS with visitor 0).
    std::function<std::string(std::string_view)> lookupDNS;
    /// Loads the touch check and enables its timer.
    std::function<void()> startTouch;
    /// Copies the exception thresholds into every site (RefreshexceptionConstants).
    std::function<void()> refreshExceptionConstants;
    /// Rebuilds the main window's site tree and selects CurrentSite (SetToolBar).
    std::function<void()> siteTreeChanged;
    /// Global option: web access needs a login.
    bool webAccessControl = false;
    /// Opens a help topic (ShowHelp); may be empty.
    std::function<void(const std::string& topic)> showHelp;
};

/// The help topic's page, when the parts can open one.
void help(DialogParts& parts, const std::string& topic);

/// Shows a box titled with the program's title and an OK button.
void tell(DialogParts& parts, std::string text, platform::PromptIcon icon = platform::PromptIcon::Exclamation);

/// The text after the last "\" or "/", the whole text when it holds neither.
std::string fileNamePart(std::string_view path);

/// A site name the sites file can carry as its section line: no control character, no "[" or "]".
bool safeSiteName(std::string_view name);
/// Any other typed text the sites file keeps on one line: no control character.
bool singleLineText(std::string_view text);

/// The refusal for a site name that safeSiteName rejects.
inline constexpr const char* BAD_NAME_TEXT = "The site name cannot contain \"[\", \"]\" or control characters.";
/// The refusal for a domain with a control character.
inline constexpr const char* BAD_DOMAIN_TEXT = "The domain name cannot contain control characters.";

/// The refusal of a typed log folder that is not a full path or holds a control character; ""
/// for a folder that may be stored.
std::string notAFullPath(std::string_view folder);

/// Checks a ";"-separated list of local folders in order; empty parts are skipped. The first part
/// that is not a full path, holds a control character or names no folder is told to the user
/// ("The log file folder: " + part + " does not exist." for a missing one) and the result is true.
bool CheckLogFolders(DialogParts& parts, std::string_view list);

/// True when `path` names an existing folder (with or without a final "/").
bool folderExists(std::string_view path);

/// True when a typed path (blanks around it dropped) is not empty and names no file; an empty
/// path passes.
bool namesNoFile(std::string_view typed);

}  // namespace ostrel::dialogs
