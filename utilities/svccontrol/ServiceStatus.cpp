// SPDX-License-Identifier: GPL-3.0-or-later
// See ServiceStatus.h.
#include "ServiceStatus.h"

#include "values/VbConversions.h"

#include <array>
#include <cmath>

namespace ostrel::svccontrol {

namespace {

// Turns the status payload into grid rows and keeps a grand total as the last row. Activate cuts
// strData at each LF, addSiteRow splits one row at its ESC characters and fills the cells, and
// putGrandTotal then sums the columns afresh. The old total must go before new rows are added, or
// it would be summed as a site; m_totalRow remembers where it stands.
constexpr char ESC = 27;
constexpr char LF = 10;

/// The fields of a row as far as it has them; the rest stay empty.
std::array<std::string_view, 6> fieldsOf(std::string_view row)
{
    std::array<std::string_view, 6> fields{};
    for (size_t i = 0; i < fields.size(); ++i) {
        const size_t end = row.find(ESC);
        fields[i] = row.substr(0, end);
        if (end == std::string_view::npos)
            break;
        // Steps past the separator; whatever follows the sixth field is dropped.
        row.remove_prefix(end + 1);
    }
    return fields;
}

std::string trimmed(std::string text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

ServiceStatus::ServiceStatus()
{
    m_grid.setColumnCount(COLUMNS);
    m_grid.setFixedRows(1);
    m_grid.setFixedColumns(0);
    m_grid.setRowCount(1);
    m_grid.setFormatString(FORMAT_STRING);
}

void ServiceStatus::Activate()
{
    // With no LF there is no whole row, so a repeated activation leaves the grid and its total
    // untouched.
    size_t end = strData.find(LF);
    if (end == std::string::npos)
        return;
    core::DrawingOff drawing(m_grid);
    // The previous total moves below the new rows.
    if (m_totalRow >= 0) {
        m_grid.removeRow(m_totalRow);
        m_totalRow = -1;
    }
    size_t start = 0;
    for (; end != std::string::npos; end = strData.find(LF, start)) {
        addSiteRow(std::string_view(strData).substr(start, end - start));
        start = end + 1;
    }
    // The row views point into strData, so it is cut only after the loop. From "A", LF, "B" the
    // "B" stays.
    strData.erase(0, start);
    putGrandTotal();
}

void ServiceStatus::addSiteRow(std::string_view row)
{
    const auto fields = fieldsOf(row);
    const int r = m_grid.addRow();
    m_grid.setText(r, COL_NO, std::to_string(++m_rowNumber));
    m_grid.setText(r, COL_SITE, fields[0]);
    // Fields 1 to 4 land one column further right, because column 0 holds the running number. Zero
    // and negative values leave the cell blank.
    for (int field = 1; field <= 4; ++field) {
        const double value = values::Val(fields[size_t(field)]);
        // A count too large for a number is no count the monitor sends.
        if (value > 0 && std::isfinite(value))
            m_grid.setText(r, field + 1, trimmed(values::Str(value)));
    }
    m_grid.setText(r, COL_LAST_VISIT, fields[5]);
}

void ServiceStatus::putGrandTotal()
{
    const int total = m_grid.addRow();
    m_totalRow = total;
    m_grid.setText(total, COL_SITE, TOTAL_CAPTION);
    for (int col = COL_CURRENT; col <= COL_EXCEPTIONS; ++col) {
        double sum = 0;
        // Stops before the total row itself, and takes in the rows of earlier payloads too.
        for (int r = m_grid.fixedRows(); r < total; ++r)
            sum += values::Val(m_grid.text(r, col));
        if (std::isfinite(sum))
            m_grid.setText(total, col, values::Format(sum, "######"));
    }
    m_grid.setBackColour(total, 0, COLUMNS - 1, TOTAL_BACK_COLOUR);
}

}  // namespace ostrel::svccontrol
