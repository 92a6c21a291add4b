// SPDX-License-Identifier: GPL-3.0-or-later
// See SharedHelpers.h.
#include "SharedHelpers.h"

#include "values/FixedText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ostrel::core {

// Converts colours and times, creates folders, sorts text and hands addresses and help pages to
// the desktop opener, each function working without the others. Text without a valid time gives a
// default or unchanged date, and only EnsureFolder returns an error to its caller.
std::string ColourToHTML(int32_t colour)
{
    if (colour == 0)
        return {};
    char hex[16];
    // For 0xFF this gives "FF", padded to "0000FF" and reordered to "#FF0000".
    std::snprintf(hex, sizeof hex, "%X", static_cast<uint32_t>(colour));
    std::string digits = hex;
    if (digits.size() < 6)
        digits.insert(0, 6 - digits.size(), '0');
    // The digits read BBGGRR; the page wants red, green, blue.
    return "#" + digits.substr(4, 2) + digits.substr(2, 2) + digits.substr(0, 2);
}

values::Result<void> EnsureFolder(const std::filesystem::path& folder)
{
    struct stat st {};
    // A folder that exists but can't be entered falls through to mkdir, which fails and so yields
    // the access error.
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), X_OK) == 0)
        return {};
    if (::mkdir(folder.c_str(), 0777) == 0)
        return {};
    // Saved at once, as building the message could change errno.
    const int err = errno;
    if (err == ENOENT)
        return values::Error{values::ERR_PATH_NOT_FOUND, "Path not found: " + folder.string()};
    return values::Error{
        values::ERR_PATH_ACCESS, "Path/File access error: " + folder.string() + " (" + std::strerror(err) + ")"};
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

values::Date TimeFromString(std::string_view text)
{
    if (auto whole = values::Date::parseTime(text))
        return *whole;
    // A date in front: the time is the word holding the first ":" and what follows it.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return {};
    // Walks back over the hour's digits: in "03-15-04  10:22AM" the colon is at 12 and start stops
    // at 10.
    size_t start = colon;
    while (start > 0 && isDigit(text[start - 1]))
        --start;
    // The hour must begin its word, so "x10:22" is no time.
    if (start > 0 && text[start - 1] != ' ' && text[start - 1] != '\t')
        return {};
    return values::Date::parseTime(text.substr(start)).value_or(values::Date());
}

values::Date DatePlusTime(values::Date date, std::string_view timeText)
{
    const auto time = values::Date::parseTime(timeText);
    return time ? date.addSeconds(time->seconds()) : date;
}

bool OpenURL(platform::UrlOpener& opener, std::string_view address, std::string_view appDomain)
{
    return opener.openWebAddress(address.empty() ? appDomain : address).ok();
}

void ShowHelp(
    platform::UrlOpener& opener, const std::filesystem::path& programFolder, bool serviceMode, std::string& topic)
{
    if (serviceMode)
        return;
    // Changes the caller's string: " setup " becomes "setup.htm", and passing it again would add a
    // second ".htm".
    topic = std::string(values::trim(topic)) + ".htm";
    (void)opener.openLocalFile(programFolder / "help" / topic);
}

void BubbleSortStringArray(std::vector<std::string>& items)
{
    // Each pass leaves the smallest remaining item at i. Writing i + 1 keeps an empty list from
    // wrapping the unsigned size.
    for (size_t i = 0; i + 1 < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
            if (items[j] < items[i])  // std::string compares bytes as unsigned char
                std::swap(items[i], items[j]);
}

}  // namespace ostrel::core
