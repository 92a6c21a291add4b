// SPDX-License-Identifier: GPL-3.0-or-later
// See WizardFrame.h.
#include "WizardFrame.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace ostrel::uikit {

// Builds the parts the wizard windows share and copies the state of a WizardPages onto them. The
// caller keeps the buttons that addWizardButtons() returns, connects their clicks itself and hands
// them to showWizardPages() after a change.
QLabel* wrappedLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

void addWizardHeader(QBoxLayout* layout, const QString& title, const QString& line)
{
    // The label is given markup, so a title such as "A<B" must be escaped to show as it is
    // written.
    layout->addWidget(new QLabel("<b>" + title.toHtmlEscaped() + "</b>"));
    layout->addWidget(wrappedLabel(line));
}

WizardButtons addWizardButtons(QBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    WizardButtons buttons{new QPushButton(QObject::tr("Back")), new QPushButton(QObject::tr("Next")),
        new QPushButton(QObject::tr("Cancel"))};
    row->addWidget(buttons.back);
    row->addWidget(buttons.next);
    row->addWidget(buttons.cancel);
    layout->addLayout(row);
    return buttons;
}

void showWizardPages(const core::WizardPages& pages, QStackedWidget* stack, const WizardButtons& buttons)
{
    // Pages count from 1 and the stack from 0: page 1 is index 0.
    stack->setCurrentIndex(pages.page - 1);
    buttons.back->setEnabled(pages.backEnabled);
    buttons.next->setEnabled(pages.nextEnabled);
    buttons.next->setText(QString::fromStdString(pages.nextCaption));
}

}  // namespace ostrel::uikit
