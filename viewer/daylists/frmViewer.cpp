// SPDX-License-Identifier: GPL-3.0-or-later
// The day-lists window; see frmViewer.h.
#include "frmViewer.h"

#include "viewer/program/WindowParts.h"
#include "viewer/program/WindowPlacement.h"

#include "core/grid/GridPictures.h"
#include "uikit/BandControl.h"
#include "uikit/GridPrinter.h"
#include "uikit/GridView.h"

#include <algorithm>

#include <QAction>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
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
constexpr int PAGE_SPIDERS = 1;
constexpr int PAGE_EXCEPTIONS = 2;
constexpr int PAGE_CURRENT = 3;

// Indexed by the view numbers, so the order must follow VIEW_ALL_VISITORS (0) to VIEW_CURRENT (4):
// view 2, VIEW_SPIDERS, finds "miSpiders". A new view needs its tool at the same position.
const char* const VIEW_TOOLS[] = {"miVisitors", "miAlerts", "miSpiders", "miExceptions", "miCurrent"};

// The window's tools and bands: what the toolbar, the menus, the header, the status band and the
// pop-up of the visitor lists hold.
std::vector<uikit::ToolSpec> designedTools()
{
    using uikit::ToolKind;
    // The names are the keys that the rest of the window and the model work with: the bands below,
    // tool(), runTool() and DayLists::ToolClick. A renamed tool has to be renamed in all of them.
    // The Host entries get their widgets in buildBands(), and the two Status entries take their
    // text from the model in refresh().
    return {
        {"miFile", "&File", {}, {}, ToolKind::Submenu, "BandFile"},
        {"miView", "&View", {}, {}, ToolKind::Submenu, "BandView"},
        {"miClose", "Close"},
        {"miCurrent", "Current Activity", "View Current Visitors For This Site", {}, ToolKind::Check},
        {"miVisitors", "All Visitors", "View All Visitors On This Date", {}, ToolKind::Check},
        {"miAlerts", "Alerts", "View Alerts For The Selected Date", {}, ToolKind::Check},
        {"miExceptions", "Exceptions", "View Exceptions For The Selected Date", {}, ToolKind::Check},
        {"miSpiders", "Spiders", "View Spiders For The Selected Date", {}, ToolKind::Check},
        {"miFor", "For:", {}, {}, ToolKind::Host},
        {"miDate", "Date", {}, {}, ToolKind::Host},
        {"miPrev", "Previous Day"},
        {"miNext", "Next Day"},
        {"miRefresh", "Refresh"},
        {"miPrint", "Print", "Print The Current View"},
        {"miHeader", "Heading", {}, {}, ToolKind::Host},
        {"lblStatus", "", {}, {}, ToolKind::Status},
        {"lblSecs", "", {}, {}, ToolKind::Status},
        {"miReferrer", "Open Referrer", "Open The Referrer Using Your Browser"},
    };
}

std::vector<uikit::BandSpec> designedBands()
{
    using uikit::BandKind;
    // A tool may stand in several bands, as "miCurrent" does in both the View menu and the
    // toolbar. Each name has to match one in designedTools().
    return {
        {"Band5", "Menu", BandKind::MenuBar, uikit::BandPlace::Top, {{"miFile"}, {"miView"}}},
        {"BandFile", "File Menu", BandKind::Menu, uikit::BandPlace::Top, {{"miPrint"}, {}, {"miClose"}}},
        {"BandView", "View Menu", BandKind::Menu, uikit::BandPlace::Top,
            {{"miCurrent"}, {}, {"miVisitors"}, {"miAlerts"}, {"miExceptions"}, {"miSpiders"}, {}, {"miRefresh"}}},
        {"Band1", "Toolbar", BandKind::ToolBar, uikit::BandPlace::Top,
            {{"miClose"}, {}, {"miCurrent"}, {"miVisitors"}, {"miAlerts"}, {"miExceptions"}, {"miSpiders"}, {},
                {"miFor"}, {"miDate"}, {"miPrev"}, {"miNext"}, {"miRefresh"}, {}, {"miPrint"}}},
        {"BandHeader", "Heading", BandKind::ToolBar, uikit::BandPlace::Top, {{"miHeader"}}, true},
        {"BandStatus", "Status Bar", BandKind::Status, uikit::BandPlace::Bottom, {{"lblStatus"}, {"lblSecs"}}},
        {"Popup", "Popup", BandKind::Menu, uikit::BandPlace::Top, {{"miReferrer"}}},
    };
}

}  // namespace

// Builds the widgets first and hooks the model last, so that a refresh() called by the model finds
// every widget it writes to. The timer is created stopped; refresh() starts it when the live view
// is shown.
frmViewer::frmViewer(DayLists& model, const uikit::ImageList& images, uikit::PrinterChooser& printers, QWidget* parent)
    : QMainWindow(parent), m_model(model), m_images(images), m_printers(printers),
      m_bands(new uikit::BandControl(*this))
{
    setFont(QFont("Tahoma", font().pointSize()));
    setCentralWidget(buildLists());
    buildBands();

    m_progress = new QProgressBar(this);
    m_progress->setMaximumWidth(200);
    m_progress->setTextVisible(false);
    statusBar()->addPermanentWidget(m_progress);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_model.timerTick();
        afterModelCall();
    });

    // The model calls this in the middle of a load too, so it only redraws. Closing a window whose
    // close was put off is left to afterModelCall(), which runs once the model's call has
    // returned.
    m_model.changed = [this] { refresh(); };
    // Paints, clicks and even a close request are handled here while LoadData is still on the
    // stack. This is why refresh() disables the tools when the model is busy and closeEvent() has
    // a path for a running load.
    m_model.yield = [] { QCoreApplication::processEvents(); };
}

frmViewer::~frmViewer()
{
    // The model is only referred to, not owned, and its changed hook captures this window. Both
    // hooks are emptied so that the model cannot call into a destroyed window; the model must
    // therefore still exist here.
    m_model.changed = nullptr;
    m_model.yield = nullptr;
}

void frmViewer::buildBands()
{
    m_bands->addTools(designedTools());
    m_bands->setHostedControl("miFor", new QLabel(tr("For: "), this));
    m_date = makeDateField(this, "txtDate");
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        // refresh() sets the date itself, which also emits dateChanged. Without this guard the
        // model's own date would come back to it as a user's choice and start another pickDate().
        if (m_updating)
            return;
        if (auto picked = fromQDate(date)) {
            m_model.pickDate(*picked);
            afterModelCall();
        }
    });
    m_bands->setHostedControl("miDate", m_date);
    m_bands->setHostedControl("miHeader", buildHeader());
    addCommandBands(*m_bands, designedBands(), {"Band1"}, [this](const std::string& tool) { runTool(tool); });
    if (auto* header = qobject_cast<QToolBar*>(m_bands->band("BandHeader")))
        header->setMovable(false);
    m_bands->setOpeningHandler([this](const std::string& band) {
        // Returning true keeps a band from opening, false lets it open. Only the referrer pop-up
        // is ever held back.
        if (band != "Popup")
            return false;
        const std::optional<std::string> referrer = m_model.popupReferrer();
        if (!referrer)
            return true;  // no pop-up outside the visitor and spider lists, nor on the heading
        // A row with an empty referrer still gets its pop-up, with the command greyed out; only a
        // missing row or another view suppresses it altogether.
        m_bands->setEnabled("miReferrer", !referrer->empty());
        return false;
    });
}

QWidget* frmViewer::buildHeader()
{
    const HeaderStrip header = makeHeaderStrip(this, 1.3);
    m_name = header.name;
    m_title = header.desc;
    m_title->setFont(m_name->font());
    auto* image = new QLabel(header.frame);
    image->setObjectName("AdminImage");
    image->setPixmap(m_images.pixmap(core::PICTURE_FIRST_VISIT));
    header.layout->addWidget(image);
    return header.frame;
}

QWidget* frmViewer::buildLists()
{
    m_stack = new QStackedWidget(this);

    auto* logPage = new QWidget(m_stack);
    auto* logLayout = new QVBoxLayout(logPage);
    logLayout->setContentsMargins(0, 0, 0, 0);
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
    // The activated signal comes only from a user's choice, not from setCurrentIndex(), so
    // refresh() can set the selection without triggering a new filter run.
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

    // The pages go in by ascending index, because a QStackedWidget appends when the index lies
    // beyond its end. Inserted in another order, the PAGE_ constants would no longer match the
    // real positions.
    m_stack->insertWidget(PAGE_LOG, logPage);
    m_stack->insertWidget(PAGE_SPIDERS, m_spiderView);
    m_stack->insertWidget(PAGE_EXCEPTIONS, exPage);
    m_stack->insertWidget(PAGE_CURRENT, m_currentView);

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
    // The model's popupReferrer() reads the grid's current row, so the row must be set before the
    // pop-up opens. gridRow() turns the view's row number into the grid's own. A click below the
    // last row leaves the current row as it was.
    if (index.isValid())
        view.grid().setCurrentRow(view.gridModel().gridRow(index.row()));
    m_bands->popup("Popup", view.viewport()->mapToGlobal(at));
}

// Searches the bands in this order and returns the first action found, so a tool in both toolbar
// and menu yields the toolbar's. refresh() uses the result without a check, so the names it passes
// must stay in one of these bands.
QAction* frmViewer::tool(const std::string& name) const
{
    for (const char* band : {"Band1", "BandView", "BandFile", "Popup"}) {
        if (QAction* action = m_bands->action(name, band))
            return action;
    }
    return nullptr;
}

void frmViewer::setToolsEnabled(std::initializer_list<const char*> tools, bool on)
{
    for (const char* name : tools)
        m_bands->setEnabled(name, on);
}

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

// The placement is read and applied before show(), so the window appears at once where it belongs.
// If the user closes it during Form_Load(), the final afterModelCall() carries that close out.
void frmViewer::open()
{
    m_model.readPlacement();
    const Placement& placement = m_model.placement();
    setGeometry(placementRect(placement));
    show();
    // The lists load with the window on screen, so a busy day shows its progress.
    m_model.Form_Load();
    setWindowTitle(QString::fromStdString(m_model.caption));
    afterModelCall();
}

// Closing and printing belong to the window and return early; every other command goes to the
// model, followed by a redraw.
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

// To be called after each call into the model that may load. A close asked for during a load is
// carried out here once busy() is false, through a zero timer, so that close() runs from the event
// loop and not inside the caller.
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
    if (m_model.printShowsDialog()) {
        uikit::printGrid(grid, title, m_printers, &m_images);
    } else {
        // A default-constructed QPrinter stands for the system's default printer. When printing on
        // it fails, the model is told, since no dialog has shown the user anything.
        QPrinter printer;
        if (!uikit::printGrid(grid, title, printer, &m_images))
            m_model.printFailed();
    }
}

// Copies the model's whole state into the widgets and can be called at any time, even during a
// load. m_updating stays set throughout so that the date field's signal is ignored.
void frmViewer::refresh()
{
    m_updating = true;
    const int16_t view = m_model.ViewType;
    m_name->setText(QString::fromStdString(m_model.headerLine));
    m_title->setText(QString::fromStdString(m_model.headerTitle));
    m_bands->setCaption("lblStatus", m_model.statusText);
    m_bands->setCaption("lblSecs", m_model.secsText);
    // A QProgressBar with a range of 0 to 0 shows an endless busy animation, hence a maximum of at
    // least 1. It also ignores values beyond its range, so 260 steps of 250 are shown as 250.
    m_progress->setMaximum(std::max(1, m_model.progressMax));
    m_progress->setValue(std::min(m_model.progressValue, m_model.progressMax));
    m_progress->setVisible(m_model.progressVisible);

    // All visitors and alerts share the log page; the alert band above the grid, shown only for
    // alerts, is what sets them apart.
    const int page = view == VIEW_SPIDERS ? PAGE_SPIDERS
        : view == VIEW_EXCEPTIONS         ? PAGE_EXCEPTIONS
        : view == VIEW_CURRENT            ? PAGE_CURRENT
                                          : PAGE_LOG;
    m_stack->setCurrentIndex(page);
    m_alertBand->setVisible(view == VIEW_ALERTS);
    for (int v = VIEW_ALL_VISITORS; v <= VIEW_CURRENT; ++v)
        m_bands->setChecked(VIEW_TOOLS[v], v == view);

    const bool idle = !m_model.busy();
    const bool dayTools = m_model.dayToolsEnabled();
    m_date->setEnabled(dayTools && idle);
    m_date->setDate(toQDate(m_model.ViewDate));
    for (const char* name : {"miPrev", "miNext"})
        tool(name)->setEnabled(dayTools && idle);
    for (const char* name :
        {"miRefresh", "miPrint", "miCurrent", "miVisitors", "miAlerts", "miExceptions", "miSpiders"})
        tool(name)->setEnabled(idle);

    if (m_alertSelect->count() != int(m_model.alertEntries.size())) {
        m_alertSelect->clear();
        for (const std::string& entry : m_model.alertEntries)
            m_alertSelect->addItem(QString::fromStdString(entry));
    }
    // Set after any refill, because clear() drops the combo box's selection. The filter number is
    // the entry's position in the list.
    m_alertSelect->setCurrentIndex(m_model.AlertFilter);
    m_alertLabel->setText(QString::fromStdString(m_model.alertLabel));
    if (m_exceptionSelect->count() != int(m_model.exceptionEntries.size())) {
        m_exceptionSelect->clear();
        for (const std::string& entry : m_model.exceptionEntries)
            m_exceptionSelect->addItem(QString::fromStdString(entry));
    }
    m_exceptionSelect->setCurrentIndex(m_model.ExceptionFilter);

    // Starts or stops the timer only on a change of state. Calling start() on a running QTimer
    // begins its second anew, so frequent refreshes would keep putting off the countdown's tick.
    if (m_model.timerEnabled() != m_timer->isActive()) {
        if (m_model.timerEnabled())
            m_timer->start();
        else
            m_timer->stop();
    }
    // Qt stacks override cursors, and each one set needs its own restore. Setting one only when
    // none is active keeps repeated refreshes during a load from piling them up.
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
    m_timer->stop();
    // A minimised or maximised window reports false, so that its geometry does not replace the
    // placement kept for the normal state.
    m_model.Form_Unload(!isMinimized() && !isMaximized(), placementOf(geometry()));
    event->accept();
    emit closed();
}

}  // namespace ostrel::viewer
