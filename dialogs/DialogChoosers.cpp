// SPDX-License-Identifier: GPL-3.0-or-later
// See DialogChoosers.h.
#include "DialogChoosers.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QStringList>

namespace ostrel::dialogs {

// Splits the filter at the bars and joins each name with its patterns in Qt's form. Patterns are
// parted by blanks there, so "*.gif;*.jpg" becomes "*.gif *.jpg".
QString qtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    // Needs a full pair: the empty piece after a closing bar has no partner and is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

DialogChoosers qtChoosers()
{
    DialogChoosers choosers;
    choosers.openFile = [](QWidget* parent, const std::string& title, const std::string& filter,
                            const std::string& start) {
        return QFileDialog::getOpenFileName(
            parent, QString::fromStdString(title), QString::fromStdString(start), qtFilter(filter))
            .toStdString();
    };
    choosers.colour = [](QWidget* parent, const std::string& title, int32_t start) -> std::optional<int32_t> {
        // The system keeps colours as 0x00BBGGRR.
        const QColor initial(start & 0xff, (start >> 8) & 0xff, (start >> 16) & 0xff);
        const QColor chosen = QColorDialog::getColor(initial, parent, QString::fromStdString(title));
        // Qt returns an invalid colour on cancel, which keeps a cancel distinct from black, a real
        // choice of 0.
        if (!chosen.isValid())
            return std::nullopt;
        // Packs red lowest, the reverse of the unpacking above: red 0, green 128, blue 255 gives
        // 0x00FF8000.
        return int32_t(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    };
    return choosers;
}

}  // namespace ostrel::dialogs
