// SPDX-License-Identifier: GPL-3.0-or-later
// See FtpUrl.h.
#include "FtpUrl.h"

#include "values/FixedText.h"

#include <algorithm>
#include <cstdint>

namespace ostrel::engine {

bool ftpHasControl(std::string_view text)
{
    for (char c : text) {
        // Without the cast, a signed char would make UTF-8 bytes negative and so count them as
        // control characters.
        if (uint8_t(c) < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

std::string ftpServerUrl(std::string_view domain)
{
    std::string text(values::trim(domain));
    if (values::toLower(text.substr(0, 6)) == "ftp://")
        text.erase(0, 6);
    // Only one slash is dropped, so "host//" still holds one and is refused below.
    if (!text.empty() && text.back() == '/')
        text.pop_back();
    if (text.empty() || ftpHasControl(text) || text.find_first_of("/\\@ ?#") != std::string::npos)
        return {};
    // Two or more colons cannot be host:port, so "::1" becomes "[::1]" while "host:21" stays as it
    // is.
    if (text.front() != '[' && std::count(text.begin(), text.end(), ':') > 1)
        text = "[" + text + "]";
    return "ftp://" + text;
}

std::string ftpFolderPath(CURL* easy, std::string_view folder)
{
    std::string path;
    if (folder.starts_with('/'))
        path = "%2F";
    size_t at = 0;
    while (at <= folder.size()) {
        const size_t slash = std::min(folder.find('/', at), folder.size());
        const std::string_view part = folder.substr(at, slash - at);
        if (!part.empty()) {
            char* escaped = curl_easy_escape(easy, part.data(), int(part.size()));
            // No slash follows the root marker: "/logs//web" gives "%2Flogs/web/", its empty part
            // skipped.
            if (!path.empty() && path != "%2F")
                path += '/';
            path += escaped ? escaped : "";
            curl_free(escaped);
        }
        at = slash + 1;
    }
    // The closing slash marks a directory to libcurl and lets setUp append a file name directly.
    return path.empty() ? path : path + "/";
}

}  // namespace ostrel::engine
