// SPDX-License-Identifier: GPL-3.0-or-later
// ExTypeEditor: the headless exception type editor (frmSettingsExtype). Load finds the type by its
// number in the in-memory table and fills the controls; OK checks the program and the SMS entries,
// then stores the controls into the type in place (its number never changes); Cancel sets
// DialogCancelled. It writes no file: the options dialog's OK writes EXTYPES.INI. UI thread.
#pragma once

#include "DialogParts.h"

#include "core/settings/ExType.h"

#include <array>
#include <string>
#include <vector>

namespace ostrel::dialogs {

/// One entry of the level list: its key ("ET" and the level), text and picture number.
struct EventLevelEntry {
    const char* key;
    const char* text;
    int picture;
};
inline constexpr std::array<EventLevelEntry, 3> EVENT_LEVEL_ENTRIES = {{
    {"ET4", "Information", 1},
    {"ET2", "Warning", 2},
    {"ET1", "Error", 3},
}};

struct ExTypeEditorControls {
    std::string caption = "Exception Types";
    std::string txtNumber, txtDesc, txtValue;
    bool valueVisible = false;  ///< txtValue and its label: only for a numeric threshold
    bool chkRaise = false, chkEmail = false, chkSMS = false, chkNetMSG = false, chkEventLog = false,
         chkRunProgram = false;
    std::string txtEmailAddress, txtSMSName, txtNetName, txtEXE;
    int level = -1;  ///< the selected entry of EVENT_LEVEL_ENTRIES, -1 for none
};

class ExTypeEditor {
public:
    ExTypeEditor(DialogParts& parts, std::vector<core::ExType>& exTypes, int16_t exTypeNo);

    void Load();
    ExTypeEditorControls& controls() { return m_c; }
    DialogParts& parts() { return m_parts; }
    bool found() const { return m_index > 0; }

    /// "Exception Types: [" + the description with "[value]" as the typed value + "]"; call after
    /// a change of the description or the value.
    void updateCaption();

    /// OK: false when the type was not found or a check refused (after its message); true once
    /// the controls are stored.
    bool btnOK();
    void btnCancel();

private:
    DialogParts& m_parts;
    std::vector<core::ExType>& m_exTypes;
    int16_t m_exTypeNo;
    int32_t m_index = 0;
    ExTypeEditorControls m_c;
};

}  // namespace ostrel::dialogs
