// SPDX-License-Identifier: GPL-3.0-or-later
// The band control of a main window; see BandControl.h.
#include "BandControl.h"

#include "platform/AtomicFile.h"

#include <QAction>
#include <QDataStream>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QIODevice>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace ostrel::uikit {
namespace {

// Builds a main window's menus, bars, panes and status texts from tool and band descriptions, and
// keeps them in step with the state stored for each tool. addTools fills the tool map,
// setHostedControl adds widgets to it, and addBands then builds from both, so the calls belong in
// that order. Each placing of a tool makes a QAction, filed in the tool under the band's name; the
// setters change the stored state and pass it on to those actions. Clicks travel the other way,
// out as toolClicked. The object names set while building are also what saved layouts and close
// events use to tell the bands apart.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

Qt::DockWidgetArea dockArea(BandPlace place)
{
    switch (place) {
    case BandPlace::Top:
        return Qt::TopDockWidgetArea;
    case BandPlace::Bottom:
        return Qt::BottomDockWidgetArea;
    case BandPlace::Left:
        return Qt::LeftDockWidgetArea;
    case BandPlace::Right:
        return Qt::RightDockWidgetArea;
    }
    // Reached only by a value outside the enumeration: a pane then goes left, while toolBarArea
    // falls back to the top.
    return Qt::LeftDockWidgetArea;
}

Qt::ToolBarArea toolBarArea(BandPlace place)
{
    switch (place) {
    case BandPlace::Top:
        return Qt::TopToolBarArea;
    case BandPlace::Bottom:
        return Qt::BottomToolBarArea;
    case BandPlace::Left:
        return Qt::LeftToolBarArea;
    case BandPlace::Right:
        return Qt::RightToolBarArea;
    }
    return Qt::TopToolBarArea;
}

// Returns a failed Result with code 0 and the file's path before the reason, so loadLayout can
// return it directly.
values::Result<void> layoutError(const std::filesystem::path& file, std::string_view why)
{
    return values::Error{0, file.string() + ": " + std::string(why)};
}

}  // namespace

// The window is also the QObject parent, so Qt deletes the control along with it.
BandControl::BandControl(QMainWindow& window) : QObject(&window), m_window(window) {}

BandControl::~BandControl() = default;

// A name given again replaces the whole Tool, with its state, hosted widget and record of placed
// actions, but keeps its first position in m_toolOrder. Redefining a tool therefore belongs before
// addBands.
void BandControl::addTools(const std::vector<ToolSpec>& tools)
{
    for (const ToolSpec& spec : tools) {
        Tool tool;
        tool.spec = spec;
        if (!m_tools.count(spec.name))
            m_toolOrder.push_back(spec.name);
        m_tools[spec.name] = std::move(tool);
    }
}

// Just stores the pointer. buildToolBar and buildDock read it while they build, so a later call
// does not alter a band that already stands.
void BandControl::setHostedControl(const std::string& tool, QWidget* control)
{
    if (Tool* t = findTool(tool))
        t->hosted = control;
}

// Works in three passes: the menus are created empty, then the bands are built in design order,
// then the toolbars with newRow. With toolbars A (newRow), B and C given in that order, B and C
// are built first and A last.
void BandControl::addBands(const std::vector<BandSpec>& bands)
{
    // Every menu first, so a sub-menu tool can open a band that comes later in the design.
    for (const BandSpec& spec : bands)
        if (spec.kind == BandKind::Menu) {
            auto* menu = new QMenu(qs(spec.caption), &m_window);
            menu->setObjectName(qs(spec.name));
            menu->setToolTipsVisible(true);
            m_menus[spec.name] = menu;
        }
    std::vector<Band*> below;
    for (const BandSpec& spec : bands) {
        Band& band = m_bands.emplace_back(Band{spec, nullptr});
        switch (spec.kind) {
        case BandKind::MenuBar:
        case BandKind::Menu:
            buildMenu(band);
            break;
        case BandKind::ToolBar:
            if (spec.newRow) {
                below.push_back(&band);
                // This continues the loop over the bands, so it also skips watchUserChanges below;
                // the last loop makes that call once the bar exists.
                continue;
            }
            buildToolBar(band);
            break;
        case BandKind::Dock:
            buildDock(band);
            break;
        case BandKind::Status:
            buildStatus(band);
            break;
        }
        watchUserChanges(band);
    }
    // Bars on a row of their own go below (or beside) every other bar of their side.
    for (Band* band : below) {
        buildToolBar(*band);
        watchUserChanges(*band);
    }
}

// Makes a new action on each call, owned by the window, and files it under the band's name. That
// entry is how applyState, action() and setCaption reach it later.
QAction* BandControl::place(Tool& tool, const BandTool& placed, const std::string& band)
{
    auto* action = new QAction(&m_window);
    action->setObjectName(qs(tool.spec.name));
    action->setText(qs(placed.caption.empty() ? tool.spec.caption : placed.caption));
    // With no tip set, Qt derives the tooltip from the action's text.
    if (!tool.spec.tip.empty())
        action->setToolTip(qs(tool.spec.tip));
    action->setStatusTip(qs(tool.spec.description));
    action->setWhatsThis(qs(tool.spec.description));
    if (!tool.spec.icon.empty())
        action->setIcon(QIcon(qs(tool.spec.icon)));
    action->setCheckable(tool.spec.kind == ToolKind::Check);
    if (tool.spec.kind == ToolKind::Submenu) {
        // addBands has created the menus by now, though they may still be empty. If no menu has
        // this name, the action stays without a sub-menu.
        auto it = m_menus.find(tool.spec.opens);
        if (it != m_menus.end())
            action->setMenu(it->second);
    }
    // The name is copied into the handler, so a click does not depend on the Tool reference. The
    // signal is triggered, not toggled, so setChecked from code does not come back as a
    // toolClicked.
    const std::string name = tool.spec.name;
    connect(action, &QAction::triggered, this, [this, name] { emit toolClicked(qs(name)); });
    tool.placed[band] = action;
    // Must follow setCheckable, because applyState sets the check mark only on a checkable action.
    applyState(tool, *action);
    return action;
}

// Copies the stored state to one action. Only Command and Check tools wait for a command: with
// enabled true and hasCommand false, a Command shows disabled but a Submenu shows enabled.
void BandControl::applyState(const Tool& tool, QAction& action) const
{
    const bool command = tool.spec.kind == ToolKind::Command || tool.spec.kind == ToolKind::Check;
    action.setEnabled(tool.enabled && (!command || tool.hasCommand));
    // A click flips the action's own mark but not Tool::checked, so the stored value returns here
    // at the next state change unless setChecked has recorded the new one.
    if (action.isCheckable())
        action.setChecked(tool.checked);
    action.setVisible(tool.visible);
}

void BandControl::buildMenu(Band& band)
{
    QMenuBar* bar = nullptr;
    QMenu* menu = nullptr;
    if (band.spec.kind == BandKind::MenuBar) {
        bar = m_window.menuBar();
        bar->setObjectName(qs(band.spec.name));
        band.widget = bar;
    } else {
        menu = m_menus[band.spec.name];
        // The close is queued, so it runs from the event loop after the menu has finished opening.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, name = band.spec.name] {
            // QMenu::popup emits aboutToShow too. Without this test, popup() would have the
            // handler asked twice for one opening.
            if (m_inPopup || !m_opening)
                return;
            // Opened as a drop-down or sub-menu: too late to stop it, so a cancel closes it again.
            if (m_opening(name))
                QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
        });
        band.widget = menu;
    }
    for (const BandTool& placed : band.spec.tools) {
        // An empty name stands for a separator.
        if (placed.name.empty()) {
            bar ? bar->addSeparator() : menu->addSeparator();
            continue;
        }
        Tool* tool = findTool(placed.name);
        if (!tool)
            continue;
        QAction* action = place(*tool, placed, band.spec.name);
        if (bar)
            action->setIcon(QIcon());  // a menu bar shows an icon instead of the caption
        band.widget->addAction(action);
    }
}

void BandControl::buildToolBar(Band& band)
{
    auto* bar = new QToolBar(qs(band.spec.caption), &m_window);
    bar->setObjectName(qs(band.spec.name));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The break ends the current row of that side, so it has to come before the bar is added.
    if (band.spec.newRow)
        m_window.addToolBarBreak(toolBarArea(band.spec.place));
    m_window.addToolBar(toolBarArea(band.spec.place), bar);
    band.widget = bar;
    for (const BandTool& placed : band.spec.tools) {
        if (placed.name.empty()) {
            bar->addSeparator();
            continue;
        }
        Tool* tool = findTool(placed.name);
        if (!tool)
            continue;
        // A hosted widget goes into the bar without a QAction of this class. action() gives
        // nullptr for it, and the state setters do not reach it.
        if (tool->spec.kind == ToolKind::Host) {
            if (tool->hosted)
                bar->addWidget(tool->hosted);
            continue;
        }
        QAction* action = place(*tool, placed, band.spec.name);
        // A toolbar shows the icon text: the band's caption, accelerator mark and all.
        action->setIconText(action->text().remove(QLatin1Char('&')));
        bar->addAction(action);
    }
}

// Puts a hosted widget straight into the pane, with no action. A dock has room for one widget, and
// with none hosted the pane is still added, empty.
void BandControl::buildDock(Band& band)
{
    auto* dock = new QDockWidget(qs(band.spec.caption), &m_window);
    dock->setObjectName(qs(band.spec.name));
    for (const BandTool& placed : band.spec.tools)
        if (const Tool* tool = findTool(placed.name); tool && tool->hosted)
            dock->setWidget(tool->hosted);
    m_window.addDockWidget(dockArea(band.spec.place), dock);
    band.widget = dock;
}

// Gives each known tool an action as in the other bands, then a widget that mirrors it: a button
// for a Check tool, a label for any other kind. An empty name finds no tool, so this band has no
// separators.
void BandControl::buildStatus(Band& band)
{
    QStatusBar* bar = m_window.statusBar();
    bar->setObjectName(qs(band.spec.name));
    band.widget = bar;
    bool first = true;
    for (const BandTool& placed : band.spec.tools) {
        Tool* tool = findTool(placed.name);
        if (!tool)
            continue;
        QAction* action = place(*tool, placed, band.spec.name);
        QWidget* shown;
        if (tool->spec.kind == ToolKind::Check) {
            auto* button = new QToolButton(bar);
            button->setAutoRaise(true);
            button->setDefaultAction(action);
            // A lone tool button follows its action's text and state, but not its visibility.
            const auto follow = [button, action] { button->setVisible(action->isVisible()); };
            follow();
            connect(action, &QAction::changed, button, follow);
            shown = button;
        } else {
            // A status text is shown as it is: no accelerator, no markup.
            auto* label = new QLabel(bar);
            label->setTextFormat(Qt::PlainText);
            label->setToolTip(action->toolTip());
            // A QLabel knows nothing of actions, so text and visibility are copied once now and
            // again at each change. The tooltip above is copied only once.
            const auto follow = [label, action] {
                label->setText(action->text());
                label->setVisible(action->isVisible());
            };
            follow();
            connect(action, &QAction::changed, label, follow);
            shown = label;
        }
        // The first widget added gets stretch 1 and takes the spare width; the rest keep their own
        // size. An unknown tool at the front does not use up that place, since first is cleared
        // only here.
        bar->addWidget(shown, first ? 1 : 0);
        first = false;
    }
}

// Connects docks and toolbars to the layout signals; menus, the menu bar and the status bar match
// neither cast and are left alone.
void BandControl::watchUserChanges(Band& band)
{
    const QString name = qs(band.spec.name);
    if (auto* dock = qobject_cast<QDockWidget*>(band.widget)) {
        dock->installEventFilter(this);
        connect(dock, &QDockWidget::dockLocationChanged, this, &BandControl::layoutChanged);
        connect(dock, &QDockWidget::topLevelChanged, this, &BandControl::layoutChanged);
        // triggered fires when the user picks the entry, not when setBandVisible shows or hides
        // the pane from code.
        connect(dock->toggleViewAction(), &QAction::triggered, this, [this, name](bool shown) {
            emit layoutChanged();
            if (!shown)
                emit bandClosed(name);
        });
    } else if (auto* bar = qobject_cast<QToolBar*>(band.widget)) {
        connect(bar, &QToolBar::topLevelChanged, this, &BandControl::layoutChanged);
        connect(bar, &QToolBar::orientationChanged, this, &BandControl::layoutChanged);
        connect(bar->toggleViewAction(), &QAction::triggered, this, [this, name](bool shown) {
            emit layoutChanged();
            if (!shown)
                emit bandClosed(name);
        });
    }
}

// Only observes: it returns false on each path, so the dock still handles its own events. The
// dock's object name is the band's name, set in buildDock, and serves as the signal's argument.
bool BandControl::eventFilter(QObject* watched, QEvent* event)
{
    auto* dock = qobject_cast<QDockWidget*>(watched);
    if (!dock)
        return false;
    if (event->type() == QEvent::Close) {
        // The pane's own close button.
        emit layoutChanged();
        emit bandClosed(dock->objectName());
    } else if (event->type() == QEvent::Resize && QGuiApplication::mouseButtons() != Qt::NoButton) {
        // Resized while a button is held: the user is dragging a splitter or the pane's edge.
        emit layoutChanged();
    }
    return false;
}

// The flag can turn a waiting tool usable, so the state is applied again to its action in each
// band.
void BandControl::setCommand(const std::string& tool)
{
    if (Tool* t = findTool(tool)) {
        t->hasCommand = true;
        for (auto& [band, action] : t->placed)
            applyState(*t, *action);
    }
}

QAction* BandControl::action(const std::string& tool, const std::string& band) const
{
    const Tool* t = findTool(tool);
    if (!t)
        return nullptr;
    auto it = t->placed.find(band);
    return it == t->placed.end() ? nullptr : it->second;
}

// Without a band this is the stored caption; with one it is the text on that band's action, which
// may differ. A tool captioned "&Open" and placed as "Open log" gives "&Open" for the first and
// "Open log" for the second.
std::string BandControl::caption(const std::string& tool, const std::string& band) const
{
    const Tool* t = findTool(tool);
    if (!t)
        return {};
    if (band.empty())
        return t->spec.caption;
    auto it = t->placed.find(band);
    return it == t->placed.end() ? std::string() : it->second->text().toStdString();
}

// Without a band, the new text also replaces captions that single bands had of their own. With a
// band, the tool's stored caption stays as it was.
void BandControl::setCaption(const std::string& tool, std::string_view caption, const std::string& band)
{
    Tool* t = findTool(tool);
    if (!t)
        return;
    if (band.empty())
        t->spec.caption = std::string(caption);
    for (auto& [where, action] : t->placed)
        if (band.empty() || where == band) {
            action->setText(qs(caption));
            // The icon text is what toolbars show, so it is kept in step without the accelerator
            // mark: "&Open" becomes "Open".
            action->setIconText(qs(caption).remove(QLatin1Char('&')));
        }
}

// Reads the stored flag, not the action. An unknown tool gives false, as it does in checked() and
// visible().
bool BandControl::enabled(const std::string& tool) const
{
    const Tool* t = findTool(tool);
    return t && t->enabled;
}

void BandControl::setEnabled(const std::string& tool, bool on)
{
    if (Tool* t = findTool(tool)) {
        t->enabled = on;
        for (auto& [band, action] : t->placed)
            applyState(*t, *action);
    }
}

bool BandControl::checked(const std::string& tool) const
{
    const Tool* t = findTool(tool);
    return t && t->checked;
}

// The flag is stored for any kind of tool, but only checkable actions show it.
void BandControl::setChecked(const std::string& tool, bool on)
{
    if (Tool* t = findTool(tool)) {
        t->checked = on;
        for (auto& [band, action] : t->placed)
            applyState(*t, *action);
    }
}

bool BandControl::visible(const std::string& tool) const
{
    const Tool* t = findTool(tool);
    return t && t->visible;
}

// Status labels and buttons follow through their action's changed signal.
void BandControl::setVisible(const std::string& tool, bool on)
{
    if (Tool* t = findTool(tool)) {
        t->visible = on;
        for (auto& [band, action] : t->placed)
            applyState(*t, *action);
    }
}

QWidget* BandControl::band(const std::string& name) const
{
    const Band* b = findBand(name);
    return b ? b->widget : nullptr;
}

// Measures each caption on show as text width plus one indentation per level, then limits the
// result. With indentation 20, a caption of 160 pixels on level 2 needs 200, plus the margin 248.
// With least 180, a window 1000 wide gives 248, one 400 wide gives 200, and one 300 wide gives
// 180, because least outranks the half-window limit.
int BandControl::fitDockToTree(const std::string& name, const QTreeWidget& tree, int least)
{
    constexpr int MARGIN = 48;  ///< a node's picture, its branch and the frame
    int widest = 0;
    // The captions on show: a folded branch may hold long names the user has not asked for.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree), QTreeWidgetItemIterator::NotHidden); *it; ++it) {
        int depth = 1;
        bool shown = true;
        // Climbs to the root, counting levels; one folded ancestor is enough to leave the caption
        // out.
        for (const QTreeWidgetItem* parent = (*it)->parent(); parent; parent = parent->parent()) {
            ++depth;
            shown = shown && parent->isExpanded();
        }
        if (shown)
            widest =
                std::max(widest, tree.fontMetrics().horizontalAdvance((*it)->text(0)) + depth * tree.indentation());
    }
    // Never more than half the window: what the tree chooses is shown beside it.
    const int width = std::min(std::max(widest + MARGIN, least), std::max(least, m_window.width() / 2));
    // If the name is not a dock band, nothing is resized, but the computed width is still
    // returned.
    if (auto* dock = qobject_cast<QDockWidget*>(band(name)))
        m_window.resizeDocks({dock}, {width}, Qt::Horizontal);
    return width;
}

QMenu* BandControl::menu(const std::string& name) const
{
    auto it = m_menus.find(name);
    return it == m_menus.end() ? nullptr : it->second;
}

bool BandControl::bandVisible(const std::string& name) const
{
    QWidget* w = band(name);
    // A band counts as shown when it is not hidden, also before the window itself is shown.
    return w && !w->isHidden();
}

// Menus are refused here, since showing one would open it without a position and past popup().
void BandControl::setBandVisible(const std::string& name, bool on)
{
    QWidget* w = band(name);
    if (!w || qobject_cast<QMenu*>(w))
        return;
    w->setVisible(on);
}

// False means either that no such menu exists or that the handler cancelled it.
bool BandControl::popup(const std::string& name, QPoint globalPos)
{
    QMenu* m = menu(name);
    if (!m)
        return false;
    if (m_opening && m_opening(name))
        return false;
    // Raised only around the call, during which aboutToShow is emitted. QMenu::popup returns while
    // the menu is still open, so sub-menus opened from it later do ask the handler.
    m_inPopup = true;
    m->popup(globalPos);
    m_inPopup = false;
    return true;
}

// Names in the order first added, which the map, sorted by name, could not give.
std::vector<std::string> BandControl::toolNames() const { return m_toolOrder; }

// Writes the magic word, the version and Qt's window state as a length-prefixed byte array: a
// state of 300 bytes makes a file of 4 + 4 + 4 + 300 = 312. The stream version is fixed, so the
// encoding stays the same under later Qt releases, and loadLayout must use the same one.
values::Result<void> BandControl::saveLayout(const std::filesystem::path& file) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << LAYOUT_MAGIC << quint32(LAYOUT_VERSION) << m_window.saveState(LAYOUT_VERSION);
    return platform::writeFileAtomically(file, std::string_view(bytes.constData(), size_t(bytes.size())));
}

// Checks the file step by step and touches the window only in the last one. Qt matches bars and
// panes by object name, so the bands must have been built before.
values::Result<void> BandControl::loadLayout(const std::filesystem::path& file)
{
    auto read = platform::readWholeFile(file);
    if (!read)
        return read.error();
    // A read can succeed and still hold no content; that is how a missing file shows.
    if (!read.value())
        return layoutError(file, "no such file");
    const std::string& text = *read.value();
    // fromRawData does not copy: the bytes belong to read, which has to outlive the stream.
    QByteArray bytes = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    QByteArray state;
    in >> magic;
    // Tested before the rest is read, so a foreign file is named as such; one shorter than four
    // bytes ends here too.
    if (in.status() != QDataStream::Ok || magic != LAYOUT_MAGIC)
        return layoutError(file, "not a toolbar layout file");
    in >> version >> state;
    if (in.status() != QDataStream::Ok)
        return layoutError(file, "the layout is cut short");
    if (version != LAYOUT_VERSION)
        return layoutError(file, "a layout of another version (" + std::to_string(version) + ")");
    if (!m_window.restoreState(state, LAYOUT_VERSION))
        return layoutError(file, "the layout does not fit this window");
    return {};
}

// Searches in building order, so the first of two bands with the same name is found.
const BandControl::Band* BandControl::findBand(const std::string& name) const
{
    for (const Band& b : m_bands)
        if (b.spec.name == name)
            return &b;
    return nullptr;
}

// The pointer leads into a std::map and stays valid while other tools are added.
BandControl::Tool* BandControl::findTool(const std::string& name)
{
    auto it = m_tools.find(name);
    return it == m_tools.end() ? nullptr : &it->second;
}

const BandControl::Tool* BandControl::findTool(const std::string& name) const
{
    auto it = m_tools.find(name);
    return it == m_tools.end() ? nullptr : &it->second;
}

}  // namespace ostrel::uikit
