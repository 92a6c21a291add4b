// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer windows' header strip; see HeaderStrip.h.
#include "HeaderStrip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace ostrel::viewer {

HeaderStrip makeHeaderStrip(QWidget* parent, double scale)
{
    auto* header = new QFrame(parent);
    header->setObjectName("Picture1");
    // A band of its own colour, as the header strip of the system's windows; a style sheet, since
    // a toolbar that hosts it paints its children with its own palette.
    header->setStyleSheet("QFrame#Picture1 { background: #334d80; border: 1px solid #1d2d4d; }"
                          "QFrame#Picture1 QLabel { color: white; background: transparent; }");
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* name = new QLabel(header);
    name->setObjectName("lblAdminObjectName");
    QFont big = name->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * scale);
    name->setFont(big);
    auto* desc = new QLabel(header);
    desc->setObjectName("lblAdminObjectDesc");
    desc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(name, 1);
    layout->addWidget(desc);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return {header, layout, name, desc};
}

}  // namespace ostrel::viewer
