// SPDX-License-Identifier: GPL-3.0-or-later
// VisitorWindows: the monitor's five visitor windows, their models and the openers the main
// window's commands call: one shared instance of each, made on first use and shown modeless over
// the window that opens it, and one further visit details window per visit opened from the
// previous visits. Owned by the wiring class.
#pragma once

#include "VisitorWindowsUi.h"

#include "console/mainwindow/MainCommands.h"
#include "core/settings/CountryNames.h"

#include "uikit/GridPrinter.h"

#include <memory>

namespace ostrel::console {

struct VisitorWindowsParts {
    VisitorWindowParts tables;
    core::CountryNames& countries;
    const uikit::ImageList& images;
    platform::UrlOpener& opener;
    platform::Prompter& prompter;
    core::ErrorReporter& errors;
    /// Opens the e-mailed views window (see VisitorWindowServices::mail).
    std::function<void(int16_t code, const core::Grid& grid, const std::string& caption, QWidget* owner)> mail;
    /// The site selected in the main window (0 for "All Sites").
    std::function<int32_t()> currentSite;
    std::string appTitle;
    QWidget* mainWindow = nullptr;
    /// Where the windows print; nullptr: the print dialog over the main window.
    uikit::PrinterChooser* printers = nullptr;
};

/** UI thread. */
class VisitorWindows {
public:
    explicit VisitorWindows(VisitorWindowsParts parts);
    ~VisitorWindows();

    /// Gives the main window's commands their openers for the five windows.
    void registerWith(MainCommands& commands);

    frmPrevVisits& openPreviousVisits(std::optional<std::string> key, QWidget* owner);
    frmVisitDetails& openVisitDetails(std::optional<std::string> key, std::optional<int32_t> visitNo, QWidget* owner);
    /// A further details window for a visit chosen in the previous visits, owned by `owner`.
    frmVisitDetails* openPastVisit(const std::string& key, int32_t visitNo, values::Date day, QWidget* owner);
    frmPrevDownloads& openPreviousDownloads(std::optional<std::string> key, QWidget* owner);
    frmReferers& openTopReferrers(QWidget* owner);
    frmTopDownloads& openTopDownloads(QWidget* owner);

private:
    VisitorWindowsParts m_parts;
    std::unique_ptr<uikit::PrinterChooser> m_printDialog;
    VisitorWindowServices m_services;
    PreviousVisits m_previous;
    VisitDetails* m_detailsModel = nullptr;
    PreviousDownloads m_downloads;
    TopReferrers m_referrers;
    TopDownloads m_topDownloads;
    QPointer<frmPrevVisits> m_previousWindow;
    QPointer<frmVisitDetails> m_detailsWindow;
    QPointer<frmPrevDownloads> m_downloadsWindow;
    QPointer<frmReferers> m_referrersWindow;
    QPointer<frmTopDownloads> m_topDownloadsWindow;
};

}  // namespace ostrel::console
