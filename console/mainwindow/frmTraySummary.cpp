// SPDX-License-Identifier: GPL-3.0-or-later
// See frmTraySummary.h.
#include "frmTraySummary.h"

#include "TraySummary.h"

#include "core/grid/GridPictures.h"
#include "core/registry/RegSettings.h"
#include "uikit/GridView.h"
#include "uikit/ImageList.h"
#include "values/VbConversions.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace ostrel::console {
namespace {

// The stored place is in twips, as the settings have always held it.
constexpr int TWIPS_PER_PIXEL = 15;
/// The default place keeps this much room above the screen's bottom edge (the task bar's).
constexpr int BOTTOM_ROOM_TWIPS = 450;
// In pixels; loadPlace converts it to twips for the default, 360 x 15 = 5400, and halves it for
// the least width, 180.
constexpr int DESIGN_WIDTH = 360;
constexpr int DESIGN_HEIGHT = 120;
constexpr int LOGO_SIZE = 32;
constexpr const char* SECTION = "TraySummary";

}  // namespace

// The window has no frame, so it brings its own replacements: the logo is the handle for dragging
// and the small button closes it. The place is loaded last, once the contents are laid out.
frmTraySummary::frmTraySummary(TraySummaryParts parts, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("frmTraySummary"));
    setWindowTitle(QStringLiteral("Tray Summary"));
    // No heading row: the grid's single column holds nothing but summary lines.
    m_grid.setFixedRows(0);
    m_grid.setColumnCount(1);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("QVM3DBox1"));
    box->setFrameShape(QFrame::Panel);
    box->setFrameShadow(QFrame::Raised);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);

    m_view = new uikit::GridView(m_grid, m_parts.images, box);
    m_view->setObjectName(QStringLiteral("Grid"));
    m_view->horizontalHeader()->hide();
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setShowGrid(false);
    m_view->setFocusPolicy(Qt::NoFocus);
    // A line cut short would hide the numbers it is there for.
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->setWordWrap(false);

    m_logo = new QLabel(box);
    m_logo->setObjectName(QStringLiteral("ImageLogo"));
    m_logo->setCursor(Qt::SizeAllCursor);
    m_logo->setToolTip(QStringLiteral("Drag to move"));
    const QPixmap logo(QString::fromStdString((m_parts.programFolder / "Images" / "applogo.gif").string()));
    // A picture that is missing or cannot be read loads as a null pixmap; the sites picture then
    // takes its place, so there is still something to drag.
    m_logo->setPixmap(logo.isNull() ? m_parts.images.icon(core::PICTURE_ALL_SITES).pixmap(LOGO_SIZE, LOGO_SIZE)
                                    : logo.scaled(LOGO_SIZE, LOGO_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // A label has no drag signals, so its mouse events are caught in eventFilter.
    m_logo->installEventFilter(this);

    m_close = new QToolButton(box);
    m_close->setObjectName(QStringLiteral("cmdClose"));
    m_close->setText(QStringLiteral("\u00d7"));
    m_close->setToolTip(QStringLiteral("Close the summary"));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, &frmTraySummary::closeFromBox);

    auto* side = new QVBoxLayout;
    side->addWidget(m_close, 0, Qt::AlignRight);
    side->addWidget(m_logo, 0, Qt::AlignHCenter);
    side->addStretch(1);
    auto* inner = new QHBoxLayout(box);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->addWidget(m_view, 1);
    inner->addLayout(side);
    loadPlace();
}

frmTraySummary::~frmTraySummary() = default;

void frmTraySummary::Update() { fillTraySummary(m_grid, m_parts.sites); }

// Refills the grid at each show, so numbers left from before the window was hidden do not
// reappear.
void frmTraySummary::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Update();
}

void frmTraySummary::loadPlace()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The fallback is turned into twips and text, so a stored value and a missing one take the
    // same path back: 120 becomes "1800" and then 120 again.
    const auto stored = [this](const char* key, int fallbackPixels) {
        const std::string text = core::GetSetting(m_parts.registry, m_parts.state.UserSettingsName, SECTION, key,
            std::to_string(fallbackPixels * TWIPS_PER_PIXEL));
        return int(values::Val(text)) / TWIPS_PER_PIXEL;
    };
    // Width and height are read first because the default left and top depend on them.
    const int width = stored("Width", DESIGN_WIDTH);
    const int height = stored("Height", DESIGN_HEIGHT);
    // QRect::right() is the last pixel inside, hence the +1. On a desk of 1024 x 768 at 0, 0 the
    // designed size gives left 1024 - 360 = 664 and top 768 - (120 + 30) = 618.
    const int left = stored("Left", desk.right() + 1 - width);
    const int top = stored("Top", desk.bottom() + 1 - (height + BOTTOM_ROOM_TWIPS / TWIPS_PER_PIXEL));
    // A damaged size still leaves a window that can be seen and grabbed.
    setGeometry(left, top, std::max(width, DESIGN_WIDTH / 2), std::max(height, DESIGN_HEIGHT / 2));
}

// Multiplies by the same 15 that loadPlace divides by, so whole pixels come back exactly.
void frmTraySummary::savePlace()
{
    const QRect place = geometry();
    const auto save = [this](const char* key, int pixels) {
        core::SaveSetting(
            m_parts.registry, m_parts.state.UserSettingsName, SECTION, key, std::to_string(pixels * TWIPS_PER_PIXEL));
    };
    save("Top", place.top());
    save("Left", place.left());
    save("Width", place.width());
    save("Height", place.height());
}

// Clears both flags before closing, because closing can also come from elsewhere and closeEvent
// does not touch them.
void frmTraySummary::closeFromBox()
{
    m_parts.state.TraySummaryShown = false;
    m_parts.state.TraySummaryVisible = false;
    close();
}

void frmTraySummary::closeEvent(QCloseEvent* event)
{
    if (m_parts.state.ServiceMode) {
        // A service keeps the window loaded; it only goes out of sight.
        event->ignore();
        hide();
        return;
    }
    // Reached only outside service mode; a close that merely hides the window does not store its
    // place.
    savePlace();
    event->accept();
}

// Moves the window while a mouse button is held on the logo. Press, move and release are consumed;
// other events of the label, such as painting and its tool tip, go on as usual.
bool frmTraySummary::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_logo)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_dragging = true;
        // Screen coordinates are needed because the logo moves along with the window, which would
        // shift positions measured within it.
        m_dragStart = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        return true;
    case QEvent::MouseMove:
        if (m_dragging) {
            const QPoint now = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            move(pos() + (now - m_dragStart));
            // Each step counts from the last one: going from (100, 100) to (110, 105) moves the
            // window by 10 and 5, and the next step starts at (110, 105). Without this the earlier
            // distance would be added again.
            m_dragStart = now;
        }
        return true;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return true;
    default:
        return false;
    }
}

}  // namespace ostrel::console
