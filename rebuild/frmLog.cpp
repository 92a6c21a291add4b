// SPDX-License-Identifier: GPL-3.0-or-later
// See frmLog.h.
#include "frmLog.h"

#include "uikit/WizardFrame.h"
#include "values/VbConversions.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ostrel::rebuild {

namespace {

// The view carries its own length and need not end in a zero byte, so the size is passed along.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Returned without a parent: the layout it is added to hands it to the dialog, which then deletes
// it.
QFrame* rule()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// Builds both pages once; the layouts and the page stack take ownership of the widgets made here
// without a parent. Texts that stay the same are fetched from the wizard now, while those that
// change are left empty for showState. The wizard is held by reference, so it must outlive the
// window.
frmLog::frmLog(RebuildWizard& wizard, QWidget* parent) : QDialog(parent), m_wizard(wizard)
{
    setWindowTitle(qs(RebuildWizard::CAPTION));
    auto* layout = new QVBoxLayout(this);
    uikit::addWizardHeader(layout, qs(wizard.text(RebuildWizard::TITLE)), qs(wizard.text(RebuildWizard::SUB_TITLE)));

    // The order of adding matters: welcome becomes index 0 and progress index 1, which showState
    // reaches as page - 1.
    m_pages = new QStackedWidget;
    auto* welcome = new QWidget;
    auto* p1 = new QVBoxLayout(welcome);
    auto* noteFrame = new QFrame;
    noteFrame->setFrameShape(QFrame::StyledPanel);
    auto* noteRow = new QHBoxLayout(noteFrame);
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    m_note = uikit::wrappedLabel({});
    noteRow->addWidget(icon);
    noteRow->addWidget(m_note, 1);
    p1->addWidget(noteFrame);
    p1->addWidget(uikit::wrappedLabel(qs(wizard.text(RebuildWizard::HELP))));
    m_dns = new QCheckBox(qs(RebuildWizard::DNS_CHECK));
    // The choice flows one way, from the box to the model; showState never sets the box.
    connect(m_dns, &QCheckBox::toggled, this, [this](bool on) { m_wizard.setReverseDns(on); });
    p1->addWidget(m_dns);
    p1->addWidget(uikit::wrappedLabel(qs(wizard.text(RebuildWizard::DNS_NOTE))));
    p1->addStretch();
    m_pages->addWidget(welcome);

    auto* progress = new QWidget;
    auto* p2 = new QVBoxLayout(progress);
    m_scanning = new QLabel;
    m_step = new QLabel;
    m_step->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status = new QLabel;
    auto* pendingRow = new QHBoxLayout;
    m_pendingCaption = new QLabel(tr("Pending DNS:"));
    m_pending = new QLabel;
    pendingRow->addWidget(m_pendingCaption);
    pendingRow->addWidget(m_pending);
    pendingRow->addStretch();
    m_grid = new QTableWidget(0, 4);
    m_grid->setHorizontalHeaderLabels({tr("No"), tr("Modified Date"), tr("Size"), tr("File Name")});
    // Header items exist only once the labels are set, so the alignments have to follow them.
    m_grid->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_grid->horizontalHeaderItem(2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_grid->horizontalHeaderItem(3)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 50);
    m_grid->setColumnWidth(1, 170);
    m_grid->setColumnWidth(2, 90);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_progress = new QProgressBar;
    p2->addWidget(m_scanning);
    p2->addWidget(m_step);
    p2->addWidget(m_status);
    p2->addLayout(pendingRow);
    p2->addWidget(m_grid, 1);
    p2->addWidget(m_progress);
    m_pages->addWidget(progress);
    layout->addWidget(m_pages, 1);

    layout->addWidget(rule());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_start = new QPushButton(tr("Start >"));
    m_start->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"));
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_start, &QPushButton::clicked, this, &frmLog::onStart);
    // The button takes the same route as Escape and the close box, so one method decides about
    // ending.
    connect(m_cancel, &QPushButton::clicked, this, &frmLog::reject);

    resize(640, 520);
    showState();
}

void frmLog::refresh()
{
    // A run yields every hundred lines: drawing each time would cost more than the reading.
    if (!m_sinceShown.isValid() || m_sinceShown.elapsed() >= 100 || !m_wizard.running())
        showState();
    // Events are handled inside this call, so during a run a click on Cancel reaches reject while
    // onStart is still waiting for start to return.
    QApplication::processEvents();
}

void frmLog::showState()
{
    // Restarted on every draw, also one asked for directly, so refresh measures its 100 ms from
    // the last real draw.
    m_sinceShown.start();
    const RebuildWizard::State& state = m_wizard.state();
    m_pages->setCurrentIndex(state.page - 1);
    m_note->setText(qs(state.note));
    m_start->setEnabled(state.startEnabled);
    m_scanning->setText(qs(state.scanningCaption));
    m_step->setText(qs(state.stepText));
    m_status->setText(qs(state.statusText));
    m_pendingCaption->setVisible(state.reverseDns);
    m_pending->setVisible(state.reverseDns);
    m_pending->setText(QString::number(state.pendingDns));
    // The grid is refilled only when the number of files changes, not at every draw. m_filesShown
    // begins as size_t(-1), so the first call always gets through.
    if (m_filesShown != state.files.size() || m_grid->rowCount() != int(state.files.size())) {
        m_filesShown = state.files.size();
        m_grid->setRowCount(int(state.files.size()));
        for (int r = 0; r < int(state.files.size()); ++r) {
            const LogFile& file = state.files[size_t(r)];
            // A negative size leaves the date cell blank; the row number counts from 1.
            const QString cells[] = {QString::number(r + 1),
                file.Size < 0 ? QString() : qs(values::GeneralDate(file.Modified)), qs(RebuildRun::sizeText(file.Size)),
                qs(file.Name)};
            const Qt::Alignment align[] = {Qt::AlignRight, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignLeft};
            for (int c = 0; c < 4; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                item->setTextAlignment(align[c] | Qt::AlignVCenter);
                // The table takes ownership of the item and deletes the one that was in the cell.
                m_grid->setItem(r, c, item);
            }
        }
    }
    // With -1 the present selection stays. Comparing with the current row means the grid scrolls
    // only when the file changes or the user has picked another row, not at every draw.
    if (state.selectedFile >= 0 && state.selectedFile < m_grid->rowCount() &&
        m_grid->currentRow() != state.selectedFile) {
        m_grid->selectRow(state.selectedFile);
        m_grid->scrollToItem(m_grid->item(state.selectedFile, 0));
    }
    m_progress->setRange(int(state.progressMinimum), int(std::clamp<int64_t>(state.progressMaximum, 1, INT32_MAX)));
    // A value outside the range leaves the bar as it was: the starting state has value 0 below its
    // minimum of 1, so nothing is set.
    if (state.progressValue >= state.progressMinimum && state.progressValue <= state.progressMaximum)
        m_progress->setValue(int(state.progressValue));
    // At the end the lines and bars of the run give way; the scanning caption is not hidden and
    // remains to be read.
    const bool finished = state.finished;
    m_grid->setVisible(!finished);
    m_progress->setVisible(!finished);
    m_step->setVisible(!finished);
    m_status->setVisible(!finished);
}

// start returns only after the whole run, with refresh keeping the window alive meanwhile. False
// means the window stays, so the state is drawn at once.
void frmLog::onStart()
{
    if (m_wizard.start())
        done(QDialog::Accepted);
    else
        showState();
}

// QDialog::reject is not called, since it would close the window even when the wizard answers that
// it should stay.
void frmLog::reject()
{
    if (m_wizard.cancel())
        done(QDialog::Rejected);
    // Otherwise a run goes on, or stops at its next turn of the loop and ends the window then.
}

}  // namespace ostrel::rebuild
