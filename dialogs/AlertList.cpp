// SPDX-License-Identifier: GPL-3.0-or-later
// See AlertList.h.
#include "AlertList.h"

#include <utility>

namespace ostrel::dialogs {

// Works on a snapshot of the site's rules, each row remembering the rule's index in the whole
// table. FillAlertsGrid takes the snapshot, btnAlert acts on the current row and then takes it
// again, since an erase or insert makes the stored indexes stale. It must therefore run once
// before the first button, and after any change to the table made elsewhere.
AlertList::AlertList(DialogParts& parts, int32_t site, OpenEditor openEditor)
    : m_parts(parts), m_site(site), m_openEditor(std::move(openEditor))
{}

void AlertList::FillAlertsGrid()
{
    const int remembered = m_current;
    m_rows.clear();
    const std::vector<core::AlertRule>& rules = m_parts.sites.AlertRules;
    for (size_t p = 0; p < rules.size(); ++p)
        if (rules[p].Site == m_site)
            m_rows.push_back({p, rules[p].AlertNo, rules[p].AlertEnabled, rules[p].Name, rules[p].AlertColor});
    // Deleting row 3 of 3 leaves 3 out of range, so the current row falls to 0 and then to 1;
    // deleting row 2 of 3 keeps 2, now the following rule.
    m_current = remembered >= 1 && remembered <= int(m_rows.size()) ? remembered : 0;
    if (!m_rows.empty() && m_current < 2)
        m_current = 1;
}

// Checks the range here because setCurrentRow takes any number. The pointer lasts until the next
// FillAlertsGrid.
const AlertList::Row* AlertList::selected() const
{
    return m_current >= 1 && m_current <= int(m_rows.size()) ? &m_rows[size_t(m_current - 1)] : nullptr;
}

void AlertList::btnAlert(int index)
{
    const Row* row = selected();
    switch (index) {
    case 0:
        if (m_openEditor)
            m_openEditor(m_site, 0);
        break;
    case 1:
        if (row)
            remove(*row);
        break;
    case 2:
        if (row && m_current >= 2)
            swapWith(m_current - 1);
        break;
    case 3:
        if (row && m_current < int(m_rows.size()))
            swapWith(m_current + 1);
        break;
    case 4:
        if (row && m_openEditor)
            m_openEditor(m_site, row->AlertNo);
        break;
    // An unknown index changes nothing, so the rows are not rebuilt.
    default:
        return;
    }
    FillAlertsGrid();
}

void AlertList::gridDblClick()
{
    if (const Row* row = selected(); row && row->AlertNo > 0)
        btnAlert(4);
}

void AlertList::remove(const Row& row)
{
    const platform::PromptAnswer answer = m_parts.prompter.show({m_parts.branding.AppTitle,
        "Delete Alert: " + row.name + "?", platform::PromptButtons::YesNoCancel, platform::PromptIcon::Question});
    if (answer != platform::PromptAnswer::Yes)
        return;
    const int16_t deleted = row.AlertNo;
    std::vector<core::AlertRule>& rules = m_parts.sites.AlertRules;
    rules.erase(rules.begin() + std::ptrdiff_t(row.position));
    // Closes the gap in the numbering: after deleting 2 from 1, 2, 3, 4, the old 3 and 4 become 2
    // and 3.
    for (core::AlertRule& rule : rules)
        if (rule.Site == m_site && rule.AlertNo > deleted)
            --rule.AlertNo;
    core::SiteRecord& site = m_parts.sites.site(m_site);
    if (site.RuleCount > 0)
        --site.RuleCount;
}

// The caller makes sure that both rows exist. Rules of other sites may lie between the two places
// and are not moved.
void AlertList::swapWith(int otherRow)
{
    // The numbers stay with the places: the rule that moves up takes the smaller one.
    std::vector<core::AlertRule>& rules = m_parts.sites.AlertRules;
    core::AlertRule& a = rules[m_rows[size_t(m_current - 1)].position];
    core::AlertRule& b = rules[m_rows[size_t(otherRow - 1)].position];
    // Whole rules change places, then the numbers change back: B(2), C(3) becomes C(3), B(2) and
    // finally C(2), B(3).
    std::swap(a, b);
    std::swap(a.AlertNo, b.AlertNo);
    // The selection follows the moved rule, so repeated clicks carry it further.
    m_current = otherRow;
}

}  // namespace ostrel::dialogs
