// SPDX-License-Identifier: GPL-3.0-or-later
// A program folder with its sites file, a site table, the console state and recording boxes, as
// the site dialogs are handed them by the monitor; the sites file is written by the real writer.
#pragma once

#include "dialogs/DialogParts.h"
#include "dialogs/FtpProbe.h"

#include "core/fakes/RecordingConsole.h"
#include "core/settings/SitesFile.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::dialogs::test {

class DialogsFixture : public ::testing::Test {
protected:
    ostrel::test::TempDir program, data, machine, logs;
    platform::FakeClock clock;
    core::ProgramLog log{data.path(), clock};
    platform::PasswordProtection passwords{machine.path()};
    core::SettingsFiles files{program.path(), "Ostrel", passwords, log};
    platform::RecordingPrompter prompter;
    core::RecordingConsole console;
    core::MainWindowState state;
    core::ErrorReporter errors{log, prompter, console, [this] { return state.ServiceMode; }, "Ostrel"};
    core::SiteTable sites;
    int treeRebuilt = 0;
    int touchStarted = 0;
    DialogParts parts{sites, state, prompter, errors, clock, core::Branding{}, program.path(),
        [this] { return core::WriteINI(files, sites); }, [](std::string_view) { return std::string(); },
        [this] { ++touchStarted; }, [] {}, [this] { ++treeRebuilt; }, false};

    std::string sitesFile() const { return ostrel::test::TempDir::read(program / "OSTREL.INI"); }
    /// The texts of the boxes shown so far, then forgets them.
    std::vector<std::string> boxes()
    {
        std::vector<std::string> texts;
        for (const platform::Prompt& p : prompter.shown)
            texts.push_back(p.text);
        prompter.shown.clear();
        return texts;
    }
    /// A text written with LF line ends, as the sites file holds it with CR LF.
    static std::string crlf(std::string text)
    {
        std::string out;
        for (char c : text) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        return out;
    }
    static std::string replaced(std::string text, const std::string& from, const std::string& to)
    {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }
};

/// An FTP test that answers from a script: the events it sends and whether each run succeeds.
class ScriptedFtp final : public FtpProbe {
public:
    std::vector<bool> outcomes;  ///< one per run, in order; true once they are used up
    std::vector<FtpProbeRequest> requests;
    std::vector<std::string> entries = {"access.log"};

    bool run(const FtpProbeRequest& request, const FtpProbeEvents& events) override
    {
        requests.push_back(request);
        const bool ok = requests.size() > outcomes.size() || outcomes[requests.size() - 1];
        events.trail(0, "USER " + request.user);
        events.trail(0, "PASS " + request.password);
        if (!ok) {
            events.error(530, "Login incorrect.");
            return false;
        }
        for (const std::string& name : entries)
            events.dirEntry("-rw-r--r-- 1 u g 10 Dec 17 16:51 " + name, name, false);
        return true;
    }
};

}  // namespace ostrel::dialogs::test
