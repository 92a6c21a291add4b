// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's Qt logging category "ostrel.engine": diagnostics for developers (socket and
// libcurl trouble, protocol traces). What users must see goes to the program log instead.
#pragma once

#include <QLoggingCategory>

namespace ostrel::engine {
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
}  // namespace ostrel::engine
