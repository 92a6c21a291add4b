// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's decisions; see MainWindowModel.h.
#include "MainWindowModel.h"

#include "engine/LiveGrids.h"
#include "platform/Prompter.h"
#include "values/VbConversions.h"

#include <algorithm>
#include <array>

namespace ostrel::console {
namespace {

// clang-format off
constexpr std::array<ViewSpec, 4> VIEWS = {{
    {core::VIEW_VISITORS,   0, "miViewVisitors",   "Current Visitors"},
    {core::VIEW_ALERTS,     1, "miViewAlerts",     "Current Alerts"},
    {core::VIEW_SPIDERS,    2, "miViewSpiders",    "Visited Spiders"},
    {core::VIEW_EXCEPTIONS, 3, "miViewExceptions", "Exceptions"},
}};
// clang-format on

/// The visitor commands of the pop-up menu, in the order their states are set.
constexpr std::array<const char*, 12> VISITOR_TOOLS = {"miOpenReferrer", "miOpenDNS", "miWhois", "miOpenPage",
    "miViewLog", "miAddKnown", "miTracert", "miExclude", "miPing", "miHistory", "miViewVisitDetails",
    "miViewDownloads"};

/// The commands that act on the selected site.
constexpr std::array<const char*, 6> SITE_TOOLS = {
    "miEdit", "miDelete", "miStart", "miStop", "miTopReferers", "miTopDownloads"};

/// The referrer column of each visitor grid.
constexpr int VISITORS_REFERRER_COL = 10;
// The same number as for the visitors but kept apart, since onBandOpening picks the column by view
// and the grids may change separately.
constexpr int ALERTS_REFERRER_COL = 10;
// One column further left than in the other two grids, so the views cannot share one constant.
constexpr int SPIDERS_REFERRER_COL = 9;

}  // namespace

// The trace keeps at most TRACE_ROWS rows below its fixed ones. At the limit the topmost, oldest
// row goes before the new one is appended. The returned index is taken after that removal, so it
// is valid for the grid as it now stands.
int AddTraceRow(core::Grid& trace, const core::SiteTable& sites, int site, std::string_view text)
{
    // Held until the function returns, so the removal, the new row and its texts fall under one
    // guard.
    core::DrawingOff off(trace);
    if (trace.rowCount() - trace.fixedRows() >= TRACE_ROWS)
        trace.removeRow(trace.fixedRows());
    const int row = trace.addRow();
    // A number outside the table, such as 0, leaves the first two cells unset; the text is still
    // recorded.
    if (site >= 1 && site <= sites.SiteCount()) {
        trace.setText(row, 0, sites.site(site).Name);
        trace.setText(row, 1, std::to_string(sites.site(site).LastReadPos));
    }
    std::string line(text);
    // Each tab becomes one space, so the length of the line does not change.
    std::replace(line.begin(), line.end(), '\t', ' ');
    trace.setText(row, 2, line);
    return row;
}

std::string visitorTip(const core::CurrentVisitor& visitor, int column)
{
    switch (column) {
    case engine::VISITOR_COL_KEY:
        // A lone "-" is how web server logs write a missing user name, so it gives an empty tip.
        return visitor.UserName == "-" ? std::string() : visitor.UserName;
    case engine::VISITOR_COL_VISIT:
        return "First Visited " + values::Format(visitor.FirstVisitTime, "Short Date");
    case engine::VISITOR_COL_DNS:
        return visitor.IPAddress;
    case engine::VISITOR_COL_PAGE:
        // Five pages and a last method of GET give "5 Page(s) GET".
        return std::to_string(visitor.PagesSeen) + " Page(s) " + visitor.LastMethod;
    case engine::VISITOR_COL_BROWSER:
        return visitor.UserAgent;
    case engine::VISITOR_COL_LOC:
        return visitor.CountryName;
    default:
        return {};
    }
}

// Rows are hidden, not removed, so a later call with another key can show them again. An empty key
// hides all data rows, including those whose own key is empty.
void showPagesOf(core::Grid& pages, std::string_view key)
{
    core::DrawingOff off(pages);
    for (int row = pages.fixedRows(); row < pages.rowCount(); ++row)
        pages.setRowHidden(row, key.empty() || pages.rowData(row) != key);
}

// The pointer leads into the constant table and stays valid for the whole run. A code the table
// does not hold gives nullptr, which callers must check.
const ViewSpec* viewSpec(int16_t view)
{
    for (const ViewSpec& spec : VIEWS)
        if (spec.view == view)
            return &spec;
    return nullptr;
}

std::vector<std::string> viewTools()
{
    std::vector<std::string> tools;
    for (const ViewSpec& spec : VIEWS)
        tools.emplace_back(spec.tool);
    return tools;
}

MainWindowModel::MainWindowModel(core::MainWindowState& state, core::SiteTable& sites,
    const std::vector<core::ExType>& exTypes, const core::MainGrids& grids, engine::LiveGrids& live,
    std::string appTitle)
    : m_state(state), m_sites(sites), m_exTypes(exTypes), m_grids(grids), m_live(live), m_appTitle(std::move(appTitle))
{}

// The same range rule as in MainCommands::currentSiteRecord: 1 to SiteCount gives a record, and 0,
// meaning all sites, gives nullptr.
const core::SiteRecord* MainWindowModel::selectedSite() const
{
    const int32_t site = m_state.CurrentSite;
    return site >= 1 && site <= m_sites.SiteCount() ? &m_sites.site(site) : nullptr;
}

// Built anew on each call, so call it again after sites or the selection have changed.
std::vector<SiteTreeNode> MainWindowModel::treeNodes() const
{
    return buildSiteTree(m_sites, m_appTitle, m_state.CurrentSite);
}

std::vector<ToolState> MainWindowModel::siteToolStates() const
{
    // A removed site has no node, so only the sites still monitored count.
    bool any = false;
    // One site that is not marked Deleted is enough; miDelete leaves its record in the table, so
    // the table's size would not answer this.
    for (const core::SiteRecord& site : m_sites.Sites)
        any = any || !site.Deleted;
    return {{"miEdit", any}, {"miDelete", any}};
}

// A key that names no site changes nothing and gives false. Unlike in
// MainCommands::TreeView_DblClick, number 0 is accepted here and becomes the selection.
bool MainWindowModel::onTreeNodeClick(std::string_view key)
{
    const std::optional<int32_t> site = siteOfKey(key);
    if (!site)
        return false;
    // Must precede the two calls below: they are not told the site, so they would otherwise work
    // with the previous selection.
    m_state.CurrentSite = *site;
    m_live.UpdateCounters(0);
    m_live.FilterGrids();
    return true;
}

std::vector<ToolState> MainWindowModel::selectedSiteToolStates() const
{
    const core::SiteRecord* site = selectedSite();
    std::vector<ToolState> states;
    for (const char* tool : SITE_TOOLS) {
        // Without a site all six tools are off. With one, four are on and exactly one of start and
        // stop is: a paused site has miStart on and miStop off.
        bool on = site != nullptr;
        // Start only what is stopped, stop only what runs.
        if (site && std::string_view(tool) == "miStart")
            on = site->Paused;
        else if (site && std::string_view(tool) == "miStop")
            on = !site->Paused;
        states.push_back({tool, on});
    }
    return states;
}

std::string MainWindowModel::currentLogFileText() const
{
    const core::SiteRecord* site = selectedSite();
    if (!site)
        return {};
    // FTP is tested before Cluster, so a site with both flags shows its FTP domain, path and file.
    if (site->FTP)
        return site->FTPDomain + " " + site->FTPPath + " " + site->LastLogFile;
    if (site->Cluster) {
        std::string text;
        // Each folder adds its file and a space: "a.log" and "b.log" give "a.log b.log " with the
        // space at the end. Folders marked Deleted are left out.
        for (const core::ClusterRecord& folder : m_sites.ClusterFolders)
            if (folder.Site == m_state.CurrentSite && !folder.Deleted)
                text += folder.ClusterLastLogFile + " ";
        return text;
    }
    return site->LastLogFile;
}

SelectorContents MainWindowModel::alertSelector() const
{
    SelectorContents contents;
    contents.entries.push_back("(all alerts)");
    const core::SiteRecord* site = selectedSite();
    if (!site) {
        contents.label = "All Alerts";
        return contents;
    }
    // The stored filter is a position in this list, not a rule's number. If the site's rules are
    // numbered 4 and 7, they stand at positions 1 and 2, and a stored 2 selects rule 7.
    for (const core::AlertRule& rule : m_sites.AlertRules)
        if (rule.Site == m_state.CurrentSite)
            contents.entries.push_back(std::to_string(rule.AlertNo) + ". " + rule.Name);
    // A stored position the list no longer has (a rule removed since) selects "(all alerts)".
    const int32_t stored = site->AlertFilter;
    // The size is cast to a signed type so that a negative stored value compares as negative. With
    // three entries, 0 to 2 pass and 3 falls back to 0.
    contents.selected = stored >= 0 && stored < int32_t(contents.entries.size()) ? int(stored) : 0;
    contents.label = contents.entries[size_t(contents.selected)];
    return contents;
}

// The list is the same for all sites, unlike the alert list.
std::vector<std::string> MainWindowModel::exceptionSelectorEntries() const
{
    std::vector<std::string> entries{"(all exceptions)"};
    for (const core::ExType& type : m_exTypes)
        entries.push_back(std::to_string(type.Number) + ". " + type.Description);
    return entries;
}

// Returns the text to show as the new label, or nullopt when the choice is ignored: no single site
// to store it with, or a negative position.
std::optional<std::string> MainWindowModel::onAlertChoice(int position, const std::string& entryText)
{
    if (m_state.CurrentSite == 0 || !selectedSite() || position < 0)
        return std::nullopt;
    // Written through the table because selectedSite gives a const record, and before the
    // filtering, so that the grids follow the new choice.
    m_sites.site(m_state.CurrentSite).AlertFilter = position;
    m_live.FilterGrids();
    return entryText;
}

// Follows the same rules as onAlertChoice. The position is stored per site although the list of
// entries is common to all.
bool MainWindowModel::onExceptionChoice(int position)
{
    if (m_state.CurrentSite == 0 || !selectedSite() || position < 0)
        return false;
    m_sites.site(m_state.CurrentSite).ExceptionFilter = position;
    m_live.FilterGrids();
    return true;
}

const core::Grid* MainWindowModel::currentGrid() const
{
    switch (m_state.CurrentView) {
    case core::VIEW_VISITORS:
        return &m_grids.VsGrid;
    case core::VIEW_ALERTS:
        return &m_grids.logGrid;
    case core::VIEW_SPIDERS:
        return &m_grids.spiderGrid;
    default:
        return nullptr;
    }
}

PopupDecision MainWindowModel::onBandOpening(std::string_view band) const
{
    PopupDecision decision;
    if (band != "Popup")
        return decision;
    const core::Grid* grid = currentGrid();
    // The exceptions view has no visitor grid, so the pop-up is cancelled instead of opening with
    // nothing to act on.
    if (!grid) {
        decision.cancel = true;
        return decision;
    }
    const int row = grid->currentRow();
    // Chooses by view: spiders, then alerts, and otherwise visitors. The exceptions view has
    // already returned above.
    const int referrerCol = m_state.CurrentView == core::VIEW_SPIDERS ? SPIDERS_REFERRER_COL
        : m_state.CurrentView == core::VIEW_ALERTS                    ? ALERTS_REFERRER_COL
                                                                      : VISITORS_REFERRER_COL;
    const bool hasReferrer = !grid->text(row, referrerCol).empty();
    // The log of a site fetched over FTP is not at hand, and the other grids hold no log lines.
    bool logAllowed = false;
    if (m_state.CurrentView == core::VIEW_VISITORS && m_state.CurrentSite > 0)
        if (const core::SiteRecord* site = selectedSite())
            logAllowed = !site->FTP;
    for (const char* tool : VISITOR_TOOLS) {
        // A command needs a row from 1 on; the heading is row 0. The two tests below can then only
        // switch a tool off again: on row 3 without a referrer, miOpenReferrer is off while
        // miWhois stays on.
        bool on = row >= 1;
        if (on && std::string_view(tool) == "miOpenReferrer")
            on = hasReferrer;
        else if (on && std::string_view(tool) == "miViewLog")
            on = logAllowed;
        decision.enabled.push_back({tool, on});
    }
    return decision;
}

BandClosedEffect MainWindowModel::onBandClosed(std::string_view band)
{
    // Set for whichever band closes; onCloseRequested later passes it on as saveLayout.
    m_state.LayoutChanged = true;
    BandClosedEffect effect;
    if (band == "Band5") {
        // Without clearing the flag, the next click on miShowPages would turn it off instead of
        // bringing the band back.
        m_state.ShowVisitedPages = false;
        effect.checked.push_back({"miShowPages", false});
    } else if (band == "BandTrace") {
        m_state.ShowTraceView = false;
        effect.checked.push_back({"miShowTrace", false});
        // The lock tool belongs to the trace pane, so it is hidden along with it.
        effect.visible.push_back({"miLockTrace", false});
    }
    return effect;
}

CloseDecision MainWindowModel::onCloseRequested(platform::Prompter& prompter)
{
    CloseDecision decision;
    // Closing the window must not end a running service, so it goes to the tray without a
    // question, and CancelClose keeps its value.
    if (m_state.ServiceMode) {
        decision.outcome = CloseOutcome::HideToTray;
        return decision;
    }
    platform::Prompt question;
    question.title = m_appTitle;
    question.text = "Are you sure you want to close " + m_appTitle + "?";
    question.buttons = platform::PromptButtons::YesNo;
    question.icon = platform::PromptIcon::Question;
    // Whatever is not Yes keeps the window open, and CancelClose records the refusal as 1; a Yes
    // sets it back to 0.
    if (prompter.show(question) != platform::PromptAnswer::Yes) {
        m_state.CancelClose = 1;
        decision.outcome = CloseOutcome::Stay;
        return decision;
    }
    m_state.CancelClose = 0;
    decision.outcome = CloseOutcome::Close;
    // Saving the layout is asked for only when the window really closes and a band was closed or
    // the layout otherwise marked as changed.
    decision.saveLayout = m_state.LayoutChanged;
    return decision;
}

}  // namespace ostrel::console
