// SPDX-License-Identifier: GPL-3.0-or-later
// AddressList: what the previous visits and previous downloads models share: the visitor key,
// the address box, the host name, the caption and the grid of one address's records on one site,
// and the start of each lookup.
#pragma once

#include "VisitorWindowParts.h"

#include "core/grid/Grid.h"

namespace ostrel::console {

/** Base of a list of one address's records; UI thread. */
class AddressList {
public:
    /// Set by the opener before GetPrev; setting it does not reload.
    std::string VisitorKey;

    core::Grid grid;
    std::string caption;
    std::string txtIP;   ///< the address box
    std::string lblDNS;  ///< the host name label; also the printed document's name
    int32_t siteNumber() const { return m_site; }

    /// Lists the records of VisitorKey. Without a colon in the key nothing changes; an error
    /// (a site that is no number or not in the table) stops it with what was done so far.
    values::Result<void> GetPrev();
    /// The Lookup tool: the typed address on the site of the last GetPrev.
    values::Result<void> Lookup(std::string_view typedAddress);

protected:
    AddressList(VisitorWindowParts parts, std::string captionStart, std::string formatString);
    virtual ~AddressList() = default;

    /// Appends the rows of the address and site keys (each at its field's width).
    virtual void fillRows(core::VisitDatabase& db, const std::string& address, const std::string& site) = 0;

    VisitorWindowParts m_parts;

private:
    std::string m_captionStart;
    int32_t m_site = 0;
};

}  // namespace ostrel::console
