// SPDX-License-Identifier: GPL-3.0-or-later
// The DNS group form; see DnsGroups.h.
#include "DnsGroups.h"

#include "values/FixedText.h"

namespace ostrel::dialogs {

// Edits a working copy of the DNS masks and puts it into the settings on OK. load() must run
// first, since it copies the masks into the rows; the window then changes the rows, and btnOK()
// checks, packs and writes them. Until that write succeeds the old masks are kept aside for a
// rollback.
DnsGroups::DnsGroups(DnsGroupsParts parts) : m_parts(std::move(parts)) {}

std::string DnsGroups::intro() const { return core::ReplaceAppPlaceholders(INTRO, m_parts.branding); }

void DnsGroups::load(const std::optional<std::string>& visitorKey)
{
    m_rows = m_parts.settings.DNSMasks;
    m_editRow.reset();
    if (!visitorKey || visitorKey->empty())
        return;
    // findKey answers 0 for an unknown key, so real visitor indexes start at 1.
    const int32_t index = m_parts.visitors.findKey(*visitorKey);
    if (index == 0)
        return;
    // A row of blanks counts as empty. With no empty row left the host name is dropped and
    // editRow() stays unset.
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (!values::trim(m_rows[row]).empty())
            continue;
        m_rows[row] = m_parts.visitors[index].DNS;
        m_editRow = row;
        return;
    }
}

bool DnsGroups::btnOK()
{
    // The check covers the whole list before the settings are touched, so a refusal such as
    // "cache-01.example.net" leaves them as they were.
    for (const std::string& row : m_rows) {
        const std::string_view mask = values::trim(row);
        if (mask.empty() || mask.find_first_of("*$") != std::string_view::npos)
            continue;
        m_parts.prompter.show({m_parts.branding.AppTitle,
            row +
                "\r\n\r\nThere are no mask characters in this DNS Name. For groups to work you need to use masks. "
                "For example: *.proxy.example.net or cache-??.example.*",
            platform::PromptButtons::Ok, platform::PromptIcon::Information, 0});
        return false;
    }
    const std::array<std::string, DNS_GROUP_ROWS> before = m_parts.settings.DNSMasks;
    std::array<std::string, DNS_GROUP_ROWS> packed;
    // Rows "", " *.a.net ", "", "*.b.net" become "*.a.net", "*.b.net" and then empty entries:
    // order is kept and blanks around a mask go.
    size_t next = 0;
    for (const std::string& row : m_rows)
        if (const std::string_view mask = values::trim(row); !mask.empty())
            packed[next++] = std::string(mask);
    m_parts.settings.DNSMasks = packed;
    values::Result<void> written = m_parts.writeSettings
        ? m_parts.writeSettings()
        : values::Result<void>(values::Error{values::ERR_INTERNAL, "no writer"});
    if (!written) {
        // The files keep the old masks, so memory does too.
        m_parts.settings.DNSMasks = before;
        m_parts.errors.ReportError("frmGroup.btnOK_Click", !m_parts.serviceMode,
            {written.error().code, "The DNS groups were not saved: " + written.error().message});
        return false;
    }
    return true;
}

void DnsGroups::btnHelp()
{
    if (m_parts.showHelp)
        m_parts.showHelp("DNSGroups");
}

}  // namespace ostrel::dialogs
