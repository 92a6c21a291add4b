// SPDX-License-Identifier: GPL-3.0-or-later
// See frmOTSvcCtrol.h.
#include "frmOTSvcCtrol.h"

#include "uikit/BandControl.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>

namespace ostrel::svccontrol {

using uikit::BandKind;
using uikit::BandPlace;
using uikit::ToolKind;

namespace {

// Builds a fixed-size window over the controller model and carries state both ways. Typing in the
// host or port field writes to the model at once; a tool click or Enter runs onToolClicked, which
// copies both fields, passes the command to the model and calls refresh. That in turn reads texts,
// enabled states and captions back from the model. The window position crosses in twips, 15 to a
// pixel, through place() and closeEvent.
constexpr double TWIPS_PER_PIXEL = 15.0;
/// The window's designed size, 5580 x 1650 twips; the bands may need more on a large font.
constexpr int DESIGN_WIDTH = 372;
constexpr int DESIGN_HEIGHT = 110;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The constructor registers these names as commands and refresh() asks the model for the enabled
// state of each. A new command tool has to be listed here as well, or its state is not updated.
const char* const COMMANDS[] = {"miRefresh", "miStatus", "miShow", "miHide", "miPause", "miStart", "miStop", "miLogo"};

}  // namespace

frmOTSvcCtrol::frmOTSvcCtrol(ServiceController& model, QWidget* parent) : QMainWindow(parent), m_model(model)
{
    setWindowTitle(ServiceController::TITLE);
    // CustomizeWindowHint switches off the default title bar hints, so only the title and the
    // close button are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setContextMenuPolicy(Qt::NoContextMenu);
    QFont tahoma = font();
    // The desktop's own family stands second, as the fallback where Tahoma is not installed.
    tahoma.setFamilies({"Tahoma", tahoma.family()});
    setFont(tahoma);
    setCentralWidget(new QWidget);

    m_host = new QLineEdit;
    m_host->setObjectName("miHost");
    m_host->setMinimumWidth(150);
    m_port = new QLineEdit;
    m_port->setObjectName("miPort");
    m_port->setMaximumWidth(60);
    // textEdited fires for typing only, not for setText, so refresh() can fill the fields without
    // writing back to the model.
    connect(
        m_host, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.hostField = text.toStdString(); });
    connect(
        m_port, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.portField = text.toStdString(); });
    // Enter in either field connects, as the Refresh button does.
    connect(m_host, &QLineEdit::returnPressed, this, [this] { onToolClicked("miRefresh"); });
    connect(m_port, &QLineEdit::returnPressed, this, [this] { onToolClicked("miRefresh"); });

    m_bands = new uikit::BandControl(*this);
    // clang-format off
    m_bands->addTools({
        {"lblHost", "Host Name:", "", "", ToolKind::Host, "", ""},
        {"miHost", "", "", "", ToolKind::Host, "", ""},
        {"lblPort", "Port:", "", "", ToolKind::Host, "", ""},
        {"miPort", "", "", "", ToolKind::Host, "", ""},
        {"miRefresh", "Refresh", "Connect To Ostrel", "Connect To Ostrel", ToolKind::Command, "", ""},
        {"miStatus", "Status", "Show The Ostrel Service Status", "Show The Ostrel Service Status", ToolKind::Command, "", ""},
        {"miShow", "Show", "Display The Ostrel Window", "Display The Ostrel Window", ToolKind::Command, "", ""},
        {"miHide", "Hide", "Hide The Ostrel Window", "Hide The Ostrel Window", ToolKind::Command, "", ""},
        {"miPause", "Pause", "Pause The Service", "Pause The Service", ToolKind::Command, "", ""},
        {"miStart", "Continue", "Continue The Service", "Continue The Service", ToolKind::Command, "", ""},
        {"miStop", "Stop", "Stop The Service", "Stop The Service", ToolKind::Command, "", ""},
        {"miLogo", "", "", "", ToolKind::Command, "", ""},
        {"miStatus2", "", "", "", ToolKind::Status, "", ""},
    });
    // clang-format on
    m_bands->setHostedControl("lblHost", new QLabel(tr("Host Name:")));
    m_bands->setHostedControl("miHost", m_host);
    m_bands->setHostedControl("lblPort", new QLabel(tr("Port:")));
    m_bands->setHostedControl("miPort", m_port);
    // miStatus sits on both Toolbar and BandStat: once as the button, once as the text of the
    // status band.
    m_bands->addBands({
        {"Band1", "Host Details", BandKind::ToolBar, BandPlace::Top,
            {{"lblHost", ""}, {"miHost", ""}, {"lblPort", ""}, {"miPort", ""}, {"miRefresh", ""}}, false},
        {"Toolbar", "ToolBar", BandKind::ToolBar, BandPlace::Top,
            {{"miStatus", ""}, {"miShow", ""}, {"miHide", ""}, {"miPause", ""}, {"miStart", ""}, {"miStop", ""},
                {"", ""}, {"miLogo", ""}},
            true},
        {"BandStat", "Status", BandKind::Status, BandPlace::Bottom, {{"miStatus", ""}, {"miStatus2", ""}}, false},
    });
    for (const char* tool : COMMANDS)
        m_bands->setCommand(tool);
    // clang-format off
    const struct { const char* tool; QStyle::StandardPixmap icon; } ICONS[] = {
        {"miRefresh", QStyle::SP_BrowserReload}, {"miStatus", QStyle::SP_FileDialogDetailedView},
        {"miShow", QStyle::SP_TitleBarMaxButton}, {"miHide", QStyle::SP_TitleBarMinButton},
        {"miPause", QStyle::SP_MediaPause}, {"miStart", QStyle::SP_MediaPlay}, {"miStop", QStyle::SP_MediaStop},
        {"miLogo", QStyle::SP_ComputerIcon},
    };
    // clang-format on
    for (const auto& entry : ICONS)
        for (const char* band : {"Band1", "Toolbar"})
            if (QAction* action = m_bands->action(entry.tool, band))
                action->setIcon(style()->standardIcon(entry.icon));
    for (const char* band : {"Band1", "Toolbar"}) {
        // The cast gives null for a band that is no tool bar, and such a band is skipped.
        if (auto* bar = qobject_cast<QToolBar*>(m_bands->band(band))) {
            bar->setMovable(false);
            bar->setFloatable(false);
        }
    }
    if (auto* bar = qobject_cast<QToolBar*>(m_bands->band("Band1")))
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_bands, &uikit::BandControl::toolClicked, this, &frmOTSvcCtrol::onToolClicked);

    // The captions must be in place before the size is measured, since the window cannot be
    // resized afterwards.
    refresh();
    // Takes the larger value in each direction: a hint of 400 x 100 gives 400 x 110.
    const QSize needed = sizeHint().expandedTo(QSize(DESIGN_WIDTH, DESIGN_HEIGHT));
    setFixedSize(needed);
}

frmOTSvcCtrol::~frmOTSvcCtrol() = default;

void frmOTSvcCtrol::place()
{
    // Moves only when both values are present, so half a position is ignored. A left of 3000 twips
    // becomes 3000 / 15 = 200 pixels.
    if (m_model.top() && m_model.left())
        move(int(*m_model.left() / TWIPS_PER_PIXEL), int(*m_model.top() / TWIPS_PER_PIXEL));
}

void frmOTSvcCtrol::refresh()
{
    // setText puts the cursor at the end and drops the selection, so a field is written only when
    // its text really differs.
    if (m_host->text().toStdString() != m_model.hostField)
        m_host->setText(qs(m_model.hostField));
    if (m_port->text().toStdString() != m_model.portField)
        m_port->setText(qs(m_model.portField));
    for (const char* tool : COMMANDS)
        m_bands->setEnabled(tool, m_model.toolEnabled(tool));
    // The band is named here so that the status text goes to the status band and the toolbar
    // button keeps its caption "Status".
    m_bands->setCaption("miStatus", m_model.statusText(), "BandStat");
    m_bands->setCaption("miStatus2", m_model.statusOk());
}

void frmOTSvcCtrol::onToolClicked(const QString& name)
{
    // Both fields are read again, because a text set by code emits no textEdited and would
    // otherwise miss the model.
    m_model.hostField = m_host->text().toStdString();
    m_model.portField = m_port->text().toStdString();
    m_model.ToolClick(name.toStdString());
    // A command may change the fields, the enabled tools or the status, so the view is brought up
    // to date after each click.
    refresh();
}

void frmOTSvcCtrol::closeEvent(QCloseEvent* event)
{
    // A close event can arrive more than once; the flag lets Unload and the signal happen a single
    // time.
    if (!m_unloaded) {
        m_unloaded = true;
        // Top goes first, then left, as whole twips: y = 40 is passed as 600. pos() and move()
        // both count the window frame, so place() can put it back on the same spot.
        m_model.Unload(int32_t(pos().y() * TWIPS_PER_PIXEL), int32_t(pos().x() * TWIPS_PER_PIXEL));
        // Emitted after Unload, so a listener that ends the program finds the position already
        // handed over.
        emit unloaded();
    }
    event->accept();
}

}  // namespace ostrel::svccontrol
