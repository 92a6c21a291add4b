// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's designed tools and bands: every tool with its caption, tip and description,
// and every band with the tools it holds in order. This is what the window carries when no saved
// layout exists; the band control (uikit/BandControl.h) builds the menus and bars from it.
#pragma once

#include "uikit/BandControl.h"

#include <vector>

namespace ostrel::console {

/// The designed tools, the ones kept only in the tool list (for customising) included.
const std::vector<uikit::ToolSpec>& designedTools();
/// The designed bands in the control's order.
const std::vector<uikit::BandSpec>& designedBands();

/// The name of the product, for which the update check is offered.
inline constexpr const char* PRODUCT_NAME = "Ostrel";

}  // namespace ostrel::console
