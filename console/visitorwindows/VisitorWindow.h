// SPDX-License-Identifier: GPL-3.0-or-later
// VisitorWindow: what the five visitor windows share: the toolbar band "Band1" and the status
// band "Band2" with its text miStat, the grid over the model's Grid with its margins, Esc in the
// grid closing the window, and the print, mail and address-opening services of the wiring.
#pragma once

#include "core/ErrorReporter.h"
#include "core/grid/Grid.h"
#include "platform/Prompter.h"
#include "platform/UrlOpener.h"
#include "uikit/BandControl.h"

#include <QMainWindow>

#include <functional>

namespace ostrel::uikit {
class GridView;
class ImageList;
class PrinterChooser;
}  // namespace ostrel::uikit

namespace ostrel::console {

/// The wiring's services for the visitor windows; all outlive the windows.
struct VisitorWindowServices {
    const uikit::ImageList& images;  ///< the main window's pictures (the hack exception's)
    uikit::PrinterChooser& printers;
    platform::UrlOpener& opener;
    platform::Prompter& prompter;
    core::ErrorReporter& errors;
    /// Opens the e-mailed views window for the view code with this grid and caption, owned by
    /// the window given.
    std::function<void(int16_t code, const core::Grid& grid, const std::string& caption, QWidget* owner)> mail;
};

/** A visitor window's frame; the subclass adds its tools and handles their clicks. UI thread. */
class VisitorWindow : public QMainWindow {
    Q_OBJECT
public:
    VisitorWindow(core::Grid& grid, VisitorWindowServices services, QWidget* owner);
    ~VisitorWindow() override;

    uikit::BandControl& bands() { return *m_bands; }
    uikit::GridView& view() { return *m_view; }
    /// Shows the window modeless over `owner` (which becomes its owner) and in front.
    void showOver(QWidget* owner);

protected:
    /// Builds the bands: the subclass's tools in Band1 in their order (a Host tool holding the
    /// control given for it), miStat in Band2.
    void buildBands(
        const std::vector<uikit::ToolSpec>& tools, const std::vector<std::pair<std::string, QWidget*>>& hosted);
    virtual void onTool(const std::string& tool) = 0;
    void setStatusText(const std::string& text);
    /// Reports an error of a step under its label (program log; no box).
    void report(std::string_view label, const values::Result<void>& result);
    void print(const std::string& documentName, bool landscape);
    void mail(int16_t code);
    /// Opens a text from the tables only when it is a web address.
    void openAddress(const std::string& text);
    bool eventFilter(QObject* watched, QEvent* event) override;

    core::Grid& m_grid;
    VisitorWindowServices m_services;

private:
    uikit::BandControl* m_bands = nullptr;
    uikit::GridView* m_view = nullptr;
};

}  // namespace ostrel::console
