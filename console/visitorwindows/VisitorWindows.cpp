// SPDX-License-Identifier: GPL-3.0-or-later
// See VisitorWindows.h.
#include "VisitorWindows.h"

namespace ostrel::console {

// Creates the visitor windows on demand, hands each its model and brings it up over the window
// that asked. The shared windows are held in QPointers, which turn null when Qt destroys a window
// along with its owner, so the next open builds a new one. The models for previous visits,
// downloads and referrers live here and outlast such a window, whereas a details window owns its
// model. m_parts must be initialised first, since the print dialog, the services and the models
// are all built from it.
VisitorWindows::VisitorWindows(VisitorWindowsParts parts)
    : m_parts(std::move(parts)),
      m_printDialog(m_parts.printers ? nullptr : std::make_unique<uikit::PrintDialogChooser>(m_parts.mainWindow)),
      m_services{m_parts.images, m_parts.printers ? *m_parts.printers : *m_printDialog, m_parts.opener,
          m_parts.prompter, m_parts.errors, m_parts.mail},
      m_previous(m_parts.tables), m_downloads(m_parts.tables),
      m_referrers(m_parts.tables, m_parts.prompter, m_parts.appTitle, m_parts.appTitle), m_topDownloads(m_parts.tables)
{}

VisitorWindows::~VisitorWindows()
{
    // The windows hold the models by reference: they go first.
    for (QWidget* window : std::initializer_list<QWidget*>{m_detailsWindow.data(), m_previousWindow.data(),
             m_downloadsWindow.data(), m_referrersWindow.data(), m_topDownloadsWindow.data()})
        delete window;
}

// The openers capture this object, so the commands must not call them once it is gone. Each
// returns success, because the windows report their own read errors through the error reporter.
void VisitorWindows::registerWith(MainCommands& commands)
{
    QWidget* main = m_parts.mainWindow;
    // A key missing from the values is passed on as nullopt, which keeps the visitor the model
    // already has.
    commands.setWindowOpener("frmPrevVisits", [this, main](const WindowValues& values) -> values::Result<void> {
        openPreviousVisits(values.VisitorKey, main);
        return {};
    });
    commands.setWindowOpener("frmVisitDetails", [this, main](const WindowValues& values) -> values::Result<void> {
        openVisitDetails(values.VisitorKey, values.VisitNumber, main);
        return {};
    });
    commands.setWindowOpener("frmPrevDownloads", [this, main](const WindowValues& values) -> values::Result<void> {
        openPreviousDownloads(values.VisitorKey, main);
        return {};
    });
    // The values are ignored here: the site comes from currentSite when the window is first made.
    commands.setWindowOpener("frmReferers", [this, main](const WindowValues&) -> values::Result<void> {
        openTopReferrers(main);
        return {};
    });
    commands.setWindowOpener("frmTopDownloads", [this, main](const WindowValues&) -> values::Result<void> {
        openTopDownloads(main);
        return {};
    });
}

frmPrevVisits& VisitorWindows::openPreviousVisits(std::optional<std::string> key, QWidget* owner)
{
    const bool first = !m_previousWindow;
    if (first)
        m_previousWindow = new frmPrevVisits(m_previous, *this, m_services, owner);
    // Must be set before GetPrev reads the records. Without a key the former visitor is read
    // again.
    if (key)
        m_previous.VisitorKey = *key;
    // The window is shown first and then filled, on each opening, so an already open window is
    // refreshed too.
    m_previousWindow->showOver(owner);
    m_previousWindow->GetPrev();
    return *m_previousWindow;
}

frmVisitDetails& VisitorWindows::openVisitDetails(
    std::optional<std::string> key, std::optional<int32_t> visitNo, QWidget* owner)
{
    if (!m_detailsWindow) {
        auto model = std::make_unique<VisitDetails>(m_parts.tables, m_parts.countries);
        // Taken before the move, which empties the unique_ptr. The window owns the model, so this
        // pointer is good only while m_detailsWindow is not null; a rebuilt window sets it anew.
        m_detailsModel = model.get();
        m_detailsWindow = new frmVisitDetails(std::move(model), *this, m_services, owner);
    }
    if (key)
        m_detailsModel->VisitorKey = *key;
    // Key and visit number are independent: a call that gives only the key keeps the visit number
    // set before.
    if (visitNo)
        m_detailsModel->VisitNo = *visitNo;
    m_detailsWindow->showOver(owner);
    m_detailsWindow->FillGrid();
    return *m_detailsWindow;
}

frmVisitDetails* VisitorWindows::openPastVisit(
    const std::string& key, int32_t visitNo, values::Date day, QWidget* owner)
{
    // A model of its own lets several past visits stay open side by side without changing the
    // shared details window.
    auto model = std::make_unique<VisitDetails>(m_parts.tables, m_parts.countries);
    model->FromPreviousVisits = true;
    model->VisitorKey = key;
    model->VisitNo = visitNo;
    model->VisitDate = day;
    auto* window = new frmVisitDetails(std::move(model), *this, m_services, owner);
    // No member keeps this window, so closing it must free it and its model. The shared windows
    // are only hidden by a close. A caller that stores the returned pointer needs a QPointer, as
    // frmPrevVisits uses.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showOver(owner);
    window->FillGrid();
    return window;
}

frmPrevDownloads& VisitorWindows::openPreviousDownloads(std::optional<std::string> key, QWidget* owner)
{
    // The downloads window can be opened from a past visit's window and is then its child. It is
    // destroyed with that window, and this test makes it again over the same model.
    if (!m_downloadsWindow)
        m_downloadsWindow = new frmPrevDownloads(m_downloads, m_services, owner);
    if (key)
        m_downloads.VisitorKey = *key;
    m_downloadsWindow->showOver(owner);
    m_downloadsWindow->GetPrev();
    return *m_downloadsWindow;
}

frmReferers& VisitorWindows::openTopReferrers(QWidget* owner)
{
    if (!m_referrersWindow) {
        m_referrersWindow = new frmReferers(m_referrers, m_services, owner);
        // Loaded only when the window is made, unlike the previous visits, which are read on each
        // opening. A later opening shows the site and rows left from before, even if the main
        // window's site has changed. Without a currentSite callback it loads 0, all sites.
        m_referrersWindow->Load(m_parts.currentSite ? m_parts.currentSite() : 0);
    }
    m_referrersWindow->showOver(owner);
    return *m_referrersWindow;
}

frmTopDownloads& VisitorWindows::openTopDownloads(QWidget* owner)
{
    if (!m_topDownloadsWindow) {
        m_topDownloadsWindow = new frmTopDownloads(m_topDownloads, m_services, owner);
        // As with the referrers, the site selected in the main window counts only when this window
        // is created.
        m_topDownloadsWindow->Load(m_parts.currentSite ? m_parts.currentSite() : 0);
    }
    m_topDownloadsWindow->showOver(owner);
    return *m_topDownloadsWindow;
}

}  // namespace ostrel::console
