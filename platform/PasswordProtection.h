// SPDX-License-Identifier: GPL-3.0-or-later
// PasswordProtection: how stored passwords are kept out of clear text in the settings and sites
// files. A password is sealed with libsodium's crypto_secretbox under a 32-byte machine key kept
// in a file of its own (mode 0600) beside the machine store; the stored form is
// Base64(nonce || box). Nothing here logs or shows a password, clear or sealed.
#pragma once

#include "values/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::platform {

/**
 * Seals and opens stored passwords with the machine key. The key file is made on the first
 * protect() (atomically, so two programs starting at once agree on one key) and read on every
 * use, so a program never holds it longer than one call. Owned by the wiring class; any thread.
 */
class PasswordProtection {
public:
    static constexpr const char* KEY_FILE_NAME = "machine.key";

    /// `machineStore`: the folder of the machine store; the key file lies in it.
    explicit PasswordProtection(std::filesystem::path machineStore);

    const std::filesystem::path& keyFile() const { return m_keyFile; }

    /// The stored form of a password; the empty text for an empty password (there is nothing to
    /// hide). An error, and never the clear text, when the key cannot be made or read.
    values::Result<std::string> protect(std::string_view clear) const;

    /// The clear password of a stored value, or nullopt when the value is not one this machine
    /// sealed (a clear password from an older file, another machine's value, damage).
    std::optional<std::string> unprotect(std::string_view stored) const;

    /// What a reader keeps in memory for a stored value: the opened password, or, for a value
    /// that does not open, the value itself, taken as a clear password of an older file (the next
    /// write seals it).
    std::string openOrKeep(std::string_view stored) const;

private:
    values::Result<std::string> loadOrCreateKey() const;
    std::optional<std::string> loadKey() const;

    std::filesystem::path m_keyFile;
};

}  // namespace ostrel::platform
