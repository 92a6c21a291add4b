// SPDX-License-Identifier: GPL-3.0-or-later
// ServiceInstaller: the unit file and systemctl.
#include "ServiceInstaller.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace ostrel::console {
namespace {

// systemd.service(5), "Command lines" and systemd.unit(5), "Specifiers": inside double quotes a
// backslash and a quote are escaped, "%" is written "%%" and "$" (variable expansion) "$$".
std::string quoted(std::string_view text, bool commandLine)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '%' || (commandLine && c == '$'))
            out += c;
        out += c;
    }
    return out + "\"";
}

// A value written into the unit never starts a line of its own.
std::string oneLine(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return text;
}

bool startsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// The unit's own state folder, writable whatever the protection settings say.
constexpr std::string_view STATE_FOLDER = "/var/lib/ostrel";

}  // namespace

std::string buildServiceUnit(std::string_view unitTemplate, const ServiceUnit& unit)
{
    std::istringstream in{std::string(unitTemplate)};
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        if (startsWith(line, "ExecStart="))
            line = "ExecStart=" + quoted(oneLine(unit.executable), true);
        else if (startsWith(line, "Description="))
            line = "Description=" + oneLine(unit.description);
        else if (startsWith(line, "User="))
            line = "User=" + oneLine(unit.user);
        else if (startsWith(line, "Group="))
            line = "Group=" + oneLine(unit.group);
        else if (startsWith(line, "Environment=OSTREL_HOME=")) {
            line = "Environment=" + quoted(oneLine("OSTREL_HOME=" + unit.programFolder), false);
            // A program folder elsewhere stays writable under ProtectSystem=strict / ProtectHome.
            if (unit.programFolder != STATE_FOLDER)
                line += "\nReadWritePaths=" + quoted(oneLine(unit.programFolder), false);
        }
        out << line << '\n';
    }
    return out.str();
}

std::string serviceUnitTemplate()
{
    QFile file(":/service/ostrel20.service");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

std::filesystem::path ServiceInstaller::systemRoot()
{
    const char* root = std::getenv("OSTREL_SYSTEMD_ROOT");
    return root && *root ? std::filesystem::path(root) : std::filesystem::path("/");
}

ServiceInstaller::ServiceInstaller(std::filesystem::path root) : m_root(std::move(root)) {}

std::filesystem::path ServiceInstaller::unitPath() const { return m_root / "etc/systemd/system" / SERVICE_UNIT; }

bool ServiceInstaller::installed() const
{
    std::error_code ec;
    return std::filesystem::exists(unitPath(), ec);
}

bool ServiceInstaller::permitted() const { return offline() || ::geteuid() == 0; }

values::Result<void> ServiceInstaller::systemctl(std::initializer_list<std::string> arguments) const
{
    QStringList list;
    if (offline())
        list << QString::fromStdString("--root=" + m_root.string());
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("systemctl", list);
    // systemctl answers in well under a second; a hung one is not waited for long.
    constexpr int SYSTEMCTL_WAIT_MS = 30000;
    if (!process.waitForFinished(SYSTEMCTL_WAIT_MS) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::string said = process.readAll().trimmed().toStdString();
        if (said.empty())
            said = process.errorString().toStdString();
        process.kill();
        return values::Error{values::ERR_PATH_ACCESS, "systemctl " + list.join(' ').toStdString() + ": " + said};
    }
    return {};
}

values::Result<void> ServiceInstaller::install(const std::string& unitText, bool automatic)
{
    std::error_code ec;
    std::filesystem::create_directories(unitPath().parent_path(), ec);
    if (auto written = platform::writeFileAtomically(unitPath(), unitText, 0644); !written)
        return written;
    // Offline (another root) systemd reads the unit at its next start; the running one is told.
    if (!offline()) {
        if (auto reloaded = systemctl({"daemon-reload"}); !reloaded)
            return reloaded;
    }
    if (automatic)
        return systemctl({"enable", SERVICE_UNIT});
    return {};
}

values::Result<void> ServiceInstaller::remove()
{
    if (!installed())
        return {};
    if (auto disabled = systemctl({"disable", SERVICE_UNIT}); !disabled)
        return disabled;
    std::error_code ec;
    if (!std::filesystem::remove(unitPath(), ec) && ec)
        return values::Error{values::ERR_PATH_ACCESS, "Cannot remove " + unitPath().string() + ": " + ec.message()};
    if (!offline())
        return systemctl({"daemon-reload"});
    return {};
}

}  // namespace ostrel::console
