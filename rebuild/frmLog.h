// SPDX-License-Identifier: GPL-3.0-or-later
// frmLog: otDBCreate's only window, a thin view over RebuildWizard: the header band, the welcome
// page with the reverse-DNS check box, the progress page with the file grid and progress bar, and
// the Start and Cancel buttons. The model decides; the window shows its state whenever the run
// lets events through.
#pragma once

#include "RebuildWizard.h"

#include <QDialog>
#include <QElapsedTimer>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace ostrel::rebuild {

class frmLog final : public QDialog {
    Q_OBJECT
public:
    explicit frmLog(RebuildWizard& wizard, QWidget* parent = nullptr);

    /// Shows the model's state (at most every 100 ms while a run reads) and lets events run.
    void refresh();
    /// Shows the state at once, whatever the time since the last one (screenshots, tests).
    void showState();

protected:
    void reject() override;  // Escape and the close box: Cancel

private:
    void onStart();

    RebuildWizard& m_wizard;
    QElapsedTimer m_sinceShown;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_note = nullptr;
    QCheckBox* m_dns = nullptr;
    QLabel* m_scanning = nullptr;
    QLabel* m_step = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_pendingCaption = nullptr;
    QLabel* m_pending = nullptr;
    QTableWidget* m_grid = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    size_t m_filesShown = size_t(-1);
};

}  // namespace ostrel::rebuild
