// SPDX-License-Identifier: GPL-3.0-or-later
// ServiceInstaller: the monitor made a systemd service. The unit is the project's own
// (dist/ostrel20.service.in), pointed at the running executable and program folder and run as the
// service user or a named account; it is written to /etc/systemd/system and enabled for an
// automatic start. The installer never starts the service: this monitor holds the data folder.
//
// OSTREL_SYSTEMD_ROOT names another root folder (systemctl --root), where the unit is installed
// offline; tests use it.
#pragma once

#include "values/Result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::console {

/// What the written unit says.
struct ServiceUnit {
    std::string executable;
    std::string programFolder;
    std::string description;  ///< the service's display name
    std::string user;         ///< the account the monitor runs as
    std::string group;        ///< that account's group
};

/// The unit file: the template with its lines for the program, folder, account and name replaced.
std::string buildServiceUnit(std::string_view unitTemplate, const ServiceUnit& unit);

/// The service user of the project's sysusers file, the account "SYSTEM" stands for.
inline constexpr const char* SERVICE_USER = "ostrel";
/// The unit's name; `systemctl stop ostrel20` and the journal's identifier use it.
inline constexpr const char* SERVICE_UNIT = "ostrel20.service";

class ServiceInstaller {
public:
    /// The root folder: "/" for the running system, else OSTREL_SYSTEMD_ROOT.
    static std::filesystem::path systemRoot();
    explicit ServiceInstaller(std::filesystem::path root = systemRoot());

    std::filesystem::path unitPath() const;
    /// True when the installer's unit is there.
    bool installed() const;
    /// Writes the unit (replacing one that is there) and, when `automatic`, enables it.
    [[nodiscard]] values::Result<void> install(const std::string& unitText, bool automatic);
    /// Disables and removes the unit; nothing is left behind.
    [[nodiscard]] values::Result<void> remove();
    /// Whether this process may install: root, or another root folder than the system's.
    bool permitted() const;

private:
    values::Result<void> systemctl(std::initializer_list<std::string> arguments) const;
    bool offline() const { return m_root != "/"; }

    std::filesystem::path m_root;
};

/// The unit template built into the program.
std::string serviceUnitTemplate();

}  // namespace ostrel::console
