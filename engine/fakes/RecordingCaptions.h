// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingCaptions: ConsoleCaptions for tests and windowless runs. Keeps the latest caption,
// every caption written, and the latest text of each tree node.
#pragma once

#include "engine/ConsoleCaptions.h"

#include <map>
#include <string>
#include <vector>

namespace ostrel::engine {

class RecordingCaptions final : public ConsoleCaptions {
public:
    void setCaption(std::string_view text) override;
    void setTreeNodeText(std::string_view key, std::string_view text) override;
    void setPendingDnsText(std::string_view text) override;

    std::string caption;                           ///< the latest caption
    std::vector<std::string> captions;             ///< every caption, in order
    std::map<std::string, std::string> treeTexts;  ///< node key -> latest text
    std::string pendingDns;                        ///< the latest DNS item text
};

}  // namespace ostrel::engine
