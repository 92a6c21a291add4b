// SPDX-License-Identifier: GPL-3.0-or-later
// See frmGroup.h.
#include "frmGroup.h"

#include "DialogWidgets.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace ostrel::dialogs {

// Shows the DNS group masks in a grid and writes them back on OK. The constructor loads the model
// for the visitor first, because the intro text, the rows and the row to edit are read from it
// while the widgets are built. Edits live in the grid until OK, when rowsToModel copies them and
// the model's btnOK decides whether the window closes; Cancel copies nothing back.
frmGroup::frmGroup(DnsGroupsParts parts, const std::optional<std::string>& visitorKey, QWidget* parent)
    : QDialog(parent), m_model(std::move(parts))
{
    setObjectName("frmGroup");
    // Closing deletes the object, so it has to be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("DNS Groups"));
    m_model.load(visitorKey);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(qs(m_model.intro()));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_grid = new QTableWidget(int(DNS_GROUP_ROWS), 2);
    m_grid->setObjectName("GridGroups");
    m_grid->setHorizontalHeaderLabels({tr("No"), tr("DNS Mask")});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 40);
    m_grid->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Each cell gets an item, since rowsToModel dereferences item(r, 1) unchecked. Row 0 shows
    // number 1, and its flags leave out editing so the number cannot be typed over.
    for (int r = 0; r < int(DNS_GROUP_ROWS); ++r) {
        auto* number = new QTableWidgetItem(QString::number(r + 1));
        number->setFlags(Qt::ItemIsEnabled);
        m_grid->setItem(r, 0, number);
        m_grid->setItem(r, 1, new QTableWidgetItem(qs(m_model.rows()[size_t(r)])));
    }
    auto* masks = new QLabel(tr("&DNS Masks: (Use Wildcards) Double-click to edit."));
    masks->setBuddy(m_grid);
    layout->addWidget(masks);
    layout->addWidget(m_grid, 1);
    auto* example = new QLabel(tr(DnsGroups::EXAMPLE));
    example->setWordWrap(true);
    layout->addWidget(example);

    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    buttons->addButton(tr("Help"), QDialogButtonBox::HelpRole)->setObjectName("btnHelp");
    // Enter ends the edit of a cell; it must not press OK before the cell's text is taken.
    for (QAbstractButton* button : buttons->buttons())
        static_cast<QPushButton*>(button)->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        rowsToModel();
        if (m_model.btnOK())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { m_model.btnHelp(); });
    resize(460, 480);

    if (const std::optional<size_t> row = m_model.editRow()) {
        // The visitor's host name, open for editing so the user can turn it into a mask.
        QTableWidgetItem* cell = m_grid->item(int(*row), 1);
        m_grid->setCurrentItem(cell);
        // A zero timer starts the edit once control is back in the event loop, after the
        // constructor has returned. With this as context, the call is dropped if the window is
        // destroyed first, so cell is not used after its grid is gone.
        QTimer::singleShot(0, this, [this, cell] { m_grid->editItem(cell); });
    }
}

void frmGroup::rowsToModel()
{
    for (int r = 0; r < int(DNS_GROUP_ROWS); ++r)
        m_model.rows()[size_t(r)] = m_grid->item(r, 1)->text().toStdString();
}

}  // namespace ostrel::dialogs
