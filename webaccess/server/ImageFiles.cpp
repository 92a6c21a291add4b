// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures resolved inside the Images folder; see ImageFiles.h.
#include "ImageFiles.h"

#include "platform/AtomicFile.h"
#include "values/FixedText.h"
#include "webaccess/server/UrlDecode.h"

#include <algorithm>

namespace ostrel::webaccess {
namespace fs = std::filesystem;

namespace {

/// The entry of `folder` named `name`: exactly, else the first whose name matches without regard
/// to case (pages were written for a file system that ignores case).
std::optional<fs::path> findEntry(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    if (fs::exists(fs::symlink_status(folder / name, error)))
        return folder / name;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (values::equalsNoCase(it->path().filename().string(), name))
            return it->path();
    }
    return std::nullopt;
}

bool inside(const fs::path& file, const fs::path& folder)
{
    auto [folderEnd, fileAt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return folderEnd == folder.end() && fileAt != file.end();
}

}  // namespace

std::optional<fs::path> ResolveImageFile(const fs::path& imagesFolder, std::string_view requestPath)
{
    std::string path = PercentDecode(requestPath);
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    std::replace(path.begin(), path.end(), '\\', '/');
    fs::path file = imagesFolder;
    for (std::string_view part : values::split(path, "/")) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        auto entry = findEntry(file, std::string(part));
        if (!entry)
            return std::nullopt;
        file = *entry;
    }
    // A link may point anywhere: only what lies inside the folder once links are followed counts.
    std::error_code error;
    const fs::path real = fs::canonical(file, error);
    const fs::path root = fs::canonical(imagesFolder, error);
    if (error || !inside(real, root))
        return std::nullopt;
    const fs::file_status status = fs::status(real, error);
    if (error || !fs::is_regular_file(status) || fs::file_size(real, error) > MAX_IMAGE_BYTES || error)
        return std::nullopt;
    return real;
}

std::string ImageType(std::string_view requestPath)
{
    const size_t dot = requestPath.rfind('.');
    const std::string extension =
        dot == std::string_view::npos ? std::string() : values::toUpper(requestPath.substr(dot + 1));
    if (extension == "GIF")
        return "image/gif";
    if (extension == "JPG")
        return "image/jpeg";
    if (extension == "BMP")
        return "image/bmp";
    return {};
}

values::Result<std::string> ReadImageFile(const fs::path& file)
{
    auto bytes = platform::readWholeFile(file);
    if (!bytes)
        return bytes.error();
    if (!bytes.value())
        return values::Error{values::ERR_FILE_NOT_FOUND, "File not found"};
    if (bytes.value()->size() > MAX_IMAGE_BYTES)  // grew since it was resolved
        return values::Error{values::ERR_PATH_ACCESS, "Path/File access error"};
    return std::move(*bytes.value());
}

}  // namespace ostrel::webaccess
