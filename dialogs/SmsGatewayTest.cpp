// SPDX-License-Identifier: GPL-3.0-or-later
// The SMS gateway log-on test; see SmsGatewayTest.h.
#include "SmsGatewayTest.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

namespace ostrel::dialogs {
namespace {

// Runs one log-on test at a time through socket and timer signals, and reports its result through
// a stored callback. m_done doubles as the running flag: run sets it, finish clears it, and the
// four slots return at once when it is empty, so late signals of an ended test do nothing.
// m_connected separates the wait for the connection from the wait for the reply and so selects the
// message.
constexpr const char* HINT = "\r\n\r\nIs Textolan running on the machine specified?";
// A refusal shown in a box: a gateway line can be up to 8 KiB of anything.
constexpr size_t SHOWN_REPLY = 200;

}  // namespace

SmsGatewayTest::SmsGatewayTest(std::string appTitle, std::string versionText, QObject* parent)
    : QObject(parent), m_appTitle(std::move(appTitle)), m_versionText(std::move(versionText)), m_socket(this),
      m_timer(this)
{
    m_timer.setSingleShot(true);
    connect(&m_socket, &QTcpSocket::connected, this, &SmsGatewayTest::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &SmsGatewayTest::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &SmsGatewayTest::onError);
    connect(&m_timer, &QTimer::timeout, this, &SmsGatewayTest::onTimeout);
}

void SmsGatewayTest::run(const std::string& serverName, const std::string& port, Done done)
{
    // Cleared before the abort, so a slot triggered by closing the old socket finds no test and
    // cannot report to the replaced caller.
    m_done = nullptr;
    m_timer.stop();
    m_socket.abort();
    // Part of a line left over from the previous connection would otherwise be joined to the new
    // gateway's reply.
    m_lines.clear();
    m_connected = false;
    m_done = std::move(done);
    const double number = values::Val(port);
    // The range is tested first, so the cast to int only sees values that fit; 80.5 passes the
    // range but differs from 80 and is refused. In this case done is called before run returns.
    if (number < 1 || number > 65535 || number != double(int(number))) {
        finish(testOutcome(false, m_appTitle, "Error testing the connection to Textolan: the port must be 1 to 65535",
            platform::PromptIcon::None));
        return;
    }
    m_timer.start(m_timeout);
    m_socket.connectToHost(QString::fromStdString(std::string(values::trim(serverName))), quint16(number));
}

void SmsGatewayTest::onConnected()
{
    if (!m_done)
        return;
    m_connected = true;
    // The time starts again for the reply, so with the default 15 seconds a test can last up to
    // about 30.
    m_timer.start(m_timeout);
    const std::string line = engine::identifyLine(m_versionText);
    if (m_socket.write(line.data(), qint64(line.size())) != qint64(line.size()))
        failConnect(m_socket.errorString().toStdString());
}

void SmsGatewayTest::onReadyRead()
{
    const QByteArray bytes = m_socket.readAll();
    if (!m_done)
        return;
    // TCP may deliver the reply in pieces, so the splitter keeps an unfinished line until its end
    // arrives. Only the first whole line counts.
    const std::vector<std::string> lines = m_lines.feed(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (lines.empty())
        return;
    const std::string& reply = lines.front();
    if (reply == "OK") {
        finish(testOutcome(true, m_appTitle,
            "Test successfull!\r\n\r\n" + m_appTitle +
                " can communicate with Textolan using the Host & Port specified.",
            platform::PromptIcon::Information));
    } else {
        // The reply is cut before it is cleaned, so the work stays small however long the line is.
        const std::string shown = values::replaceControlChars(reply.substr(0, SHOWN_REPLY));
        finish(testOutcome(false, m_appTitle, "Test failed: " + shown + HINT, platform::PromptIcon::Critical));
    }
}

// Also runs when the gateway closes the connection without answering, which Qt reports as an
// error.
void SmsGatewayTest::onError()
{
    if (!m_done)
        return;
    const std::string description = m_socket.errorString().toStdString();
    if (!m_connected) {
        failConnect(description);
        return;
    }
    finish(testOutcome(
        false, m_appTitle, "Error testing the connection to Textolan: " + description, platform::PromptIcon::None));
}

void SmsGatewayTest::onTimeout()
{
    if (!m_done)
        return;
    // Rounds up to whole seconds, so a short limit never reads as 0: 1500 ms gives 2 and 200 ms
    // gives 1.
    const auto seconds = (m_timeout.count() + 999) / 1000;
    const std::string waited = std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    if (!m_connected) {
        failConnect("no connection within " + waited);
        return;
    }
    finish(testOutcome(
        false, m_appTitle, "Test failed: no answer within " + waited + HINT, platform::PromptIcon::Critical));
}

void SmsGatewayTest::failConnect(const std::string& description)
{
    finish(testOutcome(
        false, m_appTitle, "Connection to Textolan failed: " + description + HINT, platform::PromptIcon::Critical));
}

void SmsGatewayTest::finish(ConnectionTestOutcome outcome)
{
    m_timer.stop();
    m_socket.abort();
    // The callback is moved out and the member cleared before the call, so running() is already
    // false inside it and it may start a new test with run.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(outcome);
}

}  // namespace ostrel::dialogs
