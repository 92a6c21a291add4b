// SPDX-License-Identifier: GPL-3.0-or-later
// ServiceController: the model of otSVCControl's main window frmOTSvcCtrol: the start check of
// the service flag, the host and port fields, the connection states and the commands they
// allow, the "@" lines sent for each tool and the handling of the monitor's replies. The window
// shows its state; the link carries the lines; the wiring opens the status window for it.
//
// Connection states (setToolbarState):
//   not connected --connectTo--> (attempt) --onConnected(0)--> connected, running as it stood
//   connected --plain reply--> connected, running = reply lacks "[Paused]"
//   connected --"XXX" | onDisconnected--> not connected
//   (attempt) --onConnected(code != 0)--> not connected
#pragma once

#include "ControllerLink.h"

#include "core/registry/cRegistry.h"
#include "platform/Prompter.h"

#include <functional>
#include <optional>
#include <string>

namespace ostrel::svccontrol {

/// What the model reads and calls, owned by the wiring class.
struct ServiceControllerParts {
    core::cRegistry& registry;
    platform::Prompter& prompter;
    ControllerLink& link;
    /// Shows the status window with the payload of a status reply (loading it when needed).
    std::function<void(const std::string& payload)> showStatusWindow;
    /// The state changed: the window shows it again.
    std::function<void()> changed;
};

/** UI thread. */
class ServiceController final : public ControllerLinkEvents {
public:
    static constexpr const char* TITLE = "Ostrel Service Controller";
    static constexpr const char* DEFAULT_HOST = "LOCALHOST";
    static constexpr int32_t DEFAULT_PORT = 8004;
    /// Window position when no setting holds one, in twips.
    static constexpr int32_t DEFAULT_POSITION = 1000;
    /// The per-user store's application and section of the settings.
    static constexpr const char* SETTINGS_APP = "ostrel";
    static constexpr const char* SETTINGS_SECTION = "Settings";

    explicit ServiceController(ServiceControllerParts parts);
    ~ServiceController() override;

    /// The start: false (after the information box) when the monitor does not run as a service,
    /// and the program is to end; else reads the settings and starts connecting.
    bool Load();
    /// The window's saved position in twips; nothing for a setting that is not a number.
    std::optional<int32_t> top() const { return m_top; }
    std::optional<int32_t> left() const { return m_left; }
    /// The window is closing at this position (twips): disconnects and keeps the position.
    void Unload(int32_t topTwips, int32_t leftTwips);

    /// A toolbar tool clicked, by name ("miRefresh" reconnects with the fields as they stand).
    void ToolClick(const std::string& tool);

    // --- the fields the user types into, and what the window shows ---
    std::string hostField;                                          ///< miHost
    std::string portField;                                          ///< miPort
    const std::string& statusText() const { return m_statusText; }  ///< miStatus of "BandStat"
    const std::string& statusOk() const { return m_statusOk; }      ///< miStatus2
    bool connected() const { return m_connected; }
    bool running() const { return m_running; }
    /// Whether the tool is usable in the present state.
    bool toolEnabled(const std::string& tool) const;
    const std::string& host() const { return m_host; }
    int64_t port() const { return m_port; }

    // ControllerLinkEvents
    void onConnected(int code, const std::string& description) override;
    void onDataIn(const std::string& line, bool cut) override;
    void onDisconnected(int code, const std::string& description) override;

private:
    void reconnect();
    void connectNow();
    void SendCommand(const std::string& text);
    void ShowStatusText(const std::string& text);
    void SetToolbarState(bool connected);
    void box(const std::string& text, platform::PromptIcon icon);
    std::string setting(const char* key, const std::string& fallback) const;
    void saveSetting(const char* key, const std::string& value);
    void changed();

    ServiceControllerParts m_parts;
    std::string m_host;
    int64_t m_port = DEFAULT_PORT;
    bool m_running = false;
    bool m_connected = false;
    std::string m_statusText;
    std::string m_statusOk;
    std::optional<int32_t> m_top;
    std::optional<int32_t> m_left;
};

/// The port typed into the port field: the nearest whole number of its numeric value, 8004 for
/// 0 (an empty or non-numeric text too); values beyond a 64-bit integer read as -1 (refused).
int64_t portFromText(std::string_view text);

}  // namespace ostrel::svccontrol
