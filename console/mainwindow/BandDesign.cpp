// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's designed tools and bands; see BandDesign.h. Captions, tips and descriptions
// are the window's own texts and are used exactly as they stand.
#include "BandDesign.h"

namespace ostrel::console {
namespace {

using uikit::BandKind;
using uikit::BandPlace;
using uikit::BandSpec;
using uikit::BandTool;
using uikit::ToolKind;
using uikit::ToolSpec;

// Builds two constant tables, one of tools and one of bands, and hands each out by reference
// through its own accessor. They are joined only by name: a band lists the tools it holds by their
// first string, and a submenu tool names the band it opens in its sixth field. So File is reached
// from band mnMain through tool miFileMenu, which opens band mnFile. Neither table is built from
// the other, so a renamed tool or band has to be changed in both. The short constants here keep
// each tool on one row.
constexpr ToolKind CMD = ToolKind::Command;
// A check tool's row has no field for a starting state or for a group. The four list views
// (visitors, alerts, exceptions, spiders) are therefore four separate check tools, and nothing in
// these tables makes them exclude one another.
constexpr ToolKind CHECK = ToolKind::Check;
// A submenu tool is the only kind here that fills the opens field, and the name given there must
// be that of a band in buildBands. Submenus nest this way: mnMain holds miFileMenu, which opens
// mnFile, which holds miService, which opens SvcPopup.
constexpr ToolKind SUB = ToolKind::Submenu;
// Each host tool stands alone in a band of its own: miTree in Band2, miPageList in Band5, miHeader
// in BandHeader and miTrace in BandTrace. The rows carry only texts and no pane, so whatever is
// shown in them comes from outside these tables.
constexpr ToolKind HOST = ToolKind::Host;
// The status tools all sit in BandStat, together with the check tool miLockTrace. Their caption is
// the text they start with: miStatus begins with the popup menu hint, while miStat and miStatDNS
// begin empty.
constexpr ToolKind STATUS = ToolKind::Status;

/// The icon of a tool, from the set selected into the program at build time.
std::string icon(const char* name) { return std::string(":/icons/") + name + ".png"; }

// Fields are filled by position, and all but the kind are texts, so two swapped strings still
// compile; leave an unused one as "" instead of dropping it, as miAbout does for its tip. The name
// is the key the bands use and must be matched letter for letter: miTopReferers is spelled that
// way in three bands too, and miGroups, which is placed in bands, is a different tool from
// miGroup, which is in the list only. icon("help") gives ":/icons/help.png", while "" means the
// row names no picture.
std::vector<ToolSpec> buildTools()
{
    // clang-format off
    return {
        // name, caption, tip, description, kind, opens, icon
        {"miTree", "Sites", "", "", HOST, "", ""},
        {"miPageList", "Visited Pages", "", "", HOST, "", ""},
        {"miHeader", "Details", "", "", HOST, "", ""},
        {"miTrace", "Log File Trace", "Show/Hide The Log File Trace", "Show or hide the log file trace pane.", HOST, "", ""},
        {"miHelp", "&Help Topics...", "Display The Help Topics", "Display the help topics.", CMD, "", icon("help")},
        {"miUpdateCheck", "Check For Updates...", "Check For Updates", "Check for updates.", CMD, "", ""},
        {"miConnect", "Connect To Web Site", "", "", CMD, "", ""},
        {"miSupport", "Email Support", "Submit Support Request", "Submit a support request.", CMD, "", ""},
        {"miAbout", "&About...", "", "Display the about box.", CMD, "", icon("about")},
        {"miStatus", "Right-click a visitor for popup menu.", "", "", STATUS, "", ""},
        {"miLockTrace", "Lock Trace Pane", "Lock The Trace Pane", "", CHECK, "", icon("lock")},
        {"miStat", "", "", "", STATUS, "", ""},
        {"miEmail", "Pending Emails", "Pending Emails", "", STATUS, "", ""},
        {"miStatDNS", "", "", "", STATUS, "", ""},
        {"miSQLError", "SQL Server Not Responding", "SQL Server Not Responding!", "", STATUS, "", ""},
        {"miWhois", "&Who Is", "Perform A Who Is Lookup", "Perform a Who Is lookup on this DNS.", CMD, "", icon("whois")},
        {"miTracert", "&Trace Route", "Trace The Route To This Visitor", "Perform a trace route to the selected visitor.", CMD, "", icon("tracert")},
        {"miPing", "&Ping", "Ping This Visitor", "Ping this visitor.", CMD, "", icon("ping")},
        {"miOpenReferrer", "Open &Referrer", "Open The Referrer In Your Browser", "Open the referrer using your browser", CMD, "", icon("browser")},
        {"miOpenPage", "Open &Current Page", "Open The Page The Visitor Is Currently Viewing", "Open the page the visitor is currently viewing.", CMD, "", ""},
        {"miViewVisitDetails", "&View Visit Details", "View Full Visit Detail", "View the full details of this visit.", CMD, "", ""},
        {"miViewDownloads", "View &Downloaded Files", "View A List Of Files Downloaded By This Visitor", "View a list of files downloaded by this visitor.", CMD, "", ""},
        {"miHistory", "View &Previous Visits", "View Previous Visits Made By This Visitor", "View the previous visits made by this visitor.", CMD, "", ""},
        {"miViewLog", "View &Log Entries", "View The Log Entries For This Visitor", "View the log entries for this visitor.", CMD, "", ""},
        {"miAddKnown", "&Add To Buddy List", "Add This Visitor To The List Of Known Visitors", "Add this visitor to the list of known visitors.", CMD, "", ""},
        {"miExclude", "&Exclude", "Add To Exclusion List", "Exclude this visitor in the future.", CMD, "", ""},
        {"miOptions", "Options...", "Global Options", "Change the global options.", CMD, "", icon("options")},
        {"miFileMenu", "&File", "", "", SUB, "mnFile", ""},
        {"miActionMenu", "&Action", "", "", SUB, "mnAction", ""},
        {"miViewMenu", "&View", "", "", SUB, "mnView", ""},
        {"miHelpMenu", "&Help", "", "", SUB, "mnHelp", ""},
        {"miHide", "Hide", "", "Hide the Window.", CMD, "", ""},
        {"miDBView", "View Historical Data...", "Database Query Tool", "Start the Query Tool to view the Database", CMD, "", ""},
        {"miOTDB", "Analyze Log Files Wizard...", "Database Create Wizard", "Start the Wizard to create a complete database from your server's log files.", CMD, "", ""},
        {"miOTIIS", "otSiteImport Wizard...", "Start The otSiteImport Wizard", "Start the Wizard to import your site settings from Apache or nginx.", CMD, "", ""},
        {"miService", "Service", "", "", SUB, "SvcPopup", ""},
        {"miExit", "Exit", "Shut Down", "Shut down.", CMD, "", icon("exit")},
        {"miAdd", "&Add Site", "Add A New Site To Be Monitored", "Add a new site to be monitored.", CMD, "", icon("add")},
        {"miEdit", "&Edit Site", "Edit The Monitoring Properties For The Selected Site", "Edit the monitoring properties for the selected site.", CMD, "", icon("edit")},
        {"miDelete", "Remove", "Delete The Selected Site", "Delete the selected site.", CMD, "", icon("remove")},
        {"miStart", "&Start Monitoring", "Start Monitoring The Selected Site", "Start monitoring the selected site.", CMD, "", icon("start")},
        {"miStop", "Sto&p Monitoring", "Stop Monitoring The Selected Site", "Stop monitoring the selected site.", CMD, "", icon("stop")},
        {"miViewVisitors", "&Visitors", "Click To View A List Of Current Visitors", "Click to view a list of active visitors on the selected site.", CHECK, "", icon("visitors")},
        {"miViewAlerts", "&Alerts", "Click To View A List Of Issued Alerts", "Click to view a list of issued alerts.", CHECK, "", icon("alerts")},
        {"miViewExceptions", "E&xceptions", "Click To View Exceptions Raised", "View the exceptions raised.", CHECK, "", icon("exceptions")},
        {"miViewSpiders", "&Spiders", "Click To View A List Of Spiders That Have Visited", "Click to view a list of spiders that have visited.", CHECK, "", icon("spiders")},
        {"miTopReferers", "View Top &Referrers...", "View The Top Referrers For The Current Site", "View the top referrers for the current site.", CMD, "", icon("referrers")},
        {"miTopDownloads", "View Top &Downloads...", "View The Top File Downloads For The Current Site", "View a list of the top downloaded files for the current site.", CMD, "", icon("downloads")},
        {"miSelectedVisit", "&Selected Visit...", "", "", SUB, "Popup", ""},
        {"miShowPages", "Show &Visited Pages", "Show The Visited Pages Pane", "Show or hide the visited pages pane.", CHECK, "", ""},
        {"miShowTrace", "Show &Trace Pane", "Show The Log File Trace Pane", "Show or hide the log file trace pane.", CHECK, "", ""},
        {"miGroups", "&Groups Database...", "Edit The DNS Groups", "Edit the visitor DNS groups.", CMD, "", icon("groups")},
        {"miEmailView", "&Email Current View", "Send The Current Visitors List Via Email", "Email the current view", CMD, "", icon("mail")},
        {"miPrint", "Print", "Print The Current View", "Print the current view", CMD, "", icon("print")},
        {"miInstallService", "Install Service", "Install As Service", "Install the application as a system service.", CMD, "", ""},
        {"miRemoveService", "Remove Service", "", "Remove the application from the service manager.", CMD, "", ""},
        {"miStopService", "Stop Service", "", "Stop the service.", CMD, "", ""},
        {"miTrayShow", "Show Summary", "", "", CMD, "", ""},
        {"miTrayDisplay", "Show", "", "", CMD, "", ""},
        // In the tool list only, for a user to place by customising.
        {"miGroup", "&Groups", "Create Groups Of Similar DNS Names", "Create groups of similar DNS names.", CMD, "", ""},
        {"miOpenDNS", "Open DNS", "Open The DNS In Your Browser", "Open The DNS Using Your Browser", CMD, "", ""},
        {"miBuddies", "Buddy Database", "Edit The Known Visitor Database", "Edit the known visitor database.", CMD, "", ""},
        {"miStartService", "Start Service", "", "Start Ostrel running as a service.", CMD, "", ""},
        {"miNew", "New", "", "", CMD, "", ""},
        {"miFile", "", "", "", CMD, "", ""},
        {"miSiteIcon", "", "", "", CMD, "", ""},
    };
    // clang-format on
}

// Each band gives its name, caption, kind, place and then its tools in order. A tool entry pairs a
// tool name with a caption for that one place, so the same tool can read differently: miStart is
// "&Start Monitoring" in mnAction but "Start Monitoring" in BandToolBar, and miHelp is "&Help
// Topics..." in mnHelp but "&Help" in mnMain. An entry with "" sets no caption of its own. A
// caption changed in buildTools therefore does not change the entries that spell theirs out here.
// Only BandHeader gives a sixth value; the other bands keep the default.
std::vector<BandSpec> buildBands()
{
    // A band entry left at its defaults, naming no tool, marks a break between groups. It is
    // copied into every list that uses it, so one constant serves all the bands and can stand in a
    // list as often as needed, even last as in BandToolBar.
    const BandTool sep{};
    // clang-format off
    return {
        {"Band2", "Sites", BandKind::Dock, BandPlace::Left, {{"miTree", ""}}},
        {"Band5", "Visited Pages", BandKind::Dock, BandPlace::Left, {{"miPageList", ""}}},
        {"mnHelp", "Help", BandKind::Menu, BandPlace::Top,
            {{"miHelp", "&Help Topics..."}, sep, {"miUpdateCheck", ""}, {"miConnect", ""}, {"miSupport", ""}, sep,
             {"miAbout", "&About..."}}},
        {"BandStat", "Status Bar", BandKind::Status, BandPlace::Bottom,
            {{"miStatus", ""}, {"miLockTrace", ""}, {"miStat", ""}, {"miEmail", ""}, {"miStatDNS", ""},
             {"miSQLError", ""}}},
        {"Popup", "Popup Menu", BandKind::Menu, BandPlace::Top,
            {{"miWhois", ""}, {"miTracert", ""}, {"miPing", ""}, sep, {"miOpenReferrer", ""}, {"miOpenPage", ""}, sep,
             {"miViewVisitDetails", ""}, {"miViewDownloads", ""}, {"miHistory", ""}, {"miViewLog", ""}, sep,
             {"miAddKnown", ""}, {"miExclude", ""}}},
        {"mnMain", "Main Menu", BandKind::MenuBar, BandPlace::Top,
            {{"miOptions", "Options..."}, {"miFileMenu", ""}, {"miActionMenu", ""}, {"miViewMenu", ""},
             {"miHelpMenu", ""}, sep, {"miHelp", "&Help"}, {"miHide", "Hide"}}},
        {"mnFile", "File Menu", BandKind::Menu, BandPlace::Top,
            {{"miOptions", "Options..."}, sep, {"miDBView", ""}, {"miOTDB", ""}, sep, {"miOTIIS", ""}, sep,
             {"miService", ""}, sep, {"miHide", "Hide"}, sep, {"miExit", "Exit"}}},
        {"mnAction", "Action Menu", BandKind::Menu, BandPlace::Top,
            {{"miAdd", "&Add Site"}, {"miEdit", "&Edit Site"}, {"miDelete", "Remove"}, sep,
             {"miStart", "&Start Monitoring"}, {"miStop", "Sto&p Monitoring"}}},
        {"mnView", "View Menu", BandKind::Menu, BandPlace::Top,
            {{"miViewVisitors", "&Visitors"}, {"miViewAlerts", "&Alerts"}, {"miViewExceptions", "E&xceptions"},
             {"miViewSpiders", "&Spiders"}, sep, {"miTopReferers", "View Top &Referrers..."},
             {"miTopDownloads", "View Top &Downloads..."}, sep, {"miSelectedVisit", ""}, sep, {"miShowPages", ""},
             {"miShowTrace", ""}, sep, {"miGroups", "&Groups Database..."}}},
        {"BandHeader", "Details", BandKind::ToolBar, BandPlace::Top, {{"miHeader", ""}}, true},
        {"BandToolBar", "ToolBar", BandKind::ToolBar, BandPlace::Top,
            {{"miAdd", "Add Site"}, {"miEdit", "Edit Site"}, {"miDelete", "Remove"}, sep,
             {"miStart", "Start Monitoring"}, {"miStop", "Stop Monitoring"}, sep, {"miGroups", "Groups Database"},
             {"miTopReferers", "View Top Referrers"}, {"miTopDownloads", "Top &Downloads"}, sep,
             {"miViewVisitors", "Visitors"}, {"miViewAlerts", "Alerts"}, {"miViewExceptions", "Exceptions"},
             {"miViewSpiders", "Spiders"}, sep, {"miEmailView", "&Email Current View"}, {"miPrint", "Print"}, sep}},
        {"TreePopup", "Band12", BandKind::Menu, BandPlace::Top,
            {{"miAdd", "&Add Site"}, {"miEdit", "&Edit Site"}, {"miDelete", "Remove"}, sep,
             {"miStart", "&Start Monitoring"}, {"miStop", "Sto&p Monitoring"}, sep,
             {"miTopReferers", "View Top &Referrers"}}},
        {"BandTrace", "Log File Trace", BandKind::Dock, BandPlace::Bottom, {{"miTrace", ""}}},
        {"SvcPopup", "Band14", BandKind::Menu, BandPlace::Top,
            {{"miInstallService", ""}, {"miRemoveService", ""}, sep, {"miStopService", ""}}},
        {"SettingsPopup", "Band15", BandKind::Menu, BandPlace::Top, {{"miOptions", "Options..."}}},
        {"TrayPopup", "Tray Popup", BandKind::Menu, BandPlace::Top,
            {{"miTrayShow", ""}, sep, {"miTrayDisplay", ""}}},
    };
    // clang-format on
}

}  // namespace

const std::vector<ToolSpec>& designedTools()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference,
    // or references to single rows, without copying. The language makes this first initialization
    // safe when several threads arrive at once. The vector is const, so a layout changed by the
    // user has to live in a copy.
    static const std::vector<ToolSpec> tools = buildTools();
    return tools;
}

const std::vector<BandSpec>& designedBands()
{
    // Has its own first call, apart from the tools: asking for the bands does not build the tools,
    // and the two accessors can be called in either order. The order of the rows in buildBands is
    // the order callers see.
    static const std::vector<BandSpec> bands = buildBands();
    return bands;
}

}  // namespace ostrel::console
