// SPDX-License-Identifier: GPL-3.0-or-later
// See AddressList.h.
#include "AddressList.h"

#include "core/visits/VisitTables.h"
#include "values/FixedText.h"

namespace ostrel::console {

AddressList::AddressList(VisitorWindowParts parts, std::string captionStart, std::string formatString)
    : m_parts(std::move(parts)), m_captionStart(std::move(captionStart))
{
    grid.setColumnCount(1);
    grid.setFixedRows(1);
    // The count of 1 covers just the fixed heading row, so the grid starts without data rows.
    grid.setRowCount(1);
    grid.setFormatString(formatString);
}

// The address box and m_site are set before the database is checked, so with a closed database the
// caption still names the site, the host name is empty and the grid holds its heading alone.
values::Result<void> AddressList::GetPrev()
{
    auto parsed = parseVisitorKey(VisitorKey, m_parts.sites);
    if (!parsed)
        return parsed.error();
    // A key without a visitor is a success, and returning before the first assignment keeps the
    // earlier list intact.
    if (!*parsed)
        return {};
    const VisitorOfSite visitor = **parsed;
    txtIP = std::string(values::trim(visitor.address));
    m_site = visitor.site;
    // Keys from the fields' own widths, so an IPv6 address is searched whole.
    const std::string address = core::VisitTables::ipKey(visitor.address);
    const std::string site = core::VisitTables::siteKey(m_parts.sites.site(m_site).Name);
    core::VisitDatabase& db = m_parts.database;
    lblDNS = db.DatabaseOpen() ? db.LookupDNS(values::trim(visitor.address), 0) : std::string();
    // fillRows appends, so the earlier rows must be cut back to the heading first.
    grid.setRowCount(grid.fixedRows());
    caption = m_captionStart + lblDNS + " On Site " + site;
    if (!db.DatabaseOpen())
        return {};
    core::DrawingOff drawing(grid);
    fillRows(db, address, site);
    return {};
}

values::Result<void> AddressList::Lookup(std::string_view typedAddress)
{
    VisitorKey = std::to_string(m_site) + ":" + std::string(typedAddress);
    return GetPrev();
}

}  // namespace ostrel::console
