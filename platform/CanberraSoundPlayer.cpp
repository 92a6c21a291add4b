// SPDX-License-Identifier: GPL-3.0-or-later
// CanberraSoundPlayer; see CanberraSoundPlayer.h.
#include "CanberraSoundPlayer.h"

#include <canberra.h>

#include <string>

namespace ostrel::platform {

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    if (m_context)
        ca_context_destroy(m_context);
}

void CanberraSoundPlayer::play(std::string_view file)
{
    if (file.empty() || m_failed)
        return;
    if (!m_context) {
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            m_failed = true;
            return;
        }
    }
    // ca_context_play returns at once; the sound server plays the file on its own.
    const std::string path(file);
    ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), nullptr);
}

}  // namespace ostrel::platform
