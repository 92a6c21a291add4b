// SPDX-License-Identifier: GPL-3.0-or-later
// frmOTSvcShowStatus: the service controller's status window, a thin view over ServiceStatus:
// the band with Close, Print and a label, and the grid of the sites with their grand total. It
// keeps its rows until it is closed; each status reply shown adds its rows below them.
#pragma once

#include "ServiceStatus.h"

#include "uikit/ImageList.h"

#include <QMainWindow>

namespace ostrel::uikit {
class BandControl;
class GridView;
class PrinterChooser;
}  // namespace ostrel::uikit

namespace ostrel::svccontrol {

class frmOTSvcShowStatus final : public QMainWindow {
    Q_OBJECT
public:
    /// Modeless, owned by `owner` and centred on it; deletes itself when closed.
    frmOTSvcShowStatus(uikit::PrinterChooser& printers, QWidget* owner);
    ~frmOTSvcShowStatus() override;

    /// Takes the payload of a status reply, shows the window and turns the payload into rows.
    void showPayload(const std::string& payload);

    ServiceStatus& model() { return m_model; }
    uikit::BandControl& bands() { return *m_bands; }

protected:
    bool event(QEvent* event) override;

private:
    void onToolClicked(const QString& name);

    ServiceStatus m_model;
    uikit::ImageList m_images;
    uikit::PrinterChooser& m_printers;
    uikit::BandControl* m_bands = nullptr;
    uikit::GridView* m_view = nullptr;
    bool m_placed = false;
};

}  // namespace ostrel::svccontrol
