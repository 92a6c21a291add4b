// SPDX-License-Identifier: GPL-3.0-or-later
// The program-wide counters of all sites that the caption over the grids, the tray and the web
// pages show: visitors, alerts, spiders and exceptions since start and today. Plain data.
#pragma once

#include "values/Saturating.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace ostrel::core {

/**
 * "Total" counts since the program started, "Today" since the day change zeroed it. Each stops
 * at its largest value rather than wrapping. Owned by the wiring class; main thread only.
 */
struct ProgramCounters {
    int32_t AllVisitorsTotal = 0;
    int32_t AllVisitorsToday = 0;
    int32_t AllAlertsTotal = 0;
    int32_t AllAlertsToday = 0;
    int32_t AllSpidersTotal = 0;
    int32_t AllSpidersToday = 0;
    int32_t AllExceptionsTotal = 0;
    int32_t AllExceptionsToday = 0;

    void countVisitor() { raiseBoth(AllVisitorsTotal, AllVisitorsToday); }
    void countAlert() { raiseBoth(AllAlertsTotal, AllAlertsToday); }
    void countSpider() { raiseBoth(AllSpidersTotal, AllSpidersToday); }
    void countException() { raiseBoth(AllExceptionsTotal, AllExceptionsToday); }

    /// The day change: the "Today" counters start again from 0.
    void startDay()
    {
        AllVisitorsToday = 0;
        AllAlertsToday = 0;
        AllSpidersToday = 0;
        AllExceptionsToday = 0;
    }

    /// The day is counted again from its first line: its counts leave the totals too.
    void forgetDay()
    {
        for (auto [total, today] :
            {std::pair{&AllVisitorsTotal, &AllVisitorsToday}, std::pair{&AllAlertsTotal, &AllAlertsToday},
                std::pair{&AllSpidersTotal, &AllSpidersToday}, std::pair{&AllExceptionsTotal, &AllExceptionsToday}}) {
            *total = std::max(0, *total - *today);
            *today = 0;
        }
    }

private:
    static void raiseBoth(int32_t& total, int32_t& today)
    {
        values::raiseCounter(total);
        values::raiseCounter(today);
    }
};

}  // namespace ostrel::core
