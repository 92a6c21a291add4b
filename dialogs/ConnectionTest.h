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

}  // namespace ostrel::dialogs
