// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingCaptions.h"

namespace ostrel::engine {

// Keeps in memory what a console would show: captions pile up in order, while a tree node's text
// and the DNS text replace the previous one.
void RecordingCaptions::setCaption(std::string_view text)
{
    caption = std::string(text);
    captions.push_back(caption);
}

void RecordingCaptions::setTreeNodeText(std::string_view key, std::string_view text)
{
    treeTexts[std::string(key)] = std::string(text);
}

void RecordingCaptions::setPendingDnsText(std::string_view text) { pendingDns = std::string(text); }

}  // namespace ostrel::engine
