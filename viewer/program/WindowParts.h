// SPDX-License-Identifier: GPL-3.0-or-later
// The parts the viewer's windows share: the coloured header strip at the top (the name of what is
// shown on the left, its description on the right; the windows add their own pictures), the date
// field of their tool bands and the wiring of those bands.
#pragma once

#include "values/Date.h"

#include <QDate>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class QDateEdit;
class QFrame;
class QHBoxLayout;
class QLabel;
class QWidget;

namespace ostrel::uikit {
class BandControl;
struct BandSpec;
}  // namespace ostrel::uikit

namespace ostrel::viewer {

struct HeaderStrip {
    QFrame* frame;        ///< "Picture1"
    QHBoxLayout* layout;  ///< name, then description; a window may append more
    QLabel* name;         ///< "lblAdminObjectName", bold and `scale` times the window's font
    QLabel* desc;         ///< "lblAdminObjectDesc", right-aligned
};

HeaderStrip makeHeaderStrip(QWidget* parent, double scale);

/// The date field of a window's tool bands: a calendar pop-up, shown day/month/year.
QDateEdit* makeDateField(QWidget* parent, const char* objectName);

/// The day of a date, as the date field shows it, and back (nullopt for a day the system cannot hold).
inline QDate toQDate(values::Date date) { return QDate(date.year(), date.month(), date.day()); }
inline std::optional<values::Date> fromQDate(const QDate& date)
{
    return values::Date::fromParts(date.year(), date.month(), date.day());
}

/// Adds the window's bands with every tool given its command, clicks going to `runTool`, and the
/// named tool bars showing their captions only.
void addCommandBands(uikit::BandControl& bands, const std::vector<uikit::BandSpec>& specs,
    std::initializer_list<const char*> textOnly, std::function<void(const std::string&)> runTool);

}  // namespace ostrel::viewer
