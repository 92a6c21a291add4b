// SPDX-License-Identifier: GPL-3.0-or-later
// SqlLoginWorker: runs one SqlLogin at a time on a thread of its own and hands the outcome back on
// the UI thread's event loop, so a server that is slow to answer never stops the window. The
// thread touches nothing but its own copy of the target.
#pragma once

#include "SqlLogin.h"

#include <QObject>

#include <functional>
#include <thread>

namespace ostrel::dialogs {

/**
 * Owned on the UI thread. `start` refuses (returns false) while a log-in runs; `done` is called
 * on the UI thread with the outcome, never after the worker is destroyed (the destructor waits
 * for a running log-in, which its time-out bounds).
 */
class SqlLoginWorker : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const SqlLoginOutcome&)>;
    using Login = std::function<SqlLoginOutcome(const SqlLoginTarget&)>;

    explicit SqlLoginWorker(QObject* parent = nullptr);
    /// For tests: what runs on the thread in place of the real log-in.
    SqlLoginWorker(Login login, QObject* parent);
    ~SqlLoginWorker() override;

    bool start(SqlLoginTarget target, Done done);
    bool busy() const { return m_busy; }

private:
    void onFinished(const SqlLoginOutcome& outcome);

    Login m_login;
    std::thread m_thread;
    Done m_done;
    bool m_busy = false;
};

}  // namespace ostrel::dialogs
