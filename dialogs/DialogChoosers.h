// SPDX-License-Identifier: GPL-3.0-or-later
// DialogChoosers: the file and colour choosers the site dialogs open, behind two functions so a
// test can answer them; the default ones are Qt's own dialogs. Also the one conversion of the
// system's filter texts ("Name|*.x|Other|*.y|") into Qt's.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace ostrel::dialogs {

struct DialogChoosers {
    /// A file to open: the chosen path, "" when cancelled.
    std::function<std::string(
        QWidget* parent, const std::string& title, const std::string& filter, const std::string& start)>
        openFile;
    /// A colour (0x00BBGGRR) starting at `start`; nullopt when cancelled.
    std::function<std::optional<int32_t>(QWidget* parent, const std::string& title, int32_t start)> colour;
};

/// Qt's file and colour dialogs.
DialogChoosers qtChoosers();

/// "GIF Files|*.gif|JPEG Files|*.jpg|" as "GIF Files (*.gif);;JPEG Files (*.jpg)".
QString qtFilter(const std::string& filter);

}  // namespace ostrel::dialogs
