// SPDX-License-Identifier: GPL-3.0-or-later
// Web addresses and local files opened with xdg-open; see XdgUrlOpener.h and UrlOpener.h.
#include "XdgUrlOpener.h"

#include "values/FixedText.h"

#include <algorithm>
#include <system_error>

namespace ostrel::platform {

// Checks an address or a file, then starts the opener program with it as the single argument. Both
// public methods end in run(), which checks nothing itself, so each has to validate first. Success
// means only that the program was started, not that anything was shown.
bool isWebAddress(std::string_view text)
{
    // The cast keeps UTF-8 bytes, negative where char is signed, from counting as <= 0x20.
    const bool controlOrBlank = std::any_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
    if (controlOrBlank)
        return false;
    size_t hostAt = 0;
    if (values::startsWithNoCase(text, "http://"))
        hostAt = 7;
    else if (values::startsWithNoCase(text, "https://"))
        hostAt = 8;
    else
        return false;
    // RFC 3986 3.2: the authority ends at the first "/", "?" or "#"; it must not be empty.
    return hostAt < text.size() && text[hostAt] != '/' && text[hostAt] != '?' && text[hostAt] != '#';
}

XdgUrlOpener::XdgUrlOpener(ProcessLauncher& launcher, std::string program)
    : m_launcher(launcher), m_program(std::move(program))
{}

values::Result<void> XdgUrlOpener::openWebAddress(std::string_view address)
{
    if (!isWebAddress(address))
        return values::Error{ERR_REFUSED_ADDRESS, "Not a web address: " + values::replaceControlChars(address)};
    return run(std::string(address));
}

values::Result<void> XdgUrlOpener::openLocalFile(const std::filesystem::path& file)
{
    std::error_code ec;
    // With ec, a file that cannot be examined yields false instead of an exception.
    if (!file.is_absolute() || !std::filesystem::is_regular_file(file, ec))
        return values::Error{ERR_FILE_NOT_FOUND, "File not found: " + file.string()};
    return run(file.string());
}

values::Result<void> XdgUrlOpener::run(std::string argument)
{
    auto started = m_launcher.start({m_program, {std::move(argument)}, {}, {}});
    if (!started)
        return started.error();
    return {};
}

}  // namespace ostrel::platform
