// SPDX-License-Identifier: GPL-3.0-or-later
// ClientSessions: the 100 client slots of the web server, each holding one logged-on client's
// session. A login is bound to a random token that the client keeps in a cookie, never to its
// address or connection; a client that has not logged on holds no slot, so idle connections
// cannot take them all.
//
// A slot's life:
//   free    -> open(): a new token, LastRequest now (a login that passed)
//   held    -> find() with its token: the same slot, unless LastRequest is more than 5 minutes
//              back, which ends the session (the login is discarded at the next request)
//   held    -> end(): log-off, a failed login, or expiry; the token is forgotten and the slot free
//   A held slot whose LastRequest is more than 10 minutes back may be taken by open() as well.
// Minutes count minute boundaries crossed (10:00:59 to 10:06:00 is 6).
#pragma once

#include "values/Date.h"
#include "webaccess/WebClient.h"

#include <array>
#include <string>
#include <string_view>

namespace ostrel::webaccess {

struct ClientSession {
    /// 32 hex digits (128 random bits); empty while the slot is free.
    std::string Token;
    bool Bound = false;  ///< ever held a session
    bool LoggedOn = false;
    bool AllSites = false;
    bool IsWAP = false;
    std::string UserName;
    std::string Password;
    values::Date LastRequest;
};

/** Plain data, UI thread. */
class ClientSessions {
public:
    // Minutes after the last page request: a login lapses, and a slot can be taken by another.
    static constexpr int LOGIN_MINUTES = 5;
    static constexpr int SLOT_IDLE_MINUTES = 10;

    /// The slot (1 to 100) of a live session with this token, or 0. A session whose last page
    /// request is more than LOGIN_MINUTES back is ended here and gives 0.
    int find(std::string_view token, values::Date now);
    /// A slot for a new login with a new token and LastRequest `now`, or 0 when every slot holds
    /// a session used in the last SLOT_IDLE_MINUTES. `previous` (a slot or 0) is ended first.
    int open(int previous, values::Date now);
    /// Ends the session of a slot: the token is forgotten, the login fields cleared.
    void end(int slot);

    ClientSession& slot(int number) { return m_slots.at(size_t(number - 1)); }
    const ClientSession& slot(int number) const { return m_slots.at(size_t(number - 1)); }

private:
    std::array<ClientSession, WEB_CLIENT_SLOTS> m_slots;
};

}  // namespace ostrel::webaccess
