// SPDX-License-Identifier: GPL-3.0-or-later
// Main of the test executables that show widgets: the same temporary stores as TestMain.cpp,
// plus a QApplication on the offscreen platform, so widget tests need no display. (Set
// QT_QPA_PLATFORM to watch them on a real or virtual display instead.)
#include "TestEnvironment.h"

#include "platform/ThreadsAtExit.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ostrel::platform::awaitOtherThreadsAtExit();
    ::testing::InitGoogleTest(&argc, argv);
    ostrel::test::TempDir root;
    ostrel::test::prepareTestProcess(root);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
