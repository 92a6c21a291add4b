// SPDX-License-Identifier: GPL-3.0-or-later
// See ServiceController.h.
#include "ServiceController.h"

#include "core/registry/RegSettings.h"
#include "values/VbConversions.h"

#include <cmath>
#include <string_view>

namespace ostrel::svccontrol {

using platform::Prompt;
using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

namespace {

/// The controller looks for the service flag under the fixed product word, whatever the branding.
constexpr const char* PRODUCT_WORD = "Ostrel";

/// A whole number of twips from a setting; nothing when the text is not a number.
std::optional<int32_t> twips(const std::string& text)
{
    // Val gives 0 for text that holds no number, so without this check such a setting would place
    // the window at 0 instead of counting as not set.
    if (!values::IsNumeric(text))
        return std::nullopt;
    const auto value = values::CLng(values::Val(text));
    return value ? std::optional<int32_t>(*value) : std::nullopt;
}

std::string decimal(int64_t value) { return std::to_string(value); }

}  // namespace

int64_t portFromText(std::string_view text)
{
    // Halves go to the even neighbour: 8004.5 becomes 8004 and 8005.5 becomes 8006.
    const double value = values::roundHalfEven(values::Val(text));
    // Tested after the rounding, so "0.4" gives the default port just as an empty field does.
    if (value == 0)
        return ServiceController::DEFAULT_PORT;
    // Beyond a 64-bit integer the value cannot name a port; the link refuses -1 as it refuses 70000.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return -1;
    // The check above keeps this cast defined, 9.2e18 being just below the 64-bit limit of about
    // 9.22e18. Numbers such as -5 or 70000 pass through unchanged; the range of a port is the
    // link's to check.
    return int64_t(value);
}

ServiceController::ServiceController(ServiceControllerParts parts) : m_parts(std::move(parts))
{
    m_parts.link.setEvents(this);
}

// The link holds a plain pointer to this object, so it is taken back before the object goes. The
// link must therefore outlive the controller.
ServiceController::~ServiceController() { m_parts.link.setEvents(nullptr); }

bool ServiceController::Load()
{
    const std::string flag = core::readStringValue(m_parts.registry, core::productKeyPath(PRODUCT_WORD, "Settings"),
        "ServiceRunning", values::Variant(std::string("False")))
                                 .toString();
    // The comparison is exact: a missing value falls back to "False", and "true" in lower case
    // does not count as running either.
    if (flag != "True") {
        box("The Service Controller only needs to be used when Ostrel is running as a service.",
            PromptIcon::Information);
        return false;
    }
    m_top = twips(setting("SVCControlTop", decimal(DEFAULT_POSITION)));
    m_left = twips(setting("SVCControlLeft", decimal(DEFAULT_POSITION)));
    m_host = setting("SVCControlHost", DEFAULT_HOST);
    const std::string savedPort = setting("SVCControlPort", decimal(DEFAULT_PORT));
    m_port = values::IsNumeric(savedPort) ? portFromText(savedPort) : DEFAULT_PORT;
    // The fields start from the values in use, not the saved text, so a saved port that is not a
    // number shows as 8004.
    hostField = m_host;
    portField = decimal(m_port);
    // This only starts the attempt. Load returns true before the outcome is known, and a failure
    // is told later by onConnected.
    connectNow();
    changed();
    return true;
}

// Host and port are not saved here; onConnected keeps them once they have worked. The link raises
// no event for this disconnect, so no status text changes while the window closes.
void ServiceController::Unload(int32_t topTwips, int32_t leftTwips)
{
    m_parts.link.disconnect();
    saveSetting("SVCControlTop", decimal(topTwips));
    saveSetting("SVCControlLeft", decimal(leftTwips));
}

// miRefresh comes first because it needs no connection. The tools in the table send their line at
// once, miStop asks first, and an unknown name does nothing. Without a connection the link's send
// error ends up in the status text.
void ServiceController::ToolClick(const std::string& tool)
{
    // clang-format off
    static constexpr struct { const char* tool; const char* line; } LINES[] = {
        {"miStatus", "@STATUS"}, {"miShow", "@SHOW"}, {"miHide", "@HIDE"},
        {"miPause", "@PAUSE"}, {"miStart", "@CONTINUE"},
    };
    // clang-format on
    if (tool == "miRefresh") {
        reconnect();
        return;
    }
    for (const auto& entry : LINES) {
        if (tool == entry.tool) {
            SendCommand(entry.line);
            return;
        }
    }
    if (tool == "miStop") {
        const PromptAnswer answer =
            m_parts.prompter.show(Prompt{TITLE, "Are you sure you want to shut down Ostrel running on " + m_host + "?",
                PromptButtons::YesNoCancel, PromptIcon::Question});
        // No and Cancel both leave the monitor running.
        if (answer == PromptAnswer::Yes)
            SendCommand("@@STOP");
    }
}

// Pausing and continuing exclude each other through m_running. That starts as false and is set by
// plain replies, so on a first connection miStart is offered until one arrives. Names not listed
// here are not usable.
bool ServiceController::toolEnabled(const std::string& tool) const
{
    if (tool == "miRefresh")
        return true;
    if (!m_connected)
        return false;
    if (tool == "miPause")
        return m_running;
    if (tool == "miStart")
        return !m_running;
    return tool == "miStatus" || tool == "miShow" || tool == "miHide" || tool == "miStop" || tool == "miLogo";
}

void ServiceController::reconnect()
{
    m_host = hostField;
    m_port = portFromText(portField);
    // Writes the number in use back into the field: an empty field shows 8004 after the click, and
    // "8010.2" shows 8010.
    portField = decimal(m_port);
    if (m_parts.link.connected())
        m_parts.link.disconnect();
    connectNow();
    changed();
}

void ServiceController::connectNow() { m_parts.link.connectTo(m_host, m_port); }

void ServiceController::onConnected(int code, const std::string& description)
{
    if (code == 0) {
        // Saved only after a success, so a mistyped host or port does not replace the last pair
        // that worked.
        saveSetting("SVCControlHost", m_host);
        saveSetting("SVCControlPort", decimal(m_port));
        SetToolbarState(true);
        SendCommand("@HELLO");
    } else {
        ShowStatusText(description);
        box("Error connecting. Ostrel may not be running on the Host/Port specified.", PromptIcon::Critical);
        SetToolbarState(false);
    }
    changed();
}

// Sorts a line by its start: "OK" sets only the second status text, "rST" carries the rows for the
// status window, and anything else is a plain status line. The rows begin at index 4; a line of
// four characters or fewer gives an empty payload, as substr(4) on a bare "rST" would throw.
void ServiceController::onDataIn(const std::string& line, bool cut)
{
    if (line == "OK") {
        m_statusOk = "OK";
    } else if (line.compare(0, 3, "rST") == 0) {
        // The fourth character is the ESC before the first row.
        if (m_parts.showStatusWindow)
            m_parts.showStatusWindow(line.size() > 4 ? line.substr(4) : std::string());
        // The size counts the four leading characters too, so it is the length of the whole line
        // received, not of the rows shown.
        if (cut)
            ShowStatusText("The status reply was cut at " + decimal(int64_t(line.size())) +
                " bytes; the sites after the cut are not shown.");
    } else {
        // Every plain line settles this anew: one containing "[Paused]" enables miStart, and one
        // without it enables miPause.
        m_running = line.find("[Paused]") == std::string::npos;
        ShowStatusText(line);
        SetToolbarState(true);
        if (line == "XXX") {
            box("Ostrel has been shut down.", PromptIcon::Exclamation);
            // The link raises no event for a disconnect asked of it, so onDisconnected will not
            // run and the state has to be reset here.
            m_parts.link.disconnect();
            SetToolbarState(false);
        }
    }
    changed();
}

void ServiceController::onDisconnected(int, const std::string& description)
{
    SetToolbarState(false);
    ShowStatusText(description);
    changed();
}

// Success shows nothing, as a reply comes separately through onDataIn. A failure calls changed()
// itself because ToolClick does not.
void ServiceController::SendCommand(const std::string& text)
{
    if (auto sent = m_parts.link.send(text); !sent) {
        ShowStatusText(sent.error().message);
        changed();
    }
}

// Stores the text only; the window shows it once the caller runs changed(). The same holds for
// SetToolbarState.
void ServiceController::ShowStatusText(const std::string& text) { m_statusText = text; }

void ServiceController::SetToolbarState(bool connected) { m_connected = connected; }

void ServiceController::box(const std::string& text, PromptIcon icon)
{
    m_parts.prompter.show(Prompt{TITLE, text, PromptButtons::Ok, icon});
}

std::string ServiceController::setting(const char* key, const std::string& fallback) const
{
    return core::GetSetting(m_parts.registry, SETTINGS_APP, SETTINGS_SECTION, key, fallback);
}

void ServiceController::saveSetting(const char* key, const std::string& value)
{
    core::SaveSetting(m_parts.registry, SETTINGS_APP, SETTINGS_SECTION, key, value);
}

void ServiceController::changed()
{
    // The callback may be left unset, and calling an empty std::function would throw.
    if (m_parts.changed)
        m_parts.changed();
}

}  // namespace ostrel::svccontrol
