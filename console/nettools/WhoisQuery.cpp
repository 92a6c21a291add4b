// SPDX-License-Identifier: GPL-3.0-or-later
// WhoisQuery: the whois server by top-level domain and the reply's clean-up.
#include "WhoisQuery.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace ostrel::console {
namespace {

// Turns a typed host into a whois lookup and a raw reply into display text. prepare() cuts the
// host at "?", lets Internic() pick the server from the top-level domain and shorten the host in
// place, then replaces the server, and the port if one is given, when an override is set.
// WhoisReplyText() works on the reply alone.
std::string upperTrimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

/// The host from its `labels`-th last label on; the whole host when it has fewer.
std::string lastLabels(const std::string& host, int labels)
{
    size_t cut = std::string::npos;
    for (int dots = 0; dots < labels; ++dots) {
        // A dot at 0 must stop the search, since cut - 1 would wrap round to npos and start it
        // again at the end.
        if (cut == 0)
            return host;
        cut = host.rfind('.', cut == std::string::npos ? std::string::npos : cut - 1);
        if (cut == std::string::npos)
            return host;
    }
    return host.substr(cut + 1);
}

}  // namespace

WhoisServers WhoisServers::fromEnvironment()
{
    WhoisServers servers;
    if (const char* one = std::getenv("OSTREL_WHOIS_SERVER"))
        servers.override = one;
    return servers;
}

bool IsNumericAddress(std::string_view host)
{
    return std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

std::string Internic(std::string& host, const WhoisServers& servers)
{
    // Addresses leave before the shortening, which would cut a four-part address to its last three
    // parts. An empty host counts as numeric too.
    if (IsNumericAddress(host))
        return servers.numeric;
    size_t lastDot = host.rfind('.');
    if (lastDot == std::string::npos)
        return servers.noDot;
    std::string top = upperTrimmed(std::string_view(host).substr(lastDot + 1));
    std::string server = servers.other;
    if (top == "COM" || top == "NET" || top == "ORG" || top == "BIZ")
        server = servers.generic;
    else if (top == "UK")
        server = servers.uk;
    else if (top == "GOV")
        server = servers.gov;
    else if (top == "MIL")
        server = servers.mil;
    // A three-letter top-level domain registers second-level names; the others (co.uk) third-level.
    host = lastLabels(host, top.size() == 3 ? 2 : 3);
    return server;
}

WhoisQuery WhoisQuery::prepare(std::string_view whoisHost, const WhoisServers& servers)
{
    WhoisQuery query;
    query.host = std::string(whoisHost.substr(0, whoisHost.find('?')));
    // Runs even when an override replaces the server, because it also shortens the host.
    query.server = Internic(query.host, servers);
    if (!servers.override.empty()) {
        std::string target = servers.override;
        size_t colon = target.rfind(':');
        // "host:port" or "[v6]:port"; a bare IPv6 address has more than one colon and no brackets.
        if (colon != std::string::npos && (target.find(':') == colon || target.front() == '[')) {
            query.port = std::atoi(target.c_str() + colon + 1);
            target.erase(colon);
        }
        // The brackets go after the port is split off, so "[v6]:4343" leaves the server "v6" and
        // port 4343.
        if (target.size() > 1 && target.front() == '[' && target.back() == ']')
            target = target.substr(1, target.size() - 2);
        query.server = target;
    }
    return query;
}

std::string WhoisReplyText(std::string_view reply)
{
    std::string out;
    out.reserve(reply.size() + reply.size() / 32);
    for (char c : reply) {
        unsigned char u = static_cast<unsigned char>(c);
        // CR counts as a control character and is dropped, so a CR LF in the reply comes out as
        // one CR LF, not CR CR LF.
        if (c == '\n')
            out += "\r\n";
        else if (c == '\t' || (u >= 0x20 && u != 0x7f))
            out += c;
    }
    return out;
}

}  // namespace ostrel::console
