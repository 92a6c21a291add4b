// SPDX-License-Identifier: GPL-3.0-or-later
// frmSettings: the options window over OptionsDialog: a side menu of three groups, the pages it
// switches, a help strip with the page's description, and OK, Cancel and Help. Modeless and owned
// by the main window; it deletes itself when closed. The exception type and web colours editors
// it opens are modal over it. Its connection tests: a test mail traced on the "Test Email" page, a
// log-on to the SMS gateway, and a log-in to the SQL Server through the monitor's check.
#pragma once

#include "ConnectionTest.h"
#include "DialogChoosers.h"
#include "OptionsDialog.h"

#include <QDialog>

#include <map>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;

namespace ostrel::dialogs {
class EmailTest;
class SmsGatewayTest;
}  // namespace ostrel::dialogs

namespace ostrel::dialogs {

class frmSettings final : public QDialog {
    Q_OBJECT
public:
    frmSettings(OptionsParts parts, DialogChoosers choosers, QWidget* parent);

    OptionsDialog& model() { return m_model; }
    /// Shows the page of a side-menu item (its name, "miGeneral" ...) as a click on it does.
    void showPage(const std::string& item);
    /// "btnEmailTest", "btnSMSTest" or "btnSQLTest".
    QPushButton* testButton(const char* name) const;

signals:
    void saved();

private:
    QWidget* generalPage();
    QWidget* emailPage();
    QWidget* testEmailPage();
    QWidget* exceptionsPage();
    QWidget* webPage();
    QWidget* databasePage();
    QWidget* referrersPage();
    QWidget* extensionsPage();
    QWidget* sqlPage();
    QWidget* archivePage();
    QWidget* smsPage();
    QWidget* gmtPage();
    QTreeWidget* sideMenu();
    QFrame* helpStrip();
    QLabel* label(const char* name, const QString& caption, QWidget* buddy = nullptr);
    QWidget* row(std::initializer_list<QWidget*> widgets);

    void fromModel();
    void toModel();
    void applyEnabling();
    void fillExGrid();
    void editException();
    void onOK();
    void wireTests();
    void showOutcome(const ConnectionTestOutcome& outcome);

    OptionsDialog m_model;
    DialogChoosers m_choosers;
    std::map<std::string, QLineEdit*> m_edits;
    std::map<std::string, QCheckBox*> m_checks;
    QStackedWidget* m_pages = nullptr;
    QTreeWidget* m_menu = nullptr;
    QFrame* m_helpStrip = nullptr;
    QLabel* m_lblTabHelp = nullptr;
    QRadioButton* m_optSMS[2] = {};
    QComboBox* m_cmboArchive = nullptr;
    QTableWidget *m_exGrid = nullptr, *m_refGrid = nullptr, *m_extGrid = nullptr;
    QListWidget* m_lstSMTPTrace = nullptr;
    QLineEdit* m_dirCap = nullptr;
    EmailTest* m_emailTest = nullptr;     ///< owned by the window
    SmsGatewayTest* m_smsTest = nullptr;  ///< its connection ends with the window
    bool m_filling = false;               ///< fromModel is setting the boxes: their clicks are not the user's
};

}  // namespace ostrel::dialogs
