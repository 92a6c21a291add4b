// SPDX-License-Identifier: GPL-3.0-or-later
// See DailyReport.h.
#include "DailyReport.h"

#include "notify/frmEmail.h"

#include "core/grid/GridToHTML.h"
#include "platform/FileNames.h"
#include "values/FixedText.h"

namespace ostrel::engine {

namespace {

constexpr const char* LABEL = "frmLog.SendDailyReport";

}  // namespace

std::filesystem::path dailyReportFile(const std::filesystem::path& appFolder, const std::string& siteName)
{
    return appFolder / (platform::safeFileName(siteName) + " Daily Report.htm");
}

void SendDailyReport(DailyReportParts& parts, int32_t site)
{
    // Site numbers start at 1, so 0, which elsewhere stands for all sites, ends here with no file
    // and no mail.
    if (site < 1 || site > parts.sites.SiteCount())
        return;
    const core::SiteRecord& record = parts.sites.site(site);
    std::string file = dailyReportFile(parts.appFolder, record.Name).string();
    std::error_code error;
    // Removing a file that does not exist sets no error, so a site's first report passes. Any
    // other failure returns before the view is touched, so nothing needs restoring.
    std::filesystem::remove(file, error);
    if (error) {
        parts.errors.ReportError(LABEL, false, values::Error{error.value(), file + ": " + error.message()});
        return;
    }

    const int16_t shownView = parts.state.CurrentView;
    struct Section {
        int16_t view;
        core::Grid& grid;
        const char* name;
    };
    const Section sections[] = {
        {core::VIEW_ALERTS, parts.grids.logGrid, "Alerts"},
        {core::VIEW_SPIDERS, parts.grids.spiderGrid, "Spiders"},
        {core::VIEW_EXCEPTIONS, parts.grids.exGrid, "Exceptions"},
    };
    for (size_t i = 0; i < std::size(sections); ++i) {
        // The view must change before the caption is built, because countersCaption picks the
        // alert, spider or exception counters by CurrentView.
        parts.state.CurrentView = sections[i].view;
        parts.live.UpdateCounters(0);
        const bool first = i == 0;
        // With three sections, the two flags passed below run false/false, true/false, true/true:
        // only the first call begins the file and only the last one ends it.
        const bool last = i + 1 == std::size(sections);
        // Each section goes into the file the writer handed back: after a failed open the rest
        // are not written, and the mail goes without the file.
        file = core::GridToHTMLFile(
            sections[i].grid, file, sections[i].name, parts.live.countersCaption(0), !first, last, parts.appTitle);
    }
    parts.state.CurrentView = shownView;
    parts.live.UpdateCounters(0);
    if (file.empty())
        parts.log.WriteProgramLog("Daily report of " + record.Name + " could not be written to " +
            dailyReportFile(parts.appFolder, record.Name).string() + "; it is mailed without the report");

    const std::string text = "Daily Report For Site:" + record.Name;
    const std::string sendTo(values::trim(parts.settings.EmailSendTo));
    // A site with its own address gets the mail there, and the global address gets a copy only if
    // EmailGlobalAlso is set. Without a site address the global one is used alone; if both are
    // blank, nothing is sent.
    if (!values::trim(record.EmailAddress).empty()) {
        parts.email.sndEmailTo(record.EmailAddress, text, file, true);
        if (record.EmailGlobalAlso && !sendTo.empty())
            parts.email.sndEmailTo(sendTo, text, file, true);
    } else if (!sendTo.empty()) {
        parts.email.sndEmailTo(sendTo, text, file, true);
    }
}

void SendDailyReports(DailyReportParts& parts)
{
    const int32_t selected = parts.state.CurrentSite;
    bool changed = false;
    for (int32_t site = 1; site <= parts.sites.SiteCount(); ++site) {
        const core::SiteRecord& record = parts.sites.site(site);
        if (!record.EmailDailyReport || record.Deleted)
            continue;
        parts.grids.VsGrid.setCurrentRow(-1);
        // The site must be set before the next two calls, which both read CurrentSite.
        // SendDailyReport then passes whole grids to the writer and 0 to the caption, so it
        // depends on this selection and filter.
        parts.state.CurrentSite = site;
        parts.live.UpdateCounters(0);
        parts.live.FilterGrids();
        changed = true;
        SendDailyReport(parts, site);
    }
    // When no site wanted a report, the selection and the filters were never touched and are left
    // alone.
    if (changed) {
        parts.state.CurrentSite = selected;
        parts.live.UpdateCounters(0);
        parts.live.FilterGrids();
    }
}

}  // namespace ostrel::engine
