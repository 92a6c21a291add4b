// SPDX-License-Identifier: GPL-3.0-or-later
// ConnectionTest: what each connection test of the options dialog hands back to its window, and
// the texts they end with. Plain C++.
#pragma once

#include "platform/Prompter.h"

#include <optional>
#include <string>

namespace ostrel::dialogs {

struct ConnectionTestOutcome {
    bool ok = false;
    /// The box the window shows, titled already; none when the trace says it all.
    std::optional<platform::Prompt> box;
};

inline ConnectionTestOutcome testOutcome(bool ok, const std::string& title, std::string text, platform::PromptIcon icon)
{
    return {ok, platform::Prompt{title, std::move(text), platform::PromptButtons::Ok, icon, 0}};
}

/// The box of "Test Login" for the SQL Server check's outcome.
inline ConnectionTestOutcome sqlTestOutcome(bool ok, const std::string& message, const std::string& title)
{
    return ok ? testOutcome(true, title, "Logged In & Out OK: " + message, platform::PromptIcon::Information)
              : testOutcome(false, title, "Failed To Login: " + message + "\r\n\r\nAn exception has been raised.",
                    platform::PromptIcon::Critical);
}

}  // namespace ostrel::dialogs
