// SPDX-License-Identifier: GPL-3.0-or-later
// Session slots and their tokens; see ClientSessions.h.
#include "ClientSessions.h"

#include <sodium.h>

namespace ostrel::webaccess {
namespace {

// Hands out numbered session slots, each tied to a random token. Opening a session fills the first
// free slot with a new token, finding one maps a token back to its slot number, and ending one
// clears the slot. Slots count from 1, so 0 means none.
std::string newToken()
{
    // sodium_init is idempotent; it only picks the fastest implementations.
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

// An empty held token matches nothing, so cleared slots cannot be found. The sizes must agree
// first because sodium_memcmp reads that many bytes from both.
bool sameToken(const std::string& held, std::string_view given)
{
    return !held.empty() && held.size() == given.size() && sodium_memcmp(held.data(), given.data(), held.size()) == 0;
}

}  // namespace

int ClientSessions::find(std::string_view token, values::Date now)
{
    for (int number = 1; number <= WEB_CLIENT_SLOTS; ++number) {
        ClientSession& session = slot(number);
        if (!sameToken(session.Token, token))
            continue;
        // An expired login is ended during the lookup, so its token stops matching at once.
        if (!session.LastRequest.isZero() && values::Date::minutesBetween(session.LastRequest, now) > LOGIN_MINUTES) {
            end(number);
            return 0;
        }
        return number;
    }
    return 0;
}

int ClientSessions::open(int previous, values::Date now)
{
    if (previous > 0)
        end(previous);
    for (int number = 1; number <= WEB_CLIENT_SLOTS; ++number) {
        ClientSession& session = slot(number);
        const bool free = !session.Bound || session.Token.empty() ||
            values::Date::minutesBetween(session.LastRequest, now) > SLOT_IDLE_MINUTES;
        if (!free)
            continue;
        session = ClientSession{};
        session.Bound = true;
        session.Token = newToken();
        session.LastRequest = now;
        return number;
    }
    return 0;
}

// Keeps Bound but clears the token, which is enough for open to reuse the slot.
void ClientSessions::end(int number)
{
    ClientSession& session = slot(number);
    const bool bound = session.Bound;
    session = ClientSession{};
    session.Bound = bound;
}

}  // namespace ostrel::webaccess
