// SPDX-License-Identifier: GPL-3.0-or-later
// See frmOTZIP.h.
#include "frmOTZIP.h"

#include "uikit/WizardFrame.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace ostrel::archive {

namespace {

// Builds the three-page dialog and keeps it in step with the wizard model, which holds the state
// of the run. Button handlers pass the click to the model; refresh then copies the model's texts,
// progress and grid into the widgets, and closeWhenDone ends the dialog once the model is closed
// and idle. The constructor loads the model, and the first show event activates it from the event
// loop.
QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

frmOTZIP::frmOTZIP(ArchiveWizard& wizard, QWidget* parent) : QDialog(parent), m_wizard(wizard)
{
    setWindowTitle(qs(wizard.caption()));
    auto* layout = new QVBoxLayout(this);
    uikit::addWizardHeader(layout, qs(wizard.headerTitle()), qs(ArchiveWizard::headerLine()));

    m_pages = new QStackedWidget;
    auto* page1 = new QWidget;
    auto* p1 = new QVBoxLayout(page1);
    p1->addWidget(
        uikit::wrappedLabel(tr("This Wizard will add your web server's log files to a ZIP compatible log file called "
                               "'ARCHIVE.ZIP' in the log file folders. Once added to the archive the log files will "
                               "be deleted.")));
    auto* age = new QHBoxLayout;
    auto* ageLabel = new QLabel(tr("&Zip Up Log Files Older Than:"));
    m_days = new QLineEdit;
    // The validator limits what can be typed, not what setText puts into the field.
    m_days->setValidator(new QIntValidator(1, 99999, m_days));
    m_days->setMaximumWidth(80);
    ageLabel->setBuddy(m_days);
    age->addWidget(ageLabel);
    age->addWidget(m_days);
    age->addWidget(new QLabel(tr("Days")));
    age->addStretch();
    p1->addLayout(age);
    p1->addWidget(new QLabel(tr("Only log files older than the age specified will be archived.")));
    p1->addWidget(new QLabel(tr("Click Next to begin...")));
    p1->addStretch();
    m_pages->addWidget(page1);

    auto* page2 = new QWidget;
    auto* p2 = new QVBoxLayout(page2);
    m_proc = new QLabel;
    m_progress = new QProgressBar;
    m_progress->setRange(0, 100);
    m_grid = new QTableWidget(0, 3);
    m_grid->setHorizontalHeaderLabels({tr("Site Name"), tr("Status"), tr("Log Files Folder")});
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    p2->addWidget(m_proc);
    p2->addWidget(m_progress);
    p2->addWidget(m_grid, 1);
    m_pages->addWidget(page2);

    auto* page3 = new QWidget;
    auto* p3 = new QVBoxLayout(page3);
    p3->addWidget(new QLabel("<b>" + tr("Archive Complete!") + "</b>"));
    m_results = uikit::wrappedLabel({});
    p3->addWidget(m_results);
    p3->addWidget(new QLabel(tr("Click Finish to exit..")));
    p3->addStretch();
    m_pages->addWidget(page3);
    layout->addWidget(m_pages, 1);

    m_buttons = uikit::addWizardButtons(layout);
    connect(m_buttons.back, &QPushButton::clicked, this, &frmOTZIP::onPrev);
    connect(m_buttons.next, &QPushButton::clicked, this, &frmOTZIP::onNext);
    connect(m_buttons.cancel, &QPushButton::clicked, this, &frmOTZIP::reject);

    // Load comes before the first refresh so that the grid and texts shown are the loaded ones.
    // refresh uses the widgets of all three pages, so they must exist by then.
    m_wizard.Load();
    m_days->setText(QString::number(m_wizard.txtArchiveDays));
    resize(760, 480);
    refresh();
}

void frmOTZIP::refresh()
{
    uikit::showWizardPages(m_wizard.pages(), m_pages, m_buttons);
    m_proc->setText(qs(m_wizard.lblProc));
    m_progress->setValue(m_wizard.progress);
    m_results->setText(qs(m_wizard.lblResults));
    const auto& rows = m_wizard.GridResults;
    if (m_grid->rowCount() != int(rows.size()))
        m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const SiteRow& row = rows[size_t(r)];
        const std::string* cells[] = {&row.name, &row.status, &row.folder};
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem* item = m_grid->item(r, c);
            // A new row has no items, so each cell gets one on its first pass and later passes
            // replace only the text. The grid owns the items.
            if (!item)
                m_grid->setItem(r, c, item = new QTableWidgetItem);
            item->setText(qs(*cells[c]));
        }
    }
    // Sites count from 1 and grid rows from 0, so site 3 selects row 2. The range check keeps out
    // 0, the initial value, and numbers beyond the grid.
    if (m_wizard.busy() && m_wizard.currentSite >= 1 && m_wizard.currentSite <= m_grid->rowCount()) {
        m_grid->selectRow(m_wizard.currentSite - 1);
        m_grid->scrollToItem(m_grid->item(m_wizard.currentSite - 1, 0));
    }
}

// Qt sends a show event again when a hidden window reappears. The flag is set before the timer is
// queued, so activation happens once per window.
void frmOTZIP::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    // Activation runs after the window is on screen, so the run shows from its first step.
    QTimer::singleShot(0, this, [this] {
        m_wizard.Activate();
        refresh();
        closeWhenDone();
    });
}

// QDialog::reject is not called, so a cancel request does not close the window by itself; it stays
// until the model reports that it is closed and no longer busy.
void frmOTZIP::reject()
{
    m_wizard.btnCancel_Click();
    closeWhenDone();
}

// A cancelled wizard also ends with Accepted, so the dialog's result code does not tell a cancel
// from a completed run.
void frmOTZIP::closeWhenDone()
{
    // A run still on the stack ends at its next step and closes the window from there.
    if (m_wizard.closed() && !m_wizard.busy())
        done(QDialog::Accepted);
}

void frmOTZIP::onNext()
{
    // The days field belongs to page 1, so its text is copied only there, and before the click is
    // handled, since that may change the page. Empty text converts to 0.
    if (m_wizard.page() == 1)
        m_wizard.txtArchiveDays = m_days->text().toInt();
    m_wizard.btnNext_Click();
    refresh();
    closeWhenDone();
}

void frmOTZIP::onPrev()
{
    m_wizard.btnPrev_Click();
    refresh();
}

}  // namespace ostrel::archive
