// SPDX-License-Identifier: GPL-3.0-or-later
// Sites whose logs lie on the loopback FTP peer: scanned exactly as the same file read locally,
// resumed from the saved position, chosen from Unix and DOS listings, replaced files, the log-on
// and its errors, explicit TLS, and the trace without the password.
#include "FtpFixture.h"

#include "../SmtpPeer.h"
#include "engine/ftp/FtpListing.h"

#include <sys/time.h>

namespace ostrel::engine::test {

namespace {

const std::string HEADER = "#Software: test server\r\n#Fields: date time c-ip cs-method cs-uri-stem sc-status";

/// W3C lines numbered from `first`, each ended with `eol`.
std::string logLines(int first, int count, const std::string& eol)
{
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "2026-12-17 10:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 50) + " 10.0.0." +
            std::to_string(i % 250 + 1) + " GET /page" + std::to_string(i) + ".htm 200" + eol;
    return text;
}

void setModified(const std::filesystem::path& file, std::time_t when)
{
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

}  // namespace

TEST(frmFTP, ReceivingStatusAndTraceTexts)
{
    EXPECT_EQ(ReceivingStatus(5000), "Receiving: 5000Bytes");
    EXPECT_EQ(ReceivingStatus(10000), "Receiving: 10000Bytes");
    EXPECT_EQ(ReceivingStatus(12000), "Receiving:12K");
    EXPECT_EQ(ReceivingStatus(2'500'000), "Receiving:2.50Mb");
    EXPECT_EQ(FtpTraceText("PASS s3cret\r\n"), "PASS ****");
    EXPECT_EQ(FtpTraceText("pass s3cret"), "PASS ****");
    EXPECT_EQ(FtpTraceText("USER loguser\r\n"), "USER loguser");
    EXPECT_EQ(FtpTraceText("550 a\x01"
                           "b"),
        "550 a b");
}

struct ModeCase {
    bool passive;
    const char* eol;
};

class FtpScanModes : public FtpFixture, public ::testing::WithParamInterface<ModeCase> {};

// A growing log read over FTP gives the sink the very lines and positions the local scanner gives
// it for the same file: at the first scan, after more lines came, and around a line the server
// was still writing.
TEST_P(FtpScanModes, ScansExactlyAsTheLocalFile)
{
    const std::string eol = GetParam().eol;
    ASSERT_TRUE(startServer());
    write(HEADER + eol + logLines(0, 40, eol), "access.log");
    const int32_t remote = addFtpSite(0, "access.log", GetParam().passive);
    const int32_t local = addSite(0, "access.log", eol == "\n");

    const auto scanBoth = [&] {
        scan(remote);
        scan(local);
        EXPECT_EQ(linesOf(remote), linesOf(local));
        EXPECT_EQ(sites.site(remote).LastReadPos, sites.site(local).LastReadPos);
        EXPECT_FALSE(sites.site(remote).Scanning);
        EXPECT_FALSE(sites.site(remote).FTPTransferRunning);
        EXPECT_FALSE(state.Busy);
    };
    scanBoth();
    EXPECT_EQ(linesOf(remote).size(), 40u);
    EXPECT_EQ(sites.site(remote).LastFields, "DATE TIME C-IP CS-METHOD CS-URI-STEM SC-STATUS");

    append(logLines(40, 25, eol) + "2026-12-17 11:00:00 10.0.0.9 GET /half", "access.log");
    scanBoth();
    EXPECT_EQ(linesOf(remote).size(), 65u) << "the unterminated line waits";

    append("way.htm 200" + eol + logLines(65, 3, eol), "access.log");
    scanBoth();
    const auto lines = linesOf(remote);
    ASSERT_EQ(lines.size(), 69u);
    EXPECT_EQ(lines[65].first, "2026-12-17 11:00:00 10.0.0.9 GET /halfway.htm 200") << "decoded once, whole";
    EXPECT_EQ(sites.site(remote).LastReadPos, int64_t(std::filesystem::file_size(logs / "access.log")) + 1);

    scan(remote);  // nothing new: nothing decoded again
    EXPECT_EQ(linesOf(remote).size(), 69u);
    EXPECT_EQ(sites.site(remote).RetryCount, 0);
    EXPECT_EQ(statuses.back(), "");
    EXPECT_NE(
        std::find(statuses.begin(), statuses.end(), "Receiving: " + std::to_string(lines[39].second - 1) + "Bytes"),
        statuses.end())
        << "the first download's status";
}

INSTANTIATE_TEST_SUITE_P(PassiveActive, FtpScanModes,
    ::testing::Values(ModeCase{true, "\r\n"}, ModeCase{false, "\r\n"}, ModeCase{true, "\n"}, ModeCase{false, "\n"}),
    [](const auto& param) {
        return std::string(param.param.passive ? "Passive" : "Active") + (param.param.eol[0] == '\r' ? "CrLf" : "Lf");
    });

using FtpScan = FtpFixture;

// Megabytes arrive faster than lines are decoded: libcurl waits while a megabyte is queued, and
// every line still comes once, in order, as the local scan reads it.
TEST_F(FtpScan, ALargeFirstScanAsTheLocalOne)
{
    ASSERT_TRUE(startServer());
    write(HEADER + "\n" + logLines(0, 70000, "\n"), "access.log");
    ASSERT_GT(std::filesystem::file_size(logs / "access.log"), 3'000'000u);
    const int32_t remote = addFtpSite(0, "access.log");
    const int32_t local = addSite(0, "access.log", true);
    scan(remote);
    scan(local);
    EXPECT_EQ(linesOf(remote).size(), 70000u);
    EXPECT_TRUE(linesOf(remote) == linesOf(local));
    EXPECT_NE(
        std::find_if(statuses.begin(), statuses.end(), [](const std::string& text) { return text.ends_with("Mb"); }),
        statuses.end());
}

TEST_F(FtpScan, AChunkEndingBetweenCrAndLfDecodesTheLineOnce)
{
    const std::string text = HEADER + "\r\n" + logLines(0, 30, "\r\n");
    const size_t cr = text.find("\r\n", 1000);
    ASSERT_TRUE(startServer({"--split-at", QString::number(cr + 1)}));
    write(text, "access.log");
    const int32_t remote = addFtpSite(0, "access.log");
    const int32_t local = addSite(0, "access.log", false);
    scan(remote);
    scan(local);
    EXPECT_NE(
        std::find(statuses.begin(), statuses.end(), "Receiving: " + std::to_string(cr + 1) + "Bytes"), statuses.end())
        << "the first chunk ended right after the CR";
    EXPECT_EQ(linesOf(remote).size(), 30u);
    EXPECT_EQ(linesOf(remote), linesOf(local));
}

TEST_F(FtpScan, AFileReplacedByAShorterOneIsReadFromItsStart)
{
    ASSERT_TRUE(startServer());
    write(HEADER + "\n" + logLines(0, 30, "\n"), "access.log");
    const int32_t remote = addFtpSite(0, "access.log");
    scan(remote);
    ASSERT_EQ(linesOf(remote).size(), 30u);
    EXPECT_EQ(sites.site(remote).FTPRemoteSize, int64_t(std::filesystem::file_size(logs / "access.log")));

    write(HEADER + "\n" + logLines(100, 4, "\n"), "access.log");
    scan(remote);
    EXPECT_EQ(sites.site(remote).FTPRemoteSize, int64_t(std::filesystem::file_size(logs / "access.log")));
    const auto lines = linesOf(remote);
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_EQ(lines[30].first.substr(lines[30].first.find("GET")), "GET /page100.htm 200");
    EXPECT_EQ(sites.site(remote).LastReadPos, int64_t(std::filesystem::file_size(logs / "access.log")) + 1);
}

struct ReplacedCase {
    int count;           ///< lines of the new file
    const char* method;  ///< what its lines hold instead of GET
    const char* name;
};

class FtpReplaced : public FtpFixture, public ::testing::WithParamInterface<ReplacedCase> {};

// Another file takes the log's name between two scans, as long as the old one or longer, so its
// size tells nothing: the bytes in front of the saved position, fetched again with the rest,
// differ from those read before, and the new file is read from its start, as locally.
TEST_P(FtpReplaced, TheNewFileIsReadFromItsStart)
{
    ASSERT_TRUE(startServer());
    write(HEADER + "\n" + logLines(0, 30, "\n"), "access.log");
    const int32_t remote = addFtpSite(0, "access.log");
    const int32_t local = addSite(0, "access.log", true);
    scan(remote);
    scan(local);
    ASSERT_EQ(linesOf(remote).size(), 30u);

    std::string replacement = HEADER + "\n" + logLines(0, GetParam().count, "\n");
    for (size_t at = 0; (at = replacement.find(" GET ", at)) != std::string::npos; ++at)
        replacement.replace(at + 1, 3, GetParam().method);
    write(replacement, "access.log");
    scan(remote);
    scan(local);
    const auto lines = linesOf(remote);
    ASSERT_EQ(lines.size(), 30u + size_t(GetParam().count)) << traces();
    EXPECT_EQ(lines, linesOf(local));
    EXPECT_EQ(lines[30].first, "2026-12-17 10:10:10 10.0.0.1 " + std::string(GetParam().method) + " /page0.htm 200");
    EXPECT_EQ(lines.back().second, int64_t(replacement.size()) + 1);
    EXPECT_NE(programLog().find("The log file access.log was replaced; the new file is read from its start"),
        std::string::npos);

    // The new file grows: only its new lines, the check fetched with them.
    console.traces.clear();
    append(logLines(500, 3, "\n"), "access.log");
    scan(remote);
    ASSERT_EQ(linesOf(remote).size(), lines.size() + 3);
    EXPECT_EQ(linesOf(remote)[lines.size()].first, "2026-12-17 10:18:10 10.0.0.1 GET /page500.htm 200");
    EXPECT_NE(traces().find("REST " + std::to_string(replacement.size() - LogFileScanner::FINGERPRINT_BYTES)),
        std::string::npos)
        << traces();
    EXPECT_EQ(sites.site(remote).LastReadPos, int64_t(std::filesystem::file_size(logs / "access.log")) + 1);
}

INSTANTIATE_TEST_SUITE_P(Replacements, FtpReplaced,
    ::testing::Values(ReplacedCase{60, "PUT", "Longer"}, ReplacedCase{30, "PUT", "SameSize"}),
    [](const auto& param) { return std::string(param.param.name); });

// The bytes checked in front of the saved position arrive in two chunks: still the same file,
// and every new line comes once.
TEST_F(FtpScan, AGrowingFileWhoseCheckArrivesInTwoChunks)
{
    const std::string first = HEADER + "\r\n" + logLines(0, 20, "\r\n");
    ASSERT_TRUE(startServer({"--split-at", QString::number(first.size() - 20)}));
    write(first, "access.log");
    const int32_t remote = addFtpSite(0, "access.log");
    const int32_t local = addSite(0, "access.log", false);
    scan(remote);
    append(logLines(20, 10, "\r\n"), "access.log");
    scan(remote);
    scan(local);
    EXPECT_EQ(linesOf(remote).size(), 30u);
    EXPECT_EQ(linesOf(remote), linesOf(local));
    EXPECT_EQ(programLog().find("was replaced"), std::string::npos);
    EXPECT_EQ(
        std::count(statuses.begin(), statuses.end(), "Receiving: " + std::to_string(first.size() - 20) + "Bytes"), 2)
        << "both downloads had a chunk ending there, the second one inside the check";
}

struct ListingCase {
    bool dos;
    int16_t selectMethod;
    const char* chosen;
};

class FtpListings : public FtpFixture, public ::testing::WithParamInterface<ListingCase> {};

// Newest by listing time or greatest name, from Unix and DOS listings; folders, other names and
// names with control characters are passed over.
TEST_P(FtpListings, ChoosesTheCurrentLogFile)
{
    ASSERT_TRUE(startServer(GetParam().dos ? QStringList{"--dos"} : QStringList{}));
    const std::time_t now = std::time(nullptr);
    clock.set(values::Date::fromTimePoint(std::chrono::system_clock::from_time_t(now)));
    write(HEADER + "\r\n" + logLines(0, 3, "\r\n"), "ex261201.log");
    write(HEADER + "\r\n" + logLines(10, 2, "\r\n"), "ex261202.log");
    write("newest of all, but not a log", "other.txt");
    write("greatest name and newest, but refused", "ex261203\x01.log");
    std::filesystem::create_directories(logs / "ex261299.log");
    setModified(logs / "ex261201.log", now - 86400);
    setModified(logs / "ex261202.log", now - 8 * 86400);
    setModified(logs / "other.txt", now - 60);
    setModified(logs / "ex261203\x01.log", now - 120);

    const int32_t remote = addFtpSite(0, "EX*.log");
    sites.site(remote).SelectMethod = GetParam().selectMethod;
    scan(remote);
    const auto& record = sites.site(remote);
    EXPECT_EQ(record.LastLogFile, GetParam().chosen);
    EXPECT_EQ(record.FTPRemoteSize, int64_t(std::filesystem::file_size(logs / GetParam().chosen)));
    EXPECT_EQ(linesOf(remote).size(), std::string(GetParam().chosen) == "ex261201.log" ? 3u : 2u);
    EXPECT_FALSE(record.FTPListing);
    EXPECT_NE(traces().find("FTP listing: refused name"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(UnixDos, FtpListings,
    ::testing::Values(ListingCase{false, 0, "ex261201.log"}, ListingCase{false, 1, "ex261202.log"},
        ListingCase{true, 0, "ex261201.log"}, ListingCase{true, 1, "ex261202.log"}),
    [](const auto& param) {
        return std::string(param.param.dos ? "Dos" : "Unix") + (param.param.selectMethod ? "ByName" : "ByTime");
    });

TEST_F(FtpScan, AWrongPasswordFailsTheScanAndIsNeverWrittenAnywhere)
{
    ASSERT_TRUE(startServer());
    write(HEADER + "\n" + logLines(0, 3, "\n"), "access.log");
    const int32_t remote = addFtpSite(0, "access.log");
    auto& record = sites.site(remote);
    record.FTPPassword = "wrong-Pw-771";
    record.LastLogFile = "access.log";
    record.LookForNewest = false;
    ++record.ScanCount;
    scanner.ScanLogFile(remote);

    EXPECT_TRUE(sites.site(remote).StatusText.starts_with("Error connecting to FTP Site: "))
        << sites.site(remote).StatusText;
    EXPECT_NE(sites.site(remote).StatusText.find("530"), std::string::npos) << "the server's refusal";
    EXPECT_EQ(sites.site(remote).RetryCount, 1);
    EXPECT_FALSE(sites.site(remote).Scanning);
    EXPECT_FALSE(state.Busy);
    EXPECT_TRUE(linesOf(remote).empty());
    const std::string logged = programLog();
    EXPECT_NE(logged.find("FTP Connect: "), std::string::npos);
    EXPECT_NE(logged.find("Error connecting to FTP site: 127.0.0.1:"), std::string::npos);
    EXPECT_NE(traces().find("USER loguser"), std::string::npos);
    EXPECT_NE(traces().find("PASS ****"), std::string::npos);
    for (const std::string& secret : {std::string("wrong-Pw-771"), std::string(PASSWORD)}) {
        EXPECT_EQ(traces().find(secret), std::string::npos);
        EXPECT_EQ(logged.find(secret), std::string::npos);
    }

    // The right password: the next scan logs on and reads the file.
    sites.site(remote).FTPPassword = PASSWORD;
    scan(remote);
    EXPECT_EQ(linesOf(remote).size(), 3u);
    EXPECT_EQ(traces().find(PASSWORD), std::string::npos);
    EXPECT_EQ(programLog().find(PASSWORD), std::string::npos);
}

class FtpTls : public FtpFixture {
protected:
    /// Serves the log folder over explicit TLS with the certificate `name` made by the test.
    bool startTlsServer(const std::string& name)
    {
        return startServer({"--tls", QString::fromStdString((certs / (name + "-cert.pem")).string()),
            QString::fromStdString((certs / (name + "-key.pem")).string())});
    }
    ostrel::test::TempDir certs;
};

class FtpTlsModes : public FtpTls, public ::testing::WithParamInterface<bool> {};

// Log-on, commands and the data connections inside TLS, the server's certificate checked against
// the test's own authority: the log reads exactly as the same file read locally.
TEST_P(FtpTlsModes, DownloadsAsTheLocalFileWithTheCertificateChecked)
{
    const bool passive = GetParam();
    ASSERT_TRUE(ostrel::test::makeCaSignedCertificate(certs, "site", "IP:127.0.0.1"));
    ASSERT_TRUE(startTlsServer("site"));
    makeFtp((certs / "site-ca.pem").string());
    write(HEADER + "\r\n" + logLines(0, 40, "\r\n") + "2026-12-17 11:00:00 10.0.0.9 GET /half", "access.log");
    const int32_t remote = addFtpSite(0, "access.log", passive);
    const int32_t local = addSite(0, "access.log", false);

    scan(remote);
    const std::string trace = traces();
    EXPECT_NE(trace.find("234 AUTH TLS successful."), std::string::npos) << trace;
    EXPECT_LT(trace.find("234 AUTH TLS successful."), trace.find("USER loguser"));
    EXPECT_NE(trace.find("PASS ****"), std::string::npos);
    EXPECT_EQ(trace.find(PASSWORD), std::string::npos);
    EXPECT_EQ(programLog().find(PASSWORD), std::string::npos);
    const unsigned libcurl = curl_version_info(CURLVERSION_NOW)->version_num;
    const bool activeLosesTls = libcurl >= 0x075700 && libcurl < 0x080000;
    if (!passive && activeLosesTls) {
        // These releases lose the data connection's TLS in active mode: refused before any
        // transfer starts, rather than each one stalling until the time-out.
        EXPECT_NE(
            programLog().find("FTP Connect: Active mode over TLS needs libcurl 8.0.0 or later"), std::string::npos)
            << programLog();
        EXPECT_EQ(trace.find("RETR"), std::string::npos);
        EXPECT_TRUE(linesOf(remote).empty());
        EXPECT_EQ(sites.site(remote).RetryCount, 1);
        return;
    }
    scan(local);
    EXPECT_EQ(linesOf(remote).size(), 40u) << sites.site(remote).StatusText << trace;
    EXPECT_EQ(linesOf(remote), linesOf(local));
    append("way.htm 200\r\n" + logLines(40, 5, "\r\n"), "access.log");
    scan(remote);
    scan(local);
    EXPECT_EQ(linesOf(remote).size(), 46u);
    EXPECT_EQ(linesOf(remote), linesOf(local));
    EXPECT_EQ(sites.site(remote).LastReadPos, sites.site(local).LastReadPos);
    EXPECT_EQ(sites.site(remote).RetryCount, 0);
    EXPECT_NE(traces().find("PROT P"), std::string::npos) << "the data connections are protected too";

    if (activeLosesTls) {
        // Set to active mode while logged on: refused as well, before any transfer.
        sites.site(remote).FTPPassive = false;
        console.traces.clear();
        scan(remote);
        EXPECT_NE(programLog().find("Active mode over TLS needs libcurl 8.0.0 or later"), std::string::npos);
        EXPECT_EQ(traces().find("RETR"), std::string::npos);
        EXPECT_EQ(linesOf(remote).size(), 46u);
    }
}

INSTANTIATE_TEST_SUITE_P(PassiveActive, FtpTlsModes, ::testing::Bool(),
    [](const auto& param) { return std::string(param.param ? "Passive" : "Active"); });

struct RefusedCertificateCase {
    const char* altName;  ///< of the certificate the server shows
    const char* signer;   ///< its authority: the trusted one, or a new one
    const char* why;
};

class FtpTlsRefused : public FtpTls, public ::testing::WithParamInterface<RefusedCertificateCase> {};

// A certificate the trusted authority did not sign, or one it signed for another host, ends the
// log-on: nothing is read, and the reason is said plainly.
TEST_P(FtpTlsRefused, NothingIsRead)
{
    ASSERT_TRUE(ostrel::test::makeCaSignedCertificate(certs, "site", "IP:127.0.0.1"));
    ASSERT_TRUE(ostrel::test::makeCaSignedCertificate(certs, "shown", GetParam().altName, GetParam().signer));
    ASSERT_TRUE(startTlsServer("shown"));
    makeFtp((certs / "site-ca.pem").string());
    write(HEADER + "\n" + logLines(0, 5, "\n"), "access.log");
    const int32_t remote = addFtpSite(0, "access.log");

    scan(remote);
    EXPECT_TRUE(linesOf(remote).empty());
    EXPECT_NE(programLog().find("FTP Connect: certificate of 127.0.0.1 not trusted: "), std::string::npos)
        << programLog();
    EXPECT_EQ(traces().find("USER loguser"), std::string::npos) << "no log-on outside TLS";
}

INSTANTIATE_TEST_SUITE_P(Certificates, FtpTlsRefused,
    ::testing::Values(RefusedCertificateCase{"IP:127.0.0.1", "", "AnotherAuthority"},
        RefusedCertificateCase{"DNS:logs.example.org", "site", "AnotherHost"}),
    [](const auto& param) { return std::string(param.param.why); });

TEST_F(FtpScan, WithoutAChosenFileNothingIsFetched)
{
    ASSERT_TRUE(startServer());
    write(HEADER + "\n" + logLines(0, 3, "\n"), "access.log");
    const int32_t remote = addFtpSite(0, "access.log");
    sites.site(remote).LookForNewest = false;  // and no LastLogFile from an earlier run
    ++sites.site(remote).ScanCount;
    scanner.ScanLogFile(remote);
    waitForScanEnd(remote);
    EXPECT_TRUE(linesOf(remote).empty()) << "the folder's listing is no log";
    EXPECT_FALSE(sites.site(remote).Scanning);
    EXPECT_NE(traces().find("FTP ERROR:No remote log file has been chosen"), std::string::npos);
}

TEST_F(FtpScan, ANameFromTheSettingsWithAPathIsRefused)
{
    ASSERT_TRUE(startServer());
    std::filesystem::create_directories(logs / "sub");
    write(HEADER + "\n" + logLines(0, 3, "\n"), "sub/access.log");
    const int32_t remote = addFtpSite(0, "../sub/access.log");
    scan(remote);
    EXPECT_TRUE(linesOf(remote).empty());
    EXPECT_EQ(sites.site(remote).StatusText, "No log files found in folder");
    EXPECT_NE(programLog().find("Refused remote file name: ../sub/access.log"), std::string::npos);

    // The folder setting is where a path belongs.
    sites.site(remote).FTPPath = "sub";
    sites.site(remote).Mask = "access.log";
    scan(remote);
    EXPECT_EQ(linesOf(remote).size(), 3u);
}

}  // namespace ostrel::engine::test
