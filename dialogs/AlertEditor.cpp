// SPDX-License-Identifier: GPL-3.0-or-later
// See AlertEditor.h.
#include "AlertEditor.h"

#include "values/FixedText.h"

#include <algorithm>

namespace ostrel::dialogs {

// Edits one alert rule through a plain control struct, so the table is touched only at fixed
// moments. Load picks or creates the rule and copies it into the controls, the window changes
// those, and btnOK copies them back. The rule is looked up afresh by site and number each time, so
// no pointer into the table is kept between calls. The parts and the engine list are held by
// reference: both must outlive the editor, and the engine order must not change between Load and
// btnOK.
AlertEditor::AlertEditor(
    DialogParts& parts, const std::vector<core::SearchEngine>& engines, int32_t siteNo, int16_t alertIndex)
    : m_parts(parts), m_engines(engines), m_siteNo(siteNo), m_alertIndex(alertIndex)
{}

// The pointer is good only until the table next grows or shrinks.
core::AlertRule* AlertEditor::rule()
{
    for (core::AlertRule& r : m_parts.sites.AlertRules)
        if (r.Site == m_siteNo && r.AlertNo == m_alertIndex)
            return &r;
    return nullptr;
}

void AlertEditor::Load()
{
    core::SiteRecord& site = m_parts.sites.site(m_siteNo);
    m_newRule = m_alertIndex == 0;
    // The number is claimed at once: with RuleCount 3 the new rule becomes 4 and RuleCount 4,
    // which btnCancel takes back.
    if (m_newRule) {
        m_alertIndex = int16_t(site.RuleCount + 1);
        site.RuleCount = m_alertIndex;
    }
    if (!rule()) {
        core::AlertRule added;
        added.Site = m_siteNo;
        added.AlertNo = m_alertIndex;
        added.AlertEnabled = true;
        added.Name = "Alert " + std::to_string(m_alertIndex);
        m_parts.sites.AlertRules.push_back(std::move(added));
    }
    // Looked up again because the push_back above may have moved the table's storage.
    const core::AlertRule& r = *rule();
    m_c.caption = "Alert: " + std::to_string(m_alertIndex) + " [" + site.Name + "]";
    m_c.txtName = r.Name;
    m_c.chkEnabled = r.AlertEnabled;
    m_c.chkSound = r.AlertSound;
    m_c.txtAlertSound = r.AlertSoundFile;
    m_c.chkEmail = r.AlertEmail;
    m_c.txtEmailAddress = r.AlertEmailAddress;
    m_c.txtMessage = r.AlertMessage;
    m_c.chkRun = r.AlertRunThis;
    m_c.txtEXE = r.AlertRun;
    m_c.chkNetMessage = r.AlertNetSend;
    m_c.txtNetUser = r.AlertNetSendUser;
    m_c.swatch = r.AlertColor < 1 ? 0 : r.AlertColor;
    m_c.listRef = {"[Anywhere]"};
    // A new rule starts with "[Anywhere]" selected, whatever AllEngines holds by default.
    m_c.listRefSelected = {m_newRule || r.AllEngines};
    for (const core::SearchEngine& engine : m_engines) {
        m_c.listRef.push_back(engine.Name);
        // The list shows an engine's Name, but the rule stores its Text, so the match is on Text.
        const bool chosen =
            !r.AllEngines && std::find(r.Engines.begin(), r.Engines.end(), engine.Text) != r.Engines.end();
        m_c.listRefSelected.push_back(chosen);
    }
    // Unused rows are set to empty text, which also clears what an earlier load left there.
    for (size_t i = 0; i < ALERT_GRID_ROWS; ++i) {
        m_c.gridDNS[i] = i < r.DNSMasks.size() ? r.DNSMasks[i] : "";
        m_c.gridWORDS[i] = i < r.Words.size() ? r.Words[i] : "";
        m_c.gridPAGES[i] = i < r.Pages.size() ? r.Pages[i] : "";
    }
}

void AlertEditor::colourChosen(int32_t colour)
{
    if (colour > 0)
        m_c.swatch = colour;
}

// All checks come before the first write, so a refusal leaves the rule as it was.
bool AlertEditor::btnOK()
{
    if (values::trim(m_c.txtName).empty()) {
        tell(m_parts, "An Alert must have a name.");
        return false;
    }
    // An empty path passes this check; the box is then stored as off further down.
    if (m_c.chkSound && namesNoFile(m_c.txtAlertSound)) {
        tell(m_parts, "Sound File Does Not Exist");
        return false;
    }
    if (m_c.chkRun && namesNoFile(m_c.txtEXE)) {
        tell(m_parts, "EXE or Script File Does Not Exist");
        return false;
    }
    core::AlertRule* r = rule();
    if (!r)
        return true;
    r->DNSMasks.clear();
    r->Words.clear();
    r->Pages.clear();
    r->Engines.clear();
    r->Name = m_c.txtName;
    r->AlertColor = m_c.swatch;
    r->AlertEnabled = m_c.chkEnabled;
    r->AlertSound = m_c.chkSound && !m_c.txtAlertSound.empty();
    r->AlertSoundFile = values::trim(m_c.txtAlertSound);
    r->AlertEmail = m_c.chkEmail;
    r->AlertEmailAddress = m_c.txtEmailAddress;
    r->AlertMessage = m_c.txtMessage;
    // Program and net user are wiped when their action is off, while the sound file and e-mail
    // address are kept for later use.
    r->AlertRunThis = m_c.chkRun && !m_c.txtEXE.empty();
    r->AlertRun = r->AlertRunThis ? m_c.txtEXE : "";
    r->AlertNetSend = m_c.chkNetMessage && !m_c.txtNetUser.empty();
    r->AlertNetSendUser = r->AlertNetSend ? m_c.txtNetUser : "";
    // Blank rows are skipped, so filled rows 0 and 2 become entries 0 and 1. The trim only tests
    // for blankness: " ABC" is stored as " abc".
    for (size_t i = 0; i < ALERT_GRID_ROWS; ++i) {
        if (!values::trim(m_c.gridDNS[i]).empty())
            r->DNSMasks.push_back(values::toLower(m_c.gridDNS[i]));
        if (!values::trim(m_c.gridWORDS[i]).empty())
            r->Words.push_back(values::toLower(m_c.gridWORDS[i]));
        if (!values::trim(m_c.gridPAGES[i]).empty())
            r->Pages.push_back(values::toLower(m_c.gridPAGES[i]));
    }
    r->AllEngines = !m_c.listRefSelected.empty() && m_c.listRefSelected[0];
    // List entry k stands for engine k - 1, as entry 0 is "[Anywhere]". When that is selected,
    // Engines stays empty.
    if (!r->AllEngines)
        for (size_t k = 1; k < m_c.listRefSelected.size() && k - 1 < m_engines.size(); ++k)
            if (m_c.listRefSelected[k])
                r->Engines.push_back(m_engines[k - 1].Text);
    return true;
}

void AlertEditor::btnCancel()
{
    if (!m_newRule)
        return;
    // The new rule was appended last.
    std::vector<core::AlertRule>& rules = m_parts.sites.AlertRules;
    // Site and number are compared first, so another rule at the end of the table is left alone.
    if (!rules.empty() && rules.back().Site == m_siteNo && rules.back().AlertNo == m_alertIndex)
        rules.pop_back();
    core::SiteRecord& site = m_parts.sites.site(m_siteNo);
    if (site.RuleCount > 0)
        --site.RuleCount;
    // Makes a second Cancel do nothing.
    m_newRule = false;
}

}  // namespace ostrel::dialogs
