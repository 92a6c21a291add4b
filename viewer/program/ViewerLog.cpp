// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewerLog.h"

namespace ostrel::viewer {

Q_LOGGING_CATEGORY(lcViewer, "ostrel.viewer")

}  // namespace ostrel::viewer
