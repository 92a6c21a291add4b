// SPDX-License-Identifier: GPL-3.0-or-later
// frmKnownVisitor: the known-visitor window over KnownVisitor: the address, its host name and the
// friendly name to store. Modeless and owned by the main window; deletes itself when closed.
#pragma once

#include "KnownVisitor.h"

#include <QDialog>

class QLineEdit;

namespace ostrel::dialogs {

class frmKnownVisitor final : public QDialog {
    Q_OBJECT
public:
    /// The form is loaded for `visitorKey` before the window is built.
    frmKnownVisitor(KnownVisitorParts parts, const std::string& visitorKey, QWidget* parent);

private:
    KnownVisitor m_model;
    QLineEdit* m_name = nullptr;
};

}  // namespace ostrel::dialogs
