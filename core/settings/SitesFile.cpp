// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the sites file; see SitesFile.h.
#include "SitesFile.h"

#include "values/FixedText.h"

namespace ostrel::core {

using values::Error;
using values::Result;

// The array has static storage, so the returned span stays valid after the call. ReadINI and
// sitesIniText both work from this table, so a site member without an entry here is neither read
// from the file nor written to it. The password entries carry the stored form on both ways; it is
// opened and sealed outside this table.
std::span<const IniKey<SiteRecord>> siteKeys()
{
    using R = SiteRecord;
    static constexpr IniKey<R> KEYS[] = {
        {"Type", &R::Type},
        {"Unix", &R::Unix},
        {"Folder", &R::Folder, IniRead::Text},
        {"Cluster", &R::Cluster},
        {"Mask", &R::Mask, IniRead::Text},
        {"SelectMethod", &R::SelectMethod},
        {"IncludeQuery", &R::IncludeQuery},
        {"FTP", &R::FTP},
        {"FTPPassive", &R::FTPPassive},
        {"FTPDomain", &R::FTPDomain, IniRead::Text},
        {"FTPUserName", &R::FTPUserName, IniRead::Text},
        {"FTPPassword", &R::FTPPassword, IniRead::Text},
        {"FTPPath", &R::FTPPath, IniRead::Text},
        {"Domain", &R::Domain, IniRead::Text},
        {"HomePage", &R::HomePage, IniRead::Text},
        {"Frequency", &R::Frequency, IniRead::Strict},
        {"Exclude", &R::Exclude, IniRead::Text},
        {"ExcludePages", &R::ExcludePages, IniRead::Text},
        {"Paused", &R::Paused},
        {"SleepMode", &R::SleepMode},
        {"SleepStart", &R::SleepStart, IniRead::Time},
        {"SleepEnd", &R::SleepEnd, IniRead::Time},
        {"LastLogFile", &R::LastLogFile, IniRead::Text},
        {"LastReadPos", &R::LastReadPos, IniRead::Strict},
        {"LastReadPosDay", &R::LastReadPosDay, IniRead::Strict},
        {"LastFields", &R::LastFields, IniRead::Text},
        {"LastIP", &R::LastIP, IniRead::Text},
        {"LastTime", &R::LastTime, IniRead::DateTime},
        {"LastReadDateTime", &R::LastReadDateTime, IniRead::DateTime},
        {"UseLocalTime", &R::UseLocalTime},
        {"WebAccess", &R::WebAccess},
        {"WebUserName", &R::WebUserName, IniRead::Text},
        {"WebPassword", &R::WebPassword, IniRead::Text},
        {"WebLogo", &R::WebLogo, IniRead::Text},
        {"WebReferrers", &R::WebReferrers},
        {"Touch", &R::Touch},
        {"TouchEvery", &R::TouchEvery},
        {"TouchPage", &R::TouchPage, IniRead::Text},
        {"AutoArchive", &R::AutoArchive},
        {"EmailAddress", &R::EmailAddress, IniRead::Text},
        {"EmailGlobalAlso", &R::EmailGlobalAlso},
        {"EmailDailyReport", &R::EmailDailyReport},
        {"EmailNoExceptions", &R::EmailNoExceptions},
    };
    return KEYS;
}

// Alert and AlertNo are missing on purpose: Alert starts a new rule instead of filling a member,
// and writeRule puts both lines out itself, with a number it counts anew.
std::span<const IniKey<AlertRule>> alertRuleKeys()
{
    using R = AlertRule;
    static constexpr IniKey<R> KEYS[] = {
        {"AlertEnabled", &R::AlertEnabled},
        {"AlertColor", &R::AlertColor},
        {"AlertEmail", &R::AlertEmail},
        {"AlertEmailAddress", &R::AlertEmailAddress, IniRead::Text},
        {"AlertSound", &R::AlertSound},
        {"AlertSoundFile", &R::AlertSoundFile, IniRead::Text},
        {"AlertRun", &R::AlertRun, IniRead::Text},
        {"AlertMessage", &R::AlertMessage, IniRead::Text},
        {"AlertRunThis", &R::AlertRunThis},
        {"AlertNetSend", &R::AlertNetSend},
        {"AlertNetSendUser", &R::AlertNetSendUser, IniRead::Text},
    };
    return KEYS;
}

// ClusterFolder has to stay first. It is the line that opens a new record on reading, and the
// other keys are refused until the site has one.
std::span<const IniKey<ClusterRecord>> clusterKeys()
{
    using R = ClusterRecord;
    static constexpr IniKey<R> KEYS[] = {
        {"ClusterFolder", &R::ClusterFolder, IniRead::Text},
        {"ClusterLastLogFile", &R::ClusterLastLogFile, IniRead::Text},
        {"ClusterLastReadPos", &R::ClusterLastReadPos},
        {"ClusterLastReadPosDay", &R::ClusterLastReadPosDay},
        {"ClusterLastFields", &R::ClusterLastFields, IniRead::Text},
        {"ClusterLastReadDateTime", &R::ClusterLastReadDateTime, IniRead::DateTime},
    };
    return KEYS;
}

namespace {

constexpr const char* DEFAULT_MASK = "*.LOG";

// The two passwords of a site with their stored forms and keys.
using SitePassword = PasswordMember<SiteRecord>;
// ReadINI opens and sitesIniText seals exactly the members listed here, so a password key added to
// siteKeys() needs an entry here too. The key text is used only to name the place in messages.
constexpr SitePassword SITE_PASSWORDS[] = {
    {&SiteRecord::FTPPassword, &SiteRecord::FTPPasswordSeal, "FTPPassword"},
    {&SiteRecord::WebPassword, &SiteRecord::WebPasswordSeal, "WebPassword"},
};

std::string passwordPlace(const std::string& fileName, const SiteRecord& site, const char* key)
{
    return fileName + " [" + site.Name + "] " + key;
}

// A rule's four lists, by the start of their keys in the file.
struct ListKey {
    std::string_view prefix;  // as the file spells it
    std::vector<std::string> AlertRule::*list;
    bool lowerCase;    // host names and words are kept in lower case
    size_t minLength;  // an engine entry of one character means none
};
// No prefix is the start of another, so a key matches one entry at most. "AlertENGINE" also
// matches AlertENGINEALL, which is why line() deals with that key before it comes to the lists.
constexpr ListKey LIST_KEYS[] = {
    {"AlertDNS", &AlertRule::DNSMasks, true, 1},
    {"AlertWORD", &AlertRule::Words, true, 1},
    {"AlertENGINE", &AlertRule::Engines, false, 2},
    {"AlertPage", &AlertRule::Pages, false, 1},
};

/// Reads one sites file into a table; keeps the number of the current site.
class SitesReader {
public:
    explicit SitesReader(SiteTable& table) : m_table(table) {}

    // Takes the lines in file order and tries the narrow meanings of a key before the wide ones:
    // site keys, the keys that start or number a rule, rule keys, folder keys, and last the list
    // prefixes. The literals are in capitals, so line.key has to arrive in capitals. A returned
    // error concerns this line alone.
    Result<void> line(const IniLine& line)
    {
        if (line.section)
            return section(line);
        // Before the first section there is no site to fill. A key the program knows is reported
        // as misplaced, while an unknown one is ignored, just as it is inside a section.
        if (m_site == 0)
            return isKnownKey(line.key) ? Result<void>(Error{values::ERR_BAD_CALL, "no site section before this key"})
                                        : Result<void>();
        // There are three outcomes: an error means a site key whose value did not convert, true
        // means the value was stored, and false means the key is not a site key, so the tests
        // below go on.
        if (auto known = applyIniKey(siteKeys(), site(), line); !known || *known) {
            if (known && line.key == "MASK" && site().Mask.empty())
                site().Mask = DEFAULT_MASK;
            // HasFieldsLine is not a key of its own in the file; it is derived from whether the
            // stored fields text is empty.
            if (known && line.key == "LASTFIELDS")
                site().HasFieldsLine = !site().LastFields.empty();
            return known ? Result<void>() : Result<void>(known.error());
        }
        if (line.key == "ALERT") {
            AddDefaultAlert(m_table, m_site, std::string(line.value));
            return {};
        }
        // AlertNo is absent from alertRuleKeys(), so without this test the line would fall through
        // to listEntry and be dropped.
        if (line.key == "ALERTNO")
            return withRule([&](AlertRule& rule) { return readInteger(line.value, rule.AlertNo); });
        if (const IniKey<AlertRule>* key = findIniKey(alertRuleKeys(), line.key))
            return withRule([&](AlertRule& rule) { return readIniKey(*key, rule, line.value); });
        // Any value but "Y" leaves the flag as it is, yet even "N" makes the default rule when the
        // site has none.
        if (line.key == "ALERTENGINEALL") {
            ensureRule();
            if (line.value == "Y")
                m_table.AlertRules.back().AllEngines = true;
            return {};
        }
        // This must come before the clusterKeys() lookup. That table holds ClusterFolder as well,
        // and through it a second folder line would overwrite the path of the first record instead
        // of adding another.
        if (line.key == "CLUSTERFOLDER") {
            site().FolderCount += 1;
            m_table.ClusterFolders.push_back({.Site = m_site, .ClusterFolder = std::string(line.value)});
            return {};
        }
        if (const IniKey<ClusterRecord>* key = findIniKey(clusterKeys(), line.key))
            return withFolder([&](ClusterRecord& folder) -> Result<void> {
                auto done = readIniKey(*key, folder, line.value);
                if (done && line.key == "CLUSTERLASTFIELDS")
                    folder.HasFieldsLine = !folder.ClusterLastFields.empty();
                return done;
            });
        return listEntry(line);
    }

private:
    // Valid only once a section has been read: site numbers start at 1, and the table asserts on
    // 0.
    SiteRecord& site() { return m_table.site(m_site); }

    Result<void> section(const IniLine& line)
    {
        // A name cut short (a line lost its end) would be a site of another name: the section
        // is refused, and its keys with it.
        const auto name = line.sectionName();
        if (!name)
            return Error{values::ERR_BAD_CALL, "no closing bracket"};
        SiteRecord added;
        added.Name = std::string(*name);
        added.WebReferrers = true;
        added.Mask = DEFAULT_MASK;  // also for a site without a Mask line, as an empty one reads
        m_table.Sites.push_back(std::move(added));
        m_site = m_table.SiteCount();
        return {};
    }

    // On a failed conversion `into` keeps its value, so a bad AlertNo line leaves the 1 that
    // AddDefaultAlert gave the rule.
    static Result<void> readInteger(std::string_view text, int16_t& into)
    {
        auto v = readIniInteger(text, IniRead::Number);
        if (!v)
            return v.error();
        into = *v;
        return {};
    }

    // Reading only appends rules, so the current site's newest rule is the last of the table or
    // the site has none yet. The pointer is good until the next rule is added, as that may move
    // the vector's storage.
    AlertRule* lastRule()
    {
        if (m_table.AlertRules.empty() || m_table.AlertRules.back().Site != m_site)
            return nullptr;
        return &m_table.AlertRules.back();
    }

    // After this call AlertRules.back() belongs to the current site, which the callers rely on
    // when they use back() directly.
    void ensureRule()
    {
        if (!lastRule())
            AddDefaultAlert(m_table, m_site, DEFAULT_ALERT_NAME);
    }

    template <class F>
    Result<void> withRule(F&& f)
    {
        // A rule key may only change a rule of its own site, never the last rule of the site before.
        AlertRule* rule = lastRule();
        if (!rule)
            return Error{values::ERR_BAD_CALL, "no Alert line of this site before this key"};
        return f(*rule);
    }

    template <class F>
    Result<void> withFolder(F&& f)
    {
        if (m_table.ClusterFolders.empty() || m_table.ClusterFolders.back().Site != m_site)
            return Error{values::ERR_BAD_CALL, "no ClusterFolder line of this site before this key"};
        return f(m_table.ClusterFolders.back());
    }

    // The number after the prefix is not read: AlertDNS7 followed by AlertDNS2 are stored in that
    // order, as the file lists them. Keys that match no prefix end here and are ignored without an
    // error.
    Result<void> listEntry(const IniLine& line)
    {
        // Tested before ensureRule(), so that an empty entry does not bring a default rule into
        // being.
        if (line.value.empty() || line.key == "ALERTENGINEALL")
            return {};
        for (const ListKey& list : LIST_KEYS) {
            // A value that is too short matches no other prefix either and is dropped silently:
            // "AlertENGINE1=x" has one character where two are needed.
            if (!values::startsWithNoCase(line.key, list.prefix) || line.value.size() < list.minLength)
                continue;
            ensureRule();
            std::vector<std::string>& entries = m_table.AlertRules.back().*list.list;
            if (entries.size() >= AlertRule::MAX_LIST_ENTRIES)
                return Error{values::ERR_BAD_CALL,
                    "the rule already holds " + std::to_string(AlertRule::MAX_LIST_ENTRIES) + " entries"};
            entries.push_back(list.lowerCase ? values::toLower(line.value) : std::string(line.value));
            return {};
        }
        return {};
    }

    // Has to cover every key that line() acts on inside a section. A key added there but not here
    // would be ignored silently before the first section instead of being reported.
    static bool isKnownKey(std::string_view key)
    {
        if (findIniKey(siteKeys(), key) || findIniKey(alertRuleKeys(), key) || findIniKey(clusterKeys(), key))
            return true;
        for (std::string_view exact : {"ALERT", "ALERTNO", "ALERTENGINEALL"})
            if (key == exact)
                return true;
        for (const ListKey& list : LIST_KEYS)
            if (values::startsWithNoCase(key, list.prefix))
                return true;
        return false;
    }

    SiteTable& m_table;
    int32_t m_site = 0;  // the site of the last section line; 0 before the first
};

// Only entries that are written are counted, so the numbers have no gaps: "ab", "" and "cd" with a
// minimum length of 1 become AlertDNS1=ab and AlertDNS2=cd.
void writeList(std::string& out, std::string_view prefix, const std::vector<std::string>& entries, size_t minLength)
{
    size_t n = 0;
    for (const std::string& entry : entries)
        if (entry.size() >= minLength)
            IniFile::writeLine(out, std::string(prefix) + std::to_string(++n), entry);
}

// The Alert line must precede all other keys of the rule, because reading it creates the rule they
// belong to. `number` is the rule's position within its site; the AlertNo in memory is neither
// used nor changed.
void writeRule(std::string& out, const AlertRule& rule, int number)
{
    IniFile::writeRaw(out, "");
    IniFile::writeLine(out, "Alert", rule.Name);
    IniFile::writeLine(out, "AlertNo", std::to_string(number));
    writeIniKeys(alertRuleKeys(), rule, out);
    writeList(out, "AlertDNS", rule.DNSMasks, 1);
    writeList(out, "AlertWORD", rule.Words, 1);
    writeList(out, "AlertPage", rule.Pages, 1);
    // With AllEngines set the single engine entries are not written, so they are gone after the
    // next read.
    if (rule.AllEngines) {
        IniFile::writeLine(out, "AlertENGINEALL", "Y");
    } else {
        IniFile::writeLine(out, "AlertENGINEALL", "N");
        writeList(out, "AlertENGINE", rule.Engines, 2);
    }
}

}  // namespace

Result<bool> ReadINI(const SettingsFiles& files, SiteTable& table)
{
    table.clear();
    SitesReader reader(table);
    auto found = IniFile::read(files.sitesIni(), IniFile::Values::Trimmed, files.log(),
        [&](const IniLine& line) { return reader.line(line); });
    const std::string fileName = files.sitesIni().filename().string();
    // Until this loop the clear members hold the text just as the file stored it. Each is replaced
    // by the opened password, and its seal remembers the stored form for the next write.
    for (SiteRecord& site : table.Sites)
        for (const SitePassword& p : SITE_PASSWORDS)
            site.*p.clear = openStoredPassword(
                files.passwords(), site.*p.clear, site.*p.seal, files.log(), passwordPlace(fileName, site, p.key));
    // A missing file and a failed read do not count here; only a file that was read and gave no
    // section does.
    if (found && *found && table.SiteCount() == 0)
        files.keepUnusable(files.sitesIni(), "sites");
    return found;
}

std::string sitesIniText(SiteTable& table, const SettingsFiles& files, std::string* unsealed)
{
    // Each site's rules and folders, gathered in one pass so the text grows linearly with the table.
    std::vector<std::vector<const AlertRule*>> rules(size_t(table.SiteCount()) + 1);
    std::vector<std::vector<const ClusterRecord*>> folders(size_t(table.SiteCount()) + 1);
    for (const AlertRule& rule : table.AlertRules)
        if (rule.Site >= 1 && rule.Site <= table.SiteCount())
            rules[size_t(rule.Site)].push_back(&rule);
    for (const ClusterRecord& folder : table.ClusterFolders)
        if (folder.Site >= 1 && folder.Site <= table.SiteCount() && !folder.Deleted)
            folders[size_t(folder.Site)].push_back(&folder);

    const std::string fileName = files.sitesIni().filename().string();
    std::string out;
    for (int32_t n = 1; n <= table.SiteCount(); ++n) {
        SiteRecord& site = table.site(n);
        if (site.Name.empty() || site.Deleted)
            continue;
        if (site.Asleep && site.Paused)
            site.Paused = false;
        // Sealing is done on a copy, so the table keeps the clear passwords the program works
        // with. The seals in the table are not updated either; they still describe what was last
        // read.
        SiteRecord sealed = site;
        for (const SitePassword& p : SITE_PASSWORDS)
            sealed.*p.clear = sealStoredPassword(files.passwords(), site.*p.clear, site.*p.seal, files.log(),
                passwordPlace(fileName, site, p.key), unsealed);
        IniFile::writeRaw(out, "[" + site.Name + "]");
        writeIniKeys(siteKeys(), sealed, out);
        int ruleNumber = 0;
        for (const AlertRule* rule : rules[size_t(n)])
            writeRule(out, *rule, ++ruleNumber);
        // With Cluster off the folder records stay in the table but are not put in the file.
        if (site.Cluster) {
            for (const ClusterRecord* folder : folders[size_t(n)]) {
                IniFile::writeRaw(out, "");
                writeIniKeys(clusterKeys(), *folder, out);
            }
        }
        IniFile::writeRaw(out, "");
    }
    return out;
}

Result<void> WriteINI(const SettingsFiles& files, SiteTable& table)
{
    // SiteCount() includes deleted sites, so a table holding nothing but deleted ones does not
    // take this way; it goes on with an empty text.
    if (table.SiteCount() == 0)
        return files.replace(files.sitesIni(), std::nullopt);
    std::string unsealed;
    // `unsealed` is filled while the text is built, before the file is replaced. A failed
    // replacement is returned first; the password failure is reported only once the rest has been
    // written.
    if (auto written = files.replace(files.sitesIni(), sitesIniText(table, files, &unsealed)); !written)
        return written;
    if (!unsealed.empty())
        return unsealedPasswordError(unsealed);
    return {};
}

}  // namespace ostrel::core
