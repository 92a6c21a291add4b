// SPDX-License-Identifier: GPL-3.0-or-later
// A monitor over one site of a given log type for the decoder's tests, with helpers that write a
// W3C line and read back what the tables hold.
#pragma once

#include "ReplayMonitor.h"

#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace ostrel::test {

struct DecoderFixture {
    static values::Date day() { return *values::Date::fromParts(2024, 3, 9); }

    tools::ReplayMonitor& open(int16_t type, bool includeQuery = false)
    {
        tools::ReplaySite site;
        site.Type = type;
        site.IncludeQuery = includeQuery;
        monitor = std::make_unique<tools::ReplayMonitor>(folder.path() / std::to_string(++opened), day(), site);
        return *monitor;
    }

    /// A W3C monitor with the header every w3c() line follows.
    tools::ReplayMonitor& openW3c()
    {
        open(0).feedLine("#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status cs(User-Agent) "
                         "cs(Referer)");
        return *monitor;
    }

    static std::string w3c(const std::string& time, const std::string& ip, const std::string& page, int status = 200,
        const std::string& method = "GET", const std::string& agent = "Mozilla/4.0+(compatible;+MSIE+6.0;+Windows)",
        const std::string& query = "-")
    {
        return "2024-03-09 " + time + " " + ip + " " + method + " " + page + " " + query + " " +
            std::to_string(status) + " " + agent + " -";
    }

    /// One field ("Number", "Page") of each record of the table, in the table's order.
    std::vector<std::string> column(const core::VisitTableDef& table, const std::string& name)
    {
        std::vector<std::string> values;
        for (const std::string& line : monitor->records(table)) {
            const std::string key = name + "=";
            size_t at = line.starts_with(key) ? 0 : line.find(" " + key);
            if (at == std::string::npos)
                continue;
            at += line.starts_with(key) && at == 0 ? key.size() : key.size() + 1;
            // Values may hold blanks: a value runs to the next " Name=" pair.
            size_t end = at;
            while (end < line.size()) {
                const size_t blank = line.find(' ', end);
                if (blank == std::string::npos) {
                    end = line.size();
                    break;
                }
                const size_t equals = line.find('=', blank);
                const size_t nextBlank = line.find(' ', blank + 1);
                if (equals != std::string::npos && (nextBlank == std::string::npos || equals < nextBlank)) {
                    end = blank;
                    break;
                }
                end = blank + 1;
            }
            values.push_back(line.substr(at, end - at));
        }
        return values;
    }

    TempDir folder;
    int opened = 0;
    std::unique_ptr<tools::ReplayMonitor> monitor;
};

}  // namespace ostrel::test
