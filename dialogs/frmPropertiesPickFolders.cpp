// SPDX-License-Identifier: GPL-3.0-or-later
// See frmPropertiesPickFolders.h.
#include "frmPropertiesPickFolders.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ostrel::dialogs {

// Shows the folder rows of a PickFolders model in an editable grid and returns the resulting
// folder list to the caller. pick creates the model and the window and runs it modally. The grid
// and the model hold separate copies of the rows: rowsToModel must run before the model acts on
// them, and modelToRows after the model has changed them.
frmPropertiesPickFolders::frmPropertiesPickFolders(PickFolders& model, DialogChoosers choosers, QWidget* parent)
    : QDialog(parent), m_model(model), m_choosers(std::move(choosers))
{
    setObjectName("frmPropertiesPickFolders");
    setWindowTitle(QString::fromStdString(model.caption()));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Select The Log File Folders Used By This Site:")));
    m_grid = new QTableWidget(int(FOLDER_ROWS), 2);
    m_grid->setObjectName("Grid");
    m_grid->setHorizontalHeaderLabels({tr("No"), tr("Folder")});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 40);
    // Both cells of a row get an item here, since the copy functions use item(r, 1) without
    // testing for null.
    for (int r = 0; r < int(FOLDER_ROWS); ++r) {
        auto* number = new QTableWidgetItem(" " + QString::number(r + 1));
        number->setFlags(Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(r, 0, number);
        m_grid->setItem(r, 1, new QTableWidgetItem);
    }
    // The "..." of the current row's cell opens the chooser for that row.
    auto* choose = new QPushButton("...");
    choose->setObjectName("btnChoose");
    // With no current cell, currentRow() is -1 and the first row is used. The this-> is needed
    // because the local button hides the method of the same name.
    connect(choose, &QPushButton::clicked, this, [this] { this->choose(std::max(0, m_grid->currentRow())); });
    layout->addWidget(m_grid, 1);
    auto* buttons = new QDialogButtonBox;
    // The action role puts the button in the box without accepting or rejecting the dialog.
    buttons->addButton(choose, QDialogButtonBox::ActionRole);
    auto* help = buttons->addButton(tr("Help"), QDialogButtonBox::HelpRole);
    (void)help;
    auto* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    // Typed text reaches the model before btnOK looks at it; if that returns false, the window
    // stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        rowsToModel();
        if (m_model.btnOK())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    modelToRows();
    resize(520, 420);
}

void frmPropertiesPickFolders::rowsToModel()
{
    for (int r = 0; r < int(FOLDER_ROWS); ++r)
        m_model.rows()[size_t(r)] = m_grid->item(r, 1)->text().toStdString();
}

void frmPropertiesPickFolders::modelToRows()
{
    for (int r = 0; r < int(FOLDER_ROWS); ++r)
        m_grid->item(r, 1)->setText(QString::fromStdString(m_model.rows()[size_t(r)]));
}

void frmPropertiesPickFolders::choose(int row)
{
    if (!m_choosers.openFile)
        return;
    // Saves the typed rows first, because modelToRows below rewrites the whole column and would
    // otherwise wipe out edits.
    rowsToModel();
    // The model numbers folders from 1, so grid row 0 is passed as 1.
    const std::string file = m_choosers.openFile(
        this, "Select Log File Folder", m_model.chooserFilter(), m_model.chooserStart(size_t(row) + 1));
    m_model.fileChosen(size_t(row) + 1, file);
    modelToRows();
}

// The model is declared before the window, which refers to it, and so is destroyed after it. Any
// result other than Accepted calls btnCancel before the list is read.
std::string frmPropertiesPickFolders::pick(DialogParts& parts, const DialogChoosers& choosers, QWidget* parent,
    const std::string& siteName, const std::string& folderList, const std::string& fileMask)
{
    PickFolders model(parts, siteName, folderList, fileMask);
    frmPropertiesPickFolders window(model, choosers, parent);
    if (window.exec() != QDialog::Accepted)
        model.btnCancel();
    return model.FolderList();
}

}  // namespace ostrel::dialogs
