// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: a private scratch folder for the process and a way to stop on a
// broken property with a message (abort() is what libFuzzer records as a finding).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::fuzz {

/// A folder of this process under the system's temporary folder, made on first use.
inline const std::filesystem::path& scratch()
{
    static const std::filesystem::path folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "ostrel-fuzz-XXXXXX").string();
        if (!::mkdtemp(name.data()))
            std::abort();
        return std::filesystem::path(name);
    }();
    return folder;
}

/// Stops the run when a property does not hold.
inline void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

/// The input split at `separator`, empty parts kept.
inline std::vector<std::string> splitInput(std::string_view input, char separator)
{
    std::vector<std::string> parts;
    for (;;) {
        const size_t at = input.find(separator);
        parts.emplace_back(input.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        input.remove_prefix(at + 1);
    }
}

}  // namespace ostrel::fuzz
