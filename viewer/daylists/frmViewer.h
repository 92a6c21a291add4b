// SPDX-License-Identifier: GPL-3.0-or-later
// frmViewer: the day-lists window, a thin widget over DayLists: its bands of named tools (menus,
// toolbar, header strip, status band, pop-up), the four lists with their selector bands, the
// load progress and the one-second live timer. Every command goes to the model by its tool name;
// the window only prints and closes by itself. It never touches a table.
#pragma once

#include "DayLists.h"

#include "uikit/ImageList.h"

#include <QMainWindow>

#include <initializer_list>
#include <string>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QWidget;

namespace ostrel::uikit {
class BandControl;
class GridView;
class PrinterChooser;
}  // namespace ostrel::uikit

namespace ostrel::viewer {

/**
 * The day-lists window. GUI thread. The model's load lets window events run while it reads, so
 * a close during a load cancels the load and closes once it has stopped. Signal closed: the window
 * has closed and saved its settings (show the start page again).
 */
class frmViewer final : public QMainWindow {
    Q_OBJECT
public:
    frmViewer(
        DayLists& model, const uikit::ImageList& images, uikit::PrinterChooser& printers, QWidget* parent = nullptr);
    ~frmViewer() override;

    /// Runs the model's load (placement, lists) and shows the window.
    void open();
    /// A toolbar or menu command by its tool name, as a click on it.
    void runTool(const std::string& tool);
    /// The tool as the toolbar "Band1" (or, for tools not on it, its menu or pop-up) shows it.
    QAction* tool(const std::string& name) const;
    uikit::BandControl& bands() { return *m_bands; }
    uikit::GridView& viewOf(const core::Grid& grid) const;
    /// Reads everything shown from the model.
    void refresh();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildBands();
    QWidget* buildHeader();
    QWidget* buildLists();
    void showPopup(uikit::GridView& view, const QPoint& at);
    void setToolsEnabled(std::initializer_list<const char*> tools, bool on);
    void print();
    void afterModelCall();

    DayLists& m_model;
    const uikit::ImageList& m_images;
    uikit::PrinterChooser& m_printers;
    uikit::BandControl* m_bands;
    QDateEdit* m_date = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_title = nullptr;
    QProgressBar* m_progress = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_alertBand = nullptr;
    QLabel* m_alertLabel = nullptr;
    QComboBox* m_alertSelect = nullptr;
    QComboBox* m_exceptionSelect = nullptr;
    uikit::GridView* m_logView = nullptr;
    uikit::GridView* m_spiderView = nullptr;
    uikit::GridView* m_exView = nullptr;
    uikit::GridView* m_currentView = nullptr;
    QTimer* m_timer = nullptr;
    bool m_closeAfterLoad = false;
    bool m_updating = false;  ///< the window is copying the model into its widgets
};

}  // namespace ostrel::viewer
