// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's command words and replies; see ControllerCommands.h.
#include "ControllerCommands.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

namespace ostrel::webaccess {
namespace {

// Answers one controller line with a reply text or none, plus a flag that asks for the shut-down.
// onLine applies the login rule first, then the two query words that any admitted peer may use,
// and last the words kept for a local peer. Nothing is stored between lines: both reply builders
// read the live parts on the spot. The shut-down is not run here, because the caller must get the
// reply out before it.
constexpr char ESC = 27;
constexpr char LF = 10;

/// The controller splits the reply at ESC, LF and the line end: a name must not carry them.
std::string fieldText(std::string_view text)
{
    std::string field;
    for (char c : text)
        if (c != ESC && c != LF && c != '\r')
            field.push_back(c);
    return field;
}

}  // namespace

std::string ControllerCommands::helloReply() const
{
    return std::string(CAPTION) + (m_parts.paused() ? " [Paused]" : " [Running]");
}

std::string ControllerCommands::statusReply() const
{
    std::string reply = "rST";
    reply += ESC;
    for (const core::SiteRecord& site : m_parts.sites.Sites) {
        if (site.Deleted)
            continue;
        reply += fieldText(site.Name);
        if (site.Paused)
            reply += " (Paused) ";
        reply += ESC;
        // The order of the four counts is part of the wire format. Str puts a blank before a
        // number that is not negative, so 3 goes out as " 3".
        for (int32_t count : {site.CurrentVisitors, site.DayAlerts, site.DaySpiders, site.DayExceptions}) {
            reply += values::Str(count);
            reply += ESC;
        }
        reply += values::Format(site.LastReadDateTime, "Short Date") + " " +
            values::Format(site.LastReadDateTime, "hh:mm:ss");
        reply += ESC;
        reply += LF;
    }
    return reply;
}

ControllerCommands::Answer ControllerCommands::onLine(std::string_view line, bool local, bool loginOn)
{
    if (line.empty() || line.front() != '@' || (loginOn && !local))
        return {};
    std::string_view word = line.substr(1);
    // Words after the first blank are ignored: "@status now" is read as STATUS.
    if (const size_t blank = word.find(' '); blank != std::string_view::npos)
        word = word.substr(0, blank);
    const std::string command = values::toUpper(word);
    if (command == "HELLO")
        return {helloReply()};
    if (command == "STATUS")
        return {statusReply()};
    if (!local)
        return {};
    // clang-format off
    const struct { const char* word; const std::function<void()>& act; } actions[] = {
        {"SHOW", m_parts.show}, {"HIDE", m_parts.hide}, {"PAUSE", m_parts.pause}, {"CONTINUE", m_parts.resume},
    };
    // clang-format on
    for (const auto& action : actions) {
        if (command == action.word) {
            if (action.act)
                action.act();
            return {"OK"};
        }
    }
    // One "@" was cut off above, so "@@STOP" arrives here as "@STOP".
    if (command == "@STOP")
        return {"XXX", true};
    return {};
}

}  // namespace ostrel::webaccess
