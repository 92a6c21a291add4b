// SPDX-License-Identifier: GPL-3.0-or-later
// ImageFiles: the pictures of the program folder's "Images" folder that the web server serves
// without a login. A request path is resolved only inside that folder: percent-decoded, no NUL
// and no ".." segment, each name matched without regard to case, no link leading out, a regular
// file of at most 8 MiB.
#pragma once

#include "values/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::webaccess {

// Pictures for pages are small; anything larger is not a page picture.
inline constexpr uintmax_t MAX_IMAGE_BYTES = 8 * 1024 * 1024;

/// The file a request path names inside `imagesFolder`, or nothing (the 404 reply).
std::optional<std::filesystem::path> ResolveImageFile(
    const std::filesystem::path& imagesFolder, std::string_view requestPath);

/// The MIME type of a picture by the extension of its request path: "GIF" image/gif, "JPG"
/// image/jpeg, "BMP" image/bmp; empty for any other.
std::string ImageType(std::string_view requestPath);

/// The whole file as bytes, or the description of the failure.
values::Result<std::string> ReadImageFile(const std::filesystem::path& file);

}  // namespace ostrel::webaccess
