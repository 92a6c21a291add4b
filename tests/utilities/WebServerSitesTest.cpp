// SPDX-License-Identifier: GPL-3.0-or-later
#include "utilities/siteimport/ConfigFiles.h"
#include "utilities/siteimport/WebServerSites.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ostrel;
using namespace ostrel::siteimport;

namespace {

const std::filesystem::path FIXTURE_ROOT = std::filesystem::path(OSTREL_FIXTURES) / "webserver";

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

bool contains(const std::vector<std::string>& notes, const std::string& part)
{
    return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(part) != n.npos; });
}

}  // namespace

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
        EXPECT_EQ(s.LogFormat, 2);
    }
    // logrotate: daily for Apache's folder, monthly for nginx's, nothing for a folder it does not know.
    EXPECT_EQ(sites[0].LogFilePeriod, "1");
    EXPECT_EQ(sites[3].LogFilePeriod, "");
    EXPECT_EQ(sites[4].LogFilePeriod, "") << "no log file";
    EXPECT_EQ(sites[6].LogFilePeriod, "3");
    EXPECT_TRUE(contains(notes, "/etc/apache2/conf-enabled/loop.conf: read before"));
    EXPECT_TRUE(contains(notes, "/etc/apache2/sites-available/shop.conf: read before"));
}

TEST(WebServerSites, NoConfigurationGivesNoSites)
{
    test::TempDir empty;
    std::vector<IISSite> sites{IISSite{}};
    ReadIISSites(empty.path(), sites);
    EXPECT_TRUE(sites.empty());
}

TEST(WebServerSites, ByteOrderMarkAndAnyLineEndAreRead)
{
    test::TempDir root;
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
    EXPECT_EQ(sites[0].LogFileMask, "cr.log*");
    EXPECT_TRUE(sites[0].LogFormatKnown);
    EXPECT_EQ(sites[1].ServerComment, "crlf.example.com");
    EXPECT_EQ(sites[1].LogFileMask, "crlf.log*");
}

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
        EXPECT_EQ(place ? place->folder : "", c.folder);
        EXPECT_EQ(place ? place->mask : "", c.mask);
    }
}
