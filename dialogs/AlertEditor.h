// SPDX-License-Identifier: GPL-3.0-or-later
// AlertEditor: the headless alert rule editor (frmAlert). Load finds the rule of a site by its
// number, or creates it (AlertIndex 0 asks for a new rule, numbered after the site's last one),
// and fills the controls; OK checks the name and the files, then stores the controls into the
// rule in the table; Cancel drops a rule this editor created. It writes no file. UI thread.
#pragma once

#include "DialogParts.h"

#include "core/settings/LookupLists.h"

#include <array>
#include <vector>

namespace ostrel::dialogs {

inline constexpr size_t ALERT_GRID_ROWS = 50;

struct AlertEditorControls {
    std::string caption = "Alert";
    std::string txtName;
    bool chkEnabled = false;
    int32_t swatch = 0;  ///< lblForeColor's colour (0x00BBGGRR); 0: the window colour, "Default"
    std::array<std::string, ALERT_GRID_ROWS> gridDNS{}, gridWORDS{}, gridPAGES{};
    /// listRef: entry 0 "[Anywhere]", then one per search engine; selected flags.
    std::vector<std::string> listRef;
    std::vector<bool> listRefSelected;
    bool chkSound = false, chkEmail = false, chkRun = false, chkNetMessage = false;
    std::string txtAlertSound, txtEmailAddress, txtMessage, txtEXE, txtNetUser;
};

class AlertEditor {
public:
    AlertEditor(DialogParts& parts, const std::vector<core::SearchEngine>& engines, int32_t siteNo, int16_t alertIndex);

    /// The window's load: finds or creates the rule and fills the controls.
    void Load();
    AlertEditorControls& controls() { return m_c; }
    DialogParts& parts() { return m_parts; }
    int16_t AlertIndex() const { return m_alertIndex; }

    /// The swatch's text: "Default" for the window colour, else empty.
    std::string swatchText() const { return m_c.swatch <= 0 ? "Default" : ""; }
    /// The colour dialog's choice: a colour above 0 is taken; black and a cancel are not.
    void colourChosen(int32_t colour);

    /// OK: false (after its message) when a check refuses; true once the rule is stored.
    bool btnOK();
    void btnCancel();

private:
    core::AlertRule* rule();

    DialogParts& m_parts;
    const std::vector<core::SearchEngine>& m_engines;
    int32_t m_siteNo;
    int16_t m_alertIndex;
    bool m_newRule = false;
    AlertEditorControls m_c;
};

}  // namespace ostrel::dialogs
