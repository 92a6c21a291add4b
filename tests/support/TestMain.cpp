// SPDX-License-Identifier: GPL-3.0-or-later
// Main of every test executable without Qt: gives the process its own temporary program folder,
// machine store and user store before any test runs, so nothing reads or writes a real home or
// /etc.
#include "TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ostrel::test::TempDir root;
    ostrel::test::prepareTestProcess(root);
    return RUN_ALL_TESTS();
}
