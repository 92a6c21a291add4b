// SPDX-License-Identifier: GPL-3.0-or-later
// frmService: the service installer dialog, and ServiceInstall, what its "Install" does: the
// refusals, the account, the old installation removed, the unit written and enabled for an
// automatic start, and the closing message. systemd needs no password for a service's account,
// so the dialog has no password boxes.
#pragma once

#include "ServiceInstaller.h"

#include "core/registry/Branding.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;

namespace ostrel::platform {
class Prompter;
}

namespace ostrel::console {

struct ServiceInstallChoices {
    bool automatic = true;      ///< "Start The Service Automatically"
    bool systemAccount = true;  ///< "Use &System Account"
    std::string account = "SYSTEM";
};

struct ServiceInstallParts {
    ServiceInstaller& installer;
    platform::Prompter& prompter;
    core::Branding branding;
    std::function<bool()> serviceMode;
    std::string executable;     ///< the running monitor
    std::string programFolder;  ///< its program folder
    /// The group of an account, nullopt when the account does not exist.
    std::function<std::optional<std::string>(const std::string& account)> groupOf;
};

/// The primary group of a local account, from the system's user database.
std::optional<std::string> localAccountGroup(const std::string& account);

class ServiceInstall {
public:
    explicit ServiceInstall(ServiceInstallParts parts) : m_parts(std::move(parts)) {}
    /// "Install": true when the dialog closes (installed or not), false when it stays open.
    bool install(const ServiceInstallChoices& choices);
    std::string caption() const;
    std::string note() const;

private:
    void say(const std::string& text, int icon);

    ServiceInstallParts m_parts;
};

/** The dialog, modal over the main window; each use is a new dialog. */
class frmService final : public QDialog {
    Q_OBJECT
public:
    explicit frmService(ServiceInstall& install, QWidget* parent = nullptr);

    QCheckBox& automaticBox() { return *m_chkAuto; }
    QCheckBox& systemBox() { return *m_chkSystem; }
    QLineEdit& accountField() { return *m_txtAccount; }
    void onInstall();

private:
    ServiceInstall& m_install;
    QCheckBox* m_chkAuto;
    QCheckBox* m_chkSystem;
    QLineEdit* m_txtAccount;
};

}  // namespace ostrel::console
