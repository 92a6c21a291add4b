// SPDX-License-Identifier: GPL-3.0-or-later
// Main of the test executables that use Qt: the same temporary stores as TestMain.cpp, plus the
// QCoreApplication whose event loop sockets, timers and libcurl run on.
#include "TestEnvironment.h"

#include "platform/ThreadsAtExit.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ostrel::platform::awaitOtherThreadsAtExit();
    ::testing::InitGoogleTest(&argc, argv);
    ostrel::test::TempDir root;
    ostrel::test::prepareTestProcess(root);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
