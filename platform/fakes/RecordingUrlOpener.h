// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingUrlOpener: a UrlOpener for tests that opens nothing. It keeps the rule of the real
// opener (only http/https addresses are opened) so callers are tested against the same contract,
// and records what was opened and what was refused.
#pragma once

#include "platform/UrlOpener.h"

#include <string>
#include <vector>

namespace ostrel::platform {

class RecordingUrlOpener final : public UrlOpener {
public:
    values::Result<void> openWebAddress(std::string_view address) override;
    values::Result<void> openLocalFile(const std::filesystem::path& file) override;

    std::vector<std::string> openedAddresses;
    std::vector<std::string> refusedAddresses;
    std::vector<std::filesystem::path> openedFiles;
};

}  // namespace ostrel::platform
