// SPDX-License-Identifier: GPL-3.0-or-later
// TempDir: a fresh folder under the test's temporary root, removed with everything in it when the
// object goes away. Tests put data folders, program folders and stores here.
#pragma once

#include <filesystem>
#include <string>

namespace ostrel::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    /// The folder with a trailing "/", as the system spells folder settings.
    std::string folder() const { return m_path.string() + "/"; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

    /// Writes a file below the folder (parents created) and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;
    /// Whole contents of a file, or "" when it is missing.
    static std::string read(const std::filesystem::path& file);

private:
    std::filesystem::path m_path;
};

}  // namespace ostrel::test
