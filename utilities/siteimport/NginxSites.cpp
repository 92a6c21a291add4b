// SPDX-License-Identifier: GPL-3.0-or-later
// The nginx reader of WebServerSites.h. nginx configuration: directives of words ended by ";",
// blocks "name args { ... }", "#" comments to the end of the line, words grouped by single or
// double quotes. Hosts are the "server" blocks of "http"; "location" and other inner blocks do not
// describe the host and are passed over.
#include "ConfigFiles.h"
#include "WebServerSites.h"

#include "values/FixedText.h"

#include <algorithm>
#include <map>
#include <utility>

namespace ostrel::siteimport {

namespace {

namespace fs = std::filesystem;

/// One statement: its words, how it ended and the line it began on.
struct Statement {
    std::vector<std::string> words;
    char end = ';';  // ';', '{' or '}' (a closing brace alone)
    int line = 0;
    bool missingEnd = false;  // split where a directive began a line inside it (a ";" left out)
};

/// Directives that a line begins with in any real host; one seen at the start of a line inside a
/// statement means the line before lacks its ";" (nginx refuses such a file).
bool beginsStatement(std::string_view word)
{
    static constexpr std::string_view NAMES[] = {"listen", "server_name", "root", "index", "access_log", "error_log",
        "include", "location", "return", "rewrite", "try_files", "server", "ssl_certificate", "ssl_certificate_key",
        "proxy_pass", "fastcgi_pass", "add_header", "charset", "client_max_body_size", "alias", "gzip"};
    return std::find(std::begin(NAMES), std::end(NAMES), word) != std::end(NAMES);
}

/// Splits a file into statements.
std::vector<Statement> statements(std::string_view text)
{
    std::vector<Statement> out;
    Statement current;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    bool lineStart = true;  // no word yet on this line
    int line = 1;
    auto endWord = [&] {
        if (inWord) {
            if (current.words.empty())
                current.line = line;
            else if (lineStart && !quoted && beginsStatement(word)) {
                current.missingEnd = true;
                out.push_back(std::exchange(current, {}));
                current.line = line;
            }
            current.words.push_back(std::move(word));
            lineStart = false;
        }
        word.clear();
        inWord = false;
        quoted = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '#') {
            endWord();
            while (i + 1 < text.size() && text[i + 1] != '\n')
                ++i;
        } else if (c == '"' || c == '\'') {
            inWord = quoted = true;
            for (++i; i < text.size() && text[i] != c; ++i) {
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                if (text[i] == '\n')
                    ++line;
                word += text[i];
            }
        } else if (c == ';' || c == '{' || c == '}') {
            endWord();
            if (c == '}' && !current.words.empty()) {
                current.missingEnd = true;
                out.push_back(std::exchange(current, {}));  // a statement missing its ";"
            }
            current.end = c;
            if (current.words.empty())
                current.line = line;
            out.push_back(std::exchange(current, {}));
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            endWord();
            if (c == '\n') {
                ++line;
                lineStart = true;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    return out;
}

std::string collapse(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
        if (!(c == ' ' && (out.empty() || out.back() == ' ')))
            out += c;
    }
    return std::string(trimWhite(out));
}

bool isNcsaFormat(std::string_view format)
{
    std::string f = values::replaceAll(collapse(format), "$bytes_sent", "$body_bytes_sent");
    const std::string common = R"($remote_addr - $remote_user [$time_local] "$request" $status $body_bytes_sent)";
    return f == common || f == common + R"( "$http_referer" "$http_user_agent")";
}

enum class Context { Main, Http, Server, Other };

/// nginx's prefix, which a relative log path is taken from (Debian's and Red Hat's build, as
/// "nginx -V" shows it); a relative include is taken from the configuration folder instead.
constexpr const char* PREFIX = "/usr/share/nginx";

class NginxReader {
public:
    NginxReader(ConfigFiles& files, WebServerScan& scan) : m_files(files), m_scan(scan) {}

    void readFile(const fs::path& local, int depth, bool enabled)
    {
        auto bytes = m_files.read(local, depth);
        if (!bytes)
            return;
        const std::string file = m_files.serverPath(local);
        const size_t baseDepth = m_stack.size();
        for (Statement& s : statements(*bytes)) {
            if (s.missingEnd)
                m_files.note(file + " line " + std::to_string(s.line) + ": \"" + s.words[0] +
                    "\" lacks its \";\" (nginx refuses this file); read as if it had one");
            if (s.end == '}') {
                if (m_stack.size() > baseDepth)  // a file closes only the blocks it opened
                    close();
                continue;
            }
            if (s.words.empty())
                continue;
            if (s.end == '{')
                open(s.words[0], file, enabled);
            else
                directive(s.words, depth, enabled);
        }
        while (m_stack.size() > baseDepth)
            close();
    }

    /// A site file alone: its server blocks belong to the http context that would include it.
    void readSiteFile(const fs::path& local, bool enabled)
    {
        m_stack.push_back(Context::Http);
        readFile(local, 1, enabled);
        m_stack.pop_back();
    }

    void finish()
    {
        for (const Host& host : m_hosts)
            m_scan.sites.push_back(siteOf(complete(host), "nginx"));
    }

private:
    struct LogTarget {
        std::string target;  // "off", a path or "syslog:..."
        std::string format;
    };
    struct Host {
        HostParts parts;
        std::vector<LogTarget> logs;
        bool hasIndex = false;
    };

    Context context() const { return m_stack.empty() ? Context::Main : m_stack.back(); }

    void open(const std::string& name, const std::string& file, bool enabled)
    {
        Context next = Context::Other;
        if (context() == Context::Main && name == "http")
            next = Context::Http;
        else if (context() == Context::Http && name == "server") {
            next = Context::Server;
            Host host;
            host.parts.file = file;
            host.parts.enabled = enabled;
            m_hosts.push_back(std::move(host));
        }
        m_stack.push_back(next);
    }

    void close() { m_stack.pop_back(); }

    void directive(const std::vector<std::string>& w, int depth, bool enabled)
    {
        const std::string& name = w[0];
        if (name == "include") {
            for (size_t n = 1; n < w.size(); ++n)
                for (const fs::path& included : m_files.expand(w[n]))
                    readFile(included, depth + 1, enabled);
            return;
        }
        const Context here = context();
        if (here != Context::Http && here != Context::Server)
            return;
        Host* host = here == Context::Server ? &m_hosts.back() : nullptr;
        if (name == "server_name" && host) {
            host->parts.names.insert(host->parts.names.end(), w.begin() + 1, w.end());
        } else if (name == "log_format" && w.size() >= 3 && !host) {
            size_t first = 2;
            if (w[first].rfind("escape=", 0) == 0)
                ++first;
            std::string format;
            for (size_t n = first; n < w.size(); ++n)
                format += w[n];
            m_formats[w[1]] = format;
        } else if (name == "access_log" && w.size() >= 2) {
            LogTarget log{w[1], w.size() >= 3 && w[2].find('=') == std::string::npos ? w[2] : "combined"};
            (host ? host->logs : m_serverLogs).push_back(std::move(log));
        } else if (name == "index") {
            std::vector<std::string> docs(w.begin() + 1, w.end());
            if (host) {
                host->parts.index = docs;
                host->hasIndex = true;
            } else {
                m_serverIndex = docs;
            }
        }
    }

    HostParts complete(const Host& host) const
    {
        HostParts parts = host.parts;
        if (!host.hasIndex)
            parts.index = m_serverIndex;
        const std::vector<LogTarget>& logs = host.logs.empty() ? m_serverLogs : host.logs;
        // nginx's own default when no level names a log.
        const LogTarget log = logs.empty() ? LogTarget{"/var/log/nginx/access.log", "combined"} : logs.front();
        fs::path path(log.target);
        if (path.is_relative())
            path = fs::path(PREFIX) / path;
        parts.logPath = path.lexically_normal().generic_string();
        parts.logIsFile = log.target != "off" && log.target.rfind("syslog:", 0) != 0 && log.target != "/dev/null";
        auto defined = m_formats.find(log.format);
        parts.formatKnown = log.format == "combined" || (defined != m_formats.end() && isNcsaFormat(defined->second));
        return parts;
    }

    ConfigFiles& m_files;
    WebServerScan& m_scan;
    std::vector<Context> m_stack;
    std::map<std::string, std::string> m_formats;
    std::vector<LogTarget> m_serverLogs;
    std::vector<std::string> m_serverIndex{"index.html"};  // nginx's own default
    std::vector<Host> m_hosts;
};

}  // namespace

void readNginxSites(const fs::path& root, WebServerScan& scan)
{
    ConfigFiles files(root, "/etc/nginx");
    std::error_code ec;
    if (!fs::is_directory(files.local("/etc/nginx"), ec))
        return;
    NginxReader reader(files, scan);
    const fs::path main = files.local("nginx.conf");
    if (fs::exists(main, ec)) {
        reader.readFile(main, 0, true);
    } else {
        files.note(files.serverPath(main) + ": missing; the enabled sites are read alone");
        for (const fs::path& file : files.expand("sites-enabled"))
            reader.readSiteFile(file, true);
    }
    for (const fs::path& file : files.expand("sites-available")) {
        if (files.wasRead(file))
            continue;
        reader.readSiteFile(file, false);
    }
    reader.finish();
    for (const std::string& note : files.notes())
        scan.notes.push_back("nginx: " + note);
}

}  // namespace ostrel::siteimport
