// SPDX-License-Identifier: GPL-3.0-or-later
// SqlLogin: one log-in to a SQL Server and out again over TDS (FreeTDS db-lib), the whole of what
// the SQL Server check and the options dialog's "Test Login" ask of the server. Plain C++; the
// call blocks for up to its time-out, so the monitor runs it on a worker thread (SqlLoginWorker).
// The password goes to db-lib only: no outcome, trace or log line ever carries it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace ostrel::dialogs {

struct SqlLoginTarget {
    /// SQLServerName: "host", "host:port", "host,port", "host\instance"; "(local)" and "." name
    /// this machine.
    std::string serverName;
    /// SQLServerAuth: the server trusts the system's own log-in (Kerberos); no user or password
    /// is sent.
    bool windowsAuthentication = true;
    std::string userName;  // SQLServerUser
    std::string password;  // SQLServerPass
    /// How long the connection and the log-in together may take.
    std::chrono::seconds timeout{15};
};

struct SqlLoginOutcome {
    bool ok = false;
    /// On success the log-in name of the connection, on failure the reason ("Login failed for
    /// user 'sa'.", "Unable to connect: Adaptive Server is unavailable or does not exist").
    std::string message;
};

/// The host name db-lib is given for a server text.
std::string tdsServerName(std::string_view serverName);

/// Logs in to the server and out again. Safe on any thread; concurrent calls run one at a time.
SqlLoginOutcome loginAndOut(const SqlLoginTarget& target);

}  // namespace ostrel::dialogs
