// SPDX-License-Identifier: GPL-3.0-or-later
// CanberraSoundPlayer: SoundPlayer over libcanberra. The context is opened at the first sound, so
// a program that never plays one never talks to a sound server.
#pragma once

#include "SoundPlayer.h"

struct ca_context;

namespace ostrel::platform {

class CanberraSoundPlayer final : public SoundPlayer {
public:
    CanberraSoundPlayer() = default;
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    void play(std::string_view file) override;

private:
    ca_context* m_context = nullptr;
    bool m_failed = false;  // no sound system: stop trying
};

}  // namespace ostrel::platform
