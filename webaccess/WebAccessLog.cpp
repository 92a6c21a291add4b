// SPDX-License-Identifier: GPL-3.0-or-later
// Definition of the web access's logging category; see WebAccessLog.h.
#include "WebAccessLog.h"

namespace ostrel::webaccess {
Q_LOGGING_CATEGORY(lcWebAccess, "ostrel.webaccess", QtInfoMsg)
}  // namespace ostrel::webaccess
