// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's main window; see frmLog.h.
#include "frmLog.h"

#include "BandDesign.h"

#include "core/ProgramLog.h"
#include "engine/LiveGrids.h"
#include "uikit/GridPrinter.h"
#include "uikit/GridView.h"
#include "uikit/ImageList.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace ostrel::console {
namespace {

// The length is passed on, so `text` need not end in a zero byte; its bytes are read as UTF-8.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

/// Where a tree item keeps its node key.
constexpr int KEY_ROLE = Qt::UserRole;

/// The header picture: the sites picture at the size of a heading.
constexpr int HEADER_PICTURE_SIZE = 32;

}  // namespace

// m_model is built from m_parts, not from the `parts` argument, which has already been moved from;
// m_parts must therefore stay declared before m_model in the class. The body first adds the tools,
// then attaches the hosted controls to them by name, and adds the bands once both are there.
frmLog::frmLog(frmLogParts parts, QWidget* parent)
    : QMainWindow(parent), m_parts(std::move(parts)),
      m_model(m_parts.state, m_parts.sites, m_parts.exTypes, m_parts.grids, m_parts.live, m_parts.appTitle),
      m_bands(new uikit::BandControl(*this))
{
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(qs(m_parts.appTitle));
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    m_bands->addTools(designedTools());

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { onTreeClicked(item); });
    connect(
        m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { onTreeDoubleClicked(item); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &frmLog::onTreeContextMenu);
    m_bands->setHostedControl("miTree", m_tree);
    // The page and the trace line fill what their pane leaves them.
    for (auto [tool, grid] :
        {std::pair{"miPageList", &m_parts.grids.pageGrid}, {"miTrace", &m_parts.grids.TraceGrid}}) {
        uikit::GridView* view = gridViewFor(*grid, this);
        view->horizontalHeader()->setStretchLastSection(true);
        m_bands->setHostedControl(tool, view);
    }
    m_bands->setHostedControl("miHeader", buildHeader());

    m_panes = new QStackedWidget(this);
    // The index in m_views equals the index of the pane in m_panes: 0 visitors, 1 alerts, 2
    // spiders, 3 exceptions. SwitchView and gridView rely on this, so a pane added or moved here
    // needs the same change in m_views. The two build functions fill slots 1 and 3 themselves.
    m_views[0] = gridViewFor(m_parts.grids.VsGrid, m_panes);
    m_panes->addWidget(m_views[0]);
    m_panes->addWidget(buildAlertsPane());
    m_views[2] = gridViewFor(m_parts.grids.spiderGrid, m_panes);
    m_panes->addWidget(m_views[2]);
    m_panes->addWidget(buildExceptionsPane());
    setCentralWidget(m_panes);
    // The page list follows the visitor selected in the visitors grid.
    connect(m_views[0], &uikit::GridView::currentGridRowChanged, this, [this](int row) {
        const core::Grid& visitors = m_parts.grids.VsGrid;
        // A row above the first data row, such as the -1 that onTreeClicked sets, gives an empty
        // visitor key instead of a read outside the data rows.
        showPagesOf(m_parts.grids.pageGrid, row >= visitors.fixedRows() ? visitors.rowData(row) : std::string());
    });
    // Tool-tip events of a scrolling view arrive at its viewport, so the filter sits there and
    // eventFilter compares with the same object.
    m_views[0]->viewport()->installEventFilter(this);
    // The visitor pop-up opens on the visitors, alerts and spiders grids.
    for (uikit::GridView* view : {m_views[0], m_views[1], m_views[2]}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { onGridContextMenu(view, pos); });
    }

    buildBands();
    m_printDialog = std::make_unique<uikit::PrintDialogChooser>(this);
    // m_printDialog owns the real dialog; this plain pointer is the one printGrid uses, so
    // setPrinterChooser can redirect it without touching the ownership.
    m_printerChooser = m_printDialog.get();
}

frmLog::~frmLog() = default;

// The view refers to a grid that the window does not own. printGrid later finds a view by the
// address of its grid, so the caller's grid is passed by reference and not copied.
uikit::GridView* frmLog::gridViewFor(core::Grid& grid, QWidget* parent)
{
    return new uikit::GridView(grid, m_parts.images, parent);
}

// Fills m_objectName, m_objectDesc and m_headerImage. The first is written later by setCaption
// with the counters, the second by SwitchView with the title of the view.
QWidget* frmLog::buildHeader()
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("Picture1"));
    header->setFrameShape(QFrame::StyledPanel);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(8, 4, 8, 4);
    m_objectName = new QLabel(header);
    m_objectName->setObjectName(QStringLiteral("lblAdminObjectName"));
    // Plain text keeps Qt from taking characters such as "<" in a caption for markup.
    m_objectName->setTextFormat(Qt::PlainText);
    QFont bold = m_objectName->font();
    bold.setBold(true);
    m_objectName->setFont(bold);
    m_objectDesc = new QLabel(header);
    m_objectDesc->setObjectName(QStringLiteral("lblAdminObjectDesc"));
    m_objectDesc->setTextFormat(Qt::PlainText);
    // Starts from the bold font, so the title is bold as well as 1.4 times as large: 10 points
    // become 14.
    QFont title = bold;
    title.setPointSizeF(title.pointSizeF() * 1.4);
    m_objectDesc->setFont(title);
    m_headerImage = new QLabel(header);
    m_headerImage->setObjectName(QStringLiteral("AdminImage"));
    m_headerImage->setPixmap(
        m_parts.images.icon(core::PICTURE_ALL_SITES).pixmap(QSize(HEADER_PICTURE_SIZE, HEADER_PICTURE_SIZE)));
    // Only this label stretches, which keeps the title and the picture at the right edge.
    layout->addWidget(m_objectName, 1);
    layout->addWidget(m_objectDesc);
    layout->addWidget(m_headerImage);
    return header;
}

// Sets m_views[1], m_alertLabel and m_alertSelect as it goes. The constructor must call it after
// creating m_panes and before it connects the pop-up menus, because that loop uses m_views[1].
QWidget* frmLog::buildAlertsPane()
{
    auto* pane = new QWidget(m_panes);
    pane->setObjectName(QStringLiteral("LOGBar"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(QStringLiteral("Band1"), pane);
    m_alertLabel = new QLabel(bar);
    m_alertLabel->setObjectName(QStringLiteral("miLabelAlerts"));
    m_alertLabel->setTextFormat(Qt::PlainText);
    m_alertLabel->setContentsMargins(4, 0, 8, 0);
    m_alertSelect = new QComboBox(bar);
    m_alertSelect->setObjectName(QStringLiteral("miAlertSelect"));
    m_alertSelect->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(m_alertLabel);
    bar->addWidget(m_alertSelect);
    // `activated` is emitted for a choice of the user only, not when the code changes the index.
    // FillAlertSelector can therefore clear and refill the box without running onAlertChosen.
    connect(m_alertSelect, &QComboBox::activated, this, &frmLog::onAlertChosen);
    m_views[1] = gridViewFor(m_parts.grids.logGrid, pane);
    layout->addWidget(bar);
    layout->addWidget(m_views[1], 1);
    return pane;
}

// Built like the alerts pane but without a label, as a choice here returns no text to show. Its
// grid, m_views[3], is left out of the visitor pop-up.
QWidget* frmLog::buildExceptionsPane()
{
    auto* pane = new QWidget(m_panes);
    pane->setObjectName(QStringLiteral("EXCBar"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(QStringLiteral("Band1"), pane);
    m_excSelect = new QComboBox(bar);
    m_excSelect->setObjectName(QStringLiteral("miExcSelect"));
    m_excSelect->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(m_excSelect);
    connect(m_excSelect, &QComboBox::activated, this, &frmLog::onExceptionChosen);
    m_views[3] = gridViewFor(m_parts.grids.exGrid, pane);
    layout->addWidget(bar);
    layout->addWidget(m_views[3], 1);
    return pane;
}

void frmLog::buildBands()
{
    m_bands->addBands(designedBands());
    // The returned value tells the band control whether to cancel the opening. For a cancelled
    // pop-up the tool states are left alone; otherwise they are set before it opens, so it appears
    // with the right entries enabled.
    m_bands->setOpeningHandler([this](const std::string& band) {
        const PopupDecision decision = m_model.onBandOpening(band);
        if (!decision.cancel)
            applyStates(decision.enabled, &uikit::BandControl::setEnabled);
        return decision.cancel;
    });
    connect(m_bands, &uikit::BandControl::toolClicked, this, &frmLog::onToolClicked);
    connect(m_bands, &uikit::BandControl::bandClosed, this, &frmLog::onBandClosed);
    connect(m_bands, &uikit::BandControl::layoutChanged, this, [this] {
        // Docking during construction and the first show is the window's, not the user's.
        if (m_shownOnce)
            m_model.onLayoutChanged();
    });
}

// Keeps only the address of `commands`. The names are passed to the band control one by one, as
// setCommand does for a single tool.
void frmLog::setCommands(MainCommands& commands)
{
    m_mainCommands = &commands;
    for (const std::string& tool : MainCommands::commandNames())
        m_bands->setCommand(tool);
}

// A second call for the same tool replaces its command. `command` must hold something callable,
// because the click runs it without a test.
void frmLog::setCommand(const std::string& tool, std::function<void()> command)
{
    m_commands[tool] = std::move(command);
    m_bands->setCommand(tool);
}

void frmLog::onToolClicked(const QString& name) { ActiveBar_ToolClick(name.toStdString()); }

// Commands from setCommand are looked up first and hide a main command of the same name; the rest
// go to MainCommands. Until setCommands has been called, a tool without its own command does
// nothing.
void frmLog::ActiveBar_ToolClick(const std::string& tool)
{
    if (auto it = m_commands.find(tool); it != m_commands.end())
        it->second();
    else if (m_mainCommands)
        m_mainCommands->ActiveBar_ToolClick(tool);
}

void frmLog::showPagesPane(bool shown)
{
    m_bands->setChecked("miShowPages", shown);
    m_bands->setBandVisible("Band5", shown);
}

// The lock tool is of use only beside the trace, so it comes and goes with the pane. The lock
// itself, m_traceLocked, is not changed by hiding it.
void frmLog::showTracePane(bool shown)
{
    m_bands->setChecked("miShowTrace", shown);
    m_bands->setBandVisible("BandTrace", shown);
    m_bands->setVisible("miLockTrace", shown);
}

// Keeps the flag that TraceLocked reports and the check mark in step; changing only one would let
// the tool show the wrong state.
void frmLog::setTraceLocked(bool locked)
{
    m_traceLocked = locked;
    m_bands->setChecked("miLockTrace", locked);
}

// Used when the user sends the window away. It emits sentToTray with a tip, whereas a close in
// service mode emits hiddenToTray without one.
void frmLog::hideToTray(const std::string& tip)
{
    hide();
    emit sentToTray(qs(tip));
}

// Views are matched by the address of the grid, not by its contents. Only the four stacked panes
// are searched, so the page list or the trace grid prints nothing.
void frmLog::printGrid(const core::Grid& grid, const std::string& title)
{
    for (uikit::GridView* view : m_views)
        if (view && &view->grid() == &grid)
            view->print(qs(title), *m_printerChooser);
}

// Ends the window without the question that closeEvent may ask. The layout is written only when it
// changed, and the receiver of closeConfirmed does the shut-down.
void frmLog::unload()
{
    if (m_parts.state.LayoutChanged)
        saveLayout();
    emit closeConfirmed();
}

// Taking the setter as a member pointer lets enabled, checked and visible states share one loop.
// The states are applied in order, so for a tool listed twice the last entry counts.
void frmLog::applyStates(
    const std::vector<ToolState>& states, void (uikit::BandControl::*set)(const std::string&, bool))
{
    for (const ToolState& state : states)
        (m_bands->*set)(state.tool, state.on);
}

// The layout file is read first so that the states set afterwards win over whatever it restored.
// The tree is built before the current site is selected, because the selection looks its node up
// in m_nodes.
void frmLog::load()
{
    loadLayout();
    const core::MainWindowState& state = m_parts.state;
    m_bands->setChecked("miShowPages", state.ShowVisitedPages);
    m_bands->setChecked("miShowTrace", state.ShowTraceView);
    m_bands->setVisible("miLockTrace", state.ShowTraceView);
    // Matches m_traceLocked, which starts as false.
    m_bands->setChecked("miLockTrace", false);
    ShowScanStatus("Preparing...");
    m_bands->setCaption("miStatDNS", "", "BandStat");
    m_bands->setVisible("miSQLError", false);
    m_bands->setEnabled("miStopService", false);
    m_bands->setVisible("miEmail", false);
    m_bands->setCaption("miConnect", "Connect To " + m_parts.appTitle + " Web Site", "mnHelp");
    m_bands->setBandVisible("Band5", state.ShowVisitedPages);
    m_bands->setBandVisible("BandTrace", state.ShowTraceView);
    // The update check stays visible only when the title is exactly PRODUCT_NAME.
    if (m_parts.appTitle != PRODUCT_NAME)
        m_bands->setVisible("miUpdateCheck", false);

    SwitchView();
    SetToolBar();
    if (m_parts.sites.SiteCount() > 0)
        SelectCurrentSite();
    // Selecting a site has filled this selector already, but not when there are no sites, when the
    // node is missing or when the model refuses it; this call covers those cases.
    FillAlertSelector();
    FillExceptionSelector();
    setWindowTitle(qs(m_parts.appTitle + " " + m_parts.versionText));
}

// Fits the tree's dock, derives a width from it, limits the size to the screen and centres the
// window. The tree is fitted twice, since the first result is needed to choose the window's width.
void frmLog::sizeForFirstStart(const QRect& available)
{
    // The designed size (700 x 416 pixels) hid half the toolbar behind its extension button and
    // left the tree too narrow for a site's name.
    constexpr int SPACE_FOR_GRIDS = 640;
    constexpr int LEAST_WIDTH = 1024;
    constexpr int LEAST_HEIGHT = 700;
    const int treeWidth = m_bands->fitDockToTree("Band2", *m_tree, 180);
    // A tree 300 pixels wide asks for 940 and gets the least width, 1024; one of 450 gets 1090.
    int width = std::max(LEAST_WIDTH, treeWidth + SPACE_FOR_GRIDS);
    if (QWidget* toolbar = m_bands->band("BandToolBar"))
        width = std::max(
            width, toolbar->sizeHint().width() + 2 * toolbar->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent));
    // The free screen area has the last word: with 800 x 600 available the window is 800 x 600,
    // below both least values.
    const QSize size(std::min(width, available.width()), std::min(LEAST_HEIGHT, available.height()));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
    // Again now that the window has its size: docks are sized within it.
    m_bands->fitDockToTree("Band2", *m_tree, 180);
}

// A missing file is the normal first start and is not logged. The overload with `error` does not
// throw; if the check itself fails, it returns false and the designed layout stays.
void frmLog::loadLayout()
{
    const std::filesystem::path file = m_parts.appFolder / LAYOUT_FILE;
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return;
    values::Result<void> loaded = m_bands->loadLayout(file);
    if (!loaded)
        m_parts.log.WriteProgramLog("Toolbar layout ignored, the designed one is used: " + loaded.error().message);
}

// A failed write is only logged, so it cannot hold up the closing that called for it.
void frmLog::saveLayout()
{
    values::Result<void> saved = m_bands->saveLayout(m_parts.appFolder / LAYOUT_FILE);
    if (!saved)
        m_parts.log.WriteProgramLog("Toolbar layout not saved: " + saved.error().message);
}

// A CurrentView without a ViewSpec leaves the pane, the title and the check marks as they were;
// the counters are refreshed in either case.
void frmLog::SwitchView()
{
    if (const ViewSpec* spec = viewSpec(m_parts.state.CurrentView)) {
        // Goes through every view tool, so the one of the former view is unchecked while the new
        // one is checked.
        for (const std::string& tool : viewTools())
            m_bands->setChecked(tool, tool == spec->tool);
        m_panes->setCurrentIndex(spec->pane);
        m_objectDesc->setText(QString::fromLatin1(spec->title));
    }
    m_parts.live.UpdateCounters(0);
}

// Builds the tree from the model's flat node list, then restores expansion and selection, and last
// sets the site commands' states.
void frmLog::SetToolBar()
{
    m_tree->clear();
    // Clearing the tree has deleted its items, so the pointers kept in m_nodes must go with them.
    m_nodes.clear();
    QTreeWidgetItem* selected = nullptr;
    for (const SiteTreeNode& node : m_model.treeNodes()) {
        auto parent = m_nodes.find(node.parentKey);
        // A parent has to come before its children in the list: a node whose parentKey is not in
        // m_nodes yet becomes a top-level item.
        auto* item = parent == m_nodes.end() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parent->second);
        item->setText(0, qs(node.text));
        item->setIcon(0, m_parts.images.icon(node.picture));
        item->setData(0, KEY_ROLE, qs(node.key));
        m_nodes[node.key] = item;
        if (node.selected)
            selected = item;
    }
    // A second pass, when each node already has its children below it. It looks items up without a
    // test, so both calls of treeNodes must deliver the same keys.
    for (const SiteTreeNode& node : m_model.treeNodes())
        if (node.expanded)
            m_nodes[node.key]->setExpanded(true);
    // This does not emit itemClicked, so onTreeClicked does not run here; SelectCurrentSite calls
    // it explicitly for that reason.
    if (selected)
        m_tree->setCurrentItem(selected);
    applyStates(m_model.siteToolStates(), &uikit::BandControl::setEnabled);
}

// Returns without any change when the current site has no node, so SetToolBar has to run first.
void frmLog::SelectCurrentSite()
{
    const int32_t site = m_parts.state.CurrentSite;
    auto it = m_nodes.find(siteKey(site));
    if (it == m_nodes.end())
        return;
    m_tree->setCurrentItem(it->second);
    // Sites count from 1 to SiteCount; a CurrentSite outside that range, such as 0, keeps the text
    // its node has.
    if (site > 0 && site <= m_parts.sites.SiteCount())
        it->second->setText(0, qs(siteCaption(m_parts.sites.site(site))));
    onTreeClicked(it->second);
}

// The model decides whether the key selects a site. Only then are the commands, the status text
// and the alert selector brought up to date, all read from the model after its change.
void frmLog::onTreeClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (!m_model.onTreeNodeClick(item->data(0, KEY_ROLE).toString().toStdString())) {
        // The root and the sites folder select no site to edit or remove.
        m_bands->setEnabled("miEdit", false);
        m_bands->setEnabled("miDelete", false);
        return;
    }
    // The visitor selected before belongs to the former selection, so no row stays current.
    m_parts.grids.VsGrid.setCurrentRow(-1);
    applyStates(m_model.selectedSiteToolStates(), &uikit::BandControl::setEnabled);
    ShowStatus(m_model.currentLogFileText());
    FillAlertSelector();
}

// Qt has already emitted itemClicked for the first of the two clicks, so the node is selected by
// the time the command runs.
void frmLog::onTreeDoubleClicked(QTreeWidgetItem* item)
{
    if (item && m_mainCommands)
        m_mainCommands->TreeView_DblClick(item->data(0, KEY_ROLE).toString().toStdString());
}

// Site numbers start at 1 and include SiteCount: three sites give 1, 2 and 3, and an empty table
// gives no call.
void frmLog::ShowPausedMarks()
{
    for (int32_t site = 1; site <= m_parts.sites.SiteCount(); ++site)
        m_parts.live.UpdatePausedCaptions(site);
}

void frmLog::FillAlertSelector()
{
    // Taken once, so that the entries, the selected index and the label all come from the same
    // state of the model.
    const SelectorContents contents = m_model.alertSelector();
    m_alertSelect->clear();
    for (const std::string& entry : contents.entries)
        m_alertSelect->addItem(qs(entry));
    m_alertSelect->setCurrentIndex(contents.selected);
    m_alertLabel->setText(qs(contents.label));
}

void frmLog::FillExceptionSelector()
{
    m_excSelect->clear();
    for (const std::string& entry : m_model.exceptionSelectorEntries())
        m_excSelect->addItem(qs(entry));
    m_excSelect->setCurrentIndex(0);
}

// The model gets both the position and the text of the entry. When it returns no label, the
// present one stays.
void frmLog::onAlertChosen(int position)
{
    if (std::optional<std::string> label =
            m_model.onAlertChoice(position, m_alertSelect->itemText(position).toStdString()))
        m_alertLabel->setText(qs(*label));
}

void frmLog::onExceptionChosen(int position) { (void)m_model.onExceptionChoice(position); }

void frmLog::ShowStatus(std::string_view text)
{
    m_bands->setCaption("miStatus", text, "BandStat");
    // Shown at once, also in the middle of a long scan.
    statusBar()->repaint();
}

// Writes to "miStat", while ShowStatus writes to "miStatus", so neither text replaces the other.
void frmLog::ShowScanStatus(std::string_view text)
{
    m_bands->setCaption("miStat", text, "BandStat");
    statusBar()->repaint();
}

// `pos` is relative to the viewport, which is why it is mapped to the screen from there. Empty
// space below the nodes opens no menu.
void frmLog::onTreeContextMenu(const QPoint& pos)
{
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!item)
        return;
    const bool root = item->data(0, KEY_ROLE).toString() == QLatin1String(ROOT_KEY);
    m_bands->popup(root ? "SettingsPopup" : "TreePopup", m_tree->viewport()->mapToGlobal(pos));
}

void frmLog::onGridContextMenu(uikit::GridView* view, const QPoint& pos)
{
    // The pop-up acts on the row under the mouse, which becomes the current one first.
    if (const QModelIndex index = view->indexAt(pos); index.isValid())
        view->grid().setCurrentRow(view->gridModel().gridRow(index.row()));
    // A click outside the rows still opens the pop-up, with the current row unchanged.
    m_bands->popup("Popup", view->viewport()->mapToGlobal(pos));
}

// Answers tool-tip requests over the visitors grid itself and leaves other events to the base
// class. The row of the view is translated to a grid row before the tip is looked up.
bool frmLog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || watched != m_views[0]->viewport())
        return QMainWindow::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = m_views[0]->indexAt(help->pos());
    const QString tip =
        index.isValid() ? visitorTipAt(m_views[0]->gridModel().gridRow(index.row()), index.column()) : QString();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, m_views[0]->viewport());
    // Marks the event as handled, so the view does not put up a tip of its own.
    return true;
}

QString frmLog::visitorTipAt(int row, int column) const
{
    const core::Grid& grid = m_parts.grids.VsGrid;
    // The row's data is the visitor's key. Zero stands for no visitor and covers three cases: no
    // visitor table, a fixed row, and a key that is not found.
    const int32_t visitor =
        m_parts.visitors && row >= grid.fixedRows() ? m_parts.visitors->findKey(grid.rowData(row)) : 0;
    return visitor ? qs(visitorTip((*m_parts.visitors)[visitor], column)) : QString();
}

// The model returns which tools to uncheck, check, show or hide after the band is gone, so the
// menus keep agreeing with the panes on screen.
void frmLog::onBandClosed(const QString& band)
{
    const BandClosedEffect effect = m_model.onBandClosed(band.toStdString());
    applyStates(effect.checked, &uikit::BandControl::setChecked);
    applyStates(effect.visible, &uikit::BandControl::setVisible);
}

// Hiding and staying both ignore the event, which keeps the window alive, and neither saves the
// layout. Only Close accepts it, after saving if the model asks for that.
void frmLog::closeEvent(QCloseEvent* event)
{
    const CloseDecision decision = m_model.onCloseRequested(m_parts.prompter);
    switch (decision.outcome) {
    case CloseOutcome::HideToTray:
        event->ignore();
        hide();
        emit hiddenToTray();
        return;
    case CloseOutcome::Stay:
        event->ignore();
        return;
    case CloseOutcome::Close:
        if (decision.saveLayout)
            saveLayout();
        event->accept();
        emit closeConfirmed();
        return;
    }
}

// The base class runs first, while m_shownOnce is still false, so layout signals sent during it
// are not counted. Clearing LayoutChanged then drops changes noted earlier; later shows leave the
// flag alone.
void frmLog::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_parts.state.LayoutChanged = false;
    }
}

int frmLog::shownPane() const { return m_panes->currentIndex(); }

QString frmLog::headerTitle() const { return m_objectDesc->text(); }

QString frmLog::countersCaption() const { return m_objectName->text(); }

QString frmLog::alertLabel() const { return m_alertLabel->text(); }

// `pane` must be 0 to 3; it is used as an index without a check.
uikit::GridView& frmLog::gridView(int pane) { return *m_views[pane]; }

void frmLog::setCaption(std::string_view text) { m_objectName->setText(qs(text)); }

// Ignores a key that has no node, so a text for a site that is not in the tree does no harm.
void frmLog::setTreeNodeText(std::string_view key, std::string_view text)
{
    auto it = m_nodes.find(std::string(key));
    if (it != m_nodes.end())
        it->second->setText(0, qs(text));
}

void frmLog::setNodePicture(std::string_view key, int picture)
{
    const auto it = m_nodes.find(std::string(key));
    if (it != m_nodes.end())
        it->second->setIcon(0, m_parts.images.icon(picture));
}

void frmLog::setPendingDnsText(std::string_view text) { m_bands->setCaption("miStatDNS", text, "BandStat"); }

}  // namespace ostrel::console
