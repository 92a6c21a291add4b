// SPDX-License-Identifier: GPL-3.0-or-later
// VisitorPages: the pages grid shows the pages of one visitor, the one in the visitors grid's
// current row; the line decoder asks here whether a new page row is that visitor's (the main
// window filters the grid when another visitor is selected). Plain data over the main grids.
#pragma once

#include "MainGrids.h"

#include <string>

namespace ostrel::core {

/// The key of the visitor in the visitors grid's current row; "@", which is no visitor's key,
/// when no row is current.
std::string selectedVisitorKey(const MainGrids& grids);

}  // namespace ostrel::core
