// SPDX-License-Identifier: GPL-3.0-or-later
// The web access of the real monitor on a free port: controller lines byte for byte, logins kept
// by a cookie jar, pictures, paused monitoring and the controller's stop.
#include "WebAccessProgram.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ostrel;
using test::WebAccessProgram;

namespace {

// Runs the monitor as a separate program and judges it from outside: raw controller lines go to
// its port through test::controller, page requests go to the same port through curl. A test plants
// its files below folders.root first, then starts the monitor with a settings text and a sites
// text, and reads replies, the cookie jar and the logs. The last test does without start() and
// runs the monitor from a shell script of its own.
const std::string ESC = "\x1b";

// Logins on, a global account and one site account; the passwords hold "+", "&", "%" and blanks.
const std::string LOGIN_SETTINGS = "WebAccessControl=True\r\nWebAccessLog=True\r\nWebUsername=admin\r\n"
                                   "WebPassword=p+ss&w%rd x\r\n";
// The status reply expected below is built from this site: its name with the paused mark, four
// zero counts, and the last read time exactly as written here.
const std::string SHOP_SITE = "[Shop]\nType=2\nUnix=True\nFolder=/nonexistent/\nMask=access.log\n"
                              "Domain=shop.example\nFrequency=60\nPaused=True\nWebAccess=True\nWebUserName=bob\n"
                              "WebPassword=b+b\nLastReadDateTime=2026-12-16 09:05:07\n";

// The arguments become part of a shell command, so a caller must quote blanks and special
// characters itself. With -s and the error output dropped, the result is just the body or the -w
// text, and the ten-second limit keeps a silent monitor from hanging the test.
std::string curl(const std::string& arguments)
{
    return test::run("curl -s --max-time 10 " + arguments + " 2>/dev/null");
}

/// The value of the session cookie in a curl cookie jar, "" when it holds none.
std::string jarToken(const std::filesystem::path& jar)
{
    const std::string text = test::TempDir::read(jar);
    const size_t at = text.find("OstrelSession\t");
    // The 14 skipped characters are the 13 letters of the cookie's name and the tab after it. The
    // value is the last field of a jar line, so it ends at the line feed.
    return at == std::string::npos ? std::string() : text.substr(at + 14, text.find('\n', at) - at - 14);
}

}  // namespace

TEST(WebAccessProgram, ControllerLinesAreAnsweredByteForByte)
{
    WebAccessProgram program;
    ASSERT_TRUE(program.start(LOGIN_SETTINGS, SHOP_SITE)) << test::TempDir::read(program.folders.log);
    // The last argument is 1 where one reply ended by CRLF is expected, and 2 further down where
    // two commands each get an answer.
    EXPECT_EQ(test::controller(program.port, "@HELLO\r\n", 1), "Form1 [Running]\r\n");
    // The command counts in lower case and with a word after it. In the reply ESC ends each field,
    // and a bare line feed stands before the closing CRLF.
    EXPECT_EQ(test::controller(program.port, "@status please\r\n", 1),
        "rST" + ESC + "Shop (Paused) " + ESC + " 0" + ESC + " 0" + ESC + " 0" + ESC + " 0" + ESC +
            "2026-12-16 09:05:07" + ESC + "\n\r\n");
    // An unknown command gets no reply at all, yet the connection goes on: the one line that comes
    // back belongs to @HELLO.
    EXPECT_EQ(test::controller(program.port, "@NOPE\r\n@HELLO\r\n", 1), "Form1 [Running]\r\n");
}

TEST(WebAccessProgram, PauseStopsPagesButNotTheController)
{
    WebAccessProgram program;
    ASSERT_TRUE(program.start("", SHOP_SITE));
    EXPECT_EQ(curl("-o /dev/null -w '%{http_code}' " + program.url("/?SITES")), "200");
    // Both commands travel in one piece, so the second answer shows that the pause already holds
    // when the next line is handled.
    EXPECT_EQ(test::controller(program.port, "@PAUSE\r\n@HELLO\r\n", 2), "OK\r\nForm1 [Paused]\r\n");
    EXPECT_TRUE(program.folders.waitForLog("Paused"));
    EXPECT_EQ(curl("-o /dev/null -w '%{http_code}' " + program.url("/?SITES")), "000");  // closed, no reply
    // The controller has to be answered on the very port that refuses pages, or a paused monitor
    // could not be resumed from there.
    EXPECT_EQ(test::controller(program.port, "@CONTINUE\r\n@HELLO\r\n", 2), "OK\r\nForm1 [Running]\r\n");
    EXPECT_EQ(curl("-o /dev/null -w '%{http_code}' " + program.url("/?SITES")), "200");
}

TEST(WebAccessProgram, LoginIsKeptInTheCookieJarOnly)
{
    WebAccessProgram program;
    ASSERT_TRUE(program.start(LOGIN_SETTINGS, SHOP_SITE));
    const std::filesystem::path jar = program.folders.root / "jar.txt";
    // -c writes the jar and -b reads it, so one file carries the session from one curl run to the
    // next. The blank at the end separates whatever is appended.
    const std::string jarArgs = "-c " + jar.string() + " -b " + jar.string() + " ";
    // A token planted before the login is replaced by the login.
    program.folders.root.write(
        "jar.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tOstrelSession\t0123456789abcdef0123456789abcdef\n");
    // -i puts the reply's headers into the output, where the cookie's attributes are looked for.
    // --data-urlencode encodes what follows the first "=", so "+", "&" and "%" arrive as typed.
    // The name is sent with a capital and a trailing blank and must still match "admin".
    const std::string head = curl("-i " + jarArgs +
        "--data-urlencode 'UserName=Admin ' "
        "--data-urlencode 'Password=p+ss&w%rd x' -d B1=Submit " +
        program.url("/"));
    EXPECT_NE(head.find("HttpOnly; SameSite=Strict"), std::string::npos) << head;
    const std::string token = jarToken(jar);
    // The planted token has 32 characters too, so the length alone would not show that it was
    // replaced.
    EXPECT_EQ(token.size(), 32u);
    EXPECT_NE(token, "0123456789abcdef0123456789abcdef");

    EXPECT_EQ(curl("-o /dev/null -w '%{http_code}' " + jarArgs + program.url("/?SITES")), "200");
    EXPECT_EQ(curl("-o /dev/null -w '%{http_code}' " + program.url("/?SITES")), "200");  // same address, no jar
    // Both requests above give 200, so the status cannot tell a logged-on client from another. The
    // log can: it has the user's name in capitals after SITES, or nothing between the blank and
    // the line end.
    const std::string log = test::TempDir::read(program.folders.data / "webaccess.log");
    EXPECT_NE(log.find(" SITES ADMIN\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" SITES \r\n"), std::string::npos) << "the client without the cookie is not logged on\n" << log;
    // This piece from the middle of the password stands for the whole; neither the web access log
    // nor the monitor's own log may hold it.
    EXPECT_EQ(log.find("w%rd"), std::string::npos);
    EXPECT_FALSE(program.folders.logHas("w%rd"));
}

TEST(WebAccessProgram, PicturesComeFromImagesOnly)
{
    WebAccessProgram program;
    std::string picture;
    // As 7 and 256 share no factor, the bytes run through all 256 values (0, 7, 14 ... 252, 3
    // ...). Zero bytes and line ends are among them, so a picture handled as text would come back
    // changed.
    for (int i = 0; i < 70000; ++i)
        picture.push_back(char(i * 7 % 256));
    program.folders.root.write("home/Images/Logo Big.GIF", picture);
    program.folders.root.write("home/secret.gif", "secret");
    std::filesystem::create_directories(program.folders.home / "Images");
    // The link's own path lies inside Images while its target lies one level above, so a check of
    // the name alone would let it through.
    std::filesystem::create_symlink(program.folders.home / "secret.gif", program.folders.home / "Images/out.gif");
    ASSERT_TRUE(program.start(LOGIN_SETTINGS, SHOP_SITE));
    // No cookie is sent although logins are on: pictures are served without one. %20 has to be
    // decoded to find the file.
    EXPECT_EQ(curl(program.url("/Logo%20Big.GIF")), picture);
    // Without --path-as-is curl would remove the "/../" itself and the monitor would never see it.
    for (const char* path : {"/../secret.gif", "/%2e%2e/secret.gif", "/out.gif"})
        EXPECT_EQ(curl("--path-as-is -o /dev/null -w '%{http_code}' " + program.url(path)), "404") << path;
}

TEST(WebAccessProgram, StopFromTheControllerEndsTheMonitorNormally)
{
    WebAccessProgram program;
    ASSERT_TRUE(program.start("", SHOP_SITE));
    EXPECT_EQ(test::controller(program.port, "@@STOP\r\n", 1), "XXX\r\n");
    ASSERT_TRUE(program.monitor.waitForFinished(20'000));
    EXPECT_EQ(program.monitor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.monitor.exitCode(), 0);
    EXPECT_TRUE(program.folders.logHas("Shut-down requested by the service controller"));
    EXPECT_TRUE(program.folders.logHas("End of session"));
}

TEST(WebAccessProgram, ControllerElsewhereGetsNothingWhileLoginIsOn)
{
    // A network namespace of the test's own, where the loopback device also carries an address
    // that is not loopback: the monitor and both clients run inside it.
    if (test::run(
            "unshare -rn /bin/sh -c 'ip link set lo up && ip addr add 10.9.8.7/32 dev lo && echo ok' 2>/dev/null") !=
        "ok\n")
        GTEST_SKIP() << "no network namespace can be made here (unshare -rn)";
    WebAccessProgram program;
    program.folders.root.write("home/SETTINGS.INI",
        "[Ostrel Settings]\r\nReverseDNS=False\r\nWebAccessPort=" + std::to_string(program.port) + "\r\n" +
            LOGIN_SETTINGS);
    program.folders.root.write("home/OSTREL.INI", SHOP_SITE);
    // The client retries until the monitor listens, then talks from each source address in turn;
    // binding before connecting decides which address the monitor sees. Two seconds of silence end
    // a reply, so b'' means that not one byte came.
    program.folders.root.write("client.py", R"(import socket, sys, time
port = int(sys.argv[1])
def talk(source, lines):
    s = socket.socket()
    s.bind((source, 0))
    s.connect((source, port))
    s.sendall(lines)
    s.settimeout(2)
    got = b''
    try:
        while True:
            part = s.recv(4096)
            if not part:
                break
            got += part
    except socket.timeout:
        pass
    s.close()
    return got
for _ in range(200):
    try:
        socket.create_connection(('127.0.0.1', port), 1).close()
        break
    except OSError:
        time.sleep(0.1)
print(repr(talk('10.9.8.7', b'@STATUS\r\n@HELLO\r\n@PAUSE\r\n@@STOP\r\n')))
print(repr(talk('127.0.0.1', b'@HELLO\r\n')))
)");
    // The namespace of the probe above ended with its shell, so the address is added again here.
    // The script waits for the monitor after the TERM signal, so its log is finished before the
    // test looks into it.
    program.folders.root.write("run.sh",
        "ip link set lo up && ip addr add 10.9.8.7/32 dev lo || exit 3\n\"" + std::string(OSTREL_MONITOR) +
            "\" & pid=$!\n/usr/bin/python3 " + (program.folders.root / "client.py").string() + " " +
            std::to_string(program.port) + "\nkill -TERM $pid\nwait $pid\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("NOTIFY_SOCKET");
    environment.insert("OSTREL_HOME", QString::fromStdString(program.folders.home.string()));
    environment.insert("OSTREL_MACHINE_STORE", QString::fromStdString((program.folders.root / "machine").string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((program.folders.root / "xdg").string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start("unshare", {"-rn", "/bin/sh", QString::fromStdString((program.folders.root / "run.sh").string())});
    ASSERT_TRUE(run.waitForFinished(60'000));
    // The second line proves more than an answer on loopback: "Running" shows that the @PAUSE and
    // @@STOP sent from the other address had no effect.
    EXPECT_EQ(run.readAllStandardOutput().toStdString(), "b''\nb'Form1 [Running]\\r\\n'\n")
        << run.readAllStandardError().toStdString();
    EXPECT_FALSE(program.folders.logHas("Shut-down requested by the service controller"));
}
