// SPDX-License-Identifier: GPL-3.0-or-later
// XdgUrlOpener: UrlOpener through xdg-open, started by a ProcessLauncher with the address as its
// one argument (never a shell line).
#pragma once

#include "ProcessLauncher.h"
#include "UrlOpener.h"

#include <string>

namespace ostrel::platform {

/**
 * Opens addresses and files with xdg-open. Does not wait for the handler; the launcher reaps it.
 * Owned by the wiring class with the launcher it was given; UI thread only.
 */
class XdgUrlOpener final : public UrlOpener {
public:
    explicit XdgUrlOpener(ProcessLauncher& launcher, std::string program = "xdg-open");

    values::Result<void> openWebAddress(std::string_view address) override;
    values::Result<void> openLocalFile(const std::filesystem::path& file) override;

private:
    values::Result<void> run(std::string argument);

    ProcessLauncher& m_launcher;
    std::string m_program;
};

}  // namespace ostrel::platform
