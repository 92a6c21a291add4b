// SPDX-License-Identifier: GPL-3.0-or-later
// Definition of the engine's logging category; see EngineLog.h.
#include "EngineLog.h"

namespace ostrel::engine {
Q_LOGGING_CATEGORY(lcEngine, "ostrel.engine", QtInfoMsg)
}  // namespace ostrel::engine
