// SPDX-License-Identifier: GPL-3.0-or-later
// AlertList: the "Alerts" page of the site properties dialog. Lists one site's alert rules in
// table order and adds, deletes, reorders and modifies them directly in the program's alert-rule
// table (the sites file gets them at its next writing; Cancel of the dialog does not undo them).
// The rules of a site keep the numbers 1..n in table order and the site's RuleCount is n. The
// rule editor is opened through the callback given. UI thread.
#pragma once

#include "DialogParts.h"

#include <functional>
#include <vector>

namespace ostrel::dialogs {

class AlertList {
public:
    struct Row {
        size_t position;  ///< the rule's place in the table (0-based)
        int16_t AlertNo;
        bool enabled;
        std::string name;
        int32_t color;  ///< 0: the grid's own colours
    };
    /// Opens the rule editor modally for the site and an alert number (0: a new rule).
    using OpenEditor = std::function<void(int32_t site, int16_t alertIndex)>;

    AlertList(DialogParts& parts, int32_t site, OpenEditor openEditor);

    /// FillAlertsGrid: rebuilds the rows; the current row stays where it was when it still
    /// exists, and row 1 is current whenever there is a rule and no row above 1 was.
    void FillAlertsGrid();
    const std::vector<Row>& rows() const { return m_rows; }
    /// The grid's current row: 1..rows, 0 for none.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row) { m_current = row; }

    /// btnAlert by index: 0 New, 1 Delete, 2 Move Up, 3 Move Down, 4 Modify.
    void btnAlert(int index);
    /// A double-click on the grid: Modify when the current row holds a rule.
    void gridDblClick();

private:
    const Row* selected() const;
    void remove(const Row& row);
    void swapWith(int otherRow);

    DialogParts& m_parts;
    int32_t m_site;
    OpenEditor m_openEditor;
    std::vector<Row> m_rows;
    int m_current = 0;
};

}  // namespace ostrel::dialogs
