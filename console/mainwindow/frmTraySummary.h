// SPDX-License-Identifier: GPL-3.0-or-later
// frmTraySummary: the small window that stands in for the main window while it is in the tray:
// one line per site with its visitors now and today. It sits where the user left it (per-user
// settings, in twips), is moved by dragging its logo, and is closed through its own close button,
// which also turns it off for later trips to the tray. As a service it never unloads.
#pragma once

#include "core/grid/Grid.h"
#include "core/grid/MainWindowState.h"
#include "core/registry/cRegistry.h"
#include "core/settings/SiteTable.h"

#include <QWidget>

#include <filesystem>

class QLabel;
class QToolButton;

namespace ostrel::uikit {
class GridView;
class ImageList;
}  // namespace ostrel::uikit

namespace ostrel::console {

struct TraySummaryParts {
    const core::SiteTable& sites;
    core::MainWindowState& state;
    core::cRegistry& registry;  ///< its user root keeps the window's place
    const uikit::ImageList& images;
    std::filesystem::path programFolder;  ///< "Images/applogo.gif" is the logo
};

/** A top-level tool window. UI thread; made on first use by the wiring class. */
class frmTraySummary final : public QWidget {
    Q_OBJECT
public:
    explicit frmTraySummary(TraySummaryParts parts, QWidget* parent = nullptr);
    ~frmTraySummary() override;

    /// Rebuilds the lines from the sites.
    void Update();
    /// The close button: the summary is off from now on (also for the next run), then it closes.
    void closeFromBox();
    const core::Grid& grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadPlace();
    void savePlace();

    TraySummaryParts m_parts;
    core::Grid m_grid;
    uikit::GridView* m_view = nullptr;
    QLabel* m_logo = nullptr;
    QToolButton* m_close = nullptr;
    QPoint m_dragStart;
    bool m_dragging = false;
};

}  // namespace ostrel::console
