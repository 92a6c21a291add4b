// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's windows; see ViewerWindows.h.
#include "ViewerWindows.h"

#include "frmSelect.h"
#include "frmViewer.h"

#include <QTimer>

namespace ostrel::viewer {

ViewerWindows::ViewerWindows(ViewerProgram& program)
    : m_program(program), m_images(uikit::ImageList::builtIn()),
      m_selection(program.state(), program.registry(), program.reporter(), false)
{}

ViewerWindows::~ViewerWindows()
{
    m_viewer.reset();
    m_dayLists.reset();
}

void ViewerWindows::showStartPage()
{
    if (!m_select) {
        m_select = std::make_unique<frmSelect>(m_selection);
        connect(m_select.get(), &frmSelect::startRequested, this, [this](SiteSelection::View view) {
            if (view == SiteSelection::View::DayLists)
                openDayLists();
        });
        connect(m_select.get(), &frmSelect::closed, this, [this] {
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
    m_dayLists = std::make_unique<DayLists>(
        DayListsContext{m_program.state(), *database, m_program.reporter(), m_program.registry(), m_program.clock()});
    m_dayLists->askSetIndexFailed = [this] { m_program.reporter().inform("Failed To Set Index"); };
    m_viewer = std::make_unique<frmViewer>(*m_dayLists, m_images, m_printers);
    connect(m_viewer.get(), &frmViewer::closed, this, [this] {
        // The window is still inside its close event; the start page comes back after it.
        QTimer::singleShot(0, this, [this] { m_select->show(); });
    });
    m_viewer->open();
}

}  // namespace ostrel::viewer
