// SPDX-License-Identifier: GPL-3.0-or-later
// The notification sender wired as the monitor wires it, over two sites and a data folder of its
// own, for the sender's tests and its fault tests.
#pragma once

#include "SmtpPeer.h"
#include "engine/notify/frmEmail.h"

#include "core/fakes/RecordingConsole.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"

#include <QJsonArray>

#include <string>
#include <utility>

namespace ostrel::test {

struct NotifySender {
    NotifySender()
    {
        settings.EmailSubject = "Message From Ostrel";
        settings.EmailFrom = "Ostrel <monitor@example.org>";
        state.VersionText = "2.0.001";
        for (const char* name : {"www", "shop"}) {
            core::SiteRecord site;
            site.Name = name;
            sites.Sites.push_back(site);
        }
        sender.setSmsConnectTimeout(std::chrono::seconds(5));
        QObject::connect(&sender, &engine::frmEmail::pendingEmailChanged, [this](bool visible, const QString& caption) {
            tool = {visible, caption.toStdString()};
        });
        QObject::connect(&sender, &engine::frmEmail::mailSettled, [this] { ++settled; });
    }
    std::string qvmLog() const { return TempDir::read(data / "QVM.LOG"); }
    /// Runs the event loop until the mail of this cycle has gone or has been held back.
    bool waitSettled(int count = 1)
    {
        return waitUntil([&] { return settled >= count; });
    }

    TempDir data;
    core::GlobalSettings settings;
    core::SiteTable sites;
    core::MainWindowState state;
    platform::FakeClock clock{*values::Date::fromParts(2025, 7, 1, 9, 5, 3)};
    core::ProgramLog log{data.path(), clock};
    platform::RecordingPrompter prompter;
    core::RecordingConsole console;
    core::ErrorReporter errors{log, prompter, console, [this] { return state.ServiceMode; }, "Ostrel"};
    engine::frmEmail sender{settings, sites, state, log, errors, clock};
    std::pair<bool, std::string> tool{false, ""};
    int settled = 0;
};

inline std::string bodyOf(const ReceivedMail& mail, int part = 0)
{
    return mail.parsed["parts"].toArray().at(part).toObject()["content"].toString().toStdString();
}

inline std::string subjectOf(const ReceivedMail& mail) { return mail.parsed["subject"].toString().toStdString(); }

/// How often `needle` occurs in `text`.
inline size_t occurrences(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

}  // namespace ostrel::test
