// SPDX-License-Identifier: GPL-3.0-or-later
// The small widget makers the site dialogs' windows share: named line edits and check boxes, and
// the text conversion at the Qt boundary.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QString>

#include <string>

namespace ostrel::dialogs {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }
inline std::string ss(const QLineEdit* edit) { return edit->text().toStdString(); }

/// A line edit named as the window's control; a password box shows "*" for each character.
inline QLineEdit* lineEdit(const char* name, bool password = false)
{
    auto* line = new QLineEdit;
    line->setObjectName(name);
    if (password)
        line->setEchoMode(QLineEdit::Password);
    return line;
}

inline QCheckBox* checkBox(const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    return box;
}

}  // namespace ostrel::dialogs
