// SPDX-License-Identifier: GPL-3.0-or-later
// NotificationSender: the three notification calls the exception recorder and the alert actions
// make. The engine's notification sender (engine/frmEmail.h) implements it, so the database
// layer can notify without knowing sockets or Qt; tests use core/fakes/RecordingNotifications.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::core {

/** UI thread only; no call fails towards its caller (failures go to the program log). */
class NotificationSender {
public:
    virtual ~NotificationSender() = default;
    /// Mail `text` at once to `address`, or else batch it for site `site` (1-based, 0 or less
    /// for none) and for the default address.
    virtual void SendEmail(std::string_view text, int32_t site, std::string_view address) = 0;
    /// One SMS request per number of the ";"/","-separated list; empty, or the description of the
    /// failure that stopped it.
    virtual std::string SendSMSMessage(std::string_view numbers, std::string_view text) = 0;
    /// One network message to each host of the ";"/","-separated list.
    virtual void SendNETMessage(std::string_view hosts, std::string_view text) = 0;
};

}  // namespace ostrel::core
