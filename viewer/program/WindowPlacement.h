// SPDX-License-Identifier: GPL-3.0-or-later
// WindowPlacement: a viewer window's frame and the placement kept for it in twips.
#pragma once

#include "viewer/daylists/DayLists.h"

#include <QRect>

namespace ostrel::viewer {

/// Pixels to twips, the unit the placement is kept in.
inline constexpr double TWIPS_PER_PIXEL = 15.0;

inline QRect placementRect(const Placement& place)
{
    return QRect(int(place.left / TWIPS_PER_PIXEL), int(place.top / TWIPS_PER_PIXEL),
        int(place.width / TWIPS_PER_PIXEL), int(place.height / TWIPS_PER_PIXEL));
}

inline Placement placementOf(const QRect& frame)
{
    return Placement{frame.top() * TWIPS_PER_PIXEL, frame.left() * TWIPS_PER_PIXEL, frame.width() * TWIPS_PER_PIXEL,
        frame.height() * TWIPS_PER_PIXEL};
}

}  // namespace ostrel::viewer
