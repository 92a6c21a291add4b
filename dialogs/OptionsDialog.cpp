// SPDX-License-Identifier: GPL-3.0-or-later
// See OptionsDialog.h.
#include "OptionsDialog.h"

#include "core/SharedHelpers.h"
#include "core/settings/SettingsIni.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace ostrel::dialogs {

using platform::PromptIcon;
using S = core::GlobalSettings;
using C = OptionsControls;

namespace {

// Pairs a checkbox with its setting through pointers to members. Load walks the table from setting
// to control and storeControls walks it back, so one new row covers both directions.
struct FlagRow {
    bool C::*control;
    bool S::*setting;
};
// In the order OK stores them.
constexpr FlagRow FLAGS[] = {
    {&C::chkDNS, &S::ReverseDNS},
    {&C::chkMakeSoundAll, &S::NewVisitorSound},
    {&C::chkNoSpiders, &S::NoSpiders},
    {&C::chkSiteIcon, &S::ChangeIconDuringScan},
    {&C::chkWebAccess, &S::WebAccess},
    {&C::chkWebAccessControl, &S::WebAccessControl},
    {&C::chkWAPAccess, &S::WAPAccess},
    {&C::chkHide, &S::AutoHide},
    {&C::chkWebAccessLog, &S::WebAccessLog},
    {&C::chkWebAccessEmail, &S::WebAccessEmail},
    {&C::chkArchive, &S::AutoArchive},
    {&C::chkSQLServer, &S::SQLServer},
    {&C::chkSQLAuth, &S::SQLServerAuth},
    {&C::chkGMTUseSystem, &S::GMTBaisUseSystem},
};

// The same pairing for text boxes. Texts are copied as typed, without trimming; only the logo has
// been cut to its file name, by checksPass, before it is stored.
struct TextRow {
    std::string C::*control;
    std::string S::*setting;
};
constexpr TextRow TEXTS[] = {
    {&C::txtWebUser, &S::WebUsername},
    {&C::txtWebPass, &S::WebPassword},
    {&C::txtWebLogo, &S::WebLogo},
    {&C::txtSound, &S::DefaultSound},
    {&C::txtSMTPServer, &S::EmailServer},
    {&C::txtSMTPUser, &S::EmailUserName},
    {&C::txtSMTPPassword, &S::EmailPassword},
    {&C::txtSendTo, &S::EmailSendTo},
    {&C::txtSubject, &S::EmailSubject},
    {&C::txtFromAddress, &S::EmailFrom},
    {&C::txtSQLUser, &S::SQLServerUser},
    {&C::txtSQLPassword, &S::SQLServerPass},
    {&C::txtSQLName, &S::SQLServerName},
    {&C::txtSMSServerName, &S::SMSServerName},
    {&C::txtSMSFolder, &S::SMSFolder},
};

// The numeric boxes and the whole numbers each may hold. A value the box or its setting cannot
// take is refused at OK with the field's caption, rather than stored as one the settings reader
// would drop at the next start. `empty`: what an empty box holds, when it may be empty; `lowIsRule`:
// a number below the limit is taken by the setting's own rule.
struct NumberBox {
    // The key of the row: numberBox and controlName compare this member pointer to tell the boxes
    // apart.
    std::string C::*control;
    const char* field;
    long low, high;
    // nullopt means that a blank box is refused. A value here is returned as it stands, without a
    // limit check, so the 0 of txtEmailEvery passes although its low is 1.
    std::optional<long> empty = std::nullopt;
    bool lowIsRule = false;
};
constexpr NumberBox NUMBERS[] = {
    {&C::txtMins, "Assume Visitor Has Left Site If No Activity For", 1, 999},
    {&C::txtEmailEvery, "Send Pending Email Every", 1, 999, 0, true},
    {&C::txtPort, "Listen On Port Number", 1, 65535},
    {&C::txtSQLMins, "Check Every", 1, 999},
    {&C::txtArchiveDays, "Zip Up Log Files Older Than", 2, 999},
    // The gateway's port is held in 16 bits.
    {&C::txtSMSServerPort, "UDP Port Number", 1, 32767},
    {&C::txtGMTBias, "Or Specify Your GMT Bias (+/- Minutes)", -1440, 1440, 0},
};

// Accepts only text that is a whole number from end to end. " +15 " gives 15, while "12.5", "7
// days" and a number too large for long give nullopt.
std::optional<long> wholeNumber(std::string_view text)
{
    text = values::trim(text);
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Parsing stops quietly at the first character that is no digit, so the end position must be
    // compared as well: "12.5" yields 12 without an error but leaves ".5" unread.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

/// The number a box holds when it is within its limits (or below them where the setting has a
/// rule for that), else nullopt.
std::optional<long> boxNumber(const NumberBox& box, const std::string& text)
{
    if (box.empty && values::trim(text).empty())
        return box.empty;
    const std::optional<long> number = wholeNumber(text);
    // The upper limit binds every box, the lower one only those without lowIsRule. For
    // txtEmailEvery "-3" is returned as -3 and storeControls turns it into 1; for txtPort "0" is
    // refused.
    if (!number || *number > box.high || (*number < box.low && !box.lowIsRule))
        return std::nullopt;
    return number;
}

// Expects a control that has a row in NUMBERS, as those asked for by storeControls do. The first
// row is returned only because a reference has to refer to something.
const NumberBox& numberBox(std::string C::*control)
{
    for (const NumberBox& box : NUMBERS)
        if (box.control == control)
            return box;
    return NUMBERS[0];
}

// The control's name as the enabling rules know it.
const char* controlName(std::string C::*control)
{
    if (control == &C::txtPort)
        return "txtPort";
    if (control == &C::txtSQLMins)
        return "txtSQLMins";
    if (control == &C::txtArchiveDays)
        return "txtArchiveDays";
    if (control == &C::txtSMSServerPort)
        return "txtSMSServerPort";
    if (control == &C::txtGMTBias)
        return "txtGMTBias";
    // txtMins and txtEmailEvery end up here. The empty name makes rangesPass skip the enabled
    // question, so these two are checked whatever the other controls say.
    return "";
}

// File names are appended to the folder by plain concatenation, here and in btnViewArchive, so the
// path must end in a slash.
std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

/// "" when a file can be made in the folder (made first when missing), else the reason.
std::string unusableFolder(const std::string& folder)
{
    // A relative path would depend on the directory the process happens to run in, so it is turned
    // down before anything is created on disk.
    if (!std::filesystem::path(folder).is_absolute())
        return "it is not a full path";
    if (values::Result<void> made = core::EnsureFolder(folder); !made)
        return made.error().message;
    // Relies on the folder ending in a slash, which withSlash provides. The process id in the name
    // keeps two running processes from using the same probe file.
    const std::filesystem::path probe = folder + ".write-test-" + std::to_string(::getpid());
    bool written = false;
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        // A small write may only reach the stream's buffer, so the flush is needed to bring out an
        // error such as a full disk. The enclosing block closes the file before it is removed.
        written = bool(out << "x") && bool(out.flush());
    }
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return written ? std::string() : "no file can be written there";
}

}  // namespace

// The parts hold references, so the settings and lists behind them must outlive the dialog, and
// changes made here are seen by everyone who shares those objects.
OptionsDialog::OptionsDialog(OptionsParts parts) : m_parts(std::move(parts)) {}

void OptionsDialog::Load()
{
    const S& s = m_parts.settings;
    m_c.txtMins = std::to_string(s.InactivityMins);
    for (const FlagRow& row : FLAGS)
        m_c.*row.control = s.*row.setting;
    for (const TextRow& row : TEXTS)
        m_c.*row.control = s.*row.setting;
    m_c.txtPort = std::to_string(s.WebAccessPort);
    m_c.txtEmailEvery = std::to_string(s.EmailEvery);
    m_c.txtArchiveDays = std::to_string(s.AutoArchiveDays);
    m_c.txtSQLMins = std::to_string(s.SQLServerMins);
    m_c.txtSMSServerPort = std::to_string(s.SMSServerPort);
    // The setting is in seconds and the box in minutes: 3600 shows as 60, and storeControls
    // multiplies by 60 again. The division drops any remainder.
    m_c.txtGMTBias = std::to_string(s.GMTBais / 60);
    m_c.lblGMTBias = std::to_string(m_parts.systemTimeDifference);
    m_c.optSMS = s.SMSConnect == 0 ? 0 : 1;
    const int hour = s.AutoArchiveTime.hour();
    // The list starts at 1:00, so hour 4 selects item 3 and storeControls adds the 1 back. Hour 0
    // has no item and falls to the first one.
    m_c.cmboArchive = hour >= 1 && hour <= ARCHIVE_HOURS ? hour - 1 : 0;
    // Every row is assigned, also those past the end of the list, so a second Load leaves no text
    // from earlier editing in the grid.
    for (size_t row = 0; row < SEARCH_ENGINE_ROWS; ++row)
        m_c.refGrid[row] = row < m_parts.searchEngines.size() ? m_parts.searchEngines[row] : core::SearchEngine{};
    for (size_t row = 0; row < EXTENSION_ROWS; ++row)
        m_c.extGrid[row] = row < s.PageExtensions.size() ? s.PageExtensions[row] : std::string();
    m_c.dirCap = s.DDFPath;
}

std::vector<OptionsDialog::ExGridRow> OptionsDialog::FillExGrid() const
{
    std::vector<ExGridRow> rows;
    for (const core::ExType& t : m_parts.exTypes) {
        // A number's text is trimmed so that no padding ends up inside the description; a text
        // value is inserted unchanged.
        const std::string value =
            t.Value.isNumeric() ? std::string(values::trim(t.Value.toString())) : t.Value.toString();
        rows.push_back(
            {t.Number, t.Raise, t.Email, t.SMS, t.EventLog, values::replaceAll(t.Description, "[value]", value)});
    }
    return rows;
}

void OptionsDialog::soundChosen(const std::string& file)
{
    if (!file.empty())
        m_c.txtSound = file;
}

std::string OptionsDialog::logoBeforeChooser()
{
    // The box itself is shortened, not just the returned copy, so the folder stays gone even when
    // the chooser is then cancelled.
    m_c.txtWebLogo = fileNamePart(m_c.txtWebLogo);
    return m_c.txtWebLogo;
}

void OptionsDialog::logoChosen(const std::string& file)
{
    if (!file.empty())
        m_c.txtWebLogo = fileNamePart(file);
}

void OptionsDialog::smsFileChosen(const std::string& file)
{
    if (file.empty())
        return;
    // Either kind of slash counts, and the last one is kept: "/out/sms/a.txt" gives "/out/sms/". A
    // name without a slash is taken whole.
    const size_t cut = file.find_last_of("\\/");
    m_c.txtSMSFolder = cut == std::string::npos ? file : file.substr(0, cut + 1);
}

void OptionsDialog::btnViewArchive()
{
    const std::filesystem::path log = m_parts.settings.DDFPath + "ARCHIVE.LOG";
    // Without an openFile callback an error is made up, so the user gets the same message as when
    // opening fails.
    const values::Result<void> opened =
        m_parts.openFile ? m_parts.openFile(log) : values::Result<void>(values::Error{values::ERR_INTERNAL, ""});
    if (!opened)
        tell(m_parts.dialog, "Unable to open " + log.string(), PromptIcon::Critical);
}

void OptionsDialog::sqlTested(bool ok, const std::string& message)
{
    if (ok)
        tell(m_parts.dialog, "Logged In & Out OK: " + message, PromptIcon::Information);
    else
        tell(m_parts.dialog, "Failed To Login: " + message + "\r\n\r\nAn exception has been raised.",
            PromptIcon::Critical);
}

// Stops at the first failed check, so the user sees one message at a time. Nothing reaches the
// settings here, but the logo box may be rewritten even when a later check fails.
bool OptionsDialog::checksPass()
{
    DialogParts& d = m_parts.dialog;
    const double minutes = values::Val(m_c.txtMins);
    // Val reads a leading number and ignores what follows, so this is only a first look at the
    // minimum; rangesPass later insists that the whole text is a number.
    if (minutes < 1) {
        tell(d, "Minutes must be greater than zero");
        return false;
    }
    if (minutes < 2) {
        tell(d, "The Inactivity Minutes must be at least 2", PromptIcon::Information);
        return false;
    }
    if (namesNoFile(m_c.txtSound)) {
        tell(d, "Sound File Does Not Exist");
        return false;
    }
    if (!m_c.txtWebLogo.empty()) {
        m_c.txtWebLogo = fileNamePart(m_c.txtWebLogo);
        const std::filesystem::path images = d.programFolder / "Images/";
        std::error_code error;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // a missing file.
        if (!std::filesystem::is_regular_file(images / m_c.txtWebLogo, error)) {
            tell(d, "Logo File Does Not Exist. All graphic files must be in the " + images.string() + " folder.");
            return false;
        }
    }
    if (m_c.chkWebAccess && m_c.chkWebAccessControl && values::trim(m_c.txtWebUser).empty()) {
        tell(d, "If you enable web access control you must specify a user name.", PromptIcon::Information);
        return false;
    }
    return rangesPass();
}

bool OptionsDialog::rangesPass()
{
    for (const NumberBox& box : NUMBERS) {
        const char* name = controlName(box.control);
        if (*name && !enabled(name))
            continue;  // a box the user cannot reach keeps its setting (see storeControls)
        if (!boxNumber(box, m_c.*box.control)) {
            tell(m_parts.dialog,
                std::string("\"") + box.field + "\" must be a whole number from " + std::to_string(box.low) + " to " +
                    std::to_string(box.high) + ".");
            return false;
        }
    }
    for (size_t row = 0; row < SEARCH_ENGINE_ROWS; ++row) {
        const core::SearchEngine& engine = m_c.refGrid[row];
        // The file holds one engine a line with a comma between its two texts.
        if (!singleLineText(engine.Name + engine.Text) || engine.Name.find(',') != std::string::npos ||
            engine.Text.find(',') != std::string::npos) {
            tell(m_parts.dialog,
                "Referring site " + std::to_string(row + 1) +
                    ": a name or text cannot contain a comma or a control character.");
            return false;
        }
    }
    return true;
}

// Runs after checksPass. A number box that was skipped because it is disabled may hold unusable
// text; its number is then nullopt and the old setting stays. A usable number is stored even from
// a disabled box.
void OptionsDialog::storeControls()
{
    S& s = m_parts.settings;
    for (const FlagRow& row : FLAGS)
        s.*row.setting = m_c.*row.control;
    // Each number is stored only when its box holds one the setting can take.
    auto number = [this](std::string C::*control) { return boxNumber(numberBox(control), m_c.*control); };
    if (auto port = number(&C::txtPort))
        s.WebAccessPort = int32_t(*port);
    for (const TextRow& row : TEXTS)
        s.*row.setting = m_c.*row.control;
    // Values up to 60 are stored as typed and anything above becomes 10, so 45 stays 45 and 90 is
    // stored as 10.
    if (auto minutes = number(&C::txtMins))
        s.InactivityMins = int16_t(*minutes > 60 ? 10 : *minutes);
    if (auto every = number(&C::txtEmailEvery))
        s.EmailEvery = int16_t(*every <= 0 ? 1 : *every);
    if (auto days = number(&C::txtArchiveDays))
        s.AutoArchiveDays = int16_t(*days);
    s.AutoArchiveTime = values::Date::fromTime(std::clamp(m_c.cmboArchive, 0, ARCHIVE_HOURS - 1) + 1, 0, 0);
    if (auto minutes = number(&C::txtSQLMins))
        s.SQLServerMins = int16_t(*minutes);
    if (auto bias = number(&C::txtGMTBias))
        s.GMTBais = int32_t(*bias * 60);
    s.SMSConnect = m_c.optSMS == 0 ? 0 : 1;
    if (auto port = number(&C::txtSMSServerPort))
        s.SMSServerPort = int16_t(*port);

    // Only blank rows at the end are dropped. With names in rows 0 and 3 the count is 4, and the
    // empty rows 1 and 2 keep their places.
    size_t count = 0;
    for (size_t row = 0; row < SEARCH_ENGINE_ROWS; ++row)
        if (!m_c.refGrid[row].Name.empty())
            count = row + 1;
    m_parts.searchEngines.assign(m_c.refGrid.begin(), m_c.refGrid.begin() + std::ptrdiff_t(count));

    // Unlike the engines, blank rows are dropped wherever they stand: "ASP", "", " htm " becomes
    // "asp", "htm", and the next Load shows them without the gap.
    s.PageExtensions.clear();
    for (const std::string& typed : m_c.extGrid)
        if (const std::string extension = values::toLower(values::trim(typed)); !extension.empty())
            s.PageExtensions.push_back(extension);
}

bool OptionsDialog::btnOK()
{
    if (!checksPass())
        return false;
    DialogParts& d = m_parts.dialog;
    auto failed = [&](const values::Error& error) {
        d.errors.ReportError("frmSettings.btnOK_Click", !d.state.ServiceMode,
            {error.code, "The settings were not saved: " + error.message});
        return false;
    };
    // What is in memory stays what is on disk, so a later save or Cancel loses nothing.
    const S settingsBefore = m_parts.settings;
    const std::vector<core::SearchEngine> enginesBefore = m_parts.searchEngines;
    storeControls();
    const std::vector<core::SearchEngine> grid(m_c.refGrid.begin(), m_c.refGrid.end());
    if (values::Result<void> engines = core::writeSearchEngines(
            core::SettingsFiles::dataFile(m_parts.settings.DDFPath, core::SettingsFiles::SEARCH_ENGINES_TXT), grid);
        !engines) {
        m_parts.settings = settingsBefore;
        m_parts.searchEngines = enginesBefore;
        return failed(engines.error());
    }
    if (d.refreshExceptionConstants)
        d.refreshExceptionConstants();
    if (values::Result<void> written = core::WriteSettingsINI(m_parts.files, m_parts.settings, m_parts.exTypes);
        !written) {
        // Only the settings go back. The engines file has already been written by now, so the new
        // list in memory is the one that matches the disk.
        m_parts.settings = settingsBefore;
        return failed(written.error());
    }
    if (m_parts.switchSQLCheck)
        m_parts.switchSQLCheck(m_parts.settings.SQLServer);
    return true;
}

void OptionsDialog::btnDBApply()
{
    DialogParts& d = m_parts.dialog;
    const std::string folder = withSlash(std::string(values::trim(m_c.dirCap)));
    const std::string& title = d.branding.AppTitle;
    const platform::PromptAnswer answer =
        d.prompter.show({title, "Change the " + title + " database path to: " + folder + "?",
            platform::PromptButtons::YesNo, PromptIcon::Question});
    if (answer != platform::PromptAnswer::Yes)
        return;
    // The tables stay where they are until the next start; a folder they could never be made in
    // is refused now rather than found out then.
    if (const std::string why = unusableFolder(folder); !why.empty()) {
        tell(d, "The database path cannot be changed to " + folder + ": " + why + ".");
        return;
    }
    // Takes effect in memory at once: btnViewArchive and the engines file written by btnOK use the
    // new folder before any restart.
    m_parts.settings.DDFPath = folder;
    if (m_parts.saveDataFolder)
        m_parts.saveDataFolder(folder);
    tell(d, "You must restart " + title + " for the change to take effect.", PromptIcon::Information);
}

}  // namespace ostrel::dialogs
