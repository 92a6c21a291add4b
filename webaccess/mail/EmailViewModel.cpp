// SPDX-License-Identifier: GPL-3.0-or-later
// The e-mailed views' model; see EmailViewModel.h.
#include "EmailViewModel.h"

#include "core/grid/GridToHTML.h"
#include "core/registry/RegSettings.h"
#include "engine/notify/frmEmail.h"
#include "values/FixedText.h"

#include <algorithm>

namespace ostrel::webaccess {

namespace {

// Turns a view code into a MailedView, offers addresses to send it to, and mails it. The two free
// functions look the code up in one table and return nullopt for a code outside their range. A
// window then makes an EmailViewModel from the result, calls load() once to fill the list, and
// calls send() for each press of the button. send() checks its input before it stores or writes
// anything. The last mailed address is a reference shared through EmailViewParts, so the next
// window's load() can preselect it.
constexpr const char* SEND_LABEL = "frmEmailView.btnSend_Click";

struct ViewRow {
    int16_t code;
    const char* caption;
    const char* fileName;
    const char* title;  ///< nullptr: the opening window's caption
};

// clang-format off
constexpr ViewRow VIEWS[] = {
    {1, "Email View: Current Visitors", "Current Visitors.htm", "Current Visitors"},
    {2, "Email View: Alerts",           "Alerts.htm",           "Alerts"},
    {3, "Email View: Spiders",          "Spiders.htm",          "Spiders"},
    {4, "Email View: Exceptions",       "Exceptions.htm",       "Exceptions"},
    {5, "Email View: Referrers",        "Referrers.htm",        nullptr},
    {6, "Email View",                   "Previous Visits.htm",  nullptr},
    {7, "Email View",                   "Visit Details.htm",    "Visit Details"},
    {8, "Email View",                   "Top Downloads.htm",    nullptr},
    {9, "Email View",                   "Downloads.htm",        nullptr},
};
// clang-format on

const ViewRow* viewRow(int16_t code)
{
    const auto found =
        std::find_if(std::begin(VIEWS), std::end(VIEWS), [&](const ViewRow& r) { return r.code == code; });
    return found == std::end(VIEWS) ? nullptr : found;
}

/// The view files hold visitors' addresses and pages: readable by the monitor's group only.
constexpr auto VIEW_FILE_PERMISSIONS =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read;

}  // namespace

// The result keeps a pointer into `grids`, which must therefore outlive the window that mails it.
std::optional<MailedView> mainWindowView(int16_t code, const core::MainGrids& grids, std::string subTitle)
{
    // In code order: code 1 is index 0, code 4 is index 3.
    const core::Grid* const byCode[] = {&grids.VsGrid, &grids.logGrid, &grids.spiderGrid, &grids.exGrid};
    const ViewRow* row = viewRow(code);
    // The lookup rejects 0 and negative codes and the second test rejects 5 to 9, so the index
    // below stays within 0 to 3.
    if (!row || code > 4)
        return std::nullopt;
    // Rows 1 to 4 must keep a title: a std::string cannot be made from nullptr.
    return MailedView{code, byCode[code - 1], row->caption, row->fileName, row->title, std::move(subTitle)};
}

std::optional<MailedView> visitorWindowView(int16_t code, const core::Grid& grid, std::string windowCaption)
{
    const ViewRow* row = viewRow(code);
    if (!row || code < 5)
        return std::nullopt;
    // Only code 7 has a title of its own here; 5, 6, 8 and 9 take the window's caption.
    std::string title = row->title ? std::string(row->title) : std::move(windowCaption);
    return MailedView{code, &grid, row->caption, row->fileName, std::move(title), {}};
}

// The parts hold references, so the settings, sites, registry and the rest must outlive the model.
EmailViewModel::EmailViewModel(EmailViewParts parts, MailedView view)
    : m_parts(std::move(parts)), m_view(std::move(view))
{}

bool EmailViewModel::IsAddressListed(std::string_view address) const
{
    const std::string_view trimmed = values::trim(address);
    // A blank address counts as listed, which is how add() comes to skip it.
    return trimmed.empty() || std::find(m_items.begin(), m_items.end(), address) != m_items.end();
}

void EmailViewModel::add(std::string_view address)
{
    if (!IsAddressListed(address))
        m_items.emplace_back(address);
}

std::string EmailViewModel::history() const
{
    return core::GetSetting(m_parts.registry, m_parts.userSettingsName, HISTORY_SECTION, HISTORY_KEY, "");
}

void EmailViewModel::load()
{
    m_items.clear();
    // Goes in first, and directly, since the list was just emptied and cannot hold a duplicate.
    if (!m_parts.settings.EmailSendTo.empty())
        m_items.push_back(m_parts.settings.EmailSendTo);
    for (const core::SiteRecord& site : m_parts.sites.Sites) {
        if (!site.Deleted && !site.EmailAddress.empty())
            add(site.EmailAddress);
    }
    // Kept in a local so that the items split from it have text to point into while the loop runs.
    const std::string stored = history();
    for (std::string_view item : values::split(stored, " "))
        add(item);

    const auto last = std::find(m_items.begin(), m_items.end(), m_parts.LastMailedAddress);
    // With three items and the second mailed last this gives 1; an address no longer listed gives
    // 0.
    m_selected = last != m_items.end() ? int(last - m_items.begin()) : (m_items.empty() ? -1 : 0);
}

bool EmailViewModel::inHistory(std::string_view history, std::string_view address) const
{
    // Whole items only: "b@x.org" is not remembered by "ab@x.org".
    for (std::string_view item : values::split(history, " "))
        if (item == address)
            return true;
    return false;
}

EmailViewModel::Outcome EmailViewModel::send(const std::string& recipients)
{
    if (m_parts.settings.EmailServer.empty())
        return Outcome::NoMailServer;
    if (values::trim(recipients).empty())
        return Outcome::NoRecipient;

    std::string history = this->history();
    if (!inHistory(history, values::trim(recipients)))
        history += recipients + " ";
    // Stored before the file is written, so the recipients are remembered even when the outcome is
    // NotWritten.
    core::SaveSetting(m_parts.registry, m_parts.userSettingsName, HISTORY_SECTION, HISTORY_KEY, history);
    m_parts.LastMailedAddress = recipients;

    const std::string file = (m_parts.programFolder / m_view.fileName).string();
    // The null test must come first, as the grid is dereferenced next. An empty result from the
    // writer is taken as failure.
    if (!m_view.grid ||
        core::GridToHTMLFile(*m_view.grid, file, m_view.title, m_view.subTitle, false, false, m_parts.appTitle)
            .empty()) {
        m_parts.errors.ReportError(SEND_LABEL, false, values::Error{0, "The view could not be written to " + file});
        return Outcome::NotWritten;
    }
    std::error_code error;
    // Replaces the mode with exactly 0640; the error_code form reports a failure instead of
    // throwing. A file whose mode cannot be set is not mailed.
    std::filesystem::permissions(file, VIEW_FILE_PERMISSIONS, std::filesystem::perm_options::replace, error);
    if (error) {
        m_parts.errors.ReportError(SEND_LABEL, false, values::Error{error.value(), file + ": " + error.message()});
        return Outcome::NotWritten;
    }
    // Queued means only that this call was made; delivery is not waited for.
    m_parts.email.sndEmailTo(recipients, "", file, true);
    return Outcome::Queued;
}

}  // namespace ostrel::webaccess
