// SPDX-License-Identifier: GPL-3.0-or-later
// CurlFtpProbe: the new-site wizard's FTP test through the monitor's own FTP client (libcurl on
// the Qt event loop, as engine/ftp): one log-on, the change to the folder and LIST in one
// transfer, then HELP, and the connection dropped. The window's events keep running while it
// waits (a nested loop), each operation bounded by the request's time-out. The trail it reports
// masks the argument of PASS; it logs nothing itself.
#pragma once

#include "FtpProbe.h"

namespace ostrel::dialogs {

class CurlFtpProbe final : public FtpProbe {
public:
    /// `caFile`: extra trusted certificates (PEM) for a server that offers TLS; empty: the system's.
    explicit CurlFtpProbe(std::string caFile = {}) : m_caFile(std::move(caFile)) {}
    bool run(const FtpProbeRequest& request, const FtpProbeEvents& events) override;

private:
    std::string m_caFile;
};

}  // namespace ostrel::dialogs
