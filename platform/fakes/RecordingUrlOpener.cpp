// SPDX-License-Identifier: GPL-3.0-or-later
// See RecordingUrlOpener.h.
#include "RecordingUrlOpener.h"

namespace ostrel::platform {

// Checks each request before recording it: a refused web address goes into its own list, while a
// file path that is not absolute is refused with the same error code and leaves no record.
values::Result<void> RecordingUrlOpener::openWebAddress(std::string_view address)
{
    if (!isWebAddress(address)) {
        refusedAddresses.emplace_back(address);
        return values::Error{ERR_REFUSED_ADDRESS, "Not a web address"};
    }
    openedAddresses.emplace_back(address);
    return {};
}

values::Result<void> RecordingUrlOpener::openLocalFile(const std::filesystem::path& file)
{
    if (!file.is_absolute())
        return values::Error{ERR_REFUSED_ADDRESS, "Not an absolute path"};
    openedFiles.push_back(file);
    return {};
}

}  // namespace ostrel::platform
