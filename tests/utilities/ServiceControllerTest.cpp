// SPDX-License-Identifier: GPL-3.0-or-later
// The service controller's main-window model over a recording link: the start check of the
// service flag, the settings it starts from and keeps, the port field, the connection states, the
// lines each tool sends and what each form of reply changes.
#include "utilities/svccontrol/ServiceController.h"

#include "core/registry/RegSettings.h"
#include "core/registry/RegistryStore.h"
#include "platform/fakes/RecordingPrompter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ostrel;
using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;
using svccontrol::ServiceController;

namespace {

// A link that records what the model asks of it and never opens a socket. It reports nothing by
// itself: connectTo notes the attempt and leaves the link down, so a test raises `up` and calls
// onConnected, onDataIn or onDisconnected on the model to play the network's part.
struct RecordingLink final : svccontrol::ControllerLink {
    std::vector<std::string> attempts;  ///< "host:port"
    std::vector<std::string> sent;
    // Set by the tests, cleared by disconnect. Both connected() and send() go by it, so it decides
    // whether a line counts as sent.
    bool up = false;
    int disconnects = 0;
    svccontrol::ControllerLinkEvents* events = nullptr;

    void setEvents(svccontrol::ControllerLinkEvents* e) override { events = e; }
    void connectTo(const std::string& host, int64_t port) override
    {
        // Host and port are joined as they are, without brackets around an IPv6 address: "::1" and
        // 8100 give "::1:8100".
        attempts.push_back(host + ":" + std::to_string(port));
    }
    bool connected() const override { return up; }
    void disconnect() override
    {
        up = false;
        ++disconnects;
    }
    values::Result<void> send(std::string_view text) override
    {
        // A line refused here is not recorded, so `sent` holds just what went out over a raised
        // link. The error text matters too, since the model shows it as its status.
        if (!up)
            return values::Error{values::ERR_BAD_CALL, "Not connected"};
        sent.emplace_back(text);
        return {};
    }
};

// The model with all it depends on. The order of the members counts: the store needs the folders,
// the registry the store, and the model is handed the registry, prompter and link, so it is built
// last and destroyed first.
struct Controller {
    test::TempDir dir;
    core::RegistryStore store{dir / "machine", dir / "user"};
    core::cRegistry registry{store};
    platform::RecordingPrompter prompter;
    RecordingLink link;
    std::vector<std::string> payloads;
    // The callback keeps `this`, so a Controller has to stay where it was built; the tests make
    // one per case and don't copy or move it.
    ServiceController model{{registry, prompter, link, [this](const std::string& p) { payloads.push_back(p); }, {}}};

    explicit Controller(const char* serviceRunning = "True")
    {
        // A null pointer leaves the flag out of the registry altogether, which is a different case
        // from an empty string. The flag has to be there before Load, which checks it.
        if (serviceRunning)
            core::SaveRegSetting(registry, "Ostrel", "Settings", "ServiceRunning", std::string(serviceRunning));
    }
    // "(none)" comes back for a key that was never saved, so a test can tell that from a value
    // saved as empty.
    std::string setting(const char* key) { return core::GetSetting(registry, "ostrel", "Settings", key, "(none)"); }
    void connect()
    {
        // The link goes up before the success is reported, because onConnected answers with @HELLO
        // and send would refuse it on a link that is down.
        link.up = true;
        model.onConnected(0, {});
    }
    // The enabled state of the tools in a fixed order that NONE, RUNNING and PAUSED share. Pause
    // is the sixth entry and Start the seventh; a tool added or moved here must be moved in those
    // three as well.
    std::vector<bool> enabled()
    {
        std::vector<bool> states;
        for (const char* tool : {"miStatus", "miShow", "miHide", "miStop", "miLogo", "miPause", "miStart"})
            states.push_back(model.toolEnabled(tool));
        return states;
    }
};

const std::vector<bool> NONE = {false, false, false, false, false, false, false};
// RUNNING and PAUSED differ in the last two entries alone: a running monitor can be paused, a
// paused one continued.
const std::vector<bool> RUNNING = {true, true, true, true, true, true, false};
const std::vector<bool> PAUSED = {true, true, true, true, true, false, true};

}  // namespace

TEST(ServiceController, StartsOnlyWhenTheServiceFlagIsExactlyTrue)
{
    // The element type is spelled out because a bare braced list mixing string literals and
    // nullptr has no common type to deduce.
    for (const char* flag : std::vector<const char*>{"true", "False", "TRUE", "", " True", nullptr}) {
        SCOPED_TRACE(flag ? flag : "(missing)");
        Controller c(flag);
        EXPECT_FALSE(c.model.Load());
        ASSERT_EQ(c.prompter.shown.size(), 1u);
        EXPECT_EQ(c.prompter.shown[0].text,
            "The Service Controller only needs to be used when Ostrel is running as a service.");
        EXPECT_EQ(c.prompter.shown[0].title, "Ostrel Service Controller");
        EXPECT_EQ(c.prompter.shown[0].icon, PromptIcon::Information);
        // The refusal comes before any connection: Load returns false without having asked the
        // link for one.
        EXPECT_TRUE(c.link.attempts.empty());
    }
    Controller c("True");
    EXPECT_TRUE(c.model.Load());
    EXPECT_TRUE(c.prompter.shown.empty());
}

TEST(ServiceController, FirstStartConnectsToLocalhost8004AtPosition1000)
{
    Controller c;
    ASSERT_TRUE(c.model.Load());
    // Load itself starts connecting, with the defaults for settings that are not there.
    EXPECT_EQ(c.link.attempts, (std::vector<std::string>{"LOCALHOST:8004"}));
    EXPECT_EQ(c.model.hostField, "LOCALHOST");
    EXPECT_EQ(c.model.portField, "8004");
    EXPECT_EQ(c.model.top(), 1000);
    EXPECT_EQ(c.model.left(), 1000);
    // An attempt under way is not yet a connection, so no tool is offered.
    EXPECT_EQ(c.enabled(), NONE);
    // Nothing is kept before a connection succeeds.
    EXPECT_EQ(c.setting("SVCControlHost"), "(none)");
}

TEST(ServiceController, StartsFromTheSavedSettingsAndKeepsPlacementAtUnload)
{
    Controller c;
    core::SaveSetting(c.registry, "ostrel", "Settings", "SVCControlHost", "::1");
    core::SaveSetting(c.registry, "ostrel", "Settings", "SVCControlPort", "8100");
    core::SaveSetting(c.registry, "ostrel", "Settings", "SVCControlTop", "2400");
    core::SaveSetting(c.registry, "ostrel", "Settings", "SVCControlLeft", "left");
    ASSERT_TRUE(c.model.Load());
    EXPECT_EQ(c.link.attempts, (std::vector<std::string>{"::1:8100"}));
    EXPECT_EQ(c.model.top(), 2400);
    EXPECT_EQ(c.model.left(), std::nullopt);  // not a number: the window stays where it is
    // Top comes first, then left: 150 replaces the saved 2400 and 300 replaces the text that was
    // no number.
    c.model.Unload(150, 300);
    EXPECT_EQ(c.setting("SVCControlTop"), "150");
    EXPECT_EQ(c.setting("SVCControlLeft"), "300");
    EXPECT_EQ(c.link.disconnects, 1);
}

// The field is trimmed and rounded to a whole number, and the number used is written back to it.
// Empty text, text that is no number and zero all give 8004. Numbers outside the range of ports go
// to the link unchanged, such as 70000 and -5, and 1e30, too large for a 64-bit integer, becomes
// -1.
TEST(ServiceController, ReconnectReadsThePortField)
{
    // clang-format off
    const struct { const char* typed; const char* attempt; const char* shown; } CASES[] = {
        {"", "h:8004", "8004"}, {"  8100 ", "h:8100", "8100"}, {"abc", "h:8004", "8004"}, {"0", "h:8004", "8004"},
        {"8100.6", "h:8101", "8101"}, {"70000", "h:70000", "70000"}, {"-5", "h:-5", "-5"}, {"1e30", "h:-1", "-1"},
    };
    // clang-format on
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.typed);
        Controller controller;
        ASSERT_TRUE(controller.model.Load());
        // The fields are typed after Load, which fills them from the settings.
        controller.model.hostField = "h";
        controller.model.portField = c.typed;
        controller.model.ToolClick("miRefresh");
        // The last attempt is the one to look at, since Load has already made one to
        // LOCALHOST:8004.
        EXPECT_EQ(controller.link.attempts.back(), c.attempt);
        EXPECT_EQ(controller.model.portField, c.shown);
    }
}

TEST(ServiceController, ConnectionSavesHostAndPortAndSaysHello)
{
    Controller c;
    ASSERT_TRUE(c.model.Load());
    c.model.hostField = "monitor.example";
    c.model.portField = "8200";
    c.link.up = true;  // connected before: the reconnect drops it first
    c.model.ToolClick("miRefresh");
    EXPECT_EQ(c.link.disconnects, 1);
    c.connect();
    // What is saved is the host and port of the connection that succeeded, here the typed ones.
    EXPECT_EQ(c.setting("SVCControlHost"), "monitor.example");
    EXPECT_EQ(c.setting("SVCControlPort"), "8200");
    EXPECT_EQ(c.link.sent, (std::vector<std::string>{"@HELLO"}));
    // Connected and not yet told: Continue is offered.
    EXPECT_EQ(c.enabled(), PAUSED);
}

TEST(ServiceController, FailedConnectionSaysSoAndKeepsNothing)
{
    Controller c;
    ASSERT_TRUE(c.model.Load());
    // A code other than 0 means failure. Its text becomes the status, while the box shows a fixed
    // message of its own.
    c.model.onConnected(2, "Connection refused");
    EXPECT_EQ(c.model.statusText(), "Connection refused");
    ASSERT_EQ(c.prompter.shown.size(), 1u);
    EXPECT_EQ(c.prompter.shown[0].text, "Error connecting. Ostrel may not be running on the Host/Port specified.");
    EXPECT_EQ(c.prompter.shown[0].icon, PromptIcon::Critical);
    EXPECT_EQ(c.enabled(), NONE);
    // The settings are written on success alone, so a failed try does not replace a host and port
    // kept earlier.
    EXPECT_EQ(c.setting("SVCControlPort"), "(none)");
}

TEST(ServiceController, RepliesSetTheStateByTheirForm)
{
    Controller c;
    ASSERT_TRUE(c.model.Load());
    c.connect();
    c.model.onDataIn("Form1 [Running]", false);
    EXPECT_EQ(c.model.statusText(), "Form1 [Running]");
    EXPECT_EQ(c.enabled(), RUNNING);
    c.model.onDataIn("Form1 [Paused]", false);
    EXPECT_EQ(c.model.statusText(), "Form1 [Paused]");
    EXPECT_EQ(c.enabled(), PAUSED);
    // "OK" goes to a field of its own and leaves both the status text and the offered tools as the
    // last state reply set them.
    c.model.onDataIn("OK", false);
    EXPECT_EQ(c.model.statusOk(), "OK");
    EXPECT_EQ(c.model.statusText(), "Form1 [Paused]");
    EXPECT_EQ(c.enabled(), PAUSED);
    // The payload is what follows "rST" and its first ESC; later ESCs are part of it. A hex escape
    // takes in all hex digits after it, so "\x1b" can be followed directly by M or a space but not
    // by a letter from A to F.
    c.model.onDataIn("rST\x1bMain\x1b 1\x1b", false);
    EXPECT_EQ(c.payloads, (std::vector<std::string>{"Main\x1b 1\x1b"}));
    // A reply without any payload is still handed on, as an empty string.
    c.model.onDataIn("rST", false);
    EXPECT_EQ(c.payloads.back(), "");
    EXPECT_EQ(c.model.statusText(), "Form1 [Paused]");
    // A status reply cut by the link is shown as far as it came, and the cut is told.
    c.model.onDataIn("rST\x1bMain\x1b 1\x1b\x1b\x1b\x1b\x1b\nSh", true);
    EXPECT_NE(c.model.statusText().find("cut"), std::string::npos) << c.model.statusText();
}

TEST(ServiceController, ShutDownReplyLeavesXxxAndDisconnects)
{
    Controller c;
    ASSERT_TRUE(c.model.Load());
    c.connect();
    c.model.onDataIn("XXX", false);
    ASSERT_EQ(c.prompter.shown.size(), 1u);
    EXPECT_EQ(c.prompter.shown[0].text, "Ostrel has been shut down.");
    EXPECT_EQ(c.prompter.shown[0].icon, PromptIcon::Exclamation);
    // The raw reply stays as the status text; the readable message is in the box. The model drops
    // the link itself, without waiting for the other side to close it.
    EXPECT_EQ(c.model.statusText(), "XXX");
    EXPECT_EQ(c.enabled(), NONE);
    EXPECT_FALSE(c.link.up);
}

TEST(ServiceController, ToolsSendTheirLinesAndStopAsksFirst)
{
    Controller c;
    ASSERT_TRUE(c.model.Load());
    c.connect();
    // Six clicks add five lines, because miLogo sends nothing. ToolClick does not go by
    // toolEnabled: Pause is not offered right after connecting, yet its click sends @PAUSE.
    for (const char* tool : {"miStatus", "miShow", "miHide", "miPause", "miStart", "miLogo"})
        c.model.ToolClick(tool);
    // No and Cancel both keep the monitor running. Three questions therefore leave a single @@STOP
    // in the list.
    for (PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Cancel, PromptAnswer::Yes}) {
        c.prompter.answers.push_back(answer);
        // The question has to name the host that is connected, LOCALHOST, and not what has been
        // typed into the field since.
        c.model.hostField = "typed but not connected";
        c.model.ToolClick("miStop");
    }
    EXPECT_EQ(c.link.sent,
        (std::vector<std::string>{"@HELLO", "@STATUS", "@SHOW", "@HIDE", "@PAUSE", "@CONTINUE", "@@STOP"}));
    ASSERT_EQ(c.prompter.shown.size(), 3u);
    EXPECT_EQ(c.prompter.shown[0].text, "Are you sure you want to shut down Ostrel running on LOCALHOST?");
    EXPECT_EQ(c.prompter.shown[0].buttons, PromptButtons::YesNoCancel);
}

TEST(ServiceController, FailedSendAndClosedConnectionAreShown)
{
    Controller c;
    ASSERT_TRUE(c.model.Load());
    c.connect();
    // The link goes down without telling the model, so the click still tries to send and the
    // link's error becomes the status. The closing is reported after that and replaces the text.
    c.link.up = false;
    c.model.ToolClick("miStatus");
    EXPECT_EQ(c.model.statusText(), "Not connected");
    c.model.onDisconnected(2, "The remote host closed the connection");
    EXPECT_EQ(c.model.statusText(), "The remote host closed the connection");
    EXPECT_EQ(c.enabled(), NONE);
}
