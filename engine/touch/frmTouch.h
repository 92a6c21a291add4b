// SPDX-License-Identifier: GPL-3.0-or-later
// frmTouch: the site availability check. Once a minute its timer looks for sites with the check
// on whose time has come, and requests one page of each, one site after another, over HTTP(S).
// A failed request records exception 170 with the reason, the first success after failures 171;
// the program log gets the whole reason beside it (the exception's value holds 20 characters).
// Touches the site records' check fields only; the exceptions go through the given AddException.
#pragma once

#include "engine/net/CurlMulti.h"

#include "core/ProgramLog.h"
#include "core/settings/SiteTable.h"
#include "platform/Clock.h"
#include "values/Variant.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ostrel::engine {

/// Exception numbers of the check.
inline constexpr int16_t TOUCH_FAILED = 170;
inline constexpr int16_t TOUCH_RESUMED = 171;

/**
 * Owned by the wiring class; UI thread. A tick starts the due sites' checks in table order; each
 * request runs on the event loop and the next starts when it has its outcome, so only one site is
 * under check at a time and the tick itself never waits. Signal `checked` follows every outcome
 * (site, true on success), for the status of the wiring and for tests.
 */
class frmTouch : public QObject {
    Q_OBJECT
public:
    using AddException = std::function<bool(int32_t site, int16_t number, values::Date time,
        std::optional<values::Variant> value, std::string_view address, int32_t visitNo)>;

    static constexpr int TOUCH_TIMER_MS = 60000;
    /// A site is due at a tick within half a tick of its time: ticks come once a minute, a little
    /// early or late, and a check due at 12:05:00 must not wait for the tick after 12:05:00.
    static constexpr int64_t DUE_SLACK_S = TOUCH_TIMER_MS / 1000 / 2;

    frmTouch(core::SiteTable& sites, const platform::Clock& clock, core::ProgramLog& programLog,
        AddException addException, QObject* parent = nullptr);
    ~frmTouch() override;

    /// The once-a-minute timer; off until the wiring (or a site saved with the check on) starts it.
    QTimer& TouchTimer() { return m_timer; }
    void TouchTimer_Timer();

    /// The address requested for a site: its domain with "http://" in front unless it already
    /// names a scheme, one "/" and the page.
    static std::string touchAddress(const core::SiteRecord& site);

    /// A request that has not finished within `limit` fails (the default suits a slow server).
    void setTimeout(std::chrono::milliseconds limit) { m_timeout = limit; }
    /// The site under check; 0 when none.
    int32_t siteUnderCheck() const { return m_site; }
    /// Stops the request in progress and forgets the waiting ones, without outcomes.
    void stop();

signals:
    void checked(int32_t site, bool ok);

private:
    struct Request;
    void startNext();
    void finish(int32_t site, bool ok, const std::string& description);

    core::SiteTable& m_sites;
    const platform::Clock& m_clock;
    core::ProgramLog& m_programLog;
    AddException m_addException;
    CurlMulti m_curl;
    QTimer m_timer;
    std::chrono::milliseconds m_timeout{std::chrono::seconds(30)};
    std::deque<int32_t> m_waiting;
    std::unique_ptr<Request> m_request;
    int32_t m_site = 0;
};

}  // namespace ostrel::engine
