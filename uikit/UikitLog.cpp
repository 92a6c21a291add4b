// SPDX-License-Identifier: GPL-3.0-or-later
#include "UikitLog.h"

namespace ostrel::uikit {

Q_LOGGING_CATEGORY(lcUikit, "ostrel.uikit")

}  // namespace ostrel::uikit
