// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingEventLog: an EventLog for tests that keeps every entry with its level.
#pragma once

#include "platform/EventLog.h"

#include <string>
#include <vector>

namespace ostrel::platform {

class RecordingEventLog final : public EventLog {
public:
    struct Entry {
        std::string text;
        EventLevel level;
        bool operator==(const Entry&) const = default;
    };

    void write(std::string_view text, EventLevel level) override { entries.push_back({std::string(text), level}); }

    std::vector<Entry> entries;
};

}  // namespace ostrel::platform
