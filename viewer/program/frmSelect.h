// SPDX-License-Identifier: GPL-3.0-or-later
// frmSelect: the viewer's start page, a thin widget over SiteSelection: the site list, the two
// views and the Start and Cancel buttons under a title band. Closing it ends the program.
#pragma once

#include "SiteSelection.h"

#include <QWidget>

class QComboBox;
class QRadioButton;

namespace ostrel::viewer {

/**
 * The start page. GUI thread. Signals: startRequested (Start was pressed; the model has set
 * SelectedSite and the page has hidden itself), closed (the page is closing: end the program).
 */
class frmSelect final : public QWidget {
    Q_OBJECT
public:
    frmSelect(SiteSelection& model, QWidget* parent = nullptr);

signals:
    void startRequested(SiteSelection::View view);
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onStart();

    SiteSelection& m_model;
    QComboBox* m_sites;
    QRadioButton* m_option1;
    QRadioButton* m_option2;
};

}  // namespace ostrel::viewer
