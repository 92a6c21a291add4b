// SPDX-License-Identifier: GPL-3.0-or-later
// The known-visitor form; see KnownVisitor.h.
#include "KnownVisitor.h"

#include "values/FixedText.h"

namespace ostrel::dialogs {

void KnownVisitor::load(std::string_view visitorKey)
{
    const size_t colon = visitorKey.find(':');
    m_filled = colon != std::string_view::npos;
    m_address.clear();
    m_hostName.clear();
    txtName.clear();
    if (!m_filled)
        return;
    m_address = std::string(visitorKey.substr(colon + 1));
    if (m_parts.lookupDNS)
        m_hostName = m_parts.lookupDNS(m_address);
    if (m_parts.getFriendlyName)
        txtName = m_parts.getFriendlyName(m_address);
}

void KnownVisitor::btnOK()
{
    if (!m_filled || m_address.empty())
        return;
    const std::string name(values::cutBytes(txtName, NAME_WIDTH));
    if (m_parts.changeFriendlyName)
        m_parts.changeFriendlyName(m_address, name);
    // Only the first open visit of the address shows the name at once; the others take it at
    // their next visit, as the stored records now hold it.
    for (int32_t i = 1; i <= m_parts.visitors.CurrentVisitorCount(); ++i) {
        core::CurrentVisitor& visitor = m_parts.visitors[i];
        if (visitor.IPAddress != m_address)
            continue;
        visitor.FriendlyName = name;
        if (m_parts.updateGrid)
            m_parts.updateGrid(i);
        break;
    }
}

}  // namespace ostrel::dialogs
