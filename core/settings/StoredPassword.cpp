// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and sealing the stored passwords of the settings files; see StoredPassword.h.
#include "StoredPassword.h"

namespace ostrel::core {

std::string openStoredPassword(const platform::PasswordProtection& passwords, std::string_view stored,
    PasswordSeal& seal, ProgramLog& log, std::string_view where)
{
    // Cleared before any return, so nothing of an earlier password survives. `stored` must
    // therefore not point into `seal`.
    seal = PasswordSeal();
    if (stored.empty())
        return {};
    // The seal stays empty here, so the next write finds no stored form to reuse and seals the
    // password.
    if (!platform::PasswordProtection::isSealedForm(stored))
        return std::string(stored);  // a clear password of an older file
    auto clear = passwords.unprotect(stored);
    // Kept before the result is checked, because a form that did not open must also go back to the
    // file.
    seal.stored = std::string(stored);
    if (!clear) {
        seal.unavailable = true;
        log.WriteProgramLog(std::string(where) + ": the stored password cannot be opened (" + clear.error().message +
            "); it is not used and is kept as stored");
        return {};
    }
    seal.openedAs = *clear;
    return std::move(*clear);
}

std::string sealStoredPassword(const platform::PasswordProtection& passwords, const std::string& clear,
    const PasswordSeal& seal, ProgramLog& log, std::string_view where, std::string* unsealed)
{
    // For a password that did not open, empty in memory means untouched. Otherwise there must be a
    // stored form and the text must equal what it opened to, so a password changed and then
    // changed back gets its old form again.
    const bool unchanged = seal.unavailable ? clear.empty() : !seal.stored.empty() && clear == seal.openedAs;
    if (unchanged)
        return seal.stored;
    auto sealed = passwords.protect(clear);
    if (sealed)
        return std::move(*sealed);
    const std::string text = std::string(where) + ": the password cannot be sealed (" + sealed.error().message + "); " +
        (seal.stored.empty() ? "it is not written" : "its previous stored value is kept");
    log.WriteProgramLog(text);
    if (unsealed)
        *unsealed += (unsealed->empty() ? "" : "; ") + text;
    return seal.stored;
}

values::Error unsealedPasswordError(const std::string& unsealed)
{
    return {values::ERR_PATH_ACCESS, "The new password was not saved: " + unsealed};
}

}  // namespace ostrel::core
