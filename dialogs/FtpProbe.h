// SPDX-License-Identifier: GPL-3.0-or-later
// FtpProbe: the FTP test of the new-site wizard: log on, change to the folder, list the entries
// that match the mask, send HELP, log off, reporting the dialogue, the entries and an error as
// they come. The wizard knows only this interface; CurlFtpProbe.h is the monitor's own FTP
// client (libcurl) behind it. Nothing here logs or keeps the password.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ostrel::dialogs {

struct FtpProbeRequest {
    std::string host, user, password, path, mask;
    bool passive = true;
    int timeoutSeconds = 15;  ///< for each operation
};

struct FtpProbeEvents {
    /// The protocol trail: 0 a command sent, 1 a reply line, 2 information.
    std::function<void(int direction, std::string_view text)> trail;
    /// One listed entry: its listing line, its name, whether it is a folder.
    std::function<void(std::string_view line, std::string_view name, bool isFolder)> dirEntry;
    /// The failure that ended the test.
    std::function<void(int code, std::string_view description)> error;
};

class FtpProbe {
public:
    virtual ~FtpProbe() = default;
    /// True when every step succeeded; false at the first failure, after the error event.
    virtual bool run(const FtpProbeRequest& request, const FtpProbeEvents& events) = 0;
};

}  // namespace ostrel::dialogs
