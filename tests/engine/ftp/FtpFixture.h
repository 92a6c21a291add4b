// SPDX-License-Identifier: GPL-3.0-or-later
// The log file scanner with its FTP side over the loopback FTP peer of tests/servers/ftp_server.py,
// serving the fixture's log folder. An FTP site reads a file there over FTP; a local site (addSite)
// can read the same file directly, so the two can be compared line by line.
#pragma once

#include "engine/ftp/frmFTP.h"

#include "../scan/ScannerFixture.h"
#include "tests/support/PeerProcess.h"

#include <memory>

namespace ostrel::engine::test {

class FtpFixture : public ScannerFixture {
protected:
    static constexpr const char* USER = "loguser";
    static constexpr const char* PASSWORD = "s3cret-Pw";

    FtpFixture()
    {
        clock.set(values::Date::fromParts(2026, 12, 17, 12, 0, 0).value());
        state.Today = clock.now().dateOnly();
        state.ShowTraceView = true;
        makeFtp({});
    }
    ~FtpFixture() override
    {
        scanner.setFtpSource(nullptr);
        ftp.reset();
    }

    void makeFtp(const std::string& caFile)
    {
        scanner.setFtpSource(nullptr);
        ftp = std::make_unique<frmFTP>(frmFTPContext{sites, state, log, console, errors, clock, scanner,
            [this](std::string_view text) { statuses.emplace_back(text); }, caFile, std::chrono::seconds(20)});
        scanner.setFtpSource(ftp.get());
    }
    /// Starts the peer over the log folder with `extra` options; false when it did not come up.
    bool startServer(QStringList extra = {})
    {
        server.reset();
        server = std::make_unique<ostrel::test::PeerProcess>("ftp_server.py",
            QStringList{"--dir", QString::fromStdString(logs.string()), "--user", USER, "--password", PASSWORD} +
                extra);
        if (server->port() == 0)
            ADD_FAILURE() << "FTP peer did not start: " << server->error();
        return server->port() != 0;
    }
    /// An FTP site reading `mask` from the peer's top folder.
    int32_t addFtpSite(int16_t type, const std::string& mask, bool passive = true)
    {
        core::SiteRecord site;
        site.Name = "remote";
        site.Type = type;
        site.FTP = true;
        site.FTPDomain = "127.0.0.1:" + std::to_string(server ? server->port() : 0);
        site.FTPUserName = USER;
        site.FTPPassword = PASSWORD;
        site.FTPPassive = passive;
        site.Mask = mask;
        site.LookForNewest = true;
        sites.Sites.push_back(site);
        return sites.SiteCount();
    }
    /// One scan as the schedule runs it, to the end of its download, the next one looking for the
    /// newest file again.
    void scan(int32_t site)
    {
        ScannerFixture::scan(site);
        waitForScanEnd(site);
        sites.site(site).LookForNewest = true;
    }
    /// Runs the event loop until the site's scan has ended (a download returns at once).
    void waitForScanEnd(int32_t site)
    {
        EXPECT_TRUE(ostrel::test::waitUntil([&] { return !sites.site(site).Scanning; }, std::chrono::seconds(60)));
    }
    /// What the sink was handed for one site: each line's text and read position.
    std::vector<std::pair<std::string, int64_t>> linesOf(int32_t site) const
    {
        std::vector<std::pair<std::string, int64_t>> result;
        for (const auto& line : sink.lines) {
            if (line.site == site)
                result.emplace_back(line.text, line.position);
        }
        return result;
    }
    std::string traces() const
    {
        std::string text;
        for (const auto& row : console.traces)
            text += row.text + "\n";
        return text;
    }

    core::ErrorReporter errors{log, prompter, console, [this] { return state.ServiceMode; }, "Ostrel"};
    std::vector<std::string> statuses;
    std::unique_ptr<ostrel::test::PeerProcess> server;
    std::unique_ptr<frmFTP> ftp;
};

}  // namespace ostrel::engine::test
