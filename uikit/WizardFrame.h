// SPDX-License-Identifier: GPL-3.0-or-later
// WizardFrame: what the wizard windows of the companions share: the header band (a bold title and
// a line), the row of Back, Next and Cancel buttons, and showing a headless WizardPages on the page
// stack and the buttons. The windows add their own pages.
#pragma once

#include "core/WizardPages.h"

#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace ostrel::uikit {

/// A label that wraps its text.
QLabel* wrappedLabel(const QString& text);

/// Adds the header band: the title in bold and the line below it.
void addWizardHeader(QBoxLayout* layout, const QString& title, const QString& line);

struct WizardButtons {
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QPushButton* cancel = nullptr;
};

/// Adds the right-aligned Back, Next and Cancel row.
WizardButtons addWizardButtons(QBoxLayout* layout);

/// Shows the page (numbered from 1) and the state of Back and Next.
void showWizardPages(const core::WizardPages& pages, QStackedWidget* stack, const WizardButtons& buttons);

}  // namespace ostrel::uikit
