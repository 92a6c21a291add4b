// SPDX-License-Identifier: GPL-3.0-or-later
// frmCharts: the chart window, a thin widget over ChartWindow: its bands of named tools (menus,
// toolbar, history bar, chart band, status band, the docked chart tree), the header strip and
// the two tabs (the chart canvas and the data grid). Commands go to the model by tool name; the
// window itself prints, previews, exports, saves and mails, through dialogs. It never touches a
// table.
#pragma once

#include "ChartWindow.h"

#include "uikit/ImageList.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <string>

class QDateEdit;
class QLabel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace ostrel::uikit {
class BandControl;
class GridView;
class PrinterChooser;
}  // namespace ostrel::uikit

namespace ostrel::viewer {

class ChartCanvas;

/// Hands a chart file to mail: the recipients, the text and the attachment's path. Returns an
/// empty text once the message is queued, else why it could not be.
using ChartMailer =
    std::function<std::string(const std::string& to, const std::string& text, const std::filesystem::path& attachment)>;

/**
 * The chart window. GUI thread. Signal closed: the window has closed and saved its settings
 * (show the start page again).
 */
class frmCharts final : public QMainWindow {
    Q_OBJECT
public:
    frmCharts(
        ChartWindow& model, const uikit::ImageList& images, uikit::PrinterChooser& printers, QWidget* parent = nullptr);
    ~frmCharts() override;

    /// Loads the model (settings, tree, first chart) and shows the window.
    void open();
    /// A command by its tool name, as a click on it.
    void runTool(const std::string& tool);
    /// Reads everything shown from the model.
    void refresh();

    /// Writes the shown chart (.png, .svg, .pdf) or its data table (.csv) to the file.
    values::Result<void> exportTo(const std::filesystem::path& file);
    /// Saves the shown chart as a chart file.
    values::Result<void> saveTo(const std::filesystem::path& file);
    /// Mails the chart (as a PNG picture) through the mailer; empty or the reason it failed.
    std::string mailTo(const std::string& to);

    void setMailer(ChartMailer mailer) { m_mailer = std::move(mailer); }
    /// Where temporary pictures for mail are made (the data folder's Temp folder).
    void setTempFolder(std::filesystem::path folder) { m_tempFolder = std::move(folder); }
    uikit::BandControl& bands() { return *m_bands; }
    ChartCanvas& canvas() { return *m_canvas; }
    QTabWidget& tabs() { return *m_tabs; }
    QTreeWidget& tree() { return *m_tree; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    /// Widens the chart list to show its names whole.
    void fitChartList();

private:
    void buildBands();
    QWidget* buildHeader();
    QWidget* buildTabs();
    void fillTree();
    void print();
    void exportDialog();
    void saveDialog();
    void emailDialog();
    void setupDialog();
    void report(const values::Result<void>& result);

    ChartWindow& m_model;
    const uikit::ImageList& m_images;
    uikit::PrinterChooser& m_printers;
    uikit::BandControl* m_bands;
    ChartCanvas* m_canvas = nullptr;
    QLabel* m_footer = nullptr;
    QTabWidget* m_tabs = nullptr;
    uikit::GridView* m_grid = nullptr;
    QTreeWidget* m_tree = nullptr;
    QDateEdit* m_date = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_desc = nullptr;
    ChartMailer m_mailer;
    std::filesystem::path m_tempFolder;
    bool m_updating = false;
    bool m_shownOnce = false;
};

}  // namespace ostrel::viewer
