// SPDX-License-Identifier: GPL-3.0-or-later
// The logging category of the shared widgets.
#pragma once

#include <QLoggingCategory>

namespace ostrel::uikit {

Q_DECLARE_LOGGING_CATEGORY(lcUikit)

}  // namespace ostrel::uikit
