// SPDX-License-Identifier: GPL-3.0-or-later
#include "utilities/siteimport/ConfigFiles.h"
#include "utilities/siteimport/WebServerSites.h"

#include "tests/support/NoFileOverride.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ostrel;
using namespace ostrel::siteimport;

namespace {

// This folder takes the place of the machine's root: ReadIISSites looks for etc/apache2 and
// etc/nginx below the path it is given, while the log folders and notes it returns still read as
// paths from "/".
const std::filesystem::path FIXTURE_ROOT = std::filesystem::path(OSTREL_FIXTURES) / "webserver";

// One row holds what a single host must give. Rows are filled by position, so a field moved here
// must move in every row as well. Two rows may share a name, as the two hosts of shop.conf do; the
// comment tells them apart.
struct Expected {
    const char* server;
    const char* name;
    const char* comment;
    const char* host;
    const char* folder;
    const char* mask;
    bool logEnabled;
    bool known;
    int16_t state;
    const char* docs;
};

// Matches a part of a note, so a caller can name a file and a reason without the whole wording. An
// empty list gives false, but an empty part matches as soon as there is one note.
bool contains(const std::vector<std::string>& notes, const std::string& part)
{
    return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(part) != n.npos; });
}

}  // namespace

// Compares by position, so the order is checked too: the Apache hosts come before the nginx ones,
// and hosts of one file stay together.
TEST(WebServerSites, ReadsTheHostsOfApacheAndNginxWithTheirLogsAndState)
{
    std::vector<IISSite> sites;
    std::vector<std::string> notes;
    ReadIISSites(FIXTURE_ROOT, sites, &notes);
    // clang-format off
    const Expected expected[] = {
        {"Apache", "000-default.conf", "000-default", "localhost", "/var/log/apache2/", "access.log*", true, true, 2, "index.html,index.php"},
        {"Apache", "shop.conf", "shop.example.com", "shop.example.com", "/var/log/apache2/", "shop_access.log*", true, true, 2, "index.php"},
        {"Apache", "shop.conf", "blog.example.com", "blog.example.com", "/var/log/apache2/", "blog.log*", true, false, 2, "index.html,index.php"},
        {"Apache", "old.conf", "old.example.org", "old.example.org", "/srv/old/logs/", "access.log*", true, true, 4, "index.html,index.php"},
        {"Apache", "piped.conf", "piped.example.org", "piped.example.org", "", "", false, false, 4, "index.html,index.php"},
        {"nginx", "api", "api.example.com", "api.example.com", "/var/log/nginx/", "api.access.log*", true, false, 2, "index.html"},
        {"nginx", "api", "www.example.net", "www.example.net", "/var/log/nginx/", "www.log*", true, true, 2, "index.php"},
        {"nginx", "staging", "staging", "localhost", "/var/log/nginx/", "access.log*", true, true, 4, "index.html"},
    };
    // clang-format on
    ASSERT_EQ(sites.size(), std::size(expected));
    // The size check above leaves the test on a mismatch, so this index stays inside both arrays.
    for (size_t n = 0; n < sites.size(); ++n) {
        SCOPED_TRACE(n);
        const IISSite& s = sites[n];
        const Expected& e = expected[n];
        EXPECT_EQ(s.Server, e.server);
        EXPECT_EQ(s.Name, e.name);
        EXPECT_EQ(s.ServerComment, e.comment);
        EXPECT_EQ(s.HostHeader, e.host);
        EXPECT_EQ(s.LogFileDirectory, e.folder);
        EXPECT_EQ(s.LogFileMask, e.mask);
        EXPECT_EQ(s.LogEnabled, e.logEnabled);
        EXPECT_EQ(s.LogFormatKnown, e.known);
        EXPECT_EQ(s.ServerState, e.state);
        EXPECT_EQ(s.DefaultDoc, e.docs);
        // Not a column of the table because it is the same for all rows, even for piped.conf,
        // which gives no log folder and no mask.
        EXPECT_EQ(s.LogFormat, 2);
    }
    // logrotate: daily for Apache's folder, monthly for nginx's, nothing for a folder it does not know.
    EXPECT_EQ(sites[0].LogFilePeriod, "1");
    // Row 3 is old.conf, whose logs lie in /srv/old/logs/; a period that is not known stays empty
    // instead of falling back to a default.
    EXPECT_EQ(sites[3].LogFilePeriod, "");
    EXPECT_EQ(sites[4].LogFilePeriod, "") << "no log file";
    EXPECT_EQ(sites[6].LogFilePeriod, "3");
    EXPECT_TRUE(contains(notes, "/etc/apache2/conf-enabled/loop.conf: read before"));
    // The second visit to a file is noted and adds no hosts: the table has the two hosts of
    // shop.conf once each.
    EXPECT_TRUE(contains(notes, "/etc/apache2/sites-available/shop.conf: read before"));
}

TEST(WebServerSites, NoConfigurationGivesNoSites)
{
    test::TempDir empty;
    // Starts with one entry on purpose: the list must be empty afterwards, so the reader has to
    // replace what the caller passed in and not append to it.
    std::vector<IISSite> sites{IISSite{}};
    ReadIISSites(empty.path(), sites);
    EXPECT_TRUE(sites.empty());
}

TEST(WebServerSites, ByteOrderMarkAndAnyLineEndAreRead)
{
    test::TempDir root;
    // The mark stands right before the first tag, so a reader that kept it would miss the opening
    // of the host. Lone carriage returns end the lines here; split at line feeds alone, the file
    // would be one long line. The "<" also ends the last hex escape, which would swallow a
    // following letter from a to f.
    root.write("etc/apache2/apache2.conf",
        "\xEF\xBB\xBF<VirtualHost *:80>\rServerName cr.example.com\rCustomLog /var/log/cr.log "
        "common\r</VirtualHost>\r");
    root.write("etc/nginx/nginx.conf",
        "http {\r\n  server {\r\n    server_name crlf.example.com;\r\n    access_log /var/log/crlf.log;\r\n  "
        "}\r\n}\r\n");
    std::vector<IISSite> sites;
    ReadIISSites(root.path(), sites);
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].ServerComment, "cr.example.com");
    // The star added to the file name lets the mask match rotated logs too, such as cr.log.1.
    EXPECT_EQ(sites[0].LogFileMask, "cr.log*");
    EXPECT_TRUE(sites[0].LogFormatKnown);
    EXPECT_EQ(sites[1].ServerComment, "crlf.example.com");
    EXPECT_EQ(sites[1].LogFileMask, "crlf.log*");
}

// Only the file name may vary. In "$host.access.log" the variable ends at the dot and becomes "*",
// and the closing star makes "*.access.log*". The three date parts of "%Y%m%d" run together into
// one star. A variable in the folder, or a path without a file name, gives no place at all.
TEST(WebServerSites, LogPathsWithVariablesBecomeMasks)
{
    struct Case {
        const char* path;
        const char* folder;  // "" when the path gives no folder
        const char* mask;
    };
    const Case cases[] = {
        {"/var/log/nginx/$host.access.log", "/var/log/nginx/", "*.access.log*"},
        {"/var/log/apache2/access.%Y%m%d.log", "/var/log/apache2/", "access.*.log*"},
        {"/var/log/$host/access.log", "", ""},
        {"/var/log/apache2/", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto place = splitLogPath(c.path);
        // A path that gives no place is compared as "", which is why those cases expect an empty
        // folder and an empty mask.
        EXPECT_EQ(place ? place->folder : "", c.folder);
        EXPECT_EQ(place ? place->mask : "", c.mask);
    }
}

// 2026-12-18, issue 36: faulty and unusual configurations found on real machines. Each case is
// one small configuration: the host it must give, and the note that must explain what was wrong.
TEST(WebServerSites, FaultyConfigurationsGiveTheirHostsAndSayWhy)
{
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        const char* comment;  // "" when no host is expected
        const char* folder;
        const char* mask;
        const char* note;  // "" when nothing is to be noted
    };
    // clang-format off
    const Case cases[] = {
        {"a conditional log before the plain one", "etc/apache2/apache2.conf",
         "<VirtualHost *:80>\nServerName cond.example.com\nCustomLog /var/log/apache2/bots.log combined env=bot\n"
         "CustomLog /var/log/apache2/cond.log combined\n</VirtualHost>\n",
         "cond.example.com", "/var/log/apache2/", "cond.log*", ""},
        {"a ServerName with scheme and port", "etc/apache2/apache2.conf",
         "<VirtualHost *:443>\nServerName https://secure.example.com:443\nCustomLog /var/log/s.log common\n</VirtualHost>\n",
         "secure.example.com", "/var/log/", "s.log*", ""},
        {"a VirtualHost without its closing >", "etc/apache2/apache2.conf",
         "\n<VirtualHost *:80\nServerName open.example.com\nCustomLog /var/log/open.log common\n</VirtualHost>\n",
         "open.example.com", "/var/log/", "open.log*", "/etc/apache2/apache2.conf line 2: \"<VirtualHost *:80\" lacks its closing \">\""},
        {"a listen without its ;", "etc/nginx/nginx.conf",
         "http {\n  server {\n    listen 80\n    server_name semi.example.com;\n    access_log /var/log/nginx/semi.log;\n  }\n}\n",
         "semi.example.com", "/var/log/nginx/", "semi.log*", "/etc/nginx/nginx.conf line 3: \"listen\" lacks its \";\""},
        {"nginx's relative log path", "etc/nginx/nginx.conf",
         "http {\n  server {\n    server_name rel.example.com;\n    access_log logs/rel.log;\n  }\n}\n",
         "rel.example.com", "/usr/share/nginx/logs/", "rel.log*", ""},
        {"an include loop", "etc/nginx/nginx.conf",
         "http {\n  include /etc/nginx/nginx.conf;\n  server {\n    server_name loop.example.com;\n  }\n}\n",
         "loop.example.com", "/var/log/nginx/", "access.log*", "/etc/nginx/nginx.conf: read before"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new root for every case, so that no file of an earlier case is read along with this
        // one.
        test::TempDir root;
        root.write(c.file, c.text);
        std::vector<IISSite> sites;
        std::vector<std::string> notes;
        ReadIISSites(root.path(), sites, &notes);
        // A wrong count ends the whole test, not just this case, since the checks below need the
        // one entry.
        ASSERT_EQ(sites.size(), 1u);
        EXPECT_EQ(sites[0].ServerComment, c.comment);
        // Two cases take their folder from nginx's defaults: "logs/rel.log" is placed below
        // /usr/share/nginx/, and the include loop, which sets no access_log, gets /var/log/nginx/
        // with access.log*.
        EXPECT_EQ(sites[0].LogFileDirectory, c.folder);
        EXPECT_EQ(sites[0].LogFileMask, c.mask);
        // A case with a note accepts further notes beside it; a case without one demands that the
        // list is empty.
        if (*c.note)
            EXPECT_TRUE(contains(notes, c.note)) << (notes.empty() ? "no note" : notes.front());
        else
            EXPECT_TRUE(notes.empty()) << notes.front();
    }
}

// 2026-12-18, issue 36: an unreadable file dropped its hosts without a word, and a link to the
// machine's own /etc left the root the configuration was read from.
TEST(WebServerSites, UnreadableFilesAreNotedAndLinksStayBelowTheRoot)
{
    test::TempDir root;
    // The include is an absolute path, which has to be looked up below the root and not on the
    // machine running the test.
    root.write("etc/nginx/nginx.conf", "http {\n  include /etc/nginx/sites-enabled/*;\n}\n");
    root.write("etc/nginx/sites-available/inside", "server {\n  server_name inside.example.com;\n}\n");
    const auto secret =
        root.write("etc/nginx/sites-enabled/secret", "server {\n  server_name secret.example.com;\n}\n");
    std::filesystem::permissions(secret, std::filesystem::perms::none);
    // The target is absolute, so the system itself would follow it to the machine's own /etc. The
    // host is found only if the reader looks for the target below the root.
    std::filesystem::create_symlink("/etc/nginx/sites-available/inside", root / "etc/nginx/sites-enabled/inside");
    // Three of the six steps up lead from sites-enabled to the root, and the other three would
    // climb above it.
    std::filesystem::create_symlink("../../../../../../etc/passwd", root / "etc/nginx/sites-enabled/up");
    std::vector<IISSite> sites;
    std::vector<std::string> notes;
    {
        // Root reads a file whatever its permissions, which would add secret.example.com as a
        // second host. The block limits this to the reading.
        test::NoFileOverride asOwner;
        ReadIISSites(root.path(), sites, &notes);
    }
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].ServerComment, "inside.example.com");
    // The file lies in sites-available, yet the host counts as started because it was reached
    // through the link in sites-enabled.
    EXPECT_EQ(sites[0].ServerState, SERVER_STARTED);
    // The note gives the server and the path as seen from the root, without the temporary folder.
    EXPECT_TRUE(contains(notes, "nginx: /etc/nginx/sites-enabled/secret: Cannot open")) << notes.size();
    EXPECT_TRUE(contains(notes, "Permission denied"));
}
