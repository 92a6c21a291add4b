// SPDX-License-Identifier: GPL-3.0-or-later
// frmPropertiesPickFolders: the log folder picker's window over PickFolders: 99 numbered rows
// edited in place, each with a "..." button that opens the file chooser. Modal over its caller.
#pragma once

#include "DialogChoosers.h"
#include "PickFolders.h"

#include <QDialog>

class QTableWidget;

namespace ostrel::dialogs {

class frmPropertiesPickFolders final : public QDialog {
    Q_OBJECT
public:
    frmPropertiesPickFolders(PickFolders& model, DialogChoosers choosers, QWidget* parent);

    /// Shows it modally; the model's FolderList is the outcome ("" for Cancel).
    static std::string pick(DialogParts& parts, const DialogChoosers& choosers, QWidget* parent,
        const std::string& siteName, const std::string& folderList, const std::string& fileMask);

private:
    void rowsToModel();
    void modelToRows();
    void choose(int row);

    PickFolders& m_model;
    DialogChoosers m_choosers;
    QTableWidget* m_grid = nullptr;
};

}  // namespace ostrel::dialogs
