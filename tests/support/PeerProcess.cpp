// SPDX-License-Identifier: GPL-3.0-or-later
// Python loopback peers and event-loop waits; see PeerProcess.h.
#include "PeerProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

namespace ostrel::test {

// Runs a script as a child process and turns Qt's event loop while a test waits. The constructor
// blocks until the child names its port, and gives up after 15 seconds or once the child is not
// running. The waiting helpers process events in short turns, and singleShotDelay measures its
// timer through waitUntil.
PeerProcess::PeerProcess(const std::string& script, const QStringList& arguments)
{
    const QString path = QStringLiteral(OSTREL_TEST_SERVERS_DIR "/") + QString::fromStdString(script);
    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    // With -u Python does not buffer its output, so the port line reaches the pipe at once.
    m_process.setArguments(QStringList{QStringLiteral("-u"), path} + arguments);
    m_process.start();
    QDeadlineTimer deadline(15000);
    QByteArray output;
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(100);
        output += m_process.readAllStandardOutput();
        const int at = output.indexOf("PORT ");
        const int end = output.indexOf('\n', at);
        // The line may arrive in pieces, so its newline must be there too: "PORT 5123" has it at
        // index 9, and 9 - 0 - 5 gives 4 digits.
        if (at >= 0 && end > at) {
            m_port = uint16_t(output.mid(at + 5, end - at - 5).trimmed().toUInt());
            return;
        }
    }
    m_error = m_process.readAllStandardError().toStdString();
}

PeerProcess::~PeerProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // The condition is tested before the clock, so one that already holds succeeds even with a
        // zero limit.
        if (clock.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void runLoopFor(std::chrono::milliseconds span)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < span.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
}

int64_t singleShotDelay(std::chrono::milliseconds interval)
{
    QElapsedTimer clock;
    clock.start();
    int64_t firedAt = -1;
    QTimer::singleShot(interval, [&] { firedAt = clock.elapsed(); });
    waitUntil([&] { return firedAt >= 0; }, std::chrono::seconds(5));
    return firedAt;
}

uint16_t unusedTcpPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

}  // namespace ostrel::test
