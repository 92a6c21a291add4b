// SPDX-License-Identifier: GPL-3.0-or-later
// The parts the viewer's windows share; see WindowParts.h.
#include "WindowParts.h"

#include "uikit/BandControl.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>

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
    // The texts give way to the lists beside the strip rather than hold the window wide.
    name->setMinimumWidth(1);
    desc->setMinimumWidth(1);
    layout->addWidget(name, 1);
    layout->addWidget(desc);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return {header, layout, name, desc};
}

QDateEdit* makeDateField(QWidget* parent, const char* objectName)
{
    auto* date = new QDateEdit(parent);
    date->setObjectName(objectName);
    date->setCalendarPopup(true);
    date->setDisplayFormat("dd/MM/yyyy");
    // A date being typed is no date yet: each keystroke would start a load that takes the focus
    // away. The change is told when the editing ends (Enter, leaving the field) or a day is picked
    // from the calendar.
    date->setKeyboardTracking(false);
    return date;
}

void addCommandBands(uikit::BandControl& bands, const std::vector<uikit::BandSpec>& specs,
    std::initializer_list<const char*> textOnly, std::function<void(const std::string&)> runTool)
{
    bands.addBands(specs);
    for (const std::string& name : bands.toolNames())
        bands.setCommand(name);
    for (const char* band : textOnly) {
        if (auto* bar = qobject_cast<QToolBar*>(bands.band(band)))
            bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    QObject::connect(&bands, &uikit::BandControl::toolClicked, &bands,
        [runTool = std::move(runTool)](const QString& name) { runTool(name.toStdString()); });
}

}  // namespace ostrel::viewer
