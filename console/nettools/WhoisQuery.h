// SPDX-License-Identifier: GPL-3.0-or-later
// WhoisQuery: what the whois window asks and shows: the host cut at "?", the registry's server
// chosen by the host's top-level domain (the host shortened to its registrable domain on the way),
// and the reply made fit to show. Plain C++; the query itself is WhoisClient's.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::console {

/// The whois servers by registry, in one place. `override` (from OSTREL_WHOIS_SERVER, "host" or
/// "host:port") sends every query to one server instead: tests point it at a loopback peer.
struct WhoisServers {
    std::string numeric = "whois.ripe.net";      ///< addresses: the European regional registry
    std::string noDot = "whois.iana.org";        ///< names without a dot
    std::string generic = "whois.internic.net";  ///< COM, NET, ORG, BIZ
    std::string uk = "whois.nic.uk";
    std::string gov = "whois.dotgov.gov";
    std::string mil = "whois.nic.mil";
    std::string other = "whois.ripe.net";
    std::string override;

    /// The servers, with the override read from the environment.
    static WhoisServers fromEnvironment();
};

/// True when every character is a digit or a dot (the empty text too).
bool IsNumericAddress(std::string_view host);

/// The server for the host; shortens `host` to its last two labels under a three-letter top-level
/// domain, else to its last three.
std::string Internic(std::string& host, const WhoisServers& servers);

/// One lookup's texts, as the window shows them.
struct WhoisQuery {
    std::string host;    ///< after the cut and the shortening
    std::string server;  ///< host name of the whois server (the override when set)
    int port = 43;       ///< RFC 3912: whois over TCP port 43

    /// Prepares the lookup of `whoisHost` (the host cut before its first "?").
    static WhoisQuery prepare(std::string_view whoisHost, const WhoisServers& servers);
    std::string caption() const { return "Who Is: " + host; }
    std::string status() const { return "Connecting to " + host; }
};

/// The reply as shown: control characters but TAB and line ends removed, every LF made CR LF.
std::string WhoisReplyText(std::string_view reply);

/// What the reply box shows when the query fails.
inline constexpr const char* WHOIS_FAILED = "An error occurred.";

}  // namespace ostrel::console
