// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingNotifications: a NotificationSender for tests that keeps every call in order and
// answers SendSMSMessage with a result the test sets.
#pragma once

#include "core/visits/NotificationSender.h"

#include <string>
#include <vector>

namespace ostrel::core {

class RecordingNotifications final : public NotificationSender {
public:
    struct Call {
        std::string kind;  // "email", "sms" or "net"
        std::string text;
        std::string to;    // address, numbers or hosts
        int32_t site = 0;  // e-mail only
        bool operator==(const Call&) const = default;
    };

    void SendEmail(std::string_view text, int32_t site, std::string_view address) override;
    std::string SendSMSMessage(std::string_view numbers, std::string_view text) override;
    void SendNETMessage(std::string_view hosts, std::string_view text) override;

    std::vector<Call> calls;
    std::string smsResult;  ///< what SendSMSMessage answers
};

}  // namespace ostrel::core
