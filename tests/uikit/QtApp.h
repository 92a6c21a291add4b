// SPDX-License-Identifier: GPL-3.0-or-later
// The one QApplication of the widget tests, made on first use on the offscreen platform so the
// tests need no display.
#pragma once

#include <gtest/gtest.h>

namespace ostrel::test {

void ensureQtApp();

/// Base of widget test fixtures: the application exists before any member is made.
class QtAppTest : public ::testing::Test {
protected:
    QtAppTest() { ensureQtApp(); }
};

}  // namespace ostrel::test
