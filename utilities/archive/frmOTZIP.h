// SPDX-License-Identifier: GPL-3.0-or-later
// frmOTZIP: the archiving utility's wizard window, a thin view over ArchiveWizard: the header
// band, the three pages (the question with the minimum age, the run with its progress and site
// grid, the result) and the Back, Next and Cancel buttons. The model decides; the window shows
// its state after each step and while the run lets events through.
#pragma once

#include "ArchiveWizard.h"

#include "uikit/WizardFrame.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QTableWidget;

namespace ostrel::archive {

class frmOTZIP final : public QDialog {
    Q_OBJECT
public:
    explicit frmOTZIP(ArchiveWizard& wizard, QWidget* parent = nullptr);

    /// Shows the model's state; the run calls it whenever it lets events run.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;  // Escape and the window frame: Cancel

private:
    void onNext();
    void onPrev();
    void closeWhenDone();

    ArchiveWizard& m_wizard;
    bool m_activated = false;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_days = nullptr;
    QLabel* m_proc = nullptr;
    QProgressBar* m_progress = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_results = nullptr;
    uikit::WizardButtons m_buttons;
};

}  // namespace ostrel::archive
