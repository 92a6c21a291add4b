// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback SMTP peer of tests/servers/smtp_server.py and what it received, for the engine's
// mail tests.
#pragma once

#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QJsonObject>

#include <memory>
#include <string>
#include <vector>

namespace ostrel::test {

struct ReceivedMail {
    std::string raw;                    // the DATA bytes as they arrived
    std::vector<std::string> envelope;  // "FROM a", "RCPT b", "AUTH user"
    QJsonObject parsed;                 // Python's reading: headers, subject, parts, defects
};

class SmtpPeer {
public:
    /// `extra` goes to the peer (for example {"--auth", "user:pass"}).
    explicit SmtpPeer(const QStringList& extra = {});
    uint16_t port() const { return m_process->port(); }
    std::string server() const { return "127.0.0.1:" + std::to_string(port()); }
    std::string error() const { return m_process->error(); }
    std::vector<ReceivedMail> received() const;
    /// Waits (running the event loop) until `count` messages have arrived.
    bool waitFor(size_t count) const;

private:
    TempDir m_dir;
    std::unique_ptr<PeerProcess> m_process;
};

/// A self-signed certificate for 127.0.0.1 made with openssl: cert.pem and key.pem in `dir`.
bool makeLoopbackCertificate(const TempDir& dir);
/// A server certificate for `altName` (e.g. "IP:127.0.0.1") signed by a test certificate
/// authority, made with openssl: certificate and key in `<name>-cert.pem` and `<name>-key.pem`.
/// The authority is `<signer>-ca.pem` of an earlier call, or with `signer` empty a new one,
/// `<name>-ca.pem`.
bool makeCaSignedCertificate(
    const TempDir& dir, const std::string& name, const std::string& altName, const std::string& signer = {});

}  // namespace ostrel::test
