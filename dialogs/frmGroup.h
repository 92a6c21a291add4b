// SPDX-License-Identifier: GPL-3.0-or-later
// frmGroup: the DNS group window over DnsGroups: 50 numbered mask rows edited in place. Modeless
// and owned by the main window; deletes itself when closed.
#pragma once

#include "DnsGroups.h"

#include <QDialog>

class QTableWidget;

namespace ostrel::dialogs {

class frmGroup final : public QDialog {
    Q_OBJECT
public:
    /// The form is loaded for `visitorKey` (none for the list alone) before the window is built.
    frmGroup(DnsGroupsParts parts, const std::optional<std::string>& visitorKey, QWidget* parent);

private:
    void rowsToModel();

    DnsGroups m_model;
    QTableWidget* m_grid = nullptr;
};

}  // namespace ostrel::dialogs
