// SPDX-License-Identifier: GPL-3.0-or-later
// The day-lists window; see frmViewer.h.
#include "frmViewer.h"

#include "core/grid/GridPictures.h"
#include "uikit/GridPrinter.h"
#include "uikit/GridView.h"

#include <algorithm>

#include <QAction>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace ostrel::viewer {

namespace {

// Pages of the list stack, by view.
constexpr int PAGE_LOG = 0;
// These are indexes into m_stack, so they must match the insertWidget calls in buildLists.
constexpr int PAGE_SPIDERS = 1;
constexpr int PAGE_EXCEPTIONS = 2;
constexpr int PAGE_CURRENT = 3;

QDate qDate(values::Date date) { return QDate(date.year(), date.month(), date.day()); }

// Indexed by the model's ViewType in refresh, so the order must follow the values of the VIEW_
// constants and not the order of the buttons.
const char* const VIEW_TOOLS[] = {"miVisitors", "miAlerts", "miSpiders", "miExceptions", "miCurrent"};

}  // namespace

frmViewer::frmViewer(DayLists& model, const uikit::ImageList& images, uikit::PrinterChooser& printers, QWidget* parent)
    : QMainWindow(parent), m_model(model), m_images(images), m_printers(printers)
{
    setFont(QFont("Tahoma", font().pointSize()));
    buildTools();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(buildHeader());
    layout->addWidget(buildLists(), 1);
    setCentralWidget(central);

    m_status = new QLabel(this);
    m_secs = new QLabel(this);
    m_progress = new QProgressBar(this);
    m_progress->setMaximumWidth(200);
    m_progress->setTextVisible(false);
    statusBar()->addWidget(m_status, 1);
    statusBar()->addWidget(m_secs);
    statusBar()->addPermanentWidget(m_progress);

    // Only created here; refresh starts and stops it to follow the model's timerEnabled.
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_model.timerTick();
        afterModelCall();
    });

    // Set last, because refresh writes to nearly every widget built above and would meet null
    // pointers if the model called it earlier.
    m_model.changed = [this] { refresh(); };
    // Lets queued events run in the middle of a load, so the progress bar repaints and a click on
    // Close gets through. Other slots of this window can therefore run while a model call is still
    // on the stack.
    m_model.yield = [] { QCoreApplication::processEvents(); };
}

frmViewer::~frmViewer()
{
    // The model is held by reference and may outlive the window, and changed captures this window.
    // A call after destruction would reach freed widgets.
    m_model.changed = nullptr;
    m_model.yield = nullptr;
}

// Creates one QAction per tool name and files it in m_tools. Menus, toolbar and pop-up share that
// action, so enabling or checking it once shows everywhere. The lambda copies the name, since the
// parameter is gone by the time of a click.
QAction* frmViewer::addTool(const std::string& name, const QString& caption, const QString& tip)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromStdString(name));
    if (!tip.isEmpty())
        action->setToolTip(tip);
    m_tools[name] = action;
    connect(action, &QAction::triggered, this, [this, name] { runTool(name); });
    return action;
}

void frmViewer::buildTools()
{
    QAction* close = addTool("miClose", tr("Close"));
    QAction* current = addTool("miCurrent", tr("Current Activity"), tr("View Current Visitors For This Site"));
    QAction* visitors = addTool("miVisitors", tr("All Visitors"), tr("View All Visitors On This Date"));
    QAction* alerts = addTool("miAlerts", tr("Alerts"), tr("View Alerts For The Selected Date"));
    QAction* exceptions = addTool("miExceptions", tr("Exceptions"), tr("View Exceptions For The Selected Date"));
    QAction* spiders = addTool("miSpiders", tr("Spiders"), tr("View Spiders For The Selected Date"));
    QAction* prev = addTool("miPrev", tr("Previous Day"));
    QAction* next = addTool("miNext", tr("Next Day"));
    QAction* refresh = addTool("miRefresh", tr("Refresh"));
    QAction* print = addTool("miPrint", tr("Print"), tr("Print The Current View"));
    addTool("miReferrer", tr("Open Referrer"), tr("Open The Referrer Using Your Browser"));

    // The five view commands are toggles: exactly the shown view's is pressed.
    auto* views = new QActionGroup(this);
    for (QAction* view : {current, visitors, alerts, exceptions, spiders}) {
        view->setCheckable(true);
        views->addAction(view);
    }

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(print);
    file->addSeparator();
    file->addAction(close);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(current);
    view->addSeparator();
    view->addActions({visitors, alerts, exceptions, spiders});
    view->addSeparator();
    view->addAction(refresh);

    QToolBar* bar = addToolBar(tr("Toolbar"));
    bar->setObjectName("Band1");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(close);
    bar->addSeparator();
    bar->addAction(current);
    bar->addActions({visitors, alerts, exceptions, spiders});
    bar->addSeparator();
    bar->addWidget(new QLabel(tr("For: "), bar));
    m_date = new QDateEdit(bar);
    m_date->setObjectName("txtDate");
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat("dd/MM/yyyy");
    bar->addWidget(m_date);
    // dateChanged also fires when refresh sets the date. The m_updating test stops that from
    // coming back to the model as a pick by the user.
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (m_updating)
            return;
        if (auto picked = values::Date::fromParts(date.year(), date.month(), date.day())) {
            m_model.pickDate(*picked);
            afterModelCall();
        }
    });
    bar->addActions({prev, next, refresh});
    bar->addSeparator();
    bar->addAction(print);
}

QWidget* frmViewer::buildHeader()
{
    auto* header = new QFrame(this);
    header->setObjectName("Picture1");
    header->setFrameShape(QFrame::Box);
    // A child widget does not paint its palette's Window colour by itself; without this the blue
    // band would not appear. The labels created with header as parent inherit the white text.
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, QColor(0x33, 0x4d, 0x80));
    palette.setColor(QPalette::WindowText, Qt::white);
    header->setPalette(palette);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(8, 4, 8, 4);
    m_name = new QLabel(header);
    m_name->setObjectName("lblAdminObjectName");
    QFont big = m_name->font();
    big.setBold(true);
    // Scales from the inherited size, so a 10 point font becomes 13 points.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_name->setFont(big);
    m_title = new QLabel(header);
    m_title->setObjectName("lblAdminObjectDesc");
    m_title->setFont(big);
    m_title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* image = new QLabel(header);
    image->setObjectName("AdminImage");
    image->setPixmap(m_images.pixmap(core::PICTURE_FIRST_VISIT));
    layout->addWidget(m_name, 1);
    layout->addWidget(m_title);
    layout->addWidget(image);
    return header;
}

QWidget* frmViewer::buildLists()
{
    m_stack = new QStackedWidget(this);

    auto* logPage = new QWidget(m_stack);
    auto* logLayout = new QVBoxLayout(logPage);
    logLayout->setContentsMargins(0, 0, 0, 0);
    // A widget of its own rather than a bare layout, so that refresh can hide the label and
    // selector in one call. The log page serves both the visitors and the alerts view, and only
    // the latter shows this band.
    m_alertBand = new QWidget(logPage);
    auto* alertRow = new QHBoxLayout(m_alertBand);
    alertRow->setContentsMargins(2, 2, 2, 2);
    m_alertLabel = new QLabel(tr("Select Alerts To View:"), m_alertBand);
    m_alertSelect = new QComboBox(m_alertBand);
    m_alertSelect->setObjectName("miAlertSelect");
    m_alertSelect->setMinimumContentsLength(30);
    alertRow->addWidget(m_alertLabel);
    alertRow->addWidget(m_alertSelect);
    alertRow->addStretch();
    // activated fires only for a choice by the user, not for setCurrentIndex, so refresh can set
    // the selection without calling selectAlert again.
    connect(m_alertSelect, &QComboBox::activated, this, [this](int index) {
        m_model.selectAlert(index);
        afterModelCall();
    });
    m_logView = new uikit::GridView(m_model.logGrid, m_images, logPage);
    logLayout->addWidget(m_alertBand);
    logLayout->addWidget(m_logView, 1);

    m_spiderView = new uikit::GridView(m_model.spiderGrid, m_images, m_stack);

    auto* exPage = new QWidget(m_stack);
    auto* exLayout = new QVBoxLayout(exPage);
    exLayout->setContentsMargins(0, 0, 0, 0);
    auto* exRow = new QHBoxLayout;
    exRow->setContentsMargins(2, 2, 2, 2);
    m_exceptionSelect = new QComboBox(exPage);
    m_exceptionSelect->setObjectName("miExcSelect");
    m_exceptionSelect->setMinimumContentsLength(40);
    exRow->addWidget(new QLabel(tr("Select Exception To View:"), exPage));
    exRow->addWidget(m_exceptionSelect);
    exRow->addStretch();
    connect(m_exceptionSelect, &QComboBox::activated, this, [this](int index) {
        m_model.selectException(index);
        afterModelCall();
    });
    m_exView = new uikit::GridView(m_model.EXGrid, m_images, exPage);
    exLayout->addLayout(exRow);
    exLayout->addWidget(m_exView, 1);

    m_currentView = new uikit::GridView(m_model.CurrentGrid, m_images, m_stack);

    // Inserted in ascending order, because an index beyond the current count merely appends. Each
    // page then lands on its PAGE_ number.
    m_stack->insertWidget(PAGE_LOG, logPage);
    m_stack->insertWidget(PAGE_SPIDERS, m_spiderView);
    m_stack->insertWidget(PAGE_EXCEPTIONS, exPage);
    m_stack->insertWidget(PAGE_CURRENT, m_currentView);

    // Only these two lists offer the pop-up; the exceptions and current lists keep their default
    // policy.
    for (uikit::GridView* view : {m_logView, m_spiderView}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(
            view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) { showPopup(*view, at); });
    }
    return m_stack;
}

void frmViewer::showPopup(uikit::GridView& view, const QPoint& at)
{
    // The row under the pointer becomes the current row first.
    const QModelIndex index = view.indexAt(at);
    // Rows of the view and rows of the grid are numbered separately, so gridRow translates. A
    // click on empty space leaves the current row as it was.
    if (index.isValid())
        view.grid().setCurrentRow(view.gridModel().gridRow(index.row()));
    // No value means no menu at all, while an empty string still shows the menu with its entry
    // greyed out.
    const std::optional<std::string> referrer = m_model.popupReferrer();
    if (!referrer)
        return;
    QAction* open = tool("miReferrer");
    open->setEnabled(!referrer->empty());
    QMenu menu(this);
    menu.addAction(open);
    // exec blocks until the menu closes. A choice triggers the shared action and so goes through
    // runTool; the menu does not own the action, which survives it.
    menu.exec(view.viewport()->mapToGlobal(at));
}

// Returns null for a name that addTool never registered. refresh uses the result unchecked, so
// each name it lists must stay registered in buildTools.
QAction* frmViewer::tool(const std::string& name) const
{
    auto it = m_tools.find(name);
    return it == m_tools.end() ? nullptr : it->second;
}

// Matches by address, not by content: the argument must be the model's own grid. Whatever matches
// none of the first three gets the current-activity view.
uikit::GridView& frmViewer::viewOf(const core::Grid& grid) const
{
    if (&grid == &m_model.logGrid)
        return *m_logView;
    if (&grid == &m_model.spiderGrid)
        return *m_spiderView;
    if (&grid == &m_model.EXGrid)
        return *m_exView;
    return *m_currentView;
}

// The placement is read and applied before show, so the window does not jump after appearing.
// Form_Load runs events through yield, and a close requested meanwhile is carried out by the final
// afterModelCall.
void frmViewer::open()
{
    m_model.readPlacement();
    const Placement& placement = m_model.placement();
    setGeometry(int(placement.left / TWIPS_PER_PIXEL), int(placement.top / TWIPS_PER_PIXEL),
        int(placement.width / TWIPS_PER_PIXEL), int(placement.height / TWIPS_PER_PIXEL));
    show();
    // The lists load with the window on screen, so a busy day shows its progress.
    m_model.Form_Load();
    // The title is set only here; refresh does not touch it.
    setWindowTitle(QString::fromStdString(m_model.caption));
    afterModelCall();
}

// Close and print are handled by the window; every other name goes to the model unchecked,
// followed by a refresh.
void frmViewer::runTool(const std::string& name)
{
    if (name == "miClose") {
        close();
        return;
    }
    if (name == "miPrint") {
        print();
        return;
    }
    m_model.ToolClick(name);
    afterModelCall();
}

// Follows each command to the model. If a close came during a load, closeEvent only set
// m_closeAfterLoad; a nested call still finds the model busy and does nothing more, and the call
// that finds it idle queues the close. The zero timer delays it until the stack has unwound to the
// event loop.
void frmViewer::afterModelCall()
{
    refresh();
    if (m_closeAfterLoad && !m_model.busy())
        QTimer::singleShot(0, this, &QWidget::close);
}

void frmViewer::print()
{
    core::Grid& grid = m_model.shownGrid();
    const QString title = QString::fromStdString(m_model.printTitle());
    // With the dialog, the chooser supplies the printer; otherwise a default-constructed QPrinter
    // prints straight to the system's default printer.
    if (m_model.printShowsDialog()) {
        uikit::printGrid(grid, title, m_printers, &m_images);
    } else {
        QPrinter printer;
        uikit::printGrid(grid, title, printer, &m_images);
    }
}

// Copies the model's state into the widgets. It runs after commands, on timer ticks and on each
// changed call, so it must stay repeatable and must not send commands back.
void frmViewer::refresh()
{
    m_updating = true;
    const int16_t view = m_model.ViewType;
    m_name->setText(QString::fromStdString(m_model.headerLine));
    m_title->setText(QString::fromStdString(m_model.headerTitle));
    m_status->setText(QString::fromStdString(m_model.statusText));
    m_secs->setText(QString::fromStdString(m_model.secsText));
    // A maximum of 0 would turn the bar into a busy animation, so it is at least 1. QProgressBar
    // ignores values above its maximum, so the value is capped: 12 of 10 shows as full.
    m_progress->setMaximum(std::max(1, m_model.progressMax));
    m_progress->setValue(std::min(m_model.progressValue, m_model.progressMax));
    m_progress->setVisible(m_model.progressVisible);

    // Visitors, alerts and any unlisted value fall through to the log page.
    const int page = view == VIEW_SPIDERS ? PAGE_SPIDERS
        : view == VIEW_EXCEPTIONS         ? PAGE_EXCEPTIONS
        : view == VIEW_CURRENT            ? PAGE_CURRENT
                                          : PAGE_LOG;
    m_stack->setCurrentIndex(page);
    m_alertBand->setVisible(view == VIEW_ALERTS);
    // Guards the array index. Checking the action releases the others in the group, which also
    // undoes the press of a clicked button when the model kept its old view. setChecked does not
    // emit triggered, so runTool is not entered again.
    if (view >= 0 && view <= VIEW_CURRENT)
        tool(VIEW_TOOLS[view])->setChecked(true);

    const bool idle = !m_model.busy();
    const bool dayTools = m_model.dayToolsEnabled();
    m_date->setEnabled(dayTools && idle);
    m_date->setDate(qDate(m_model.ViewDate));
    for (const char* name : {"miPrev", "miNext"})
        tool(name)->setEnabled(dayTools && idle);
    // miClose is left out on purpose of the list: it stays usable during a load, where closeEvent
    // turns it into a cancel.
    for (const char* name :
        {"miRefresh", "miPrint", "miCurrent", "miVisitors", "miAlerts", "miExceptions", "miSpiders"})
        tool(name)->setEnabled(idle);

    if (m_alertSelect->count() != int(m_model.alertEntries.size())) {
        m_alertSelect->clear();
        for (const std::string& entry : m_model.alertEntries)
            m_alertSelect->addItem(QString::fromStdString(entry));
    }
    // Refilling the box moves its selection, so the index is set afterwards.
    m_alertSelect->setCurrentIndex(m_model.AlertFilter);
    m_alertLabel->setText(QString::fromStdString(m_model.alertLabel));
    if (m_exceptionSelect->count() != int(m_model.exceptionEntries.size())) {
        m_exceptionSelect->clear();
        for (const std::string& entry : m_model.exceptionEntries)
            m_exceptionSelect->addItem(QString::fromStdString(entry));
    }
    m_exceptionSelect->setCurrentIndex(m_model.ExceptionFilter);

    // Acts only on a difference, because start on a running timer begins the interval anew and
    // frequent refreshes would keep postponing the tick.
    if (m_model.timerEnabled() != m_timer->isActive()) {
        if (m_model.timerEnabled())
            m_timer->start();
        else
            m_timer->stop();
    }
    // Override cursors stack. Without the check, each refresh during a load would push another
    // one, and the single restore would leave the wait cursor on.
    if (m_model.hourglass && !QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!m_model.hourglass && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_updating = false;
}

void frmViewer::closeEvent(QCloseEvent* event)
{
    if (m_model.busy()) {
        // The load is on the stack below this event: stop it, and close once it has returned.
        m_model.cancelLoad();
        m_closeAfterLoad = true;
        event->ignore();
        return;
    }
    // Stopped first, so no tick reaches the model after Form_Unload.
    m_timer->stop();
    // geometry leaves out the window frame, as setGeometry in open does, so the position does not
    // creep from one session to the next.
    const QRect frame = geometry();
    const Placement current{frame.top() * TWIPS_PER_PIXEL, frame.left() * TWIPS_PER_PIXEL,
        frame.width() * TWIPS_PER_PIXEL, frame.height() * TWIPS_PER_PIXEL};
    // The flag is false for a minimized or maximized window, whose rectangle is not its normal
    // size.
    m_model.Form_Unload(!isMinimized() && !isMaximized(), current);
    event->accept();
    emit closed();
}

}  // namespace ostrel::viewer
