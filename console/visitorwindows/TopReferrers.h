// SPDX-License-Identifier: GPL-3.0-or-later
// TopReferrers: the model of frmReferers: a site's referring addresses, most visits first, at
// most 1,000; the site box; the delete of a referrer's record or its exclusion from this view
// (Visits -1, which the engine's referrer counting leaves alone), each after its questions.
#pragma once

#include "VisitorWindowParts.h"

#include "core/grid/Grid.h"
#include "platform/Prompter.h"

#include <vector>

namespace ostrel::console {

/** The shared top referrers window's state; UI thread. */
class TopReferrers {
public:
    static constexpr int LIMIT = 1000;
    static constexpr const char* CAPTION = "Top Referrers";
    enum Column { COL_NO, COL_VISITS, COL_FIRST, COL_LAST, COL_NAME, COLUMNS };
    /// The heading; the Name column is widened by 152 blanks.
    static std::string formatString();

    /// `appTitle` names the database in the delete question; `messageTitle` titles the boxes.
    TopReferrers(
        VisitorWindowParts parts, platform::Prompter& prompter, std::string appTitle, std::string messageTitle);

    /// The window's load: the site box from the site table, the site selected in the main window
    /// (0, "All Sites": none, and an empty list).
    values::Result<void> Load(int32_t currentSite);
    /// Lists the shown site's referrers; the control is back on its usual tag on every way out.
    values::Result<void> LoadGrid();
    /// The Lookup tool: the site named in the site box.
    values::Result<void> Lookup(std::string_view siteText);
    /// The Delete tool on the grid's current row: the two questions, then DeleteReferrer.
    values::Result<void> Delete();
    /// Deletes the referrer's record (answer No) or marks it excluded (any other), then reloads.
    values::Result<void> DeleteReferrer(std::string_view name, platform::PromptAnswer answer);

    core::Grid grid;
    std::string caption = CAPTION;
    std::vector<std::string> siteNames;  ///< the site box's list
    int selectedSite = -1;               ///< index into siteNames; -1 none
    const std::string& shownSite() const { return m_shownSite; }

private:
    VisitorWindowParts m_parts;
    platform::Prompter& m_prompter;
    std::string m_appTitle;
    std::string m_messageTitle;
    std::string m_shownSite;
};

}  // namespace ostrel::console
