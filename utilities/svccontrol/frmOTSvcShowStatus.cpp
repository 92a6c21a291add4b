// SPDX-License-Identifier: GPL-3.0-or-later
// See frmOTSvcShowStatus.h.
#include "frmOTSvcShowStatus.h"

#include "uikit/BandControl.h"
#include "uikit/GridPrinter.h"
#include "uikit/GridView.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace ostrel::svccontrol {

using uikit::BandKind;
using uikit::BandPlace;
using uikit::ToolKind;

namespace {

/// The designed size, 7680 x 3075 twips.
constexpr int DESIGN_WIDTH = 512;
constexpr int DESIGN_HEIGHT = 205;
/// The grid keeps 50 twips from the band's client area on each side.
constexpr int GRID_MARGIN = 3;
/// The heading row is 325 twips high.
constexpr int HEADING_HEIGHT = 22;

}  // namespace

// Builds the band and the grid view, then picks a starting size. No rows exist yet beyond the
// heading; they come with showPayload.
frmOTSvcShowStatus::frmOTSvcShowStatus(uikit::PrinterChooser& printers, QWidget* owner)
    : QMainWindow(owner, Qt::Window), m_images(uikit::ImageList::builtIn()), m_printers(printers)
{
    // close() therefore also ends the object's life, and anyone keeping a pointer to it needs one
    // that notices, such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ServiceStatus::CAPTION);
    setContextMenuPolicy(Qt::NoContextMenu);
    QFont tahoma = font();
    tahoma.setFamilies({"Tahoma", tahoma.family()});
    setFont(tahoma);

    m_bands = new uikit::BandControl(*this);
    m_bands->addTools({
        {"miClose", "Close", "", "", ToolKind::Command, "", ""},
        {"miPrint", "Print", "", "", ToolKind::Command, "", ""},
        {"miLabel", "", "", "", ToolKind::Host, "", ""},
    });
    m_bands->setHostedControl("miLabel", new QLabel);
    m_bands->addBands(
        {{"Band1", "", BandKind::ToolBar, BandPlace::Top, {{"miClose", ""}, {"miPrint", ""}, {"miLabel", ""}}, false}});
    m_bands->setCommand("miClose");
    m_bands->setCommand("miPrint");
    if (QAction* close = m_bands->action("miClose", "Band1"))
        close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    if (QAction* print = m_bands->action("miPrint", "Band1"))
        print->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    if (auto* bar = qobject_cast<QToolBar*>(m_bands->band("Band1"))) {
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    connect(m_bands, &uikit::BandControl::toolClicked, this, &frmOTSvcShowStatus::onToolClicked);

    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(GRID_MARGIN, GRID_MARGIN, GRID_MARGIN, GRID_MARGIN);
    // The view is built on the model's own grid; this class hands it no rows later, it only
    // changes the model.
    m_view = new uikit::GridView(m_model.grid(), m_images, area);
    m_view->horizontalHeader()->setFixedHeight(HEADING_HEIGHT);
    layout->addWidget(m_view);
    setCentralWidget(area);
    // Wide enough for every column in the desktop's font, which may be larger than the design's.
    int columns = 2 * (GRID_MARGIN + m_view->frameWidth()) + m_view->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_model.grid().columnCount(); ++c)
        columns += m_view->columnWidth(c);
    // Columns needing 560 pixels open the window 560 wide; anything under 512 keeps the designed
    // width. The user can still resize it.
    resize(std::max(DESIGN_WIDTH, columns), DESIGN_HEIGHT);
}

frmOTSvcShowStatus::~frmOTSvcShowStatus() = default;

void frmOTSvcShowStatus::showPayload(const std::string& payload)
{
    // Set before show(), because the activation that follows may already call Activate through
    // event(). The assignment replaces an unfinished rest of the previous payload, while rows
    // already in the grid stay.
    m_model.strData = payload;
    // Centres on the owner the first time only, so a window the user has moved stays put when the
    // next payload arrives.
    if (!m_placed && parentWidget()) {
        m_placed = true;
        const QRect owner = parentWidget()->frameGeometry();
        // With the owner's centre at (500, 400) and a size of 512 x 205, the top left corner lands
        // at (244, 298).
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    // Rows come in now, not only when the desktop activates the window: an offscreen or
    // already active window gets no activation.
    m_model.Activate();
}

bool frmOTSvcShowStatus::event(QEvent* event)
{
    // Usually showPayload has taken the rows already; Activate then finds no LF and returns, so no
    // row appears twice.
    if (event->type() == QEvent::WindowActivate)
        m_model.Activate();
    // The event still goes to the base class, which does the window's normal handling.
    return QMainWindow::event(event);
}

void frmOTSvcShowStatus::onToolClicked(const QString& name)
{
    // Closing schedules the deletion of the window, and its collected rows go with it.
    if (name == "miClose")
        close();
    else if (name == "miPrint")
        uikit::printGrid(m_model.grid(), ServiceStatus::CAPTION, m_printers, &m_images);
}

}  // namespace ostrel::svccontrol
