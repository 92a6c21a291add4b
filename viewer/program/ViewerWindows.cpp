// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's windows; see ViewerWindows.h.
#include "ViewerWindows.h"

#include "frmSelect.h"
#include "viewer/charts/frmCharts.h"
#include "viewer/daylists/frmViewer.h"

#include <QTimer>

namespace ostrel::viewer {

// Moves the user between the start page and a day-lists or chart window, all over the one open
// database. The start page is built once and kept, while the other windows are rebuilt with a new
// model at each opening. When one of them closes, the start page is shown again; when the start
// page closes, the tables are closed and finished() is emitted.
ViewerWindows::ViewerWindows(ViewerProgram& program)
    : m_program(program), m_images(uikit::ImageList::builtIn()),
      m_selection(program.state(), program.registry(), program.reporter(), true), m_mail(program)
{}

ViewerWindows::~ViewerWindows()
{
    // Each window goes before its model, which it was built on by reference.
    m_viewer.reset();
    m_dayLists.reset();
    m_charts.reset();
    m_chartModel.reset();
}

void ViewerWindows::showStartPage()
{
    // Connecting only at creation keeps one click from opening a window twice after repeated
    // calls.
    if (!m_select) {
        m_select = std::make_unique<frmSelect>(m_selection);
        connect(m_select.get(), &frmSelect::startRequested, this, [this](SiteSelection::View view) {
            if (view == SiteSelection::View::DayLists)
                openDayLists();
            else
                openCharts();
        });
        connect(m_select.get(), &frmSelect::closed, this, [this] {
            // The tables close first, so slots of finished() already find database() null.
            m_program.closeDatabase();
            emit finished();
        });
    }
    m_select->show();
}

void ViewerWindows::openDayLists()
{
    ViewerDatabase* database = m_program.database();
    if (!database)
        return;
    // Each opening loads the window afresh, for the site just chosen.
    m_viewer.reset();
    // This assignment destroys the previous model, which is why the old window had to be reset
    // first.
    m_dayLists = std::make_unique<DayLists>(
        DayListsContext{m_program.state(), *database, m_program.reporter(), m_program.registry(), m_program.clock()});
    m_dayLists->askSetIndexFailed = [this] { m_program.reporter().inform("Failed To Set Index"); };
    m_viewer = std::make_unique<frmViewer>(*m_dayLists, m_images, m_printers);
    connect(m_viewer.get(), &frmViewer::closed, this, [this] {
        // The window is still inside its close event; the start page comes back after it.
        QTimer::singleShot(0, this, [this] { m_select->show(); });
    });
    // Opened last, so the callback and the closed handler are in place before loading starts.
    m_viewer->open();
}

void ViewerWindows::openCharts()
{
    ViewerDatabase* database = m_program.database();
    if (!database)
        return;
    // Each opening starts afresh from the settings, with a history of one chart.
    m_charts.reset();
    m_chartModel = std::make_unique<ChartWindow>(m_program.state(), *database, m_program.registry(), m_program.clock());
    m_charts = std::make_unique<frmCharts>(*m_chartModel, m_images, m_printers);
    m_charts->setMailer([this](const std::string& to, const std::string& text, const std::filesystem::path& file) {
        return m_mail.send(to, text, file);
    });
    // The "Temp" folder that SetStartupProperties ensures in the data folder.
    m_charts->setTempFolder(std::filesystem::path(m_program.state().DDFPath) / "Temp");
    // The zero-delay timer lets the close event finish first; with this as context, the call is
    // dropped if this object is destroyed meanwhile.
    connect(m_charts.get(), &frmCharts::closed, this,
        [this] { QTimer::singleShot(0, this, [this] { m_select->show(); }); });
    m_charts->open();
}

}  // namespace ostrel::viewer
