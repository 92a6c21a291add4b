// SPDX-License-Identifier: GPL-3.0-or-later
// frmService: the service installer's steps and its dialog.
#include "frmService.h"

#include "platform/Prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace ostrel::console {
namespace {

// Checks the installer's preconditions, builds the unit and reports the outcome, with a small
// dialog on top that gathers the choices. onInstall() copies the widgets into a
// ServiceInstallChoices and hands it to ServiceInstall::install(), which refuses in turn a running
// service, missing rights and an unknown account, removes an installed unit, then writes the new
// one. Its messages go through say() to the prompter, and its result tells the dialog whether to
// close.
QString qs(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

enum Icon { INFORMATION, EXCLAMATION, CRITICAL };

}  // namespace

// Looks the account up by name, then its primary group by id. An unknown account gives nullopt,
// while a group id without a name gives its number as text, so 1005 becomes "1005".
std::optional<std::string> localAccountGroup(const std::string& account)
{
    // getpwnam_r puts the strings that entry points to in this buffer, so it must live as long as
    // entry is read.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing account can be reported as success with a null result, so both are tested.
    if (getpwnam_r(account.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    group groupEntry{};
    group* groupFound = nullptr;
    std::vector<char> groupBuffer(16384);
    if (getgrgid_r(found->pw_gid, &groupEntry, groupBuffer.data(), groupBuffer.size(), &groupFound) != 0 || !groupFound)
        return std::to_string(found->pw_gid);
    return std::string(groupFound->gr_name);
}

std::string ServiceInstall::caption() const
{
    return core::ReplaceAppPlaceholders("Install [APPTITLE] Service", m_parts.branding);
}

std::string ServiceInstall::note() const
{
    return core::ReplaceAppPlaceholders(
        "Note: [APPTITLE] will not be able to access log files on network shares using the SYSTEM account.",
        m_parts.branding);
}

void ServiceInstall::say(const std::string& text, int icon)
{
    platform::Prompt prompt;
    prompt.title = m_parts.branding.AppTitle;
    prompt.text = text;
    prompt.icon = icon == INFORMATION ? platform::PromptIcon::Information
        : icon == EXCLAMATION         ? platform::PromptIcon::Exclamation
                                      : platform::PromptIcon::Critical;
    m_parts.prompter.show(prompt);
}

bool ServiceInstall::install(const ServiceInstallChoices& choices)
{
    // Without a serviceMode callback the service counts as not running.
    if (m_parts.serviceMode && m_parts.serviceMode()) {
        say("The Service is currently running. Please stop the Service before selecting this option.", EXCLAMATION);
        return false;
    }
    // Nothing is written without the rights to finish: no half-installed service.
    if (!m_parts.installer.permitted()) {
        say(core::ReplaceAppPlaceholders("Installing the Service needs root rights. Close [APPTITLE], start it as root "
                                         "(sudo " +
                    m_parts.executable + ") and choose this option again.",
                m_parts.branding),
            EXCLAMATION);
        return false;
    }
    // Surrounding spaces must go before the lookup, as this same text becomes User= in the unit.
    std::string account = trimmed(choices.account);
    ServiceUnit unit;
    unit.executable = m_parts.executable;
    unit.programFolder = m_parts.programFolder;
    unit.description = core::ReplaceAppPlaceholders("[APPTITLE] Web Site Monitor", m_parts.branding);
    unit.user = unit.group = SERVICE_USER;
    // The system account is the service's own user; any other account must exist here (local
    // accounts have no domain part to add).
    if (!choices.systemAccount && upper(account) != "SYSTEM") {
        // Reached only with the box clear and a name other than SYSTEM in any letter case, so
        // "system" typed by hand still gets the service user. Without a groupOf callback no
        // account can be confirmed and each one is refused.
        std::optional<std::string> group = m_parts.groupOf ? m_parts.groupOf(account) : std::nullopt;
        if (account.empty() || !group) {
            say("The account " + account + " does not exist on this computer.", EXCLAMATION);
            return false;
        }
        unit.user = account;
        unit.group = *group;
    }
    // The refusals above come first, so a mistyped account leaves an existing service as it was.
    // Removing also disables the old unit: install() can enable but not disable, so a former
    // automatic start would otherwise outlast a cleared box.
    if (m_parts.installer.installed()) {
        if (auto removed = m_parts.installer.remove(); !removed) {
            say("Error installing service. " + removed.error().message, CRITICAL);
            return false;
        }
    }
    std::string text = buildServiceUnit(serviceUnitTemplate(), unit);
    if (auto done = m_parts.installer.install(text, choices.automatic); !done) {
        say("Error installing service. " + done.error().message, CRITICAL);
        return false;
    }
    // Looks for the unit file on disk again. Its presence does not mean the service runs, hence
    // the request to start it.
    if (!m_parts.installer.installed())
        say("The Service was NOT installed.", CRITICAL);
    else
        say("Service Installed Successfully. Close " + m_parts.branding.AppTitle +
                " and use the Services Applet to start the service, or restart your computer.",
            INFORMATION);
    return true;
}

frmService::frmService(ServiceInstall& install, QWidget* parent) : QDialog(parent), m_install(install)
{
    setObjectName("frmService");
    setWindowTitle(qs(install.caption()));
    setModal(true);
    m_chkAuto = new QCheckBox("Start The Service Automatically", this);
    m_chkAuto->setObjectName("chkAuto");
    m_chkAuto->setChecked(true);
    m_chkSystem = new QCheckBox("Use &System Account", this);
    m_chkSystem->setObjectName("chkSystem");
    m_chkSystem->setChecked(true);
    auto* accountLabel = new QLabel("&Account Name:", this);
    m_txtAccount = new QLineEdit("SYSTEM", this);
    m_txtAccount->setObjectName("txtAccount");
    // The toggled handler is connected further down and does not run for the setChecked() above,
    // so the starting state is set here to match the ticked box.
    m_txtAccount->setEnabled(false);
    accountLabel->setBuddy(m_txtAccount);
    auto* note = new QLabel(qs(install.note()), this);
    note->setObjectName("Label4");
    note->setWordWrap(true);
    auto* installButton = new QPushButton("&Install", this);
    installButton->setObjectName("btnInstall");
    installButton->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");

    auto* form = new QGridLayout;
    form->addWidget(m_chkAuto, 0, 0, 1, 2);
    form->addWidget(m_chkSystem, 1, 0, 1, 2);
    form->addWidget(accountLabel, 2, 0);
    form->addWidget(m_txtAccount, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(installButton);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(m_chkSystem, &QCheckBox::toggled, m_txtAccount, [this](bool system) { m_txtAccount->setEnabled(!system); });
    connect(installButton, &QPushButton::clicked, this, &frmService::onInstall);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmService::onInstall()
{
    ServiceInstallChoices choices;
    choices.automatic = m_chkAuto->isChecked();
    choices.systemAccount = m_chkSystem->isChecked();
    // Read even while the field is disabled; install() ignores it when systemAccount is set.
    choices.account = m_txtAccount->text().toStdString();
    // A false result, such as for an unknown account, leaves the dialog open with its choices so
    // the user can correct them.
    if (m_install.install(choices))
        accept();
}

}  // namespace ostrel::console
