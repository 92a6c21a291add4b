// SPDX-License-Identifier: GPL-3.0-or-later
// CaptionsRelay: the engine's caption sink while the main window may or may not exist. The live
// grids are built before the window and outlive it (a service has none); the relay passes their
// texts on to the window once it is there and drops them before.
#pragma once

#include "engine/ConsoleCaptions.h"

namespace ostrel::console {

/** Main thread only; the target must outlive its time as target. */
class CaptionsRelay final : public engine::ConsoleCaptions {
public:
    void setTarget(engine::ConsoleCaptions* target) { m_target = target; }
    void setCaption(std::string_view text) override
    {
        if (m_target)
            m_target->setCaption(text);
    }
    void setTreeNodeText(std::string_view key, std::string_view text) override
    {
        if (m_target)
            m_target->setTreeNodeText(key, text);
    }
    void setPendingDnsText(std::string_view text) override
    {
        if (m_target)
            m_target->setPendingDnsText(text);
    }

private:
    engine::ConsoleCaptions* m_target = nullptr;
};

}  // namespace ostrel::console
