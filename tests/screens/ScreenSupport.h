// SPDX-License-Identifier: GPL-3.0-or-later
// What the screenshot programs share.
#pragma once

#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <filesystem>

namespace ostrel::test {

/// Lets the window finish drawing, then writes what it shows as a PNG; a file that cannot be
/// written is reported and the other shots go on.
inline void saveScreen(QWidget& window, const std::filesystem::path& file)
{
    QTest::qWait(300);
    if (!window.grab().save(QString::fromStdString(file.string())))
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
}

}  // namespace ostrel::test
