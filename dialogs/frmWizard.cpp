// SPDX-License-Identifier: GPL-3.0-or-later
// See frmWizard.h.
#include "frmWizard.h"

#include "DialogWidgets.h"
#include "frmPropertiesPickFolders.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ostrel::dialogs {

namespace {

// Runs the new site wizard as a stack of pages over a model that decides which page comes next.
// Going forward or back follows one path: toModel() copies the boxes into the model, btnNext() or
// btnPrev() moves it, and fromModel() refills the widgets and shows the page the model is now on.
// Clicks on the radio buttons go to the model at once instead. The order in which the constructor
// builds the pages has to match the model's page numbers.
QLabel* buddy(const QString& text, QWidget* to)
{
    auto* l = uikit::wrappedLabel(text);
    l->setBuddy(to);
    return l;
}

}  // namespace

// Adds an empty page with a bold heading to m_pages, which owns it from then on, and points body
// at its layout for the caller to fill. m_pages must exist by then, and the order of the calls
// fixes the page order.
QWidget* frmWizard::page(const QString& heading, QLayout*& body)
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    auto* title = new QLabel(heading);
    title->setObjectName("lblHeader");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    body = layout;
    m_pages->addWidget(widget);
    return widget;
}

frmWizard::frmWizard(DialogParts& parts, FtpProbe& ftp, DialogChoosers choosers, QWidget* parent)
    : QDialog(parent), m_parts(parts), m_choosers(std::move(choosers)), m_model(parts, ftp)
{
    setObjectName("frmWizard");
    setWindowTitle(tr("New Site"));
    // Closing deletes the window, so it has to be created with new, and a caller must not use its
    // pointer after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    const auto text = [&](const char* t) { return qs(ReplaceAppPlaceholders(t, parts.branding)); };
    auto* layout = new QVBoxLayout(this);
    auto* band = new QFrame;
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::Base);
    band->setFrameShape(QFrame::StyledPanel);
    auto* bandLayout = new QVBoxLayout(band);
    bandLayout->addWidget(uikit::wrappedLabel(
        text("This Wizard will guide you through setting up a site to be monitored by [APPTITLE]")));
    layout->addWidget(band);
    m_pages = new QStackedWidget;
    layout->addWidget(m_pages, 1);
    QLayout* body = nullptr;
    // add and stretch work on whichever page was opened last, because page() redirects body. The
    // cast holds as page() stores a QVBoxLayout there.
    auto add = [&](QWidget* w) { static_cast<QVBoxLayout*>(body)->addWidget(w); };
    auto stretch = [&] { static_cast<QVBoxLayout*>(body)->addStretch(); };

    page(tr("Site Details"), body);
    m_txtName = lineEdit("txtName");
    m_txtName->setMaxLength(20);
    m_txtDomain = lineEdit("txtDomain");
    add(buddy(tr("Enter the &Name of the site (Eg: Site1):"), m_txtName));
    add(m_txtName);
    add(buddy(text("Enter the &Domain Name (Eg: [APPDOMAIN]):"), m_txtDomain));
    add(m_txtDomain);
    stretch();

    page(tr("Log File Type"), body);
    add(uikit::wrappedLabel(tr("What type of log files does your web server create?")));
    m_optType = new QButtonGroup(this);
    // The first number is the type the model works with and becomes the button's id in the group.
    // The ids skip 4, so they must not be taken for positions in this list.
    const std::pair<int, const char*> formats[] = {{0, "W&3C Extended. Used by IIS and other web servers."},
        {1, "&IIS Log File Format. Used only by IIS web servers."},
        {2, "N&CSA Common or Combined. Used by Apache and other web servers."},
        {3, "MS Pro&xy Server. For monitoring outgoing web requests."},
        {5, "MS ISA Server. F&or monitoring outgoing web requests."}};
    for (const auto& [format, caption] : formats) {
        auto* option = new QRadioButton(tr(caption));
        option->setObjectName(QString("optType%1").arg(format));
        m_optType->addButton(option, format);
        add(option);
    }
    add(uikit::wrappedLabel(tr("For best results enable logging of User Agent and Referrer.")));
    stretch();

    page(tr("Log File Mask"), body);
    m_txtMask = lineEdit("txtMask");
    m_txtMask->setMaxLength(20);
    add(uikit::wrappedLabel(text("[APPTITLE] needs to know the file mask to use when selecting the log file:")));
    add(buddy(tr("Log File &Mask:"), m_txtMask));
    add(m_txtMask);
    add(uikit::wrappedLabel(tr("Enter as much of the unchanging part of the log file name as you can to make "
                               "selection faster.")));
    stretch();

    page(tr("Log File Location"), body);
    add(uikit::wrappedLabel(
        text("[APPTITLE] needs to know the location of the log files produced by your web server.")));
    add(uikit::wrappedLabel(tr("How do you access your log files?")));
    m_optAccess = new QButtonGroup(this);
    auto* local = new QRadioButton(tr("Di&rectly via a drive and path (Recommended)."));
    local->setObjectName("optAccess0");
    auto* viaFtp = new QRadioButton(tr("Via F&TP."));
    viaFtp->setObjectName("optAccess1");
    m_optAccess->addButton(local, 0);
    m_optAccess->addButton(viaFtp, 1);
    add(local);
    add(viaFtp);
    // The local and the FTP fields are two containers in the same page, so that one call can show
    // or hide a whole set. One of them is visible at a time, as localFieldsShown() decides.
    m_localSet = new QWidget;
    auto* localLayout = new QGridLayout(m_localSet);
    localLayout->setContentsMargins(0, 0, 0, 0);
    m_txtLoc = lineEdit("txtLoc");
    auto* pick = new QPushButton("...");
    pick->setObjectName("btnPick");
    localLayout->addWidget(
        buddy(tr("&Enter the full Drive and Path of the folder containing your log files:"), m_txtLoc), 0, 0, 1, 2);
    localLayout->addWidget(m_txtLoc, 1, 0);
    localLayout->addWidget(pick, 1, 1);
    localLayout->addWidget(
        uikit::wrappedLabel(tr("Separate multiple folders with a ; for cluster servers.")), 2, 0, 1, 2);
    add(m_localSet);
    m_ftpSet = new QWidget;
    auto* ftpLayout = new QGridLayout(m_ftpSet);
    ftpLayout->setContentsMargins(0, 0, 0, 0);
    m_txtFTPDomain = lineEdit("txtFTPDomain");
    m_txtFTPUser = lineEdit("txtFTPUser");
    m_txtFTPPw = lineEdit("txtFTPPw", true);
    m_txtFTPPath = lineEdit("txtFTPPath");
    ftpLayout->addWidget(buddy(tr("Domain or IP address o&f FTP Server:"), m_txtFTPDomain), 0, 0);
    ftpLayout->addWidget(buddy(tr("&User Name:"), m_txtFTPUser), 0, 1);
    ftpLayout->addWidget(buddy(tr("&Password:"), m_txtFTPPw), 0, 2);
    ftpLayout->addWidget(m_txtFTPDomain, 1, 0);
    ftpLayout->addWidget(m_txtFTPUser, 1, 1);
    ftpLayout->addWidget(m_txtFTPPw, 1, 2);
    ftpLayout->addWidget(buddy(tr("Path on FTP &Server (Eg: /Logs/Site1/):"), m_txtFTPPath), 2, 0, 1, 3);
    ftpLayout->addWidget(m_txtFTPPath, 3, 0, 1, 3);
    add(m_ftpSet);
    stretch();

    page(tr("Testing FTP Connection"), body);
    add(uikit::wrappedLabel(tr("The FTP connection will now be tested. Click the Next button to begin.")));
    m_ftpList = new QListWidget;
    m_ftpList->setObjectName("ftpList");
    add(m_ftpList);
    m_lblFTPTest = new QLabel;
    m_lblFTPTest->setObjectName("lblFTPTest");
    QFont bold = m_lblFTPTest->font();
    bold.setBold(true);
    m_lblFTPTest->setFont(bold);
    add(m_lblFTPTest);
    stretch();

    page(tr("Web Access"), body);
    add(uikit::wrappedLabel(
        text("[APPTITLE] allows you to view live visitor information remotely via a web browser.")));
    add(uikit::wrappedLabel(tr("Do you want to enable Web Access for this site?")));
    m_chkWebAccess = new QCheckBox(tr("&Allow Web Access For This Site"));
    m_chkWebAccess->setObjectName("chkWebAccess");
    add(m_chkWebAccess);
    // A label without a buddy does not read & as a shortcut mark and would show both characters of
    // "&&". They are reduced after tr(), so the lookup of a translation still uses the text as
    // written.
    add(uikit::wrappedLabel(tr("Note: You can setup a User Name && Password to restrict web access to visitor "
                               "information for this site if required.")
                                .replace("&&", "&")));
    auto* helpWeb = new QPushButton(tr("Learn More About Web Access"));
    helpWeb->setObjectName("btnHelpWeb");
    add(helpWeb);
    stretch();

    page(tr("Log File Archiving"), body);
    add(uikit::wrappedLabel(
        text("[APPTITLE] can automatically archive old web server log files into a ZIP compatible archive file.")));
    add(uikit::wrappedLabel(tr("Do you want to enable Log File Archiving for this site?")));
    m_chkArchive = new QCheckBox(tr("Enable Log File Archi&ving For This Site"));
    m_chkArchive->setObjectName("chkArchive");
    add(m_chkArchive);
    add(uikit::wrappedLabel(
        tr("Note: You can specify the number of days before log files are archived in the program options.")));
    auto* helpArch = new QPushButton(tr("Learn More About Log File Archiving"));
    helpArch->setObjectName("btnHelpArch");
    add(helpArch);
    stretch();

    page(tr("Wizard Complete!"), body);
    add(uikit::wrappedLabel(text("[APPTITLE] has enough information to start monitoring your site! You can change "
                                 "the site settings later if required by clicking the Site Properties button.")));
    add(uikit::wrappedLabel(tr("Click the Finish button to continue.")));
    add(uikit::wrappedLabel(tr("After the Wizard has closed, right-click your site in the sites list and choose "
                               "'Start Monitoring' to start the monitoring process.")));
    stretch();

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    m_buttons = uikit::addWizardButtons(layout);
    auto* help = new QPushButton(tr("Help"));
    help->setObjectName("btnHelp");
    // The namespace is spelt out because the local variable help hides the function of the same
    // name.
    connect(help, &QPushButton::clicked, this, [this] { dialogs::help(m_parts, "NewSiteWizard"); });
    connect(helpWeb, &QPushButton::clicked, this, [this] { dialogs::help(m_parts, "WebAccess"); });
    connect(helpArch, &QPushButton::clicked, this, [this] { dialogs::help(m_parts, "OptionsLogFileArchiving"); });
    // Takes the last item of the layout to be the button row that addWizardButtons() has just
    // appended, and puts Help at its left end. Nothing may be added to the layout between the two
    // calls, or the cast would be applied to the wrong item.
    static_cast<QHBoxLayout*>(layout->itemAt(layout->count() - 1)->layout())->insertWidget(0, help);
    m_buttons.back->setObjectName("btnPrev");
    m_buttons.next->setObjectName("btnNext");
    m_buttons.next->setDefault(true);
    m_buttons.cancel->setObjectName("btnCancel");
    connect(m_buttons.next, &QPushButton::clicked, this, &frmWizard::onNext);
    connect(m_buttons.back, &QPushButton::clicked, this, &frmWizard::onPrev);
    connect(m_buttons.cancel, &QPushButton::clicked, this, &frmWizard::reject);
    // idClicked comes from the user's clicks and not from setChecked(), so fromModel() can select
    // a button without setting this off. A click replaces the text of the mask box with the
    // model's mask, even if the user had typed one.
    connect(m_optType, &QButtonGroup::idClicked, this, [this](int format) {
        m_model.optTypeClick(format);
        m_txtMask->setText(qs(m_model.controls().txtMask));
    });
    connect(m_optAccess, &QButtonGroup::idClicked, this, [this](int access) {
        m_model.optAccessClick(access);
        m_localSet->setVisible(m_model.localFieldsShown());
        m_ftpSet->setVisible(!m_model.localFieldsShown());
    });
    // The folder picker gets the texts now in the boxes, since the model does not see them until
    // the next page change. An empty result leaves the location as it was.
    connect(pick, &QPushButton::clicked, this, [this] {
        const std::string list =
            frmPropertiesPickFolders::pick(m_parts, m_choosers, this, ss(m_txtName), ss(m_txtLoc), ss(m_txtMask));
        if (!list.empty())
            m_txtLoc->setText(qs(list));
    });
    // The model has to be loaded first, as fromModel() sets the starting values, the visible field
    // set and the first page from it.
    m_model.Load();
    fromModel();
    resize(560, 460);
}

// Copies the text and check boxes only. The log type and the access method are absent because
// their click handlers have already passed them to the model.
void frmWizard::toModel()
{
    NewSiteWizardControls& c = m_model.controls();
    c.txtName = ss(m_txtName);
    c.txtDomain = ss(m_txtDomain);
    c.txtMask = ss(m_txtMask);
    c.txtLoc = ss(m_txtLoc);
    c.txtFTPDomain = ss(m_txtFTPDomain);
    c.txtFTPUser = ss(m_txtFTPUser);
    c.txtFTPPw = ss(m_txtFTPPw);
    c.txtFTPPath = ss(m_txtFTPPath);
    c.chkWebAccess = m_chkWebAccess->isChecked();
    c.chkArchive = m_chkArchive->isChecked();
}

void frmWizard::fromModel()
{
    const NewSiteWizardControls& c = m_model.controls();
    m_txtName->setText(qs(c.txtName));
    m_txtDomain->setText(qs(c.txtDomain));
    m_txtMask->setText(qs(c.txtMask));
    m_txtLoc->setText(qs(c.txtLoc));
    m_txtFTPDomain->setText(qs(c.txtFTPDomain));
    m_txtFTPUser->setText(qs(c.txtFTPUser));
    m_txtFTPPw->setText(qs(c.txtFTPPw));
    m_txtFTPPath->setText(qs(c.txtFTPPath));
    m_chkWebAccess->setChecked(c.chkWebAccess);
    m_chkArchive->setChecked(c.chkArchive);
    // A type without a button, such as 4, yields null here and leaves the selection alone. The
    // access value below has no such test and must be 0 or 1, the two ids in its group.
    if (QAbstractButton* type = m_optType->button(c.optType))
        type->setChecked(true);
    m_optAccess->button(c.optAccess)->setChecked(true);
    m_localSet->setVisible(m_model.localFieldsShown());
    m_ftpSet->setVisible(!m_model.localFieldsShown());
    // The list is rebuilt from the model at each refresh, so clearing it first keeps its lines
    // from appearing twice.
    m_ftpList->clear();
    for (const std::string& line : c.ftpList)
        m_ftpList->addItem(qs(line));
    m_ftpList->setVisible(c.ftpListShown);
    m_lblFTPTest->setText(qs(c.lblFTPTest));
    uikit::showWizardPages(m_model.pages(), m_pages, m_buttons);
}

void frmWizard::onNext()
{
    toModel();
    // Read before btnNext(), which can change the page. The model counts pages from 1: the FTP
    // test is the fifth page built, number 5 here but index 4 in the stack.
    const bool testing = m_model.pages().page == 5;
    if (testing) {
        // The test waits in a loop of its own: the pointer says so, and Next stays off meanwhile.
        m_buttons.next->setEnabled(false);
        m_ftpList->clear();
        m_ftpList->setVisible(true);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    m_model.btnNext();
    // Override cursors are stacked, so the one set above needs exactly one restore. The saved flag
    // decides this, because the page number may have changed since.
    if (testing)
        QApplication::restoreOverrideCursor();
    // After the last step the window closes at once and is not refilled. close() leads to
    // reject(), which finds the model closed and does not cancel.
    if (m_model.closed()) {
        close();
        return;
    }
    fromModel();
}

// The boxes are copied before the step back, otherwise fromModel() would overwrite what was just
// typed with the model's older values.
void frmWizard::onPrev()
{
    toModel();
    m_model.btnPrev();
    fromModel();
}

// Moves forward only, by repeating the model's Next step, so a page the model will not leave stops
// the walk there. From page 1, showPage(4) takes up to three steps; a step that jumps past the
// target also ends the loop, and a target at or before the current page just refreshes the window.
// The boxes are not copied first, so the model's own values count.
void frmWizard::showPage(int page)
{
    while (m_model.pages().page != page && m_model.pages().page < page) {
        const int before = m_model.pages().page;
        m_model.btnNext();
        if (m_model.pages().page == before)
            break;
    }
    fromModel();
}

// The Cancel button, Esc and closing by the frame all come through here, since QDialog turns the
// last two into reject().
void frmWizard::reject()
{
    // Also the close after a Finish, which must not count as Cancel.
    if (!m_model.closed())
        m_model.btnCancel();
    QDialog::reject();
}

}  // namespace ostrel::dialogs
