// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingSoundPlayer: a SoundPlayer for tests that plays nothing and keeps each file asked for.
#pragma once

#include "platform/SoundPlayer.h"

#include <string>
#include <vector>

namespace ostrel::platform {

class RecordingSoundPlayer final : public SoundPlayer {
public:
    void play(std::string_view file) override { played.emplace_back(file); }

    std::vector<std::string> played;
};

}  // namespace ostrel::platform
