// SPDX-License-Identifier: GPL-3.0-or-later
// See frmSettings.h. The pages themselves are built in frmSettingsPages.cpp.
#include "frmSettings.h"

#include "DialogWidgets.h"
#include "EmailTest.h"
#include "SmsGatewayTest.h"
#include "frmSettingsExtype.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ostrel::dialogs {

using C = OptionsControls;

namespace {

// Ties each option of the model to a Qt widget and carries values both ways. The constructor loads
// the model, makes the boxes from the two binding tables, builds the pages, and only then fills
// them with fromModel and connects the test buttons. A toggled check box copies the check states
// back to the model, which then decides by object name what is enabled; m_filling holds this off
// while fromModel runs. OK goes through toModel and the model's btnOK, and the window closes only
// if that reports success. Widgets and pages are looked up by object name, so renaming one breaks
// its lookup silently.
enum class Digits { None, Whole, Signed };
// One line edit and the string it shows. The name serves as both object name and key in m_edits,
// and the member pointer lets one loop read or write the whole table. Numbers stay text here too,
// so an empty box reaches the model as an empty string.
struct EditBinding {
    const char* name;
    std::string C::*member;
    int maxLength = 0;  // 0: any length
    bool password = false;
    // Limits typing only: setText bypasses the validator, and an empty box passes under Whole and
    // Signed alike.
    Digits digits = Digits::None;
};
// A new line edit needs a row here and a place on a page; the loops in the constructor, fromModel
// and toModel then cover it. The sign counts towards the length: txtGMTBias with 5 characters
// takes "-1234" but not "-12345".
const EditBinding EDITS[] = {
    {"txtSound", &C::txtSound},
    {"txtMins", &C::txtMins, 3, false, Digits::Whole},
    {"txtSMTPServer", &C::txtSMTPServer, 35},
    {"txtFromAddress", &C::txtFromAddress},
    {"txtSMTPUser", &C::txtSMTPUser, 30},
    {"txtSMTPPassword", &C::txtSMTPPassword, 30, true},
    {"txtSubject", &C::txtSubject, 256},
    {"txtSendTo", &C::txtSendTo, 256},
    {"txtEmailEvery", &C::txtEmailEvery, 3, false, Digits::Whole},
    {"txtPort", &C::txtPort, 5, false, Digits::Whole},
    {"txtWebLogo", &C::txtWebLogo},
    {"txtWebUser", &C::txtWebUser, 15},
    {"txtWebPass", &C::txtWebPass, 15, true},
    {"txtSQLName", &C::txtSQLName, 15},
    {"txtSQLUser", &C::txtSQLUser, 15},
    {"txtSQLPassword", &C::txtSQLPassword, 15, true},
    {"txtSQLMins", &C::txtSQLMins, 3, false, Digits::Whole},
    {"txtArchiveDays", &C::txtArchiveDays, 3, false, Digits::Whole},
    {"txtSMSServerName", &C::txtSMSServerName, 15},
    {"txtSMSServerPort", &C::txtSMSServerPort, 5, false, Digits::Whole},
    {"txtSMSFolder", &C::txtSMSFolder},
    {"txtGMTBias", &C::txtGMTBias, 5, false, Digits::Signed},
};

// The same binding for a bool. The caption goes through tr, and its & marks the shortcut letter.
struct CheckBinding {
    const char* name;
    bool C::*member;
    const char* caption;
};
const CheckBinding CHECKS[] = {
    {"chkDNS", &C::chkDNS, "Perform &Reverse DNS Lookups When Visitors Arrive"},
    {"chkNoSpiders", &C::chkNoSpiders, "Ignore All &Spiders"},
    {"chkSiteIcon", &C::chkSiteIcon, "Change Si&te Icon During Scan"},
    {"chkHide", &C::chkHide, "&Hide On Startup"},
    {"chkMakeSoundAll", &C::chkMakeSoundAll, "&Make A Sound When A New Visitor Arrives"},
    {"chkWebAccess", &C::chkWebAccess, "Enable &Web Access"},
    {"chkWebAccessControl", &C::chkWebAccessControl, "Enab&le Access Control For Web Access"},
    {"chkWebAccessLog", &C::chkWebAccessLog, "Keep Log Of All Web/WAP Access Activity"},
    {"chkWebAccessEmail", &C::chkWebAccessEmail, "Send An Email Whenever Web Access User Logs In"},
    {"chkWAPAccess", &C::chkWAPAccess, "E&nable WAP Access"},
    {"chkSQLServer", &C::chkSQLServer, "Enable S&QL Server Monitoring"},
    {"chkSQLAuth", &C::chkSQLAuth, "&Use NT Authentication"},
    {"chkArchive", &C::chkArchive, "Ena&ble Automatic Log File Archiving"},
    {"chkGMTUseSystem", &C::chkGMTUseSystem, "Use S&ystem Settings To Convert GMT To Local Time"},
};

// A cell that was given no item returns null from item(), which reads as empty text here.
QString cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

frmSettings::frmSettings(OptionsParts parts, DialogChoosers choosers, QWidget* parent)
    : QDialog(parent), m_model(std::move(parts)), m_choosers(std::move(choosers))
{
    setObjectName("frmSettings");
    setWindowTitle(tr("Options"));
    // accept and reject both delete the window because of this, so it must be created with new,
    // and a callback that can outlive it needs a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    m_model.Load();

    for (const EditBinding& b : EDITS) {
        QLineEdit* edit = lineEdit(b.name, b.password);
        if (b.maxLength > 0)
            edit->setMaxLength(b.maxLength);
        // The pattern has to match the whole text. Signed allows one leading + or -, so "-60" can
        // be typed, but "6-0" can't.
        if (b.digits != Digits::None)
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(b.digits == Digits::Signed ? "[-+]?[0-9]*" : "[0-9]*"), edit));
        m_edits[b.name] = edit;
    }
    for (const CheckBinding& b : CHECKS) {
        QCheckBox* box = checkBox(b.name, tr(b.caption));
        m_checks[b.name] = box;
        // toggled also fires when code calls setChecked, not just on a click, which is why
        // applyEnabling tests m_filling.
        connect(box, &QCheckBox::toggled, this, [this] { applyEnabling(); });
    }

    m_pages = new QStackedWidget;
    m_pages->setObjectName("SSActiveTabs1");
    // Paired by index with OPTIONS_PAGES: builders[k] makes the page that OPTIONS_PAGES[k] names.
    // The loop runs to the size of OPTIONS_PAGES, so both lists need the same order and length.
    QWidget* (frmSettings::*const builders[])() = {&frmSettings::generalPage, &frmSettings::emailPage,
        &frmSettings::testEmailPage, &frmSettings::exceptionsPage, &frmSettings::webPage, &frmSettings::databasePage,
        &frmSettings::referrersPage, &frmSettings::extensionsPage, &frmSettings::sqlPage, &frmSettings::archivePage,
        &frmSettings::smsPage, &frmSettings::gmtPage};
    for (size_t k = 0; k < OPTIONS_PAGES.size(); ++k) {
        QWidget* page = (this->*builders[k])();
        // This name is what showPage searches for. The entry with an empty key gets the fixed name
        // that the mail test uses to open its page.
        page->setObjectName(*OPTIONS_PAGES[k].key ? OPTIONS_PAGES[k].key : "pageTestEmail");
        m_pages->addWidget(page);
    }

    auto* right = new QVBoxLayout;
    right->addWidget(m_pages, 1);
    right->addWidget(helpStrip());
    auto* body = new QHBoxLayout;
    body->addWidget(sideMenu());
    body->addLayout(right, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // No default button: Enter in a box must not close the window.
    auto* ok = new QPushButton(tr("OK"));
    ok->setObjectName("btnOK");
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName("btnCancel");
    auto* help = new QPushButton(tr("Help"));
    help->setObjectName("btnHelp");
    for (QPushButton* button : {ok, cancel, help}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(ok, &QPushButton::clicked, this, &frmSettings::onOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { dialogs::help(m_model.parts().dialog, "GlobalSettings"); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    // The layouts must be installed on the window before this. Until then the pages aren't its
    // children, and findChild would return null for lblGMTBias here and for the test buttons in
    // wireTests.
    fromModel();
    wireTests();
    showPage("miGeneral");
    resize(760, 500);
}

// An empty caption also gets wrapping, since its text comes later and may be long, as with
// lblTabHelp. A caption of 60 characters stays on one line; one of 61 wraps.
QLabel* frmSettings::label(const char* name, const QString& caption, QWidget* buddy)
{
    auto* text = new QLabel(caption);
    text->setObjectName(name);
    // Only the long texts wrap; a short label beside its box keeps one line.
    text->setWordWrap(caption.size() > 60 || caption.isEmpty());
    if (buddy)
        text->setBuddy(buddy);
    return text;
}

// Without margins the row lines up with widgets placed directly on the page, and the stretch at
// the end keeps its contents to the left. The new line widget becomes their parent.
QWidget* frmSettings::row(std::initializer_list<QWidget*> widgets)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch(1);
    return line;
}

// Each entry carries its page name in the user data of column 0, and a click hands that to
// showPage. Headings carry section names that match no page, so clicking one changes nothing.
QTreeWidget* frmSettings::sideMenu()
{
    m_menu = new QTreeWidget;
    m_menu->setObjectName("ActiveBar21");
    m_menu->setHeaderHidden(true);
    m_menu->setRootIsDecorated(false);
    m_menu->setFixedWidth(170);
    static constexpr std::pair<const char*, const char*> GROUPS[] = {
        {"General", "SectionGeneral"}, {"Log Scanning", "SectionScan"}, {"Exception Raising", "SectionExceptions"}};
    for (const auto& [caption, name] : GROUPS) {
        auto* group = new QTreeWidgetItem(m_menu, {tr(caption)});
        group->setData(0, Qt::UserRole, QString(name));
        // Leaves out the selectable flag, so a heading can't take the highlight from a page entry.
        group->setFlags(Qt::ItemIsEnabled);
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        for (const SideMenuItem& item : SIDE_MENU_ITEMS) {
            // Compares the text, not the pointers, and does so before translation. An item whose
            // group equals none of the three captions doesn't appear in the menu.
            if (std::string_view(item.group) != caption)
                continue;
            auto* entry = new QTreeWidgetItem(group, {tr(item.caption)});
            entry->setData(0, Qt::UserRole, QString(item.name));
            entry->setToolTip(0, tr(item.hint));
        }
    }
    m_menu->expandAll();
    connect(m_menu, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item) { showPage(item->data(0, Qt::UserRole).toString().toStdString()); });
    return m_menu;
}

// Also creates m_lblTabHelp, so it has to run before the first showPage.
QFrame* frmSettings::helpStrip()
{
    m_helpStrip = new QFrame;
    m_helpStrip->setObjectName("Picture1");
    m_helpStrip->setFrameShape(QFrame::Box);
    // A child widget doesn't paint its own background by default, so the tooltip colour set below
    // would not show without this.
    m_helpStrip->setAutoFillBackground(true);
    QPalette tip = m_helpStrip->palette();
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::WindowText, tip.color(QPalette::ToolTipText));
    m_helpStrip->setPalette(tip);
    auto* picture = new QLabel;
    picture->setObjectName("Image1");
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_lblTabHelp = label("lblTabHelp", QString());
    auto* layout = new QHBoxLayout(m_helpStrip);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addWidget(m_lblTabHelp, 1);
    return m_helpStrip;
}

// Used by menu clicks, by the mail test and once by the constructor, so it updates the menu
// highlight itself instead of relying on the click.
void frmSettings::showPage(const std::string& item)
{
    // Searches direct children only, so a widget inside a page that happens to share the name
    // can't be taken for the page.
    QWidget* page = m_pages->findChild<QWidget*>(QString::fromStdString(item), Qt::FindDirectChildrenOnly);
    if (!page)
        return;  // a group heading
    m_pages->setCurrentWidget(page);
    const std::string description = pageDescription(item, m_model.parts().dialog.branding.AppTitle);
    m_lblTabHelp->setText(qs(description));
    // A page without a description gives its space back instead of showing an empty strip.
    m_helpStrip->setVisible(!description.empty());
    // Setting the current item doesn't emit itemClicked, so this can't call showPage again.
    for (QTreeWidgetItemIterator it(m_menu); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString().toStdString() == item)
            m_menu->setCurrentItem(*it);
}

// Searches the whole window and returns null if no button has that name. wireTests connects the
// result directly, so the page builders must have created all three buttons.
QPushButton* frmSettings::testButton(const char* name) const { return findChild<QPushButton*>(name); }

void frmSettings::fromModel()
{
    const OptionsControls& c = m_model.controls();
    // Without this flag the first setChecked would trigger applyEnabling, which copies every box
    // into the controls being read here. If chkDNS and chkNoSpiders are both true, checking chkDNS
    // would write the still empty chkNoSpiders box back as false before its turn came.
    m_filling = true;
    for (const EditBinding& b : EDITS)
        m_edits[b.name]->setText(qs(c.*b.member));
    for (const CheckBinding& b : CHECKS)
        m_checks[b.name]->setChecked(c.*b.member);
    // Any value other than 0 selects the second button, and toModel then returns it as 1.
    m_optSMS[c.optSMS == 0 ? 0 : 1]->setChecked(true);
    m_cmboArchive->setCurrentIndex(c.cmboArchive);
    findChild<QLabel*>("lblGMTBias")->setText(qs(c.lblGMTBias));
    for (size_t row = 0; row < SEARCH_ENGINE_ROWS; ++row) {
        // The grid owns its items and deletes the one it replaces, so filling it again doesn't
        // leak.
        m_refGrid->setItem(int(row), 0, new QTableWidgetItem(qs(c.refGrid[row].Name)));
        m_refGrid->setItem(int(row), 1, new QTableWidgetItem(qs(c.refGrid[row].Text)));
    }
    for (size_t row = 0; row < EXTENSION_ROWS; ++row)
        m_extGrid->setItem(int(row), 0, new QTableWidgetItem(qs(c.extGrid[row])));
    m_dirCap->setText(qs(c.dirCap));
    // Cleared before the call to applyEnabling below, which would otherwise return at once. The
    // exception grid is filled in between, so its buttons exist when enabling is worked out.
    m_filling = false;
    fillExGrid();
    applyEnabling();
}

// The reverse of fromModel, run before OK and before the mail and SMS tests. The exception grid
// and the GMT bias label are left out because they are only displayed here.
void frmSettings::toModel()
{
    OptionsControls& c = m_model.controls();
    for (const EditBinding& b : EDITS)
        c.*b.member = ss(m_edits[b.name]);
    for (const CheckBinding& b : CHECKS)
        c.*b.member = m_checks[b.name]->isChecked();
    c.optSMS = m_optSMS[0]->isChecked() ? 0 : 1;
    // currentIndex is -1 when nothing is selected, which becomes entry 0.
    c.cmboArchive = std::max(0, m_cmboArchive->currentIndex());
    for (size_t row = 0; row < SEARCH_ENGINE_ROWS; ++row)
        c.refGrid[row] = {
            cellText(m_refGrid, int(row), 0).toStdString(), cellText(m_refGrid, int(row), 1).toStdString()};
    for (size_t row = 0; row < EXTENSION_ROWS; ++row)
        c.extGrid[row] = cellText(m_extGrid, int(row), 0).toStdString();
    c.dirCap = ss(m_dirCap);
}

// Copies only the check boxes and the SMS choice, not the typed text, then asks the model about
// each named widget on the pages.
void frmSettings::applyEnabling()
{
    // The SMS buttons are null until their page is built, so a toggle before that is ignored.
    if (!m_optSMS[0] || m_filling)
        return;
    OptionsControls& c = m_model.controls();
    for (const CheckBinding& b : CHECKS)
        c.*b.member = m_checks[b.name]->isChecked();
    c.optSMS = m_optSMS[0]->isChecked() ? 0 : 1;
    for (QWidget* widget : m_pages->findChildren<QWidget*>()) {
        const std::string name = widget->objectName().toStdString();
        // Unnamed widgets and Qt's own helpers, such as scroll area viewports named qt_..., are
        // unknown to the model and keep their state.
        if (!name.empty() && !name.starts_with("qt_"))
            widget->setEnabled(m_model.enabled(name));
    }
}

// Rebuilds all rows from the model. Column 0 holds the number, 1 to 4 the flags, 5 the description
// and 6 the edit button; editException reads the number back from column 0, so the order matters
// there too.
void frmSettings::fillExGrid()
{
    const int current = m_exGrid->currentRow();
    const auto rows = m_model.FillExGrid();
    m_exGrid->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const OptionsDialog::ExGridRow& r = rows[size_t(row)];
        auto* number = new QTableWidgetItem(QString::number(r.number));
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_exGrid->setItem(row, 0, number);
        const bool flags[] = {r.raise, r.email, r.sms, r.eventLog};
        // Flag k goes to column k + 1: sms is flags[2] and lands in column 3.
        for (int k = 0; k < 4; ++k) {
            // Shown, not toggled here: the editor changes them.
            auto* check = new QTableWidgetItem;
            check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            check->setCheckState(flags[k] ? Qt::Checked : Qt::Unchecked);
            m_exGrid->setItem(row, k + 1, check);
        }
        auto* description = new QTableWidgetItem(qs(r.description));
        description->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_exGrid->setItem(row, 5, description);
        auto* edit = new QPushButton("...");
        edit->setObjectName("exGridEdit");
        edit->setFixedWidth(28);
        // Clicking a cell's button need not move the current cell, and editException works on the
        // current row, so the row is selected first.
        connect(edit, &QPushButton::clicked, this, [this, row] {
            m_exGrid->setCurrentCell(row, 5);
            editException();
        });
        m_exGrid->setCellWidget(row, 6, edit);
    }
    // Restores the selection by row position, not by exception number, and only if that row still
    // exists.
    if (current >= 0 && current < m_exGrid->rowCount())
        m_exGrid->setCurrentCell(current, 0);
    m_exGrid->resizeColumnToContents(5);
}

// Opens the modal editor for the current row. The grid is refilled only after its OK; a cancelled
// edit leaves it as it is.
void frmSettings::editException()
{
    const int row = m_exGrid->currentRow();
    // currentRow is -1 when no cell is current.
    if (row < 0)
        return;
    const int16_t number = int16_t(cellText(m_exGrid, row, 0).toInt());
    if (frmSettingsExtype::open(m_model.parts().dialog, m_model.parts().exTypes, m_choosers, this, number))
        fillExGrid();
}

void frmSettings::wireTests()
{
    DialogParts& d = m_model.parts().dialog;
    // Both test objects have the window as parent and are destroyed with it.
    m_emailTest = new EmailTest(m_model.parts().files.log(), d.branding.AppTitle, this);
    m_smsTest = new SmsGatewayTest(d.branding.AppTitle, d.state.VersionText, this);
    connect(m_emailTest, &EmailTest::traced, this, [this](const QString& line) { m_lstSMTPTrace->addItem(line); });
    connect(testButton("btnEmailTest"), &QPushButton::clicked, this, [this] {
        // Brings the boxes into the model so the test uses what is typed now, before anything is
        // saved.
        toModel();
        const OptionsControls& c = m_model.controls();
        // Removes the trace of the previous run before new lines arrive.
        m_lstSMTPTrace->clear();
        showPage("pageTestEmail");
        m_emailTest->run({c.txtSMTPServer, c.txtSMTPUser, c.txtSMTPPassword, c.txtFromAddress, c.txtSendTo},
            [this](const ConnectionTestOutcome& outcome) { showOutcome(outcome); });
    });
    connect(testButton("btnSMSTest"), &QPushButton::clicked, this, [this] {
        toModel();
        m_smsTest->run(m_model.controls().txtSMSServerName, m_model.controls().txtSMSServerPort,
            [this](const ConnectionTestOutcome& outcome) { showOutcome(outcome); });
    });
    connect(testButton("btnSQLTest"), &QPushButton::clicked, this, [this] {
        // The log-in is an optional callback; without it the button does nothing. Unlike the two
        // tests above, this one hands over no box values.
        if (!m_model.parts().sqlLogin)
            return;
        // The log-in ends on a worker; the window may be gone by then.
        m_model.parts().sqlLogin([window = QPointer<frmSettings>(this)](bool ok, const std::string& message) {
            if (window)
                window->m_model.sqlTested(ok, message);
        });
    });
}

void frmSettings::showOutcome(const ConnectionTestOutcome& outcome)
{
    // An outcome may carry no message box, and then nothing is shown.
    if (outcome.box)
        m_model.parts().dialog.prompter.show(*outcome.box);
}

void frmSettings::onOK()
{
    toModel();
    // On false the window stays open with the entries in place, so the user can correct them.
    const bool stored = m_model.btnOK();
    // The logo box shows its name without a folder from the first check on.
    m_edits["txtWebLogo"]->setText(qs(m_model.controls().txtWebLogo));
    if (!stored)
        return;
    // Emitted before accept, so receivers connected directly run while the window is still open.
    emit saved();
    accept();
}

}  // namespace ostrel::dialogs
