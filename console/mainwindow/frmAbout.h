// SPDX-License-Identifier: GPL-3.0-or-later
// frmAbout: the about window: the product, its version, the offset from UTC the monitor works
// with, how this system writes dates, and a button that starts the desktop's system-information
// program when one is installed. It changes nothing.
#pragma once

#include "platform/ProcessLauncher.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QPushButton;

namespace ostrel::console {

/// The texts the window shows.
struct AboutTexts {
    std::string caption;  ///< "About " and the title
    std::string title;
    std::string version;  ///< "Version " major "." minor
    std::string buildNo;  ///< minor "." revision in three digits at least
    std::string gmtBias;  ///< the offset from UTC in seconds, east positive
    bool operator==(const AboutTexts&) const = default;
};
AboutTexts aboutTexts(std::string_view appTitle, int major, int minor, int revision, int32_t systemTimeDifference);

/// The first system-information program of the desktop found in the ":"-separated folders of
/// `searchPath` (KDE's, HardInfo, GNOME's settings page); nullopt when none is installed.
std::optional<platform::LaunchRequest> findSystemInfoProgram(std::string_view searchPath);

struct AboutParts {
    std::string appTitle;
    int major = 0;
    int minor = 0;
    int revision = 0;
    int32_t systemTimeDifference = 0;
    platform::ProcessLauncher& launcher;
    /// The program the "System Info" button starts; none disables the button.
    std::optional<platform::LaunchRequest> systemInfo;
};

/** Modeless, owned by the main window. UI thread. */
class frmAbout final : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(AboutParts parts, QWidget* parent = nullptr);

    /// Starts the system-information program; a failure leaves the window as it is.
    void StartSysInfo();
    QPushButton& sysInfoButton() { return *m_sysInfo; }
    QString labelText(const char* name) const;

private:
    QLabel* addLabel(const char* name, const std::string& text);

    AboutParts m_parts;
    QPushButton* m_sysInfo = nullptr;
};

}  // namespace ostrel::console
