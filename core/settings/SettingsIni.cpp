// SPDX-License-Identifier: GPL-3.0-or-later
// SETTINGS.INI and the monitor's settings read and write; see SettingsIni.h.
#include "SettingsIni.h"

#include "ExTypesFile.h"

#include "values/FixedText.h"

namespace ostrel::core {

using values::Result;
using S = GlobalSettings;

// Moves the global settings between SETTINGS.INI and memory and runs the start-up read and the
// save of the related files. One key table drives both directions; the numbered DNS masks and
// extensions are handled beside it. Passwords pass through the table as plain text rows, so they
// are opened after the whole file is read and sealed in a copy before it is written. A file in
// which no key was recognised is reported to SettingsFiles, which then refuses to replace it.
std::span<const IniKey<GlobalSettings>> globalSettingsKeys()
{
    // Static, because the returned span points into it. The row order is the order of the written
    // lines. The read rule has no effect on Boolean members; IniWrite::Blank makes 10 come out as
    // " 10".
    static constexpr IniKey<S> KEYS[] = {
        {"InactivityMins", &S::InactivityMins, IniRead::Number, IniWrite::Blank},
        {"ReverseDNS", &S::ReverseDNS},
        {"DDFPath", &S::DDFPath, IniRead::Text},
        {"DefaultSound", &S::DefaultSound, IniRead::Text},
        {"NewVisitorSound", &S::NewVisitorSound},
        {"ChangeIconDuringScan", &S::ChangeIconDuringScan},
        {"AutoHide", &S::AutoHide},
        {"AutoArchive", &S::AutoArchive},
        {"AutoArchiveDays", &S::AutoArchiveDays},
        {"AutoArchiveTime", &S::AutoArchiveTime, IniRead::Time},
        {"WebAccess", &S::WebAccess},
        {"WebAccessControl", &S::WebAccessControl},
        {"WebAccessPort", &S::WebAccessPort, IniRead::Strict, IniWrite::Blank},
        {"WebLogo", &S::WebLogo, IniRead::Text},
        {"WebColBackColor", &S::WebColBackColor, IniRead::Text},
        {"WebColButtonBorder", &S::WebColButtonBorder, IniRead::Text},
        {"WebColButtonFace", &S::WebColButtonFace, IniRead::Text},
        {"WebColButtonHighlight", &S::WebColButtonHighlight, IniRead::Text},
        {"WebColDarkBorder", &S::WebColDarkBorder, IniRead::Text},
        {"WebColGrid", &S::WebColGrid, IniRead::Text},
        {"WebColGridBack", &S::WebColGridBack, IniRead::Text},
        {"WebColGridHeader", &S::WebColGridHeader, IniRead::Text},
        {"WebColLiteBorder", &S::WebColLiteBorder, IniRead::Text},
        {"WebColTableHeading", &S::WebColTableHeading, IniRead::Text},
        {"WebAccessLog", &S::WebAccessLog},
        {"WebAccessEmail", &S::WebAccessEmail},
        {"WAPAccess", &S::WAPAccess},
        {"WebUsername", &S::WebUsername, IniRead::Text},
        {"WebPassword", &S::WebPassword, IniRead::Text},
        {"NoSpiders", &S::NoSpiders},
        {"EmailServer", &S::EmailServer, IniRead::Text},
        {"EmailUserName", &S::EmailUserName, IniRead::Text},
        {"EmailPassword", &S::EmailPassword, IniRead::Text},
        {"EmailSendTo", &S::EmailSendTo, IniRead::Text},
        {"EmailFrom", &S::EmailFrom, IniRead::Text},
        {"EmailSubject", &S::EmailSubject, IniRead::Text},
        {"EmailEvery", &S::EmailEvery, IniRead::Number, IniWrite::Blank},
        {"EmailDailyReport", &S::EmailDailyReport},
        {"SQLServer", &S::SQLServer},
        {"SQLServerName", &S::SQLServerName, IniRead::Text},
        {"SQLServerAuth", &S::SQLServerAuth},
        {"SQLServerUser", &S::SQLServerUser, IniRead::Text},
        {"SQLServerPass", &S::SQLServerPass, IniRead::Text},
        {"SQLServerMins", &S::SQLServerMins},
        {"SMSConnect", &S::SMSConnect, IniRead::Number, IniWrite::Blank},
        {"SMSServerName", &S::SMSServerName, IniRead::Text},
        {"SMSServerPort", &S::SMSServerPort, IniRead::Number, IniWrite::Blank},
        {"SMSFolder", &S::SMSFolder, IniRead::Text},
        {"NetAlertUDPPort", &S::NetAlertUDPPort, IniRead::Number, IniWrite::Blank},
        {"GMTBais", &S::GMTBais, IniRead::Number, IniWrite::Blank},
        {"GMTBaisUseSystem", &S::GMTBaisUseSystem},
    };
    return KEYS;
}

namespace {

// The members that hold passwords: clear in memory, sealed in the file, with their stored forms.
using Password = PasswordMember<GlobalSettings>;
// Each entry also needs its IniRead::Text row in the key table, which carries the stored form to
// and from the file. A password with only the table row would be written in clear.
constexpr Password PASSWORDS[] = {
    {&S::WebPassword, &S::WebPasswordSeal, "WebPassword"},
    {&S::EmailPassword, &S::EmailPasswordSeal, "EmailPassword"},
    {&S::SQLServerPass, &S::SQLServerPassSeal, "SQLServerPass"},
};

// Takes the keys the table does not know. The comparisons are against capitals, so the key must
// arrive upper-cased. Other unknown keys are ignored without an error.
Result<void> readNumberedKey(const IniLine& line, GlobalSettings& settings, bool& sawExtension)
{
    if (line.key.starts_with("DNSMASK")) {
        // 7 is the length of "DNSMASK": "DNSMASK3" leaves "3", which fills DNSMasks[2]. The strict
        // rule makes a key with no number an error instead of slot 0.
        auto slot = readIniInteger(std::string_view(line.key).substr(7), IniRead::Strict);
        if (!slot)
            return values::Error{slot.error().code, "the mask number is not a number"};
        // The lower bound is tested before the cast, since a negative number would turn into a
        // huge size_t.
        if (*slot >= 1 && size_t(*slot) <= GlobalSettings::MAX_DNS_MASKS)
            settings.DNSMasks[size_t(*slot - 1)] = std::string(line.value);
    } else if (line.key.starts_with("EXTENSION") && !line.value.empty()) {
        // The number in the key is not used: extensions are kept in file order.
        sawExtension = true;
        // Extensions over the limit are dropped silently but still count as seen, so the defaults
        // stay out.
        if (settings.PageExtensions.size() < GlobalSettings::MAX_PAGE_EXTENSIONS)
            settings.PageExtensions.push_back(values::toLower(line.value));
    }
    return {};
}

}  // namespace

Result<bool> readSettingsIni(const SettingsFiles& files, GlobalSettings& settings)
{
    // Emptied first, so the file's extensions replace the previous ones instead of adding to them.
    settings.PageExtensions.clear();
    bool sawExtension = false;
    bool usable = false;
    auto found = IniFile::read(
        files.settingsIni(), IniFile::Values::Unchanged, files.log(), [&](const IniLine& line) -> Result<void> {
            // Section lines are skipped without comparing their title with appTitle, so keys are
            // accepted under any heading.
            if (line.section)
                return {};
            auto known = applyIniKey(globalSettingsKeys(), settings, line);
            if (!known)
                return known.error();
            // Reached only when the table lookup gave no error: a known key with an unreadable
            // value does not make the file usable. A numbered key counts by its name alone, before
            // its number is checked.
            usable = usable || *known || line.key.starts_with("DNSMASK") || line.key.starts_with("EXTENSION");
            if (*known)
                return {};
            return readNumberedKey(line, settings, sawExtension);
        });
    if (found && *found && !usable)
        files.keepUnusable(files.settingsIni(), "settings");
    // Also covers a file whose extension lines are all empty, as those never set the flag.
    if (!sawExtension)
        settings.PageExtensions = defaultPageExtensions();
    // Until here the clear members hold the text as stored in the file. Without a file they keep
    // the values the caller set, and opening those as stored forms would be wrong.
    if (found && *found) {
        for (const Password& p : PASSWORDS)
            settings.*p.clear = openStoredPassword(files.passwords(), settings.*p.clear, settings.*p.seal, files.log(),
                std::string(SettingsFiles::SETTINGS_INI) + " " + p.key);
    }
    return found;
}

void ReadSettingsINI(
    const SettingsFiles& files, GlobalSettings& settings, std::vector<ExType>& exTypes, LookupLists& lists)
{
    // Must come first: DDFPath, which this read may change, locates the two text lists below.
    // Results are dropped so that a failure in one file does not stop the others from being read.
    [[maybe_unused]] auto settingsRead = readSettingsIni(files, settings);
    auto typesRead = readExTypesIni(files, exTypes);
    // The built-in types are added after a failed read as well as for a missing file.
    if (!typesRead || !*typesRead)
        AddDefaultExTypes(exTypes);
    [[maybe_unused]] auto enginesRead = readSearchEngines(
        SettingsFiles::dataFile(settings.DDFPath, SettingsFiles::SEARCH_ENGINES_TXT), lists.SearchEngines, files.log());
    [[maybe_unused]] auto countriesRead = readCountries(
        SettingsFiles::dataFile(settings.DDFPath, SettingsFiles::COUNTRIES_TXT), lists.Countries, files.log());
}

std::string settingsIniText(const GlobalSettings& settings, const SettingsFiles& files, std::string* unsealed)
{
    // Sealing works on a copy, so the caller's settings keep their clear passwords. The table is
    // then written from the copy.
    GlobalSettings sealed = settings;
    for (const Password& p : PASSWORDS)
        sealed.*p.clear = sealStoredPassword(files.passwords(), settings.*p.clear, settings.*p.seal, files.log(),
            std::string(SettingsFiles::SETTINGS_INI) + " " + p.key, unsealed);
    std::string out;
    IniFile::writeRaw(out, "[" + files.appTitle() + " Settings]");
    writeIniKeys(globalSettingsKeys(), sealed, out);
    // Empty slots are left out but keep their number: a mask in DNSMasks[2] alone is written as
    // "DNSMask3" and returns to the same slot.
    for (size_t n = 1; n <= GlobalSettings::MAX_DNS_MASKS; ++n)
        if (!settings.DNSMasks[n - 1].empty())
            IniFile::writeLine(out, "DNSMask" + std::to_string(n), settings.DNSMasks[n - 1]);
    // Gaps in the numbering do no harm here, as the reader goes by file order. If no extension is
    // written, the next read brings the defaults back.
    for (size_t n = 1; n <= settings.PageExtensions.size() && n <= GlobalSettings::MAX_PAGE_EXTENSIONS; ++n)
        if (!settings.PageExtensions[n - 1].empty())
            IniFile::writeLine(out, "Extension" + std::to_string(n), settings.PageExtensions[n - 1]);
    IniFile::writeRaw(out, "");
    return out;
}

Result<void> WriteSettingsINI(
    const SettingsFiles& files, const GlobalSettings& settings, const std::vector<ExType>& exTypes)
{
    std::string unsealed;
    // Returning here leaves EXTYPES.INI untouched. A failure at the second file comes after
    // SETTINGS.INI has already been replaced.
    if (auto written = files.replace(files.settingsIni(), settingsIniText(settings, files, &unsealed)); !written)
        return written;
    if (auto written = files.replace(files.exTypesIni(), exTypesIniText(exTypes)); !written)
        return written;
    // Tested last, so a password that could not be sealed does not hold back the other settings,
    // yet the caller still gets an error.
    if (!unsealed.empty())
        return unsealedPasswordError(unsealed);
    return {};
}

}  // namespace ostrel::core
