// SPDX-License-Identifier: GPL-3.0-or-later
// Recording notification sender for tests; see RecordingNotifications.h.
#include "RecordingNotifications.h"

namespace ostrel::core {

// Turns each send into one entry of a shared list, so a test can check order across the three
// kinds; nothing is sent.
void RecordingNotifications::SendEmail(std::string_view text, int32_t site, std::string_view address)
{
    calls.push_back({"email", std::string(text), std::string(address), site});
}

std::string RecordingNotifications::SendSMSMessage(std::string_view numbers, std::string_view text)
{
    // Recorded before answering, so a call is kept whatever result the test set; site 0 means none
    // was given.
    calls.push_back({"sms", std::string(text), std::string(numbers), 0});
    return smsResult;
}

void RecordingNotifications::SendNETMessage(std::string_view hosts, std::string_view text)
{
    calls.push_back({"net", std::string(text), std::string(hosts), 0});
}

}  // namespace ostrel::core
