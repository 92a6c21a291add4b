// SPDX-License-Identifier: GPL-3.0-or-later
// The log-in's worker thread; see SqlLoginWorker.h.
#include "SqlLoginWorker.h"

#include <QMetaObject>

namespace ostrel::dialogs {

// Runs one log-in at a time on a std::thread: start raises the busy flag and keeps the callback,
// the thread runs m_login and queues the outcome, and onFinished lowers the flag, joins the thread
// and calls back.
SqlLoginWorker::SqlLoginWorker(QObject* parent) : SqlLoginWorker(loginAndOut, parent) {}

SqlLoginWorker::SqlLoginWorker(Login login, QObject* parent) : QObject(parent), m_login(std::move(login)) {}

SqlLoginWorker::~SqlLoginWorker()
{
    // The queued hand-back dies with this object once the thread has ended.
    if (m_thread.joinable())
        m_thread.join();
}

bool SqlLoginWorker::start(SqlLoginTarget target, Done done)
{
    if (m_busy)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_busy = true;
    m_done = std::move(done);
    m_thread = std::thread([this, target = std::move(target)] {
        SqlLoginOutcome outcome = m_login(target);
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome)] { onFinished(outcome); }, Qt::QueuedConnection);
    });
    return true;
}

void SqlLoginWorker::onFinished(const SqlLoginOutcome& outcome)
{
    m_busy = false;
    if (m_thread.joinable())
        m_thread.join();
    // Moving the callback out first, with the flag lowered and the thread joined, lets done call
    // start again without its new callback being cleared.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(outcome);
}

}  // namespace ostrel::dialogs
