// SPDX-License-Identifier: GPL-3.0-or-later
// UrlOpener: hands an address or one of the system's own files to the desktop's default handler
// (the browser). Text that came from outside (referrers, pages, list cells) goes only through
// openWebAddress, which opens nothing but absolute http and https addresses; help pages and other
// files the system ships go through openLocalFile. Linux: XdgUrlOpener.h.
#pragma once

#include "values/Result.h"

#include <filesystem>
#include <string_view>

namespace ostrel::platform {

/// True for an absolute http or https address: "http://" or "https://" (scheme in any case), a
/// host, and no blanks or control characters anywhere. file:, javascript:, mailto:, bare host
/// names and paths are not web addresses.
bool isWebAddress(std::string_view text);

/** Opens addresses and files with the desktop's handler. Called on the UI thread. */
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    /// Opens an http/https address; anything else is refused with error 5 and nothing runs.
    virtual values::Result<void> openWebAddress(std::string_view address) = 0;
    /// Opens an existing file given by its absolute path (help pages, reports the system wrote).
    virtual values::Result<void> openLocalFile(const std::filesystem::path& file) = 0;
};

/// Error number of a refused address or file (the runtime's "Invalid procedure call").
inline constexpr int ERR_REFUSED_ADDRESS = values::ERR_BAD_CALL;

}  // namespace ostrel::platform
