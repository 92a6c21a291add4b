// SPDX-License-Identifier: GPL-3.0-or-later
// frmWebColours: the web colours editor's window over WebColours: ten rows of label, "#RRGGBB"
// text, swatch and "..." button, then OK and Cancel. Modal over the options dialog.
#pragma once

#include "DialogChoosers.h"
#include "WebColours.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;

namespace ostrel::dialogs {

class frmWebColours final : public QDialog {
    Q_OBJECT
public:
    frmWebColours(WebColours& model, DialogChoosers choosers, QWidget* parent);

    /// Opens the editor modally; true when OK stored the colours into `settings`.
    static bool open(core::GlobalSettings& settings, const DialogChoosers& choosers, QWidget* parent);

private:
    void showSwatch(size_t row);

    WebColours& m_model;
    DialogChoosers m_choosers;
    std::array<QLineEdit*, WEB_COLOUR_ROWS> m_txtHEX{};
    std::array<QLabel*, WEB_COLOUR_ROWS> m_lblWebColour{};
};

}  // namespace ostrel::dialogs
