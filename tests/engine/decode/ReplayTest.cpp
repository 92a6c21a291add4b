// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecoderFixture.h"

#include "core/visits/VisitTables.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace ostrel::test {
namespace {

using Strings = std::vector<std::string>;

/// Runs a program to its end; its standard output, or "" with a test failure.
std::string run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished() returns false both when the program can't be started and when 120000 ms
    // pass. The exit code means something only after a normal exit, so it is tested last.
    // ADD_FAILURE() doesn't stop the test: the caller carries on with "".
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput().toStdString();
}

/// A day of the project's generated traffic, written to `file`.
void generate(const std::string& format, const std::filesystem::path& file, int visitors = 40, int seed = 7)
{
    // The output is dropped because run() has already recorded a failure. With the default seed
    // and visitor count, calls that differ only in format ask for the same day, which is what
    // CrossFormat relies on.
    run("/usr/bin/python3",
        {OSTREL_LOGGEN, QString::fromStdString(format), "--seed", QString::number(seed), "--visitors",
            QString::number(visitors), "--out", QString::fromStdString(file.string())});
}

// Each name is both the --type argument and the base name of the fixture pair: "w3c" replays
// w3c.log and is compared with w3c.txt. A new entry therefore needs both files.
constexpr const char* FORMATS[] = {"w3c", "iis", "ncsa", "proxy", "firewall", "isa"};

TEST(Replay, GoldenDaysOfEveryFormat)
{
    for (const char* format : FORMATS) {
        const std::string base = std::string(OSTREL_FIXTURES) + "/replay/" + format;
        const std::string output = run(OSTREL_REPLAY, {"--type", format, QString::fromStdString(base + ".log")});
        // The first line that differs says more than two whole days.
        std::istringstream got(output), expected(TempDir::read(base + ".txt"));
        std::string gotLine, expectedLine;
        for (int line = 1; std::getline(expected, expectedLine); ++line) {
            // The expected file drives the loop, so output that stops early shows up as an empty
            // gotLine against the next expected text.
            std::getline(got, gotLine);
            if (gotLine != expectedLine) {
                ADD_FAILURE() << format << " line " << line << "\n  got:      " << gotLine
                              << "\n  expected: " << expectedLine;
                // Leaves only the line loop, so one differing format doesn't hide the results of
                // the next.
                break;
            }
        }
        // The loop ends with the expected lines, so surplus output is noticed only here. After a
        // break the unread rest also counts as surplus, so the first failure is the one to read.
        EXPECT_FALSE(std::getline(got, gotLine)) << format << " has more lines: " << gotLine;
    }
}

TEST(Replay, TheGeneratorRepeatsItsDay)
{
    TempDir folder;
    generate("ncsa", folder / "a.log");
    generate("ncsa", folder / "b.log");
    EXPECT_EQ(TempDir::read(folder / "a.log"), TempDir::read(folder / "b.log"));
}

struct CrossFormat : ::testing::Test, DecoderFixture {
    /// What a day leaves in the tables, without what the formats log differently (agents, so
    /// browsers and spiders; methods, so PUT, DELETE and the hack score).
    Strings outcome(const std::string& format, int16_t type, bool includeQuery = false)
    {
        generate(format, folder / (format + ".log"));
        open(type, includeQuery);
        EXPECT_TRUE(monitor->scanFile(folder / (format + ".log")));
        // The rows of the pages grid carry the page with its query.
        Strings result;
        // The grid is read between scanFile() and finish(), the tables after finish(). Keep that
        // order when adding a source.
        const core::Grid& pages = monitor->grids().pageGrid;
        for (int row = pages.fixedRows(); row < pages.rowCount(); ++row)
            result.push_back("grid " + pages.text(row, 1));
        monitor->finish();
        namespace T = core::VisitTables;
        // The listed columns are the ones left out of the comparison, not the ones fetched.
        for (auto line : monitor->records(T::Visitor, {"DNS", "Browser", "Spider", "SpiderT", "HackCount"}))
            result.push_back("visitor " + line);
        for (auto line : monitor->records(T::Visits, {"Browser", "Spider", "SpiderT", "HackRaised", "Referrer"}))
            result.push_back("visit " + line);
        for (auto line : monitor->records(T::Pages))
            result.push_back("page " + line);
        for (auto line : monitor->records(T::Downloads))
            result.push_back("download " + line);
        const std::set<std::string> agentOrMethod = {"162", "163", "165", "900", "902"};
        // The two lists are matched by index, so both must come from the same table in the same
        // row order.
        const Strings numbers = column(T::Exceptions, "Number");
        const Strings exceptions = monitor->records(T::Exceptions);
        for (size_t i = 0; i < exceptions.size(); ++i)
            if (!agentOrMethod.contains(numbers[i]))
                result.push_back("exception " + exceptions[i]);
        // Sorting makes the result independent of row order. Duplicates stay, so a row counted
        // twice still makes two formats differ.
        std::sort(result.begin(), result.end());
        return result;
    }
};

TEST_F(CrossFormat, OneDayCountsTheSameInEveryWebServerFormat)
{
    // 2026-12-17, issue 28: the same requests gave other visits and pages per format.
    const Strings w3c = outcome("w3c", 0);
    // Two empty days would compare equal, so a day with real content is required first.
    ASSERT_GT(w3c.size(), 200u);
    // Takes its list by value, so w3c itself keeps its grid rows for the second comparison.
    const auto withoutGrid = [](Strings lines) {
        std::erase_if(lines, [](const std::string& line) { return line.starts_with("grid "); });
        return lines;
    };
    EXPECT_EQ(withoutGrid(outcome("iis", 1)), withoutGrid(w3c));
    EXPECT_EQ(withoutGrid(outcome("ncsa", 2)), withoutGrid(w3c));
}

TEST_F(CrossFormat, QueriesAreKeptAlikeWhenIncluded)
{
    const Strings w3c = outcome("w3c", 0, true);
    EXPECT_EQ(outcome("ncsa", 2, true), w3c);
    // Equality alone would also hold if both formats dropped the query, so at least one line must
    // really end with it.
    EXPECT_TRUE(std::any_of(w3c.begin(), w3c.end(), [](const std::string& line) { return line.ends_with("?id=7"); }));
}

}  // namespace
}  // namespace ostrel::test
