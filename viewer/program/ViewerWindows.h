// SPDX-License-Identifier: GPL-3.0-or-later
// ViewerWindows: the windows of one viewer run over a started ViewerProgram: the start page, the
// day-lists window and the chart window, made on first use, with the models they show. The start
// page comes back whenever the other window closes; closing it closes the tables and quits.
#pragma once

#include "SiteSelection.h"
#include "ViewerProgram.h"
#include "viewer/charts/ChartMail.h"
#include "viewer/charts/ChartWindow.h"
#include "viewer/daylists/DayLists.h"

#include "uikit/GridPrinter.h"
#include "uikit/ImageList.h"

#include <QObject>

#include <memory>

namespace ostrel::viewer {

class frmCharts;
class frmSelect;
class frmViewer;

/** The viewer's windows. GUI thread; owned by main after a successful ViewerProgram::Main. */
class ViewerWindows final : public QObject {
    Q_OBJECT
public:
    explicit ViewerWindows(ViewerProgram& program);
    ~ViewerWindows() override;

    void showStartPage();
    frmSelect* startPage() { return m_select.get(); }
    frmViewer* dayLists() { return m_viewer.get(); }
    DayLists* dayListsModel() { return m_dayLists.get(); }
    frmCharts* charts() { return m_charts.get(); }
    ChartWindow* chartsModel() { return m_chartModel.get(); }

signals:
    /// The start page closed: the tables are closed and the program is to end.
    void finished();

private:
    void openDayLists();
    void openCharts();

    ViewerProgram& m_program;
    uikit::ImageList m_images;
    uikit::PrintDialogChooser m_printers{nullptr};
    SiteSelection m_selection;
    std::unique_ptr<frmSelect> m_select;
    std::unique_ptr<DayLists> m_dayLists;
    std::unique_ptr<frmViewer> m_viewer;
    std::unique_ptr<ChartWindow> m_chartModel;
    std::unique_ptr<frmCharts> m_charts;
    ChartMail m_mail;
};

}  // namespace ostrel::viewer
