// SPDX-License-Identifier: GPL-3.0-or-later
// frmSitelore: the site import's wizard window, a thin view over SiteImportWizard: the header
// band, the help panel, the four pages and the Back, Next and Cancel buttons. Every decision is
// the model's; the window shows its state after each button and closes when the model says so.
#pragma once

#include "SiteImportWizard.h"

#include "uikit/WizardFrame.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QStackedWidget;
class QTableWidget;

namespace ostrel::siteimport {

class frmSitelore final : public QDialog {
    Q_OBJECT
public:
    explicit frmSitelore(SiteImportWizard& wizard, QWidget* parent = nullptr);

    QTableWidget* sitesGrid() const { return m_sitesGrid; }
    QPushButton* nextButton() const { return m_buttons.next; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;  // Escape and the window frame: Cancel's question

private:
    void onNext();
    void onPrev();
    void fillSites();
    void fillResults();
    void takeTicks();
    void refresh();

    SiteImportWizard& m_wizard;
    QLabel* m_help = nullptr;
    QStackedWidget* m_pages = nullptr;
    QCheckBox* m_chkIIS = nullptr;
    QTableWidget* m_sitesGrid = nullptr;
    QLabel* m_notes = nullptr;
    QTableWidget* m_results = nullptr;
    uikit::WizardButtons m_buttons;
};

}  // namespace ostrel::siteimport
