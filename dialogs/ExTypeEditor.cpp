// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExTypeEditor.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

namespace ostrel::dialogs {

// Copies one exception type into a set of controls and, on OK, back into the same table entry.
// Load() looks the type up and must come before the other calls, because btnOK() stores through
// the index it found. The window edits the controls in between, so the table stays unchanged until
// the checks in btnOK() have passed.
ExTypeEditor::ExTypeEditor(DialogParts& parts, std::vector<core::ExType>& exTypes, int16_t exTypeNo)
    : m_parts(parts), m_exTypes(exTypes), m_exTypeNo(exTypeNo)
{}

void ExTypeEditor::Load()
{
    m_parts.state.DialogCancelled = false;
    m_c = {};
    // The index is 1-based and 0 means not found; the table is therefore read at m_index - 1.
    m_index = core::FindExceptionType(m_exTypes, m_exTypeNo);
    if (m_index > 0) {
        const core::ExType& t = m_exTypes[size_t(m_index - 1)];
        m_c.txtNumber = std::to_string(t.Number);
        m_c.txtDesc = t.Description;
        // Level 2 gives "ET2", which is entry 1 of the list. A level without an entry leaves
        // `level` at -1.
        const std::string key = "ET" + std::to_string(t.EventLevel);
        for (size_t k = 0; k < EVENT_LEVEL_ENTRIES.size(); ++k)
            if (key == EVENT_LEVEL_ENTRIES[k].key)
                m_c.level = int(k);
        m_c.chkRaise = t.Raise;
        m_c.chkEventLog = t.EventLog;
        m_c.chkEmail = t.Email;
        m_c.chkSMS = t.SMS;
        m_c.chkNetMSG = t.NetMsg;
        m_c.chkRunProgram = t.RunProgram;
        m_c.txtEmailAddress = t.EmailAddress;
        m_c.txtSMSName = t.SMSNumber;
        m_c.txtNetName = t.NetDNS;
        m_c.txtEXE = t.Run;
        // An empty or non-numeric threshold hides the box, and btnOK() then leaves the stored
        // value alone.
        m_c.valueVisible = t.Value.isNumeric() && !t.Value.isEmpty();
        if (m_c.valueVisible)
            m_c.txtValue = t.Value.toString();
    }
    updateCaption();
}

void ExTypeEditor::updateCaption()
{
    std::string description = m_c.txtDesc;
    static constexpr std::string_view MARK = "[value]";
    for (size_t at = description.find(MARK); at != std::string::npos; at = description.find(MARK, at)) {
        description.replace(at, MARK.size(), m_c.txtValue);
        // The search goes on behind the inserted text; otherwise a typed value that itself holds
        // "[value]" would be replaced without end. "Over [value] hits" with 100 gives "Exception
        // Types: [Over 100 hits]".
        at += m_c.txtValue.size();
    }
    m_c.caption = "Exception Types: [" + description + "]";
}

bool ExTypeEditor::btnOK()
{
    // The table belongs to the caller, so the index is checked against its present size as well.
    if (m_index <= 0 || size_t(m_index) > m_exTypes.size())
        return false;
    // An empty program text passes this check, even with the option on.
    if (m_c.chkRunProgram && namesNoFile(m_c.txtEXE)) {
        tell(m_parts, "EXE or Script File Does Not Exist");
        return false;
    }
    if (m_c.chkSMS && m_c.txtSMSName.empty()) {
        tell(m_parts, "You must enter a Textolan address book entry if you enable the SMS option.");
        return false;
    }
    // The thresholds are compared with counts and sizes: a text or a negative number there would
    // be read back by no check.
    std::optional<double> value;
    if (m_c.valueVisible) {
        const values::Result<double> typed = values::CDbl(m_c.txtValue);
        // Written as a negated >= so that a NaN, which fails every comparison, is refused along
        // with negative numbers.
        if (!typed || !(*typed >= 0)) {
            tell(m_parts, "The Value must be a number of 0 or more.");
            return false;
        }
        value = *typed;
    }
    for (const std::string* text : {&m_c.txtDesc, &m_c.txtEmailAddress, &m_c.txtSMSName, &m_c.txtNetName, &m_c.txtEXE})
        if (!singleLineText(*text)) {
            tell(m_parts, "The exception type's texts cannot contain control characters.");
            return false;
        }
    // Storing starts after the last check, so a refusal cannot leave the type half changed.
    core::ExType& t = m_exTypes[size_t(m_index - 1)];
    t.Description = m_c.txtDesc;
    if (value)
        t.Value = *value;
    t.Raise = m_c.chkRaise;
    t.Email = m_c.chkEmail;
    t.SMS = m_c.chkSMS;
    t.NetMsg = m_c.chkNetMSG;
    t.EventLog = m_c.chkEventLog;
    t.RunProgram = m_c.chkRunProgram;
    // A stored level outside the list selects no entry and is kept.
    if (m_c.level >= 0 && size_t(m_c.level) < EVENT_LEVEL_ENTRIES.size())
        t.EventLevel = int16_t(std::stoi(EVENT_LEVEL_ENTRIES[size_t(m_c.level)].key + 2));
    t.EmailAddress = m_c.txtEmailAddress;
    t.SMSNumber = m_c.txtSMSName;
    t.NetDNS = m_c.txtNetName;
    t.Run = m_c.txtEXE;
    return true;
}

// No undo is needed, as the edits so far are in the controls alone.
void ExTypeEditor::btnCancel() { m_parts.state.DialogCancelled = true; }

}  // namespace ostrel::dialogs
