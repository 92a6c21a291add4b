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
 * protect() (atomically, so two programs starting at once agree on one key; its folder 0700) and
 * read on every use, so a program never holds it longer than one call. A key that is there is
 * never replaced, also when it cannot be read. Owned by the wiring class; any thread.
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

    /// The clear password of a stored value; an error saying why when it does not open (not of
    /// the sealed form, the key missing, unreadable or refused, another machine's value).
    values::Result<std::string> unprotect(std::string_view stored) const;

    /// True when the text has the sealed form (Base64 of a nonce and a box); anything else in a
    /// password's place is a clear password of an older file.
    static bool isSealedForm(std::string_view stored);

private:
    values::Result<std::string> loadOrCreateKey() const;
    /// The key, when it is a regular file of this user with no group or other bits (another user
    /// could otherwise have planted it, or read every password).
    values::Result<std::string> loadKey() const;

    std::filesystem::path m_keyFile;
};

}  // namespace ostrel::platform
