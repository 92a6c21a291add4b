// SPDX-License-Identifier: GPL-3.0-or-later
// EmailViewModel: what the e-mailed views window knows and does, without a widget: which grid
// each view code mails under which caption, file, title and subtitle; the addresses it offers
// (the default address, the sites' addresses, the user's history); and the send: the grid
// written as an HTML file in the program folder and handed to the notification sender as an
// HTML message. The history is kept in the per-user store. Reads the settings and sites; writes
// the view's file and the history only.
#pragma once

#include "core/ErrorReporter.h"
#include "core/grid/Grid.h"
#include "core/grid/MainGrids.h"
#include "core/registry/cRegistry.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::engine {
class frmEmail;
}

namespace ostrel::webaccess {

/// One view to mail: its code, the grid, and what the window and the file are called.
struct MailedView {
    int16_t MailViewCode = 0;
    const core::Grid* grid = nullptr;
    std::string caption;   ///< the window's caption
    std::string fileName;  ///< in the program folder
    std::string title;
    std::string subTitle;
};

/// Views 1 to 4, the main window's grids (visitors, alerts, spiders, exceptions); `subTitle` is
/// the caption over the grids. nullopt for another code.
std::optional<MailedView> mainWindowView(int16_t code, const core::MainGrids& grids, std::string subTitle);
/// Views 5 to 9, a visitor window's grid (referrers, previous visits, visit details, top
/// downloads, downloads) under that window's caption. nullopt for another code.
std::optional<MailedView> visitorWindowView(int16_t code, const core::Grid& grid, std::string windowCaption);

/// What the window's parts are made of, owned by the wiring class.
struct EmailViewParts {
    const core::GlobalSettings& settings;
    const core::SiteTable& sites;
    core::cRegistry& registry;
    std::string userSettingsName;  ///< the per-user store's application name
    std::string appTitle;          ///< page titles and message boxes
    std::string& LastMailedAddress;
    std::filesystem::path programFolder;
    engine::frmEmail& email;
    core::ErrorReporter& errors;
};

/** One opened window's model; UI thread. */
class EmailViewModel {
public:
    static constexpr const char* NO_MAIL_SERVER = "No mail server has been specified so email cannot be sent.";
    static constexpr const char* NO_RECIPIENT = "Enter the address to send this view to.";
    /// The history's place in the per-user store.
    static constexpr const char* HISTORY_SECTION = "Settings";
    static constexpr const char* HISTORY_KEY = "EmailAddresses";

    EmailViewModel(EmailViewParts parts, MailedView view);

    /// Fills the list and the selection and sets the caption. Nothing here fails.
    void load();
    const std::vector<std::string>& items() const { return m_items; }
    /// The item shown first; -1 with an empty list.
    int selected() const { return m_selected; }
    const std::string& caption() const { return m_view.caption; }
    const MailedView& view() const { return m_view; }

    /// True for an empty (trimmed) address or one equal to a listed item.
    bool IsAddressListed(std::string_view address) const;

    enum class Outcome {
        Queued,        ///< written and handed to the sender: the window closes
        NoMailServer,  ///< nothing written or stored: NO_MAIL_SERVER, the window stays
        NoRecipient,   ///< nothing written or stored: NO_RECIPIENT, the window stays
        NotWritten,    ///< the file could not be written: reported, nothing sent
    };
    /// Mails the view to `recipients` (";" between addresses), remembering them.
    Outcome send(const std::string& recipients);

    /// The history as stored: each address followed by one blank.
    std::string history() const;

private:
    void add(std::string_view address);
    bool inHistory(std::string_view history, std::string_view address) const;

    EmailViewParts m_parts;
    MailedView m_view;
    std::vector<std::string> m_items;
    int m_selected = -1;
};

}  // namespace ostrel::webaccess
