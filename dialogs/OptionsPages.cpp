// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog's tables: the side menu, the pages, their descriptions and the enabling
// rules; see OptionsDialog.h.
#include "OptionsDialog.h"

#include "values/FixedText.h"

#include <algorithm>
#include <initializer_list>

namespace ostrel::dialogs {

// Holds the options dialog's layout as constant tables and answers from them which text a page
// shows and whether a control is usable. The menu item name, such as miEmail, is the key that ties
// a side menu row to its page and its description, so a name changed in one table must change in
// the others too. The enabling rules are keyed by control name instead and are worked out from the
// control values at each call, so no state is kept here.
const std::array<SideMenuItem, 11> SIDE_MENU_ITEMS = {{
    {"General", "General Options", "miGeneral", ""},
    {"General", "Email Options", "miEmail", "Configure How Email Is Sent"},
    {"General", "Web/Wap Access", "miHTTP", "Configure The Web Access Feature"},
    {"General", "Database", "miDatabase", "Specify The Database Location"},
    {"General", "Time Zone", "miGMT", "Configure The GMT Bais For Log File Times"},
    {"Log Scanning", "Referring Sites", "miReferrers", "Define The List Of Common Referrers"},
    {"Log Scanning", "File Types", "miExtensions", "Configure File Types For Web Requests"},
    {"Log Scanning", "Archiving", "miArchive", "Setup Automatic Log File Archiving"},
    {"Exception Raising", "Exception Types", "miExceptions", "Configure The Exception Types"},
    {"Exception Raising", "SQL Server", "miSQL", "Setup SQL Server Monitoring"},
    {"Exception Raising", "SMS Settings", "miSMSSettings", "Configure How SMS Text Messages Are Sent"},
}};

// The pages stand in another order than the side menu, so the two tables match by item name and
// not by position: miGMT is fifth in the menu but last here. Test Email has an empty item, as no
// row of the side menu leads to it.
const std::array<OptionsPage, 12> OPTIONS_PAGES = {{
    {"General", "miGeneral"},
    {"Email Settings", "miEmail"},
    {"Test Email", ""},
    {"Exceptions", "miExceptions"},
    {"Web/WAP Access", "miHTTP"},
    {"Database", "miDatabase"},
    {"Referring Sites", "miReferrers"},
    {"Page Extensions", "miExtensions"},
    {"SQL Server", "miSQL"},
    {"Auto-Archive", "miArchive"},
    {"", "miSMSSettings"},
    {"", "miGMT"},
}};

namespace {

// "@" stands for the program's title.
struct Description {
    const char* item;
    // Every "@" is replaced when the text is fetched, so a literal at sign cannot be written in a
    // description.
    const char* text;
};
// miGeneral has no entry, so asking for its description gives an empty string.
constexpr Description DESCRIPTIONS[] = {
    {"miEmail",
        "@ can send your emails when certain events occur, such as Exceptions and Alerts. You can also receive "
        "emailed reports. Use this tab to configure how @ will send emails."},
    {"miHTTP",
        "You can monitor @ remotely via a web browser. This allows you to view your web site's visitor activity from "
        "other computers, apart from the computer running @. "},
    {"miDatabase",
        "@ maintains a high performance database of visits, visitors, referrers and exceptions. You can create "
        "reports on this data using any ODBC compliant application."},
    {"miExceptions",
        "Whenever any of the above events occur, @ will raise an exception. Exceptions show on the exceptions list. "
        "As exceptions are raised they can  be emailed to you or sent to your phone via a SMS text message."},
    {"miReferrers",
        "You can configure Alerts for sites that you monitor. These alerts can be based on the visitor's referrer. "
        "Use this list to define a standard set of referrers that you can use to create alerts."},
    {"miExtensions",
        "This list defines which file types @ watches for when visitors are browsing your site. Only requests for the "
        "above file types will show in the visitors list."},
    {"miArchive",
        "If the Auto Archiving feature is enabled your web server log files will be Zipped into an archive file "
        "automatically when they reach the age specified. You can enable archiving on a site-by-site basis also."},
    {"miSQL",
        "If you enable SQL Server monitoring @ will attempt to login to your SQL Server periodically. If the login "
        "fails an exception will be raised which can be emailed to you or sent to your phone via a SMS text "
        "message."},
    {"miSMSSettings",
        "These settings define how @ will send SMS Text messages to the Textolan. The Textolan actually handles the "
        "sending of the text message to your mobile phone. You can send via a TCP port or via a text file."},
    {"miGMT",
        "Time values are normally stored in log files using GMT time (not local time). By default @ will convert "
        "this to your local time using your system settings, however you can change the GMT bias if required."},
};

using Controls = std::initializer_list<std::string_view>;
struct EnablingRule {
    // An initializer_list does not own its elements. The names stay valid because the rules are
    // brace-initialised at namespace scope; a list copied out of a shorter-lived rule would
    // dangle.
    Controls controls;
    // A plain function pointer, so a rule's lambda can capture nothing and decides from the
    // controls passed in alone.
    bool (*when)(const OptionsControls&);
};

// Each control is named in one rule only, so a rule for a nested switch has to repeat the outer
// condition: the SQL login boxes need chkSQLServer on and chkSQLAuth off. The last two rules are
// opposites, so exactly one of the two SMS groups is usable at a time.
const EnablingRule RULES[] = {
    {{"txtSound", "lblSound", "btnPick"}, [](const OptionsControls& c) { return c.chkMakeSoundAll; }},
    {{"chkWAPAccess", "lblPort0", "txtPort", "lblWebBack", "btnColourChange", "chkWebAccessLog", "chkWebAccessControl"},
        [](const OptionsControls& c) { return c.chkWebAccess; }},
    {{"txtWebUser", "lblWebUser", "txtWebPass", "lblWebPass"},
        [](const OptionsControls& c) { return c.chkWebAccess && c.chkWebAccessControl; }},
    {{"lbl6", "lbl7", "txtSQLName", "lbl10", "lbl11", "txtSQLMins", "btnSQLTest", "chkSQLAuth"},
        [](const OptionsControls& c) { return c.chkSQLServer; }},
    {{"lbl8", "txtSQLUser", "lbl9", "txtSQLPassword"},
        [](const OptionsControls& c) { return c.chkSQLServer && !c.chkSQLAuth; }},
    {{"lbl3", "txtArchiveDays", "lbl4", "lbl5", "cmboArchive"}, [](const OptionsControls& c) { return c.chkArchive; }},
    {{"lbl16", "txtGMTBias"}, [](const OptionsControls& c) { return !c.chkGMTUseSystem; }},
    {{"lbl12", "txtSMSServerName", "lbl13", "txtSMSServerPort", "btnSMSTest"},
        [](const OptionsControls& c) { return c.optSMS == 0; }},
    {{"lbl14", "txtSMSFolder", "btnPickSMS"}, [](const OptionsControls& c) { return c.optSMS != 0; }},
};

}  // namespace

std::string pageDescription(std::string_view item, std::string_view appTitle)
{
    // The item must match whole and in the same case; an unknown one falls through to the empty
    // string.
    for (const Description& d : DESCRIPTIONS)
        if (item == d.item)
            return values::replaceAll(d.text, "@", appTitle);
    return {};
}

// The hour is not padded: 9 gives "9:00" and 13 gives "13:00".
std::string archiveItem(int hour) { return std::to_string(hour) + ":00"; }

bool OptionsDialog::enabled(std::string_view control) const
{
    // The first rule that names the control decides, so a second rule for the same name further
    // down would have no effect.
    for (const EnablingRule& rule : RULES)
        if (std::find(rule.controls.begin(), rule.controls.end(), control) != rule.controls.end())
            return rule.when(m_c);
    // A control without a rule does not depend on any switch and stays usable.
    return true;
}

}  // namespace ostrel::dialogs
