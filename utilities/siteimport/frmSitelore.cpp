// SPDX-License-Identifier: GPL-3.0-or-later
// See frmSitelore.h.
#include "frmSitelore.h"

#include "uikit/WizardFrame.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ostrel::siteimport {

namespace {

// Draws the wizard model's state in Qt widgets and hands the user's input back to it. Showing the
// window makes the model list the sites, which are then copied to the grid. Next first writes the
// check box and the ticks into the model, then lets it step and redraws from it; Back and Cancel
// call the model as well. Grid rows and model rows are paired by index, so the two lists must keep
// the same order.
QString qs(const std::string& text) { return QString::fromStdString(text); }

QTableWidget* table(const QStringList& headers)
{
    auto* grid = new QTableWidget(0, int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

}  // namespace

frmSitelore::frmSitelore(SiteImportWizard& wizard, QWidget* parent) : QDialog(parent), m_wizard(wizard)
{
    setWindowTitle(qs(wizard.caption()));
    auto* layout = new QVBoxLayout(this);
    uikit::addWizardHeader(layout, qs(wizard.headerTitle()), qs(wizard.headerLine()));
    m_help = uikit::wrappedLabel({});
    layout->addWidget(m_help);

    // The stack numbers its pages in the order they are added, so moving one of the blocks below
    // changes which page an index shows.
    m_pages = new QStackedWidget;
    auto* page1 = new QWidget;
    auto* p1 = new QVBoxLayout(page1);
    m_chkIIS = new QCheckBox(tr("Are you running &Apache or nginx on this computer?"));
    p1->addWidget(m_chkIIS);
    p1->addStretch();
    m_pages->addWidget(page1);

    auto* page2 = new QWidget;
    auto* p2 = new QVBoxLayout(page2);
    p2->addWidget(new QLabel(qs(wizard.text("Web server sites not currently being monitored by [APPTITLE]:"))));
    QStringList headers;
    // The header texts may carry '^' marks that are not for display, so they are taken out of the
    // copy.
    for (const char* header : SiteImportWizard::SITE_HEADERS)
        headers << QString(header).remove('^');
    m_sitesGrid = table(headers);
    p2->addWidget(m_sitesGrid, 1);
    // What the reading of the configurations passed over, so a missing host is explained.
    m_notes = uikit::wrappedLabel({});
    // A QLabel guesses the format by default and would render a note holding something like "<b>"
    // as markup instead of showing it.
    m_notes->setTextFormat(Qt::PlainText);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    p2->addWidget(m_notes);
    m_pages->addWidget(page2);

    auto* page3 = new QWidget;
    auto* p3 = new QVBoxLayout(page3);
    p3->addWidget(new QLabel(tr("Importing...")));
    m_results = table({"", tr("Site Name"), tr("Result")});
    p3->addWidget(m_results);
    m_pages->addWidget(page3);

    auto* page4 = new QWidget;
    auto* p4 = new QVBoxLayout(page4);
    p4->addWidget(new QLabel("<b>" + tr("Import Complete!") + "</b>"));
    p4->addWidget(uikit::wrappedLabel(
        qs(wizard.text("You will need to restart [APPTITLE] for the new settings to take effect."))));
    p4->addStretch();
    m_pages->addWidget(page4);
    layout->addWidget(m_pages, 1);

    m_buttons = uikit::addWizardButtons(layout);
    connect(m_buttons.back, &QPushButton::clicked, this, &frmSitelore::onPrev);
    connect(m_buttons.next, &QPushButton::clicked, this, &frmSitelore::onNext);
    connect(m_buttons.cancel, &QPushButton::clicked, this, &frmSitelore::reject);
    resize(900, 520);
    // Needs m_help, m_pages and m_buttons, so it comes after they are made.
    refresh();
}

void frmSitelore::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_wizard.FillGrid();
    fillSites();
}

// The window stays open unless the model reports itself closed after its cancel step; calling
// QDialog::reject() first would hide it whatever the model decides.
void frmSitelore::reject()
{
    m_wizard.btnCancel_Click();
    if (m_wizard.closed())
        QDialog::reject();
}

void frmSitelore::fillSites()
{
    m_sitesGrid->setRowCount(int(m_wizard.SitesGrid.size()));
    for (int r = 0; r < m_sitesGrid->rowCount(); ++r) {
        const SiteListRow& row = m_wizard.SitesGrid[size_t(r)];
        auto* tick = new QTableWidgetItem;
        // Both flags are needed for a click to toggle the box; the grid's NoEditTriggers does not
        // stop that.
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        tick->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
        m_sitesGrid->setItem(r, 0, tick);
        // Column 0 holds the tick box, so cells[0] is left out: a row with five cells fills
        // columns 1 to 4.
        for (int c = 1; c < int(row.cells.size()); ++c)
            m_sitesGrid->setItem(r, c, new QTableWidgetItem(qs(row.cells[size_t(c)])));
    }
    m_sitesGrid->resizeColumnsToContents();
    QStringList notes;
    for (const std::string& note : m_wizard.Notes)
        notes << qs(note);
    m_notes->setText(notes.isEmpty() ? QString() : tr("Passed over:") + "\n" + notes.join('\n'));
    m_notes->setVisible(!notes.isEmpty());
}

// fillSites puts an item in column 0 of every row it makes, so item(r, 0) is not null here; before
// the first fill the grid has no rows and the loop does nothing.
void frmSitelore::takeTicks()
{
    for (int r = 0; r < m_sitesGrid->rowCount() && r < int(m_wizard.SitesGrid.size()); ++r)
        m_wizard.SitesGrid[size_t(r)].ticked = m_sitesGrid->item(r, 0)->checkState() == Qt::Checked;
}

void frmSitelore::fillResults()
{
    m_results->setRowCount(int(m_wizard.GridResults.size()));
    for (int r = 0; r < m_results->rowCount(); ++r) {
        const ResultRow& row = m_wizard.GridResults[size_t(r)];
        m_results->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(row.imported ? "\u2714" : "\u2718")));
        m_results->setItem(r, 1, new QTableWidgetItem(qs(row.name)));
        m_results->setItem(r, 2, new QTableWidgetItem(qs(row.result)));
    }
    m_results->resizeColumnsToContents();
}

void frmSitelore::onNext()
{
    m_wizard.chkIIS = m_chkIIS->isChecked();
    takeTicks();
    m_wizard.btnNext_Click();
    if (m_wizard.closed()) {
        // accept() does not pass through reject(), so finishing does not run the cancel step.
        accept();
        return;
    }
    fillResults();
    refresh();
}

// Ticks are not copied here; they stay in the grid, which is not refilled, and the next onNext
// takes them.
void frmSitelore::onPrev()
{
    m_wizard.btnPrev_Click();
    refresh();
}

void frmSitelore::refresh()
{
    uikit::showWizardPages(m_wizard.pages(), m_pages, m_buttons);
    m_help->setText(qs(m_wizard.helpText()));
}

}  // namespace ostrel::siteimport
