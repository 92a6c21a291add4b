// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's layer writing the fixture day from a program of its own (monitor_writer) while
// the viewer reads, and the check that what the viewer lists is whole records.
#pragma once

#include "ViewerFixture.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <QProcess>

#include <regex>
#include <string>

namespace ostrel::test {

/// Starts monitor_writer writing `visits` visits of the fixture day into the install's tables and
/// waits until it has begun.
inline ::testing::AssertionResult startWriter(QProcess& writer, const ViewerInstall& install, int visits)
{
    writer.start(MONITOR_WRITER,
        {QString::fromStdString(install.dataFolder().string()), QString::fromStdString(install.machine.path().string()),
            QString::fromStdString(install.user.path().string()), QString::number(visits), "20240309"});
    if (writer.waitForReadyRead(30000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the writer did not start: " << writer.readAllStandardError().toStdString();
}

/// Every data row complete: an address as row data (where the list keeps one), a number, a name
/// and a time in their cells.
inline void expectWholeRows(
    const core::Grid& grid, int numberCol, int nameCol, int timeCol, const std::regex& time, bool rowData = true)
{
    for (int row = 1; row < grid.rowCount(); ++row) {
        if (rowData) {
            EXPECT_FALSE(values::trim(grid.rowData(row)).empty()) << row;
        }
        EXPECT_GT(values::Val(grid.text(row, numberCol)), 0) << row;
        EXPECT_FALSE(grid.text(row, nameCol).empty()) << row;
        EXPECT_TRUE(std::regex_match(grid.text(row, timeCol), time)) << row << ": " << grid.text(row, timeCol);
    }
}

}  // namespace ostrel::test
