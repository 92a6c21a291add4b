// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture day of the day-list and live-view tests, written through the monitor's layer.
#pragma once

#include "ViewerFixture.h"

namespace ostrel::test {

/// Site "alpha" on the fixture day: five visits of people (one returning, two alerts, one named
/// hacker, one named visitor), one spider, two exceptions, and a day summary; at noon two of the
/// visits and a spider's are still in progress. Beside it: a visit and an exception of "alpha2"
/// the same day and a visit of "alpha" the day before that the monitor never closed.
inline void writeFixtureDay(MonitorWriter& m)
{
    // clang-format off
    m.visit({.site = "alpha", .ip = "10.0.0.2", .start = at(8, 30), .dns = "host2.example", .alertNo = 2, .ended = true});
    m.visit({.site = "alpha", .ip = "10.0.0.1", .start = at(9, 0), .dns = "host1.example",
             .referrer = "http://search.example/q?x", .country = "GB", .ended = true, .pages = {{"/a.htm", 60}}});
    m.visit({.site = "alpha", .ip = "10.0.0.4", .start = at(9, 30), .dns = "host4.example", .ended = true});
    m.visit({.site = "alpha", .ip = "10.0.0.3", .start = at(10, 0), .dns = "host3.example", .hack = true, .ended = true});
    m.visit({.site = "alpha", .ip = "10.0.0.1", .start = at(11, 0), .dns = "host1.example", .alertNo = 1});
    m.visit({.site = "alpha", .ip = "10.0.0.7", .start = at(11, 30), .dns = "host7.example", .browser = "NS4",
             .pages = {{"/b.htm", 120}}});
    m.visit({.site = "alpha", .ip = "66.249.0.1", .start = at(7, 0), .dns = "crawl.google.example",
             .browser = "Mozilla", .spider = "Google", .ended = true});
    m.visit({.site = "alpha", .ip = "66.249.0.2", .start = at(11, 10), .dns = "crawl2.google.example",
             .browser = "Mozilla", .spider = "Google"});
    m.visit({.site = "alpha2", .ip = "10.0.0.9", .start = at(9, 15), .dns = "other.example"});
    m.visit({.site = "alpha", .ip = "10.0.0.5", .start = at(23, 0).addDays(-1), .dns = "yesterday.example"});
    // clang-format on
    m.friendlyName("10.0.0.4", "Carol");
    m.friendlyName("10.0.0.3", "Boss");
    m.exception("alpha", 404, at(9, 5), values::Variant("/missing.htm"), "10.0.0.1", 1);
    m.exception("alpha", 122, at(6, 0), values::Variant(std::string()), "", 0);
    m.exception("alpha2", 404, at(9, 6), values::Variant("/other.htm"), "10.0.0.9", 1);
    m.daySummary("alpha", fixtureDay(), 8, 2, 2, 2);
    m.commit();
}

/// The fixture day written, the viewer started over it and the day-lists model of "alpha".
class DayListsFixture : public ViewerTest {
protected:
    void SetUp() override
    {
        prepareInstall();
        writeFixtureDay(*monitor());
        viewer = startViewer();
        ASSERT_TRUE(viewer->database());
        lists = dayLists(*viewer);
    }

    std::unique_ptr<viewer::ViewerProgram> viewer;
    std::unique_ptr<viewer::DayLists> lists;
};

}  // namespace ostrel::test
