// SPDX-License-Identifier: GPL-3.0-or-later
// DnsGroups: the DNS group dialog's form: the 50 host-name masks with which the engine shows
// visitors of similar host names, arriving close together, as one visitor. Opened for a visitor,
// it puts that visitor's host name into the first empty row for the user to turn into a mask. OK
// refuses a row with no mask character, stores the masks packed (the engine stops at the first
// empty one) and writes the settings files; a write the disk refuses puts the old masks back and
// keeps the dialog open. Plain C++; the window frmGroup is a thin view over it.
#pragma once

#include "core/ErrorReporter.h"
#include "core/registry/Branding.h"
#include "core/settings/GlobalSettings.h"
#include "core/visits/CurrentVisitors.h"
#include "platform/Prompter.h"
#include "values/Result.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace ostrel::dialogs {

inline constexpr size_t DNS_GROUP_ROWS = core::GlobalSettings::MAX_DNS_MASKS;

/// What the dialog edits and calls, handed over by the program's wiring class.
struct DnsGroupsParts {
    core::GlobalSettings& settings;  // DNSMasks
    const core::CurrentVisitors& visitors;
    platform::Prompter& prompter;
    core::ErrorReporter& errors;
    core::Branding branding;
    /// WriteSettingsINI: SETTINGS.INI and EXTYPES.INI, each whole.
    std::function<values::Result<void>()> writeSettings;
    /// Opens a help topic (ShowHelp); may be empty.
    std::function<void(const std::string& topic)> showHelp;
    bool serviceMode = false;
};

class DnsGroups {
public:
    static constexpr const char* INTRO = "Creating a group allows [APPTITLE] to show visitors with similar DNS Names "
                                         "together as single visitors.";
    static constexpr const char* EXAMPLE = "For example: *.proxy.example.net would group any visitor whose DNS name "
                                           "ends in .proxy.example.net, arriving within 5 minutes of each other, as "
                                           "one visitor.";

    explicit DnsGroups(DnsGroupsParts parts);

    /// Fills the rows from the mask table; with a key of an open visitor, its host name goes into
    /// the first empty row, which editRow() then names. An empty or unknown key changes nothing.
    void load(const std::optional<std::string>& visitorKey);
    /// True when the masks were stored and written (the window closes).
    bool btnOK();
    void btnHelp();

    /// The first label, placeholders replaced.
    std::string intro() const;
    std::array<std::string, DNS_GROUP_ROWS>& rows() { return m_rows; }
    const std::array<std::string, DNS_GROUP_ROWS>& rows() const { return m_rows; }
    /// The row (0-based) opened for editing at load, if any.
    std::optional<size_t> editRow() const { return m_editRow; }

private:
    DnsGroupsParts m_parts;
    std::array<std::string, DNS_GROUP_ROWS> m_rows;
    std::optional<size_t> m_editRow;
};

}  // namespace ostrel::dialogs
