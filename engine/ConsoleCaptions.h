// SPDX-License-Identifier: GPL-3.0-or-later
// ConsoleCaptions: the texts the engine writes into the main window outside its grids: the
// caption over the grids, the texts of the site tree's nodes and the status band's DNS item.
// The window implements it; a service without a window and the tests use a recorder
// (engine/fakes/RecordingCaptions.h).
#pragma once

#include <string_view>

namespace ostrel::engine {

/** Main thread only; never fails (a node that does not exist is ignored). */
class ConsoleCaptions {
public:
    virtual ~ConsoleCaptions() = default;
    /// The caption over the grids (the counters of the selected site or of all sites).
    virtual void setCaption(std::string_view text) = 0;
    /// The text of the site tree node with this key ("lf" and the site number).
    virtual void setTreeNodeText(std::string_view key, std::string_view text) = 0;
    /// The status band's DNS item: the pending reverse look-ups, or empty when there are none.
    virtual void setPendingDnsText(std::string_view text) = 0;
};

}  // namespace ostrel::engine
