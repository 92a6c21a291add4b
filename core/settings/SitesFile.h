// SPDX-License-Identifier: GPL-3.0-or-later
// The sites file (AppTitle in capitals + ".INI" in the program folder): per site a "[name]"
// section with the site's keys, then per alert rule an empty line, "Alert=" and the rule's keys,
// then per extra log folder an empty line and the folder's keys, then an empty line; CR LF line
// ends. ReadINI fills the site table from it at start-up; WriteINI rewrites it whole from the
// table. Stored passwords are sealed with the machine key; dates are written "yyyy-mm-dd hh:mm:ss".
#pragma once

#include "IniKeys.h"
#include "SettingsFiles.h"
#include "SiteTable.h"

#include "values/Result.h"

#include <span>
#include <string>

namespace ostrel::core {

/// The keys of a site, a rule and a folder record, each in the order the file lists them.
std::span<const IniKey<SiteRecord>> siteKeys();
std::span<const IniKey<AlertRule>> alertRuleKeys();
std::span<const IniKey<ClusterRecord>> clusterKeys();

/// Empties the table and reads the sites file into it. Keys name the current site, its last rule
/// and its last folder record; rule list entries before any rule of the site go to a rule
/// "Default (All Visitors)" made for them. A line that cannot be used (a value that does not
/// convert, a key before the first section, a rule or folder key before the site has one, a 51st
/// entry of a rule's list) is logged and skipped; the sites after it are read. A section line
/// without "]" is refused with the keys up to the next section, each logged. A site without a Mask line has "*.LOG", as
/// one with an empty Mask. Stored passwords are opened as in SETTINGS.INI. False when the file does not exist; an error
/// when it exists but cannot be read. A file that is there and not empty but yields no site is kept from the writer.
values::Result<bool> ReadINI(const SettingsFiles& files, SiteTable& table);

/// The whole sites file for the table: sites without a name or marked Deleted are left out, and
/// a site that is both Asleep and Paused is written (and left in memory) with Paused cleared, so
/// the sleep window's pause is not stored. A password that cannot be sealed keeps its previous
/// stored form (logged, and added to `unsealed` when given); the rest of the file is always there.
std::string sitesIniText(SiteTable& table, const SettingsFiles& files, std::string* unsealed = nullptr);

/// Rewrites the sites file atomically; with no site in the table the file is removed instead. A
/// sites file that is there but cannot be read, or yielded no site, is never replaced or removed. A new
/// password that cannot be sealed keeps its previous stored form while the rest is written, and the
/// write then fails all the same (the password was not saved). The caller reports a failure with
/// the label "Engine.WriteINI".
values::Result<void> WriteINI(const SettingsFiles& files, SiteTable& table);

}  // namespace ostrel::core
