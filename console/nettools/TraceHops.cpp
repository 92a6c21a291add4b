// SPDX-License-Identifier: GPL-3.0-or-later
// TraceHops: the trace-route window's model.
#include "TraceHops.h"

namespace ostrel::console {

// Keeps the trace window's state as plain data: load() takes the host from a visitor key, go()
// starts a fresh grid, and hop() and hopResolved() then fill that grid by hop number. Row 0 is the
// heading, so hop n sits in row n. A successful go() disables the next one until setHost() enables
// it again.
std::string visitorAddress(std::string_view visitorKey)
{
    size_t colon = visitorKey.find(':');
    return std::string(colon == std::string_view::npos ? visitorKey : visitorKey.substr(colon + 1));
}

TraceHops::TraceHops(LookupDNS lookup) : m_lookup(std::move(lookup)) { initGrid(); }

void TraceHops::initGrid()
{
    m_grid.clearRows();
    m_grid.setFormatString(GRID_FORMAT);
    m_grid.setRowCount(1);
    m_grid.setFixedRows(1);
}

void TraceHops::load(std::string_view visitorKey)
{
    // An empty key keeps the host already there, and the stored name is looked up again for it.
    if (!visitorKey.empty())
        m_host = visitorAddress(visitorKey);
    m_dns = m_lookup ? m_lookup(m_host) : std::string();
    initGrid();
}

bool TraceHops::go()
{
    if (!m_goEnabled)
        return false;
    m_goEnabled = false;
    m_dns = m_lookup ? m_lookup(m_host) : std::string();
    initGrid();
    return true;
}

void TraceHops::setHost(std::string host)
{
    m_host = std::move(host);
    m_goEnabled = true;
}

void TraceHops::hop(int number, const std::string& address, int milliseconds)
{
    if (number < 1)
        return;
    m_grid.addRow();
    // A late hop never lands past the rows that exist: each hop adds one.
    while (m_grid.rowCount() <= number)
        m_grid.addRow();
    m_grid.setText(number, 0, std::to_string(number));
    m_grid.setText(number, 1, milliseconds < 0 ? "*" : std::to_string(milliseconds));
    m_grid.setText(number, 2, address.empty() ? "*" : address);
}

void TraceHops::hopResolved(int number, const std::string& hostName)
{
    // A name for a hop that has no row yet is dropped, not kept for later.
    if (number >= 1 && number < m_grid.rowCount())
        m_grid.setText(number, 3, hostName);
}

void TraceHops::error(const std::string& description) { m_status = description; }

}  // namespace ostrel::console
