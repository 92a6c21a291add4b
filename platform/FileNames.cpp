// SPDX-License-Identifier: GPL-3.0-or-later
// Case-insensitive lookup of file names; see FileNames.h.
#include "FileNames.h"

#include "values/FixedText.h"

#include <set>

namespace ostrel::platform {

std::filesystem::path findFileNoCase(const std::filesystem::path& folder, std::string_view name)
{
    const std::filesystem::path exact = folder / std::string(name);
    std::error_code ec;
    if (std::filesystem::exists(exact, ec))
        return exact;
    std::set<std::string> matches;  // sorted, so the choice does not depend on the folder's order
    // Stepped with an error code: a folder that changes or fails while it is read ends the
    // search instead of throwing out of a settings read or write.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entryName = it->path().filename().string();
        if (values::equalsNoCase(entryName, name))
            matches.insert(entryName);
    }
    return matches.empty() ? exact : folder / *matches.begin();
}

std::string safeFileName(std::string_view name, size_t maxBytes)
{
    if (name.size() > maxBytes) {
        size_t cut = maxBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a UTF-8 sequence
        name = name.substr(0, cut);
    }
    if (name.empty() || name == "." || name == "..")
        return std::string(1, '_');
    std::string safe(name);
    for (char& c : safe) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            c = '_';
    }
    return safe;
}

}  // namespace ostrel::platform
