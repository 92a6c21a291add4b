// SPDX-License-Identifier: GPL-3.0-or-later
// SmsGatewayTest: the options dialog's "Test Connection": a log-on to the SMS gateway (Textolan)
// at the host and port typed on the page, saved or not, over TCP on the UI thread's event loop.
// The log-on word "IDRCU.", the version text and SOH go out; the first line the gateway sends
// back (up to SOH) decides: "OK" passes, anything else fails. Stores no setting.
//
// States (the socket's state is the state):
//   idle        --run--> connecting                                         [run]
//   connecting  --connected--> log-on sent, waiting for the first line      [onConnected]
//   connecting  --error or time-out--> idle, "Connection to Textolan failed" [failConnect]
//   waiting     --first line--> idle, success or "Test failed: "            [onReadyRead]
//   waiting     --error--> idle, "Error testing the connection to Textolan"  [onError]
//   waiting     --time-out--> idle, "Test failed: " no answer              [onTimeout]
//   any         --run again--> the old connection closed, connecting        [run]
#pragma once

#include "ConnectionTest.h"

#include "engine/notify/NotifyFraming.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

namespace ostrel::dialogs {

/**
 * Owned by the options window; the connection ends with the test, at a new test or with the
 * window. `done` is called once per test on the loop; a test replaced by a new one never calls it.
 */
class SmsGatewayTest : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const ConnectionTestOutcome&)>;

    SmsGatewayTest(std::string appTitle, std::string versionText, QObject* parent = nullptr);

    /// A gateway that takes longer to accept, or to answer the log-on, fails the test.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    /// `port` is the text of the port box.
    void run(const std::string& serverName, const std::string& port, Done done);
    bool running() const { return bool(m_done); }

private:
    void onConnected();
    void onReadyRead();
    void onError();
    void onTimeout();
    void failConnect(const std::string& description);
    void finish(ConnectionTestOutcome outcome);

    std::string m_appTitle;
    std::string m_versionText;
    QTcpSocket m_socket;
    QTimer m_timer;
    std::chrono::milliseconds m_timeout{15000};
    engine::SohLineSplitter m_lines;
    Done m_done;
    bool m_connected = false;
};

}  // namespace ostrel::dialogs
