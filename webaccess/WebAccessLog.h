// SPDX-License-Identifier: GPL-3.0-or-later
// The web access's Qt logging category "ostrel.webaccess": diagnostics for developers (socket
// trouble, refused requests). What users must see goes to the program log instead.
#pragma once

#include <QLoggingCategory>

namespace ostrel::webaccess {
Q_DECLARE_LOGGING_CATEGORY(lcWebAccess)
}  // namespace ostrel::webaccess
