// SPDX-License-Identifier: GPL-3.0-or-later
// The Apache reader of WebServerSites.h. Apache configuration: one directive per line (a "\" at
// the end continues it), "#" comment lines, arguments split at blanks with double quotes
// grouping, "<Name args>" ... "</Name>" sections. The <If...> sections are read through (their
// conditions are not evaluated); directives inside other sections (<Directory>, <Location>) do
// not describe the host and are passed over.
#include "ConfigFiles.h"
#include "WebServerSites.h"

#include "values/FixedText.h"

#include <algorithm>
#include <map>

namespace ostrel::siteimport {

namespace {

namespace fs = std::filesystem;
using values::equalsNoCase;

/// A directive line split into words; quotes removed, backslash escapes inside quotes undone.
std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        if (line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                word += line[i];
            }
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                word += line[i++];
        }
        out.push_back(std::move(word));
    }
    return out;
}

/// NCSA common or combined, as Apache writes the format (%O and %B count bytes as %b does).
bool isNcsaFormat(std::string_view format)
{
    std::string f = values::toLower(format);
    f = values::replaceAll(f, "%>s", "%s");
    f = values::replaceAll(f, "%<s", "%s");
    f = values::replaceAll(f, "%o", "%b");
    f = values::replaceAll(f, "%a", "%h");
    std::string collapsed;
    for (char c : f)
        if (!(c == ' ' && (collapsed.empty() || collapsed.back() == ' ')))
            collapsed += c == '\t' ? ' ' : c;
    collapsed = std::string(trimWhite(collapsed));
    const std::string common = R"(%h %l %u %t "%r" %s %b)";
    return collapsed == common || collapsed == common + R"( "%{referer}i" "%{user-agent}i")";
}

bool isConditional(std::string_view section)
{
    for (std::string_view name :
        {"IfModule", "IfDefine", "IfVersion", "IfFile", "IfDirective", "IfSection", "Else", "ElseIf", "If"})
        if (equalsNoCase(section, name))
            return true;
    return false;
}

struct LogTarget {
    std::string target;
    std::string format;        // a nickname or a format string
    bool conditional = false;  // only the requests an env= or expr= condition takes
};

/// The host of a ServerName value: "[scheme://]host[:port]" (an IPv6 address in brackets).
std::string serverNameHost(std::string_view value)
{
    if (const size_t scheme = value.find("://"); scheme != std::string_view::npos)
        value.remove_prefix(scheme + 3);
    if (!value.empty() && value[0] == '[') {
        const size_t close = value.find(']');
        return std::string(value.substr(0, close == std::string_view::npos ? value.size() : close + 1));
    }
    return std::string(value.substr(0, value.rfind(':')));
}

class ApacheReader {
public:
    ApacheReader(ConfigFiles& files, WebServerScan& scan) : m_files(files), m_scan(scan) {}

    void loadEnvVars(const fs::path& envvars)
    {
        m_vars["APACHE_LOG_DIR"] = "/var/log/apache2";
        if (!m_files.resolve(envvars))
            return;  // only Debian's layout has one
        auto bytes = m_files.read(envvars, 0);
        if (!bytes)
            return;
        for (std::string_view line : values::split(*bytes, "\n")) {
            line = trimWhite(line);
            if (line.substr(0, 7) == "export ")
                line = trimWhite(line.substr(7));
            const size_t eq = line.find('=');
            if (eq == std::string_view::npos || line.empty() || line[0] == '#')
                continue;
            std::string value(trimWhite(line.substr(eq + 1)));
            if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
                value = value.substr(1, value.size() - 2);
            m_vars[std::string(line.substr(0, eq))] = values::replaceAll(value, "$SUFFIX", "");
        }
    }

    /// Reads one file and what it includes; hosts found get `enabled`.
    void readFile(const fs::path& local, int depth, bool enabled)
    {
        auto bytes = m_files.read(local, depth);
        if (!bytes)
            return;
        const std::string file = m_files.serverPath(local);
        const int current = m_current;
        const int skipDepth = m_skipDepth;
        std::string pending;
        int number = 0;
        for (std::string_view raw : values::split(*bytes, "\n")) {
            ++number;
            const std::string_view line = trimWhite(raw);
            if (!line.empty() && line.back() == '\\') {
                pending += std::string(line.substr(0, line.size() - 1)) + " ";
                continue;
            }
            std::string whole = pending + std::string(line);
            pending.clear();
            std::string_view text = trimWhite(whole);
            if (text.empty() || text[0] == '#')
                continue;
            m_at = file + " line " + std::to_string(number);
            directive(expand(text), file, depth, enabled);
        }
        // A file closes the sections it opened, so an unclosed one cannot take the next file's lines.
        if (current < 0)
            m_current = -1;
        m_skipDepth = skipDepth;
    }

    /// The server-wide access log and default documents, known once every file is read.
    void finish()
    {
        for (const Host& host : m_hosts)
            m_scan.sites.push_back(siteOf(complete(host), "Apache"));
    }

private:
    struct Host {
        HostParts parts;
        std::vector<LogTarget> logs;
        bool hasIndex = false;
    };

    std::string expand(std::string_view text) const
    {
        std::string out(text);
        for (size_t at = out.find("${"); at != std::string::npos; at = out.find("${", at + 1)) {
            const size_t close = out.find('}', at);
            if (close == std::string::npos)
                break;
            auto var = m_vars.find(out.substr(at + 2, close - at - 2));
            if (var != m_vars.end())
                out.replace(at, close - at + 1, var->second);
        }
        return out;
    }

    void directive(const std::string& text, const std::string& file, int depth, bool enabled)
    {
        std::vector<std::string> w = words(text);
        if (w.empty())
            return;
        std::string name = w[0];
        if (name.size() > 1 && name[0] == '<') {
            // Apache refuses such a file; its hosts are read all the same, as the user meant them.
            if (text.back() != '>')
                m_files.note(m_at + ": \"" + text +
                    "\" lacks its closing \">\" (Apache refuses this file); read as if it had one");
            section(name, w, file, enabled);
            return;
        }
        if (m_skipDepth > 0)
            return;
        Host* host = m_current >= 0 ? &m_hosts[size_t(m_current)] : nullptr;
        if (equalsNoCase(name, "Include") || equalsNoCase(name, "IncludeOptional")) {
            for (size_t n = 1; n < w.size(); ++n)
                for (const fs::path& included : m_files.expand(w[n]))
                    readFile(included, depth + 1, enabled);
        } else if (equalsNoCase(name, "Define") && w.size() >= 2) {
            m_vars[w[1]] = w.size() >= 3 ? w[2] : "";
        } else if (equalsNoCase(name, "ServerRoot") && w.size() >= 2 && !host) {
            m_files.setConfigFolder(w[1]);
        } else if ((equalsNoCase(name, "ServerName") || equalsNoCase(name, "ServerAlias")) && host) {
            auto& names = host->parts.names;
            for (size_t n = 1; n < w.size(); ++n) {
                // ServerName is the first name whatever line order the file uses.
                if (equalsNoCase(name, "ServerName"))
                    names.insert(names.begin(), serverNameHost(w[n]));
                else
                    names.push_back(w[n]);
            }
        } else if (equalsNoCase(name, "LogFormat") && w.size() >= 3) {
            m_formats[w[2]] = w[1];
        } else if (equalsNoCase(name, "CustomLog") && w.size() >= 2) {
            // A conditional log ("env=..." or "expr=...") records only some requests.
            const bool conditional = w.size() >= 4;
            LogTarget log{w[1], w.size() >= 3 ? w[2] : "common", conditional};
            (host ? host->logs : m_serverLogs).push_back(std::move(log));
        } else if (equalsNoCase(name, "TransferLog") && w.size() >= 2) {
            (host ? host->logs : m_serverLogs).push_back({w[1], "common"});
        } else if (equalsNoCase(name, "DirectoryIndex")) {
            std::vector<std::string> docs(w.begin() + 1, w.end());
            if (docs.size() == 1 && equalsNoCase(docs[0], "disabled"))
                docs.clear();
            if (host) {
                host->parts.index = docs;
                host->hasIndex = true;
            } else {
                m_serverIndex = docs;
            }
        }
    }

    void section(const std::string& open, const std::vector<std::string>& w, const std::string& file, bool enabled)
    {
        const bool closing = open.size() > 2 && open[1] == '/';
        std::string sectionName = open.substr(closing ? 2 : 1);
        if (!sectionName.empty() && sectionName.back() == '>')
            sectionName.pop_back();
        (void)w;
        if (closing) {
            if (m_skipDepth > 0) {
                if (!isConditional(sectionName))
                    --m_skipDepth;
                return;
            }
            if (equalsNoCase(sectionName, "VirtualHost"))
                m_current = -1;
            return;
        }
        if (m_skipDepth > 0) {
            if (!isConditional(sectionName))
                ++m_skipDepth;
            return;
        }
        if (isConditional(sectionName))
            return;
        if (equalsNoCase(sectionName, "VirtualHost") && m_current < 0) {
            Host host;
            host.parts.file = file;
            host.parts.enabled = enabled;
            m_hosts.push_back(std::move(host));
            m_current = int(m_hosts.size()) - 1;
            return;
        }
        ++m_skipDepth;
    }

    std::string formatOf(const std::string& spec) const
    {
        if (spec.find('%') != std::string::npos)
            return spec;
        auto defined = m_formats.find(spec);
        if (defined != m_formats.end())
            return defined->second;
        if (spec == "common")
            return R"(%h %l %u %t "%r" %>s %b)";
        if (spec == "combined")
            return R"(%h %l %u %t "%r" %>s %b "%{Referer}i" "%{User-agent}i")";
        return spec;
    }

    HostParts complete(const Host& host) const
    {
        HostParts parts = host.parts;
        if (!host.hasIndex)
            parts.index = m_serverIndex;
        const std::vector<LogTarget>& logs = host.logs.empty() ? m_serverLogs : host.logs;
        if (!logs.empty()) {
            // The first log of every request; a conditional one only when there is no other.
            auto plain = std::find_if(logs.begin(), logs.end(), [](const LogTarget& l) { return !l.conditional; });
            const LogTarget& log = plain != logs.end() ? *plain : logs.front();
            fs::path path(log.target);
            const bool pipe = !log.target.empty() && log.target[0] == '|';
            if (!pipe && path.is_relative())
                path = fs::path(m_files.configFolder()) / path;
            parts.logPath = path.lexically_normal().generic_string();
            parts.logIsFile = !pipe && log.target != "/dev/null" && log.target.rfind("syslog:", 0) != 0;
            parts.formatKnown = isNcsaFormat(formatOf(log.format));
        }
        return parts;
    }

    ConfigFiles& m_files;
    WebServerScan& m_scan;
    std::map<std::string, std::string> m_vars;
    std::map<std::string, std::string> m_formats;
    std::vector<LogTarget> m_serverLogs;
    std::vector<std::string> m_serverIndex;
    std::vector<Host> m_hosts;
    std::string m_at;     // the file and line being read, for the notes
    int m_current = -1;   // index of the open <VirtualHost>
    int m_skipDepth = 0;  // nesting of sections whose directives are passed over
};

/// One Apache layout: its configuration folder and main file.
struct ApacheLayout {
    const char* folder;
    const char* mainFile;
};
constexpr ApacheLayout LAYOUTS[] = {
    {"/etc/apache2", "apache2.conf"},   // Debian and Ubuntu
    {"/etc/httpd", "conf/httpd.conf"},  // Red Hat and Fedora
};

}  // namespace

void readApacheSites(const fs::path& root, WebServerScan& scan)
{
    for (const ApacheLayout& layout : LAYOUTS) {
        ConfigFiles files(root, layout.folder);
        std::error_code ec;
        if (!fs::is_directory(files.local(layout.folder), ec))
            continue;
        ApacheReader reader(files, scan);
        reader.loadEnvVars(files.local("envvars"));
        const fs::path main = files.local(layout.mainFile);
        if (fs::exists(main, ec)) {
            reader.readFile(main, 0, true);
        } else {
            files.note(files.serverPath(main) + ": missing; the enabled sites are read alone");
            for (const fs::path& file : files.expand("sites-enabled"))
                reader.readFile(file, 1, true);
        }
        for (const fs::path& file : files.expand("sites-available"))
            if (!files.wasRead(file))
                reader.readFile(file, 1, false);
        reader.finish();
        for (const std::string& note : files.notes())
            scan.notes.push_back("Apache: " + note);
    }
}

}  // namespace ostrel::siteimport
