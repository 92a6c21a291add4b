// SPDX-License-Identifier: GPL-3.0-or-later
// frmOTSvcCtrol: the service controller's main window, a thin view over ServiceController: the
// host details band with the host and port fields, the toolbar of commands and the status band.
// Closing it ends the program (the wiring listens to unloaded()).
#pragma once

#include "ServiceController.h"

#include <QMainWindow>

class QLineEdit;

namespace ostrel::uikit {
class BandControl;
}

namespace ostrel::svccontrol {

class frmOTSvcCtrol final : public QMainWindow {
    Q_OBJECT
public:
    explicit frmOTSvcCtrol(ServiceController& model, QWidget* parent = nullptr);
    ~frmOTSvcCtrol() override;

    /// Shows the model's state.
    void refresh();
    /// Puts the window where the settings say (twips), or leaves it where it stands.
    void place();

    uikit::BandControl& bands() { return *m_bands; }
    QLineEdit& hostField() { return *m_host; }
    QLineEdit& portField() { return *m_port; }

signals:
    /// The window closed; the program ends.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onToolClicked(const QString& name);

    ServiceController& m_model;
    uikit::BandControl* m_bands = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    bool m_unloaded = false;
};

}  // namespace ostrel::svccontrol
