// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's Qt logging category "ostrel.viewer": diagnostics for developers. What users must
// see goes to a box or to QVM.LOG through ViewerReporter.
#pragma once

#include <QLoggingCategory>

namespace ostrel::viewer {

Q_DECLARE_LOGGING_CATEGORY(lcViewer)

}  // namespace ostrel::viewer
