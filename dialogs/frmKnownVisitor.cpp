// SPDX-License-Identifier: GPL-3.0-or-later
// See frmKnownVisitor.h.
#include "frmKnownVisitor.h"

#include "DialogWidgets.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel::dialogs {

// Lets the user give a visitor a friendly name. The model is loaded before the widgets are built,
// as the labels and the name field are filled from it. On OK the field's text goes into the model
// and btnOK runs; Cancel leaves the model as loaded.
frmKnownVisitor::frmKnownVisitor(KnownVisitorParts parts, const std::string& visitorKey, QWidget* parent)
    : QDialog(parent), m_model(std::move(parts))
{
    setObjectName("frmKnownVisitor");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Known Visitor"));
    m_model.load(visitorKey);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* ip = new QLabel(qs(m_model.lblIP()));
    ip->setObjectName("lblIP");
    // Selectable by mouse so that the address can be copied.
    ip->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* dns = new QLabel(qs(m_model.lblDNS()));
    dns->setObjectName("lblDNS");
    dns->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(tr("IP Address:"), ip);
    form->addRow(tr("DNS:"), dns);
    layout->addLayout(form);

    m_name = lineEdit("txtName");
    // The Visitor table's Name field holds 25 bytes; a longer name cannot be typed.
    m_name->setMaxLength(int(KnownVisitor::NAME_WIDTH));
    // Set after the limit, so a loaded name longer than NAME_WIDTH is cut as well.
    m_name->setText(qs(m_model.txtName));
    auto* prompt = new QLabel(tr("&Enter Your Friendly Name For This Visitor:"));
    prompt->setBuddy(m_name);
    layout->addWidget(prompt);
    layout->addWidget(m_name);

    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // btnOK takes no argument, so the typed name must be in the model first; the window then
        // closes unconditionally.
        m_model.txtName = ss(m_name);
        m_model.btnOK();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(360, sizeHint().height());
}

}  // namespace ostrel::dialogs
