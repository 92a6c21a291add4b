// SPDX-License-Identifier: GPL-3.0-or-later
// StoredPassword: one password of a settings file between its sealed form in the file and its
// clear text in memory. The readers open it, the writers seal it; a password that cannot be
// opened is never used (not as a login, not as a clear password of an older file) and goes back
// to the file as it was, and one that cannot be sealed keeps its previous sealed form, so no write
// of the rest of a file ever fails for a password (the writer still reports the password as
// not saved). Nothing here logs or shows a password.
#pragma once

#include "core/ProgramLog.h"

#include "platform/PasswordProtection.h"
#include "values/Result.h"

#include <string>
#include <string_view>

namespace ostrel::core {

/// What a record keeps beside a clear password: the form it was read as and what that opened to.
struct PasswordSeal {
    std::string stored;        // as read from the file; "" for none or a clear value of an older file
    std::string openedAs;      // the clear text `stored` opened to
    bool unavailable = false;  // `stored` did not open: the password is "" in memory until set anew

    bool operator==(const PasswordSeal&) const = default;
};

/// A record's password member, its stored form and the key it is written under.
template <class R>
struct PasswordMember {
    std::string R::*clear;
    PasswordSeal R::*seal;
    const char* key;
};

/// The clear password for a value read from a file. A clear value of an older file is taken as
/// it is (the next write seals it). A sealed value that does not open gives "" and is logged once
/// as "<where>: the stored password cannot be opened (<cause>); it is not used and is kept".
std::string openStoredPassword(const platform::PasswordProtection& passwords, std::string_view stored,
    PasswordSeal& seal, ProgramLog& log, std::string_view where);

/// The form to write for `clear`: the form it was read as while it is unchanged (also one that
/// did not open), else newly sealed. When sealing fails, the previous form (or nothing) is written
/// and the failure logged with its cause; the clear text is never written. A failure is also
/// added to `unsealed` (when given), so the writer can tell its caller the password was not saved.
std::string sealStoredPassword(const platform::PasswordProtection& passwords, const std::string& clear,
    const PasswordSeal& seal, ProgramLog& log, std::string_view where, std::string* unsealed = nullptr);

/// The failure a writer returns after writing a file in which the passwords named in `unsealed`
/// kept their previous stored form: the rest of the file was written.
values::Error unsealedPasswordError(const std::string& unsealed);

}  // namespace ostrel::core
