// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers of the pictures in the window's image list that the grids and the site tree refer to.
// The engine puts them into grid cells and tree nodes; the window's image list draws them.
#pragma once

namespace ostrel::core {

inline constexpr int PICTURE_SCANNING = 1;  ///< a site's node while its scan runs
inline constexpr int PICTURE_FIRST_VISIT = 3;
inline constexpr int PICTURE_IDLE = 4;
inline constexpr int PICTURE_RETURNING = 5;
inline constexpr int PICTURE_EXPLORER = 7;
inline constexpr int PICTURE_NETSCAPE = 8;
inline constexpr int PICTURE_ALL_SITES = 9;
inline constexpr int PICTURE_SPIDER = 10;
inline constexpr int PICTURE_ERROR_STATUS = 12;  ///< latest hit answered with a status above 400
inline constexpr int PICTURE_SITES_FOLDER = 13;
inline constexpr int PICTURE_SITE = 14;
inline constexpr int PICTURE_ROOT = 16;
inline constexpr int PICTURE_FRIENDLY = 17;  ///< the user named the visitor
inline constexpr int PICTURE_OPERA = 18;
inline constexpr int PICTURE_GROUP = 19;         ///< joined to a visit through a DNS group mask
inline constexpr int PICTURE_HACKER = 22;        ///< hack level above 3
inline constexpr int PICTURE_PROXY_SITE = 23;    ///< a site logged by a proxy server (outgoing requests)
inline constexpr int PICTURE_CLUSTER_SITE = 24;  ///< a site that reads several log folders

}  // namespace ostrel::core
