// SPDX-License-Identifier: GPL-3.0-or-later
// The start page widget; see frmSelect.h.
#include "frmSelect.h"

#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace ostrel::viewer {

// Shows the start page and turns the user's choice into a view request. The constructor loads the
// model first, because the title, site list, view and chart availability all come from it, then
// fills the widgets. While the page is shown, the choice lives only in the widgets. Pressing Start
// copies it back into the model, calls the model's Start() and announces the view it returns.
// Showing the page schedules the model's Activate(), and closing it emits closed().
frmSelect::frmSelect(SiteSelection& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    m_model.Load();
    setWindowTitle(SiteSelection::CAPTION);

    auto* band = new QFrame(this);
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::Base);
    // At 96 dpi a pixel is 15 twips, so 835 / 15 = 55.7, rounded up to 56.
    band->setMinimumHeight(56);  // the title band: 835 twips
    auto* bandLayout = new QVBoxLayout(band);
    auto* title = new QLabel(QString::fromStdString(m_model.title), band);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    bandLayout->addWidget(title);
    bandLayout->addWidget(new QLabel(QString::fromStdString(m_model.subtitle), band));

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* label = new QLabel(tr("&Select the Site to view:"), panel);
    m_sites = new QComboBox(panel);
    for (const std::string& name : m_model.siteNames)
        m_sites->addItem(QString::fromStdString(name));
    // The items were added in siteNames order, so the model's index and the combo box's index mean
    // the same site.
    m_sites->setCurrentIndex(m_model.selectedIndex);
    label->setBuddy(m_sites);
    // Radio buttons with the same parent exclude each other, so both need `panel` as parent. In a
    // button text "&&" shows one ampersand and a single "&" marks the shortcut key.
    m_option1 = new QRadioButton(tr("&View Alerts && Exceptions Lists For Today Or Previous Days"), panel);
    m_option2 = new QRadioButton(tr("View &Graphical Reports For Any Date Range"), panel);
    m_option2->setEnabled(m_model.chartsAvailable);
    (m_model.view == SiteSelection::View::Charts ? m_option2 : m_option1)->setChecked(true);
    auto* help = new QLabel(tr("Select Visitor & Alerts Lists to view the visitor data, alerts & exceptions lists "
                               "for your site for the current or any previous dates."),
        panel);
    help->setWordWrap(true);
    auto* note =
        new QLabel(tr("Select Graphical Reports to view a selection of graphical reports for any date range."), panel);
    note->setWordWrap(true);
    panelLayout->addWidget(label);
    panelLayout->addWidget(m_sites);
    panelLayout->addSpacing(8);
    panelLayout->addWidget(m_option1);
    panelLayout->addWidget(m_option2);
    panelLayout->addSpacing(8);
    panelLayout->addWidget(help);
    panelLayout->addWidget(note);
    panelLayout->addStretch();

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto* start = new QPushButton(tr("Start >"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, &frmSelect::onStart);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(band);
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(12, 8, 12, 0);
    middle->addWidget(panel);
    middle->addWidget(separator);
    middle->addLayout(buttons);
    layout->addLayout(middle);
    resize(520, 380);
}

void frmSelect::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Activation: after the page is on screen, so the welcome box stands over it.
    QTimer::singleShot(0, this, [this] { m_model.Activate(); });
}

void frmSelect::onStart()
{
    // An empty list gives currentIndex() -1, which is stored as 0.
    m_model.selectedIndex = std::max(0, m_sites->currentIndex());
    m_model.view = m_option2->isChecked() ? SiteSelection::View::Charts : SiteSelection::View::DayLists;
    const SiteSelection::View view = m_model.Start();
    // hide() sends no close event, so Start never emits closed(); Cancel does, through close().
    hide();
    emit startRequested(view);
}

void frmSelect::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}

}  // namespace ostrel::viewer
