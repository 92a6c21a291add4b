// SPDX-License-Identifier: GPL-3.0-or-later
// frmLog: the monitor's main window: the menus, toolbar, status band and pop-up menus of the band
// control, the site tree, the four stacked views over the live grids with the alert and exception
// selectors, the header strip, and the visited-pages and trace panes. A thin view: what it shows
// and allows comes from MainWindowModel and the headless grids; it never touches the engine.
#pragma once

#include "MainCommands.h"
#include "MainWindowModel.h"

#include "core/visits/CurrentVisitors.h"
#include "engine/ConsoleCaptions.h"
#include "uikit/BandControl.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace ostrel::core {
class ProgramLog;
}
namespace ostrel::uikit {
class GridView;
class ImageList;
class PrinterChooser;
}  // namespace ostrel::uikit

namespace ostrel::console {

/// Everything the main window shows or changes, owned by the program's wiring class.
struct frmLogParts {
    core::MainWindowState& state;
    core::SiteTable& sites;
    const std::vector<core::ExType>& exTypes;
    core::MainGrids& grids;
    engine::LiveGrids& live;
    platform::Prompter& prompter;
    core::ProgramLog& log;
    const uikit::ImageList& images;
    std::string appTitle;
    std::filesystem::path appFolder;  ///< where the band layout file is kept
    std::string versionText;
    /// The open visits, for the visitors grid's tips; none shows no tips.
    const core::CurrentVisitors* visitors = nullptr;
};

/// The band layout file in the program folder.
inline constexpr const char* LAYOUT_FILE = "ostbar2.tb";

/**
 * The main window. GUI thread only. It is the engine's caption sink (ConsoleCaptions), so the
 * counters caption and the tree texts the engine writes land in its header and tree.
 * Its tools run the commands of MainCommands (setCommands); the window is their CommandHost.
 * Signal closeConfirmed: the user confirmed closing (outside service mode); the shut-down is the
 * receiver's. Signal hiddenToTray: in service mode the close only hid the window. Signal
 * sentToTray(tip): the user sent the window to the tray; the tray icon is to show with the tip.
 */
class frmLog final : public QMainWindow, public engine::ConsoleCaptions, public CommandHost {
    Q_OBJECT
public:
    explicit frmLog(frmLogParts parts, QWidget* parent = nullptr);
    ~frmLog() override;

    /// The window's share of loading: the saved band layout (a bad file is logged and ignored),
    /// the tools' designed states, the current view, the tree, the selectors and the caption.
    void load();
    /// A first start, with no size kept from an earlier run: a size within `available` (the
    /// screen's free area) that shows the main toolbar whole and the site tree's names, centred.
    void sizeForFirstStart(const QRect& available);

    /// Shows the view named by CurrentView, checks its tool and titles the header; refreshes the
    /// counters for every value.
    void SwitchView() override;
    /// Rebuilds the site tree and the site commands' states.
    void SetToolBar() override;
    /// Selects the current site's node and runs the tree's click for it.
    void SelectCurrentSite() override;
    void FillAlertSelector() override;
    /// Every site's tree text with its paused mark.
    void ShowPausedMarks() override;
    void FillExceptionSelector();
    /// The general text and the scan state of the status band.
    void ShowStatus(std::string_view text);
    void ShowScanStatus(std::string_view text);
    /// Both pictures of the tree node with this key; a node that does not exist is ignored.
    void setNodePicture(std::string_view key, int picture);

    /// The commands the tools run; they must outlive the window or be replaced first.
    void setCommands(MainCommands& commands);
    MainCommands* commands() { return m_mainCommands; }
    /// Registers a command of a tool ahead of the main commands; clicks on it, in whichever band,
    /// run `command`.
    void setCommand(const std::string& tool, std::function<void()> command);
    /// The click event of the band control: the tool's command, if it has one.
    void ActiveBar_ToolClick(const std::string& tool);
    /// Printing asks this chooser instead of the print dialog (tests).
    void setPrinterChooser(uikit::PrinterChooser& chooser) { m_printerChooser = &chooser; }

    // CommandHost
    void showPagesPane(bool shown) override;
    void showTracePane(bool shown) override;
    /// The trace pane is locked: new trace rows are not scrolled to.
    bool TraceLocked() const override { return m_traceLocked; }
    void setTraceLocked(bool locked) override;
    void hideToTray(const std::string& tip) override;
    void printGrid(const core::Grid& grid, const std::string& title) override;
    void unload() override;

    uikit::BandControl& bands() { return *m_bands; }
    MainWindowModel& model() { return m_model; }
    QTreeWidget& tree() { return *m_tree; }
    QComboBox& alertSelector() { return *m_alertSelect; }
    QComboBox& exceptionSelector() { return *m_excSelect; }
    /// The pane shown: 0 visitors, 1 alerts, 2 spiders, 3 exceptions.
    int shownPane() const;
    QString headerTitle() const;
    QString countersCaption() const;
    QString alertLabel() const;
    uikit::GridView& gridView(int pane);
    /// The tip the visitors grid shows over a cell of its row; "" for none.
    QString visitorTipAt(int row, int column) const;

    // engine::ConsoleCaptions
    void setCaption(std::string_view text) override;
    void setTreeNodeText(std::string_view key, std::string_view text) override;
    void setPendingDnsText(std::string_view text) override;

signals:
    void closeConfirmed();
    void hiddenToTray();
    void sentToTray(const QString& tip);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildAlertsPane();
    QWidget* buildExceptionsPane();
    uikit::GridView* gridViewFor(core::Grid& grid, QWidget* parent);
    void buildBands();
    void applyStates(const std::vector<ToolState>& states, void (uikit::BandControl::*set)(const std::string&, bool));
    void onToolClicked(const QString& name);
    void onTreeClicked(QTreeWidgetItem* item);
    void onTreeDoubleClicked(QTreeWidgetItem* item);
    void onTreeContextMenu(const QPoint& pos);
    void onGridContextMenu(uikit::GridView* view, const QPoint& pos);
    void onAlertChosen(int position);
    void onExceptionChosen(int position);
    void onBandClosed(const QString& band);
    void loadLayout();
    void saveLayout();

    frmLogParts m_parts;
    MainWindowModel m_model;
    uikit::BandControl* m_bands;
    std::map<std::string, std::function<void()>> m_commands;
    MainCommands* m_mainCommands = nullptr;
    std::unique_ptr<uikit::PrinterChooser> m_printDialog;
    uikit::PrinterChooser* m_printerChooser = nullptr;
    QTreeWidget* m_tree = nullptr;
    std::map<std::string, QTreeWidgetItem*> m_nodes;
    QStackedWidget* m_panes = nullptr;
    uikit::GridView* m_views[4] = {};
    QLabel* m_headerImage = nullptr;
    QLabel* m_objectName = nullptr;  ///< lblAdminObjectName: the counters caption
    QLabel* m_objectDesc = nullptr;  ///< lblAdminObjectDesc: the view's title
    QLabel* m_alertLabel = nullptr;  ///< miLabelAlerts
    QComboBox* m_alertSelect = nullptr;
    QComboBox* m_excSelect = nullptr;
    bool m_traceLocked = false;
    bool m_shownOnce = false;
};

}  // namespace ostrel::console
