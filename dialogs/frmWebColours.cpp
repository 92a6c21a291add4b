// SPDX-License-Identifier: GPL-3.0-or-later
// See frmWebColours.h.
#include "frmWebColours.h"

#include "DialogWidgets.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel::dialogs {

// Edits the web colours through a WebColours model, keeping the text box, swatch and model entry
// of a row in step whether the user types a value or picks one. The model must be loaded before
// the window is constructed, because the constructor fills the rows from it, and must outlive the
// window, which holds it by reference; open() sees to both. OK calls the model's btnOK() before
// accepting, while Cancel just rejects.
frmWebColours::frmWebColours(WebColours& model, DialogChoosers choosers, QWidget* parent)
    : QDialog(parent), m_model(model), m_choosers(std::move(choosers))
{
    setObjectName("frmWebColours");
    setWindowTitle(tr("Web Access Colors"));
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QGridLayout;
    layout->addLayout(rows);
    for (size_t row = 0; row < WEB_COLOUR_ROWS; ++row) {
        const QString index = QString::number(row);
        auto* text = lineEdit("txtHEX");
        text->setProperty("index", int(row));
        // Seven characters are "#" and six hex digits.
        text->setMaxLength(7);
        text->setText(qs(m_model.text(row)));
        auto* swatch = new QLabel;
        swatch->setObjectName("lblWebColour" + index);
        swatch->setAutoFillBackground(true);
        swatch->setFrameShape(QFrame::Box);
        swatch->setMinimumSize(48, 20);
        auto* change = new QPushButton("...");
        change->setObjectName("btnColourChange" + index);
        change->setFixedWidth(32);
        auto* label = new QLabel(tr(WEB_COLOUR_ROWS_TABLE[row].label));
        label->setBuddy(text);
        rows->addWidget(label, int(row), 0);
        rows->addWidget(text, int(row), 1);
        rows->addWidget(swatch, int(row), 2);
        rows->addWidget(change, int(row), 3);
        m_txtHEX[row] = text;
        m_lblWebColour[row] = swatch;
        text->setObjectName("txtHEX" + index);

        // textEdited fires for the user's typing but not for setText(), so correcting the text
        // below does not call this handler again.
        connect(text, &QLineEdit::textEdited, this, [this, row](const QString& typed) {
            // The key filter: capitals, and nothing that sorts after "F".
            const std::string kept = filterHexText(typed.toStdString());
            if (kept != typed.toStdString()) {
                // setText() moves the cursor to the end, so its place is saved and put back,
                // capped at the new length. Typing G after "#12" gives cursor 4; the G is dropped,
                // the text has 3 characters, and the cursor lands at 3.
                const int cursor = m_txtHEX[row]->cursorPosition();
                m_txtHEX[row]->setText(qs(kept));
                m_txtHEX[row]->setCursorPosition(std::min(cursor, int(kept.size())));
            }
            m_model.setText(row, kept);
            showSwatch(row);
        });
        connect(change, &QPushButton::clicked, this, [this, row] {
            if (!m_choosers.colour)
                return;
            m_model.colourChosen(row, m_choosers.colour(this, "Color", m_model.swatch(row)));
            m_txtHEX[row]->setText(qs(m_model.text(row)));
            showSwatch(row);
        });
        showSwatch(row);
    }

    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_model.btnOK();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void frmWebColours::showSwatch(size_t row)
{
    const int32_t colour = m_model.swatch(row);
    QPalette palette = m_lblWebColour[row]->palette();
    // Red is in the lowest byte, then green, then blue: 0x0080FF gives red 255, green 128, blue 0.
    // The label paints this colour because its background auto-fill is on.
    palette.setColor(QPalette::Window, QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff));
    m_lblWebColour[row]->setPalette(palette);
}

bool frmWebColours::open(core::GlobalSettings& settings, const DialogChoosers& choosers, QWidget* parent)
{
    WebColours model(settings);
    model.Load();
    frmWebColours window(model, choosers, parent);
    return window.exec() == QDialog::Accepted;
}

}  // namespace ostrel::dialogs
