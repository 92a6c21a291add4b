// SPDX-License-Identifier: GPL-3.0-or-later
// The Textolan dialogue over QTcpSocket; see SMSServerProtocol.h for the states.
#include "SMSServerProtocol.h"

#include "engine/EngineLog.h"
#include "values/FixedText.h"

namespace ostrel::engine {
namespace {

// Long enough for a gateway on another continent, short enough that a black-holed address
// does not hold the queue for the kernel's two minutes of SYN retries.
constexpr int CONNECT_TIMEOUT_MS = 30000;
constexpr char SEND_FAILED[] = "Failed to send message to Textolan: ";

}  // namespace

SMSServerProtocol::SMSServerProtocol(ProgramLog log, ErrorReport report, QObject* parent)
    : QObject(parent), m_log(std::move(log)), m_report(std::move(report))
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(CONNECT_TIMEOUT_MS);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        m_socket.abort();
        onConnectFailed("Connection timed out");
    });
    connect(&m_socket, &QTcpSocket::connected, this, &SMSServerProtocol::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &SMSServerProtocol::onReadyRead);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_connectTimer.isActive())
            onConnectFailed(m_socket.errorString().toStdString());
        else  // a close by the gateway: the next cycle connects again
            qCDebug(lcEngine) << "SMS gateway connection:" << m_socket.errorString();
    });
}

void SMSServerProtocol::queueCommand(const std::string& command, TimePoint now)
{
    m_queue.push(command, now, command.size());
}

std::string SMSServerProtocol::SMSQueue() const
{
    std::string text;
    for (const auto& entry : m_queue.entries())
        text.append(entry.item).push_back(ESC);
    return text;
}

void SMSServerProtocol::ConnectSMSServer(const SmsGatewayTarget& target)
{
    if (m_queue.empty())
        return;
    switch (m_socket.state()) {
    case QAbstractSocket::ConnectedState:
        sendIdentifyLine(target.versionText);
        return;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return;  // the connection event carries on
    case QAbstractSocket::ClosingState:
        m_socket.abort();  // every command sent so far has been answered
        break;
    default:
        break;
    }
    m_target = target;
    m_lines.clear();
    m_connectTimer.start();
    m_socket.connectToHost(QString::fromStdString(target.serverName), target.serverPort);
}

void SMSServerProtocol::close()
{
    m_connectTimer.stop();
    m_socket.abort();
    m_lines.clear();
}

void SMSServerProtocol::onConnected()
{
    m_connectTimer.stop();
    sendIdentifyLine(m_target.versionText);
}

void SMSServerProtocol::sendIdentifyLine(const std::string& versionText)
{
    if (!write(identifyLine(versionText)))
        m_log(SEND_FAILED + m_socket.errorString().toStdString());
}

void SMSServerProtocol::onConnectFailed(const std::string& description)
{
    m_connectTimer.stop();
    // The queue stays for the next timer cycle: a gateway that is down for a while loses nothing.
    m_log("Error connecting to Textolan on " + values::replaceControlChars(m_target.serverName) + ": " + description);
}

void SMSServerProtocol::onReadyRead()
{
    const QByteArray bytes = m_socket.readAll();
    for (const std::string& line : m_lines.feed(std::string_view(bytes.constData(), size_t(bytes.size())))) {
        if (!connected())
            break;
        onLine(line);
    }
}

void SMSServerProtocol::onLine(const std::string& reply)
{
    if (reply != "OK" && reply != "SENT")
        m_log("Textolan: " + values::replaceControlChars(reply));
    if (m_queue.empty())
        m_socket.disconnectFromHost();
    else
        SendNextSMS();
}

void SMSServerProtocol::SendNextSMS()
{
    if (m_queue.empty())
        return;
    // A command that could not be handed over stays queued for the next cycle.
    if (!write(m_queue.front() + SOH)) {
        m_report({int(m_socket.error()), m_socket.errorString().toStdString()}, "frmEmail.SendNextSMS");
        return;
    }
    m_queue.take();
}

bool SMSServerProtocol::write(const std::string& bytes)
{
    const qint64 written = m_socket.write(bytes.data(), qint64(bytes.size()));
    m_socket.flush();
    return written == qint64(bytes.size());
}

}  // namespace ostrel::engine
