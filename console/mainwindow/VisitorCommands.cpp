// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands on the visitor selected in the grid of the current view, with the
// two the window runs for them: the visitor's log lines (ViewLog) and the exclusion
// (AddToExcludeList). A visitor key is the site number, ":" and the address; it is split at its
// first ":" only, so an IPv6 address stays whole.
#include "MainCommands.h"

#include "core/SharedHelpers.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

namespace ostrel::console {
namespace {

/// The ISA Server log type: its visitor's host is in the grid, not the site's domain.
constexpr int16_t ISA_SERVER_TYPE = 5;

/// Captions of the cells a command reads, in the visitors, alerts and spiders grids.
using Captions = const char* const[3];
constexpr Captions HOST_NAME = {"DNS", "DNS", "Spider DNS"};
constexpr Captions VISIT_NUMBER = {"Visit", "Visit", "Visit"};
constexpr Captions PAGE = {"On Page", "Page", "Page"};
// An ISA Server site's host: its visitors grid keeps it under "Loc", its alerts under "Referrer".
constexpr Captions PROXY_HOST = {"Loc", "Referrer", "Loc"};
constexpr Captions REFERRER = {"Referrer", "Referrer", "Referrer"};

/// The column whose heading is `caption`; -1 when the grid has none.
int columnOf(const core::Grid& grid, std::string_view caption)
{
    if (grid.fixedRows() < 1)
        return -1;
    for (int col = 0; col < grid.columnCount(); ++col)
        if (values::trim(grid.text(0, col)) == caption)
            return col;
    return -1;
}

/// The address of a visitor key: everything after its first ":"; nullopt without one.
std::optional<std::string> addressOf(std::string_view key)
{
    const size_t colon = key.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    return std::string(key.substr(colon + 1));
}

/// True when the ";"-separated list holds the address as one of its entries.
bool listHolds(std::string_view list, std::string_view address)
{
    while (!list.empty()) {
        const size_t end = list.find(';');
        if (values::trim(list.substr(0, end)) == address)
            return true;
        if (end == std::string_view::npos)
            break;
        list.remove_prefix(end + 1);
    }
    return false;
}

/// The site's home address for a page: "http://" in front unless it has a scheme, "/" behind.
std::string pageHost(std::string host)
{
    if (host.empty() || host.back() != '/')
        host += '/';
    const std::string upper = values::toUpper(host.substr(0, 8));
    if (upper.rfind("HTTP://", 0) != 0 && upper.rfind("HTTPS://", 0) != 0)
        host = "http://" + host;
    return host;
}

}  // namespace

const core::Grid* MainCommands::currentGrid() const
{
    switch (m_parts.state.CurrentView) {
    case core::VIEW_VISITORS:
        return &m_parts.grids.VsGrid;
    case core::VIEW_ALERTS:
        return &m_parts.grids.logGrid;
    case core::VIEW_SPIDERS:
        return &m_parts.grids.spiderGrid;
    default:
        return nullptr;
    }
}

int MainCommands::selectedRow(const core::Grid& grid) const
{
    const int row = grid.currentRow();
    return row >= grid.fixedRows() && row < grid.rowCount() ? row : -1;
}

std::optional<std::string> MainCommands::selectedKey() const
{
    const core::Grid* grid = currentGrid();
    if (!grid)
        return std::nullopt;
    const int row = selectedRow(*grid);
    return row < 0 ? std::string() : grid->rowData(row);
}

std::optional<std::string> MainCommands::selectedCell(const char* const (&captions)[3]) const
{
    const core::Grid* grid = currentGrid();
    if (!grid)
        return std::nullopt;
    const int row = selectedRow(*grid);
    const int col = columnOf(*grid, captions[m_parts.state.CurrentView - core::VIEW_VISITORS]);
    return row < 0 || col < 0 ? std::string() : grid->text(row, col);
}

values::Result<void> MainCommands::openForVisitor(const char* window)
{
    WindowValues values;
    values.VisitorKey = selectedKey();
    return open(window, values);
}

values::Result<void> MainCommands::miWhois()
{
    WindowValues values;
    values.LookupHost = selectedCell(HOST_NAME);
    return open("frmWhoIs", values);
}

values::Result<void> MainCommands::miOpenReferrer()
{
    const std::optional<std::string> referrer = selectedCell(REFERRER);
    // An empty referrer would open the product's home page instead.
    if (referrer && !referrer->empty())
        (void)core::OpenURL(m_parts.opener, *referrer, m_parts.branding.AppDomain);
    return {};
}

values::Result<void> MainCommands::miOpenPage()
{
    const std::string key = selectedKey().value_or("");
    const std::string page = selectedCell(PAGE).value_or("");
    const size_t colon = key.find(':');
    if (colon == std::string::npos)
        return values::Error{values::ERR_BAD_CALL, "The selected row names no visitor"};
    const double number = values::Val(std::string_view(key).substr(0, colon));
    if (number < 1 || number > m_parts.sites.SiteCount() || number != double(int32_t(number)))
        return values::subscriptError();
    const core::SiteRecord& site = m_parts.sites.site(int32_t(number));
    const std::string host = pageHost(
        site.Type == ISA_SERVER_TYPE ? selectedCell(PROXY_HOST).value_or("") : std::string(values::trim(site.Domain)));
    const bool absolute = page.rfind("http://", 0) == 0 || page.rfind("https://", 0) == 0;
    // The host ends in "/" and a logged page begins with one: one of them goes.
    const std::string_view path = !page.empty() && page[0] == '/' ? std::string_view(page).substr(1) : page;
    (void)core::OpenURL(m_parts.opener, absolute ? page : host + std::string(path), m_parts.branding.AppDomain);
    return {};
}

values::Result<void> MainCommands::miViewLog()
{
    const core::Grid& visitors = m_parts.grids.VsGrid;
    const int row = selectedRow(visitors);
    return ViewLog(row < 0 ? std::string() : visitors.rowData(row));
}

values::Result<void> MainCommands::ViewLog(std::string_view visitorKey)
{
    if (!m_extractLog) {
        m_parts.log.WriteProgramLog("The log extract of a visitor is not part of this version");
        return {};
    }
    values::Result<std::string> file = m_extractLog(visitorKey);
    if (!file)
        return file.error();
    if (file->empty())
        return {};
    return m_parts.opener.openLocalFile(*file);
}

values::Result<void> MainCommands::miTracert() { return openForVisitor("frmTracert"); }

values::Result<void> MainCommands::miPing() { return openForVisitor("frmPing"); }

values::Result<void> MainCommands::miAddKnown() { return openForVisitor("frmKnownVisitor"); }

values::Result<void> MainCommands::miGroup()
{
    // The visitors grid's visitor, whichever view is shown; without one the editor keeps its key.
    WindowValues values;
    const core::Grid& visitors = m_parts.grids.VsGrid;
    if (const int row = selectedRow(visitors); row >= 0)
        values.VisitorKey = visitors.rowData(row);
    return open("frmGroup", values);
}

values::Result<void> MainCommands::miHistory() { return openForVisitor("frmPrevVisits"); }

values::Result<void> MainCommands::miViewVisitDetails()
{
    WindowValues values;
    values.VisitorKey = selectedKey();
    if (const std::optional<std::string> visit = selectedCell(VISIT_NUMBER))
        values.VisitNumber = int32_t(values::Val(*visit));
    return open("frmVisitDetails", values);
}

values::Result<void> MainCommands::miViewDownloads() { return openForVisitor("frmPrevDownloads"); }

values::Result<void> MainCommands::miExclude()
{
    if (const std::optional<std::string> key = selectedKey())
        AddToExcludeList(*key);
    return {};
}

void MainCommands::AddToExcludeList(std::string_view visitorKey)
{
    const std::optional<std::string> found = addressOf(visitorKey);
    if (!found)
        return;
    const std::string address(values::trim(*found));
    if (address.empty())
        return;
    std::string name = m_parts.lookupDNS ? m_parts.lookupDNS(address) : std::string();
    if (name.empty())
        name = address;
    const std::string question = name + "\r\n\r\nAre you sure you want to exclude this visitor from " +
        m_parts.branding.AppTitle + " in the future?";
    if (ask(question, platform::PromptButtons::YesNo, platform::PromptIcon::Question) != platform::PromptAnswer::Yes)
        return;
    // Entry by entry: 10.0.0.5 is not excluded by a list that holds 10.0.0.50.
    for (core::SiteRecord& site : m_parts.sites.Sites)
        if (!listHolds(site.Exclude, address))
            site.Exclude += ";" + address;
}

}  // namespace ostrel::console
