// SPDX-License-Identifier: GPL-3.0-or-later
// SoundPlayer: plays a sound file (an alert's or the new-visitor sound) without waiting for it to
// end. Linux: CanberraSoundPlayer.h (libcanberra; nothing is heard, and nothing fails, without a
// sound server). Tests use platform/fakes/RecordingSoundPlayer.h.
#pragma once

#include <string_view>

namespace ostrel::platform {

/** Plays sounds. Called on the UI thread; never blocks and never fails towards its caller. */
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    /// Starts playing the file; a file that cannot be played is skipped.
    virtual void play(std::string_view file) = 0;
};

}  // namespace ostrel::platform
