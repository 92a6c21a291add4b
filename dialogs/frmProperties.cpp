// SPDX-License-Identifier: GPL-3.0-or-later
// See frmProperties.h.
#include "frmProperties.h"

#include "DialogWidgets.h"
#include "frmAlert.h"
#include "frmPropertiesPickFolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ostrel::dialogs {

namespace {

// Builds a nine-page dialog for one site's settings and moves the values between its widgets and
// the model objects m_model and m_alerts. The constructor builds the pages first, then loads the
// model, copies it into the widgets through fromModel and fills the alert grid. On OK, toModel
// copies the widgets back and the model decides whether the window may close. Alerts take a
// separate path: the alert buttons act on m_alerts at once and fillAlerts redraws the grid from
// it. showSwitches keeps the parts that depend on the FTP and sleep check boxes in step with them.
QComboBox* combo(const char* name, const QStringList& entries)
{
    auto* list = new QComboBox;
    list->setObjectName(name);
    list->addItems(entries);
    return list;
}

// Word wrap lets the long explanatory texts break over several lines instead of forcing the page
// to their full width.
QLabel* note(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// Setting the buddy makes the & shortcut in the caption move the focus to the given widget, so
// that widget has to exist before its label is made.
QLabel* label(const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text);
    l->setObjectName(name);
    l->setBuddy(buddy);
    return l;
}

// Entry i stands for hour i + 1: index 0 is "1:00" and index 22 is "23:00", with no entry for
// midnight. The two sleep combos exchange plain indexes with the model, so adding an entry at the
// front would shift the stored hours.
QStringList hourEntries()
{
    QStringList hours;
    for (int h = 1; h <= 23; ++h)
        hours << QString::number(h) + ":00";
    return hours;
}

}  // namespace

// parts and engines are held by reference and must outlive the window, while the choosers are
// moved into it. The alert list gets a callback that opens the rule editor with this window as
// parent. It captures this and reads the members when it is called, not while they are being
// initialised.
frmProperties::frmProperties(DialogParts& parts, const std::vector<core::SearchEngine>& engines,
    DialogChoosers choosers, int32_t siteNo, QWidget* parent)
    : QDialog(parent), m_parts(parts), m_engines(engines), m_choosers(std::move(choosers)), m_model(parts, siteNo),
      m_alerts(parts, siteNo,
          [this](int32_t site, int16_t number) { frmAlert::open(m_parts, m_engines, m_choosers, this, site, number); })
{
    setObjectName("frmProperties");
    setWindowTitle(tr("Site Properties"));
    // close() then also deletes the window, so it has to be created with new and must not be
    // touched by its creator after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    // The page functions create the member widgets, so all nine must run before fromModel, which
    // uses those pointers without testing them.
    m_tabs = new QTabWidget;
    m_tabs->addTab(generalPage(), tr("General"));
    m_tabs->addTab(logFilesPage(), tr("Log Files"));
    m_tabs->addTab(locationPage(), tr("Log Files Location"));
    m_tabs->addTab(exclusionsPage(), tr("Exclusions"));
    m_tabs->addTab(alertsPage(), tr("Alerts"));
    m_tabs->addTab(emailPage(), tr("Email Settings"));
    m_tabs->addTab(webPage(), tr("Web Access"));
    m_tabs->addTab(touchPage(), tr("Touch"));
    m_tabs->addTab(sleepPage(), tr("Sleep Mode"));
    layout->addWidget(m_tabs, 1);
    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    // The default button is the one Enter presses from a field such as a line edit.
    ok->setDefault(true);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    auto* help = buttons->addButton(tr("Help"), QDialogButtonBox::HelpRole);
    help->setObjectName("btnHelp");
    // The dialogs:: prefix is needed because the local button variable help hides the function of
    // the same name.
    connect(help, &QPushButton::clicked, this, [this] { dialogs::help(m_parts, "AddingASite"); });
    connect(buttons, &QDialogButtonBox::accepted, this, &frmProperties::onOK);
    // The model is told of the cancel before close(), while the window that owns it still exists.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        m_model.btnCancel();
        close();
    });
    layout->addWidget(buttons);

    // The order matters: Load fills the model's controls, fromModel shows them, FillAlertsGrid
    // prepares the alert rows and fillAlerts draws them.
    m_model.Load();
    fromModel();
    m_alerts.FillAlertsGrid();
    fillAlerts();
    // The handlers are connected after the first fill, so setting the loaded values does not set
    // them off. fromModel calls showSwitches and sets the preview itself to make up for that.
    connect(m_chkFTP, &QCheckBox::toggled, this, &frmProperties::showSwitches);
    connect(m_chkSleepMode, &QCheckBox::toggled, this, &frmProperties::showSwitches);
    // touchPreview takes no arguments and works from the model, so the domain and the page as now
    // typed are copied there first. The domain is included because it may have been edited on the
    // General page since loading.
    connect(m_txtTouchPage, &QLineEdit::textChanged, this, [this] {
        m_model.controls().txtDomain = ss(m_txtDomain);
        m_model.controls().txtTouchPage = ss(m_txtTouchPage);
        m_lblfullURL->setText(qs(m_model.touchPreview()));
    });
    // Wide enough for the nine page tabs side by side.
    resize(880, 560);
}

// The widgets are made without a parent. Adding them to the page's layout gives them the page as
// parent, which then deletes them; the other page functions rely on the same rule.
QWidget* frmProperties::generalPage()
{
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    m_txtName = lineEdit("txtName");
    m_txtDomain = lineEdit("txtDomain");
    m_txtHomePage = lineEdit("txtHomePage");
    m_txtExcludePages = lineEdit("txtExcludePages");
    m_chkQuery = checkBox("chkQuery", tr("Include Query String In Current Page Details (If Available)"));
    const core::Branding& b = m_parts.branding;
    form->addWidget(label("lblName", tr("Site &Name:"), m_txtName));
    form->addWidget(m_txtName);
    // The placeholder text is filled in from the branding at run time, so this caption goes
    // through ReplaceAppPlaceholders instead of tr. The & still marks the shortcut letter.
    form->addWidget(label("lblDomain", qs(ReplaceAppPlaceholders("&Domain Name (Eg: [APPDOMAIN]):", b)), m_txtDomain));
    form->addWidget(m_txtDomain);
    form->addWidget(label("lblHomePage", tr("&Home Page for this site:"), m_txtHomePage));
    form->addWidget(m_txtHomePage);
    auto* excl = label("lblExcludePages",
        qs(ReplaceAppPlaceholders("E&xclude These Pages From [APPTITLE]: (Separate multiple pages with ;)", b)),
        m_txtExcludePages);
    excl->setWordWrap(true);
    form->addWidget(excl);
    form->addWidget(m_txtExcludePages);
    form->addWidget(note(tr("Note: You can use wildcards if required. For example: support/*.htm")));
    form->addWidget(m_chkQuery);
    form->addStretch();
    return page;
}

QWidget* frmProperties::logFilesPage()
{
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    // The model receives the index of the chosen entry, not its text. The order of the entries
    // here, and in the two combos below, is therefore part of the stored meaning: "W3C Extended"
    // is 0 and "MS ISA Server" is 5.
    m_cmboType = combo("cmboType",
        {"W3C Extended", "IIS Log File Format", "NCSA Common/Combined", "MS Proxy Server Log Format",
            "WindowsXP Firewall", "MS ISA Server"});
    m_cmboFreq = combo("cmboFreq",
        {"5 Seconds", "10 Seconds", "30 Seconds", "1 Minute", "2 Minutes", "5 Minutes", "10 Minutes", "15 Minutes",
            "30 Minutes"});
    m_txtEXT = lineEdit("txtEXT");
    m_cmboSelect = combo("cmboSelect", {"By Date", "Alphabetic", "Always Use Same Name!"});
    m_chkUnix = checkBox("chkUnix", tr("Unix &File Format"));
    m_chkLocalTime = checkBox("chkLocalTime", tr("Log Files Use Local Time"));
    form->addWidget(label("lblType", tr("Log File &Type:"), m_cmboType));
    form->addWidget(m_cmboType);
    form->addWidget(label("lblFreq", tr("Scan Fre&quency:"), m_cmboFreq));
    form->addWidget(m_cmboFreq);
    form->addWidget(label("lblEXT", tr("Log File Mask:"), m_txtEXT));
    form->addWidget(m_txtEXT);
    form->addWidget(note(tr("If your log file name never changes, specify the full name for the log file in the File "
                            "Mask box.")));
    form->addWidget(
        label("lblSelect", tr("Log File Selection Method Used To Select The Most Recent Log File:"), m_cmboSelect));
    form->addWidget(m_cmboSelect);
    form->addWidget(m_chkUnix);
    form->addWidget(m_chkLocalTime);
    form->addStretch();
    return page;
}

// Holds two alternative sets of fields, one for a folder and one for an FTP server, and leaves it
// to showSwitches to hide one of them. Labels are kept as members here because they have to be
// hidden along with their fields.
QWidget* frmProperties::locationPage()
{
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    form->addWidget(note(tr("You need to specify the location of the log files produced by the web server for this "
                            "site.")));
    // The FTP set lies over the folder set; the FTP switch shows one of them.
    auto* grid = new QGridLayout;
    m_txtLog = lineEdit("txtLog");
    m_btnPick = new QPushButton("...");
    m_btnPick->setObjectName("btnPick");
    m_lblLoc = label("lblLoc", tr("Enter the fu&ll Drive and Path of the folder containing your log files:"), m_txtLog);
    m_txtFTPDomain = lineEdit("txtFTPDomain");
    m_txtFTPUser = lineEdit("txtFTPUser");
    m_txtFTPPw = lineEdit("txtFTPPw", true);
    m_txtFTPPath = lineEdit("txtFTPPath");
    m_lblFTPDomain = label("lblFTPDomain", tr("Doma&in or IP address of FTP Server:"), m_txtFTPDomain);
    m_lblFTPUser = label("lblFTPUser", tr("User Na&me:"), m_txtFTPUser);
    m_lblFTPPw = label("lblFTPPw", tr("Passwo&rd:"), m_txtFTPPw);
    m_lblFTPPath = label("lblFTPPath", tr("Path &on FTP Server:"), m_txtFTPPath);
    // The folder label spans all three columns of row 0 and its box those of row 1, the same cells
    // that the FTP server, user and password fields take up below. Showing both sets at once would
    // draw them on top of each other.
    grid->addWidget(m_lblLoc, 0, 0, 1, 3);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_txtLog, 1);
    folderRow->addWidget(m_btnPick);
    grid->addLayout(folderRow, 1, 0, 1, 3);
    grid->addWidget(m_lblFTPDomain, 0, 0);
    grid->addWidget(m_lblFTPUser, 0, 1);
    grid->addWidget(m_lblFTPPw, 0, 2);
    grid->addWidget(m_txtFTPDomain, 1, 0);
    grid->addWidget(m_txtFTPUser, 1, 1);
    grid->addWidget(m_txtFTPPw, 1, 2);
    grid->addWidget(m_lblFTPPath, 2, 0, 1, 3);
    grid->addWidget(m_txtFTPPath, 3, 0, 1, 3);
    form->addLayout(grid);
    m_lblCluster = note(tr("Separate multiple folders with a ; for cluster servers."));
    m_lblCluster->setObjectName("lblCluster");
    form->addWidget(m_lblCluster);
    m_chkFTP = checkBox("chkFTP", tr("&Access Via FTP"));
    m_chkFTPPassive = checkBox("chkFTPPassive", tr("FTP Passiv&e Mode (may be required if a firewall is in use):"));
    m_chkAutoArchive = checkBox("chkAutoArchive", tr("Enable Auto-Archiving For This Site's Log Files"));
    form->addWidget(m_chkFTP);
    form->addWidget(m_chkFTPPassive);
    form->addWidget(m_chkAutoArchive);
    form->addStretch();
    // The picker gets the name, folders and mask as they stand in the widgets, so edits not yet
    // saved are taken into account. An empty answer, as after Cancel, leaves the folder box
    // unchanged.
    connect(m_btnPick, &QPushButton::clicked, this, [this] {
        const std::string list =
            frmPropertiesPickFolders::pick(m_parts, m_choosers, this, ss(m_txtName), ss(m_txtLog), ss(m_txtEXT));
        if (!list.empty())
            m_txtLog->setText(qs(list));
    });
    return page;
}

// The grid has a fixed number of rows, EXCLUDE_ROWS, matching the loops in fromModel and toModel.
// The user types addresses into the middle column, while the number and the DNS name are for
// display.
QWidget* frmProperties::exclusionsPage()
{
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    m_gridExclude = new QTableWidget(int(EXCLUDE_ROWS), 3);
    m_gridExclude->setObjectName("gridExclude");
    form->addWidget(label("lblExclude",
        tr("You can exclude u&sers from certain domains. Enter the domain IP addresses below:"), m_gridExclude));
    m_gridExclude->setHorizontalHeaderLabels({"No", "IP Address", "DNS (If Known)"});
    m_gridExclude->verticalHeader()->hide();
    m_gridExclude->horizontalHeader()->setStretchLastSection(true);
    m_gridExclude->setColumnWidth(0, 40);
    m_gridExclude->setColumnWidth(1, 220);
    // All three cells get an item, even when empty, because item() returns null for a cell that
    // was never set, and fromModel and toModel use the result directly.
    for (int r = 0; r < int(EXCLUDE_ROWS); ++r) {
        auto* number = new QTableWidgetItem(QString::number(r + 1));
        // With nothing but the enabled flag, the cell can be neither edited nor selected. The DNS
        // cell below gets the same treatment, and toModel does not read it back.
        number->setFlags(Qt::ItemIsEnabled);
        m_gridExclude->setItem(r, 0, number);
        m_gridExclude->setItem(r, 1, new QTableWidgetItem);
        auto* dns = new QTableWidgetItem;
        dns->setFlags(Qt::ItemIsEnabled);
        m_gridExclude->setItem(r, 2, dns);
    }
    form->addWidget(m_gridExclude, 1);
    form->addWidget(note(tr("Note: You can use wildcards for IP addresses. For example, 192.168.0.* or 192.* or "
                            "192.168.?.101 etc.")));
    return page;
}

// The grid starts with no rows and is a view of m_alerts. Handlers follow one pattern: pass the
// current row to the list, let the list act, then redraw with fillAlerts.
QWidget* frmProperties::alertsPage()
{
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    form->addWidget(note(tr("Alerts allow you to monitor how visitors arrive at your site and where from more "
                            "closely.")));
    auto* row = new QHBoxLayout;
    m_gridAlerts = new QTableWidget(0, 3);
    m_gridAlerts->setObjectName("gridAlerts");
    m_gridAlerts->setHorizontalHeaderLabels({"No", "Enabled", "Name"});
    m_gridAlerts->verticalHeader()->hide();
    m_gridAlerts->horizontalHeader()->setStretchLastSection(true);
    m_gridAlerts->setColumnWidth(0, 40);
    m_gridAlerts->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridAlerts->setSelectionMode(QAbstractItemView::SingleSelection);
    // In-place editing is off, so a double click is free to act through gridDblClick below instead
    // of opening a cell editor.
    m_gridAlerts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    row->addWidget(m_gridAlerts, 1);
    auto* buttons = new QVBoxLayout;
    // The position of a caption is the number passed to btnAlert and the suffix of the object
    // name: 0 is New, 1 Delete, 2 Move Up, 3 Move Down and 4 Modify. Reordering the captions would
    // change what the buttons do.
    const char* captions[] = {"New", "Delete", "Move Up", "Move Down", "Modify"};
    for (int index = 0; index < 5; ++index) {
        auto* button = new QPushButton(tr(captions[index]));
        button->setObjectName(QString("btnAlert%1").arg(index));
        connect(button, &QPushButton::clicked, this, [this, index] {
            // The grid counts rows from 0 and the list from 1. With no row selected, currentRow()
            // is -1, so the list gets 0, which fillAlerts also treats as no selection.
            m_alerts.setCurrentRow(m_gridAlerts->currentRow() + 1);
            m_alerts.btnAlert(index);
            // The action may have changed the rows or the current one, so the whole grid is
            // redrawn.
            fillAlerts();
        });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    row->addLayout(buttons);
    form->addLayout(row, 1);
    connect(m_gridAlerts, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        m_alerts.setCurrentRow(r + 1);
        m_alerts.gridDblClick();
        fillAlerts();
    });
    return page;
}

QWidget* frmProperties::emailPage()
{
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    form->addWidget(note(tr("You can specify a site specific email address. Any email relating to this site will be "
                            "sent to this address instead of (or as well as) the global address.")));
    m_txtEmailAddress = lineEdit("txtEmailAddress");
    form->addWidget(label(
        "lblEmailAddress", tr("Re&cipients For This Site: (Separate multiple addresses with ;)"), m_txtEmailAddress));
    form->addWidget(m_txtEmailAddress);
    m_chkEmailGlobalAlso = checkBox("chkEmailGlobalAlso", tr("Send To Global Address Also"));
    m_chkEmailDaily =
        checkBox("chkEmailDaily", tr("Send A Dail&y Activity Summary For This Site Each Day At Midnight"));
    // The doubled && shows as one ampersand; a single one would be taken as a shortcut mark.
    m_chkEmailNoExceptions = checkBox(
        "chkEmailNoExceptions", tr("Disable Emailed Exceptions && SMS Sending For Exceptions Raised For This Site"));
    form->addWidget(m_chkEmailGlobalAlso);
    form->addWidget(m_chkEmailDaily);
    form->addWidget(m_chkEmailNoExceptions);
    form->addStretch();
    return page;
}

// The login labels are members because fromModel enables or disables them together with their
// boxes. The logo is kept as a bare file name, and the chooser looks for it in the Images folder.
QWidget* frmProperties::webPage()
{
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    form->addWidget(note(tr("Web Access allows you to view real-time visitor activity via any web browser. You can "
                            "also view Today's Alerts, Today's Spiders and Top Referrers lists via the web.")));
    m_chkWebAccess = checkBox("chkWebAccess", tr("Enable &Web Access For This Site"));
    form->addWidget(m_chkWebAccess);
    auto* grid = new QFormLayout;
    m_txtWebUser = lineEdit("txtWebUser");
    m_txtWebPass = lineEdit("txtWebPass", true);
    m_lblWebUser = label("lblWebUser", tr("&User Name:"), m_txtWebUser);
    m_lblWebPass = label("lblWebPass", tr("&Password:"), m_txtWebPass);
    grid->addRow(m_lblWebUser, m_txtWebUser);
    grid->addRow(m_lblWebPass, m_txtWebPass);
    auto* logoRow = new QHBoxLayout;
    m_txtLogo = lineEdit("txtLogo");
    auto* pick2 = new QPushButton("...");
    pick2->setObjectName("btnPick2");
    logoRow->addWidget(m_txtLogo, 1);
    logoRow->addWidget(pick2);
    grid->addRow(label("Label1", tr("Logo For This Site: "), m_txtLogo), logoRow);
    form->addLayout(grid);
    m_chkWebReferrers = checkBox("chkWebReferrers", tr("Enable Top Referrers View"));
    form->addWidget(m_chkWebReferrers);
    form->addStretch();
    connect(pick2, &QPushButton::clicked, this, [this] {
        // A typed path is cut to its file name before the start path is built. Joining an absolute
        // path with the / operator would discard the Images folder on its left. The cut is made
        // even when no chooser is set.
        m_txtLogo->setText(qs(fileNamePart(ss(m_txtLogo))));
        if (!m_choosers.openFile)
            return;
        const std::string file =
            m_choosers.openFile(this, "Select Site Logo File", "GIF Files|*.gif|JPEG Files|*.jpg|Bitmap Files|*.bmp|",
                ((m_parts.programFolder / "Images") / ss(m_txtLogo)).string());
        // An empty result keeps the current logo. Otherwise the folder is dropped and the name
        // alone goes into the box.
        if (!file.empty())
            m_txtLogo->setText(qs(fileNamePart(file)));
    });
    return page;
}

QWidget* frmProperties::touchPage()
{
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    form->addWidget(note(qs(ReplaceAppPlaceholders("When Touching is enabled [APPTITLE] will attempt to access your "
                                                   "site via HTTP. If the attempt fails [APPTITLE] will raise an "
                                                   "exception.",
        m_parts.branding))));
    m_chkTouch = checkBox("chkTouch", tr("Ena&ble Periodic Touching For This Site"));
    form->addWidget(m_chkTouch);
    m_txtTouchPage = lineEdit("txtTouchPage");
    form->addWidget(label("lblTouchPage", tr("Page To Touch:"), m_txtTouchPage));
    form->addWidget(m_txtTouchPage);
    m_lblfullURL = new QLabel;
    m_lblfullURL->setObjectName("lblfullURL");
    // The preview contains typed text. Plain text format shows it literally, so an entry such as
    // <b> is not taken for markup by the label.
    m_lblfullURL->setTextFormat(Qt::PlainText);
    form->addWidget(m_lblfullURL);
    auto* row = new QHBoxLayout;
    m_txtTouchMins = lineEdit("txtTouchMins");
    // The validator stops typed values outside 0 to 32767, but an empty box remains possible
    // because Qt counts that as unfinished, not invalid. The line edit is its parent and deletes
    // it.
    m_txtTouchMins->setValidator(new QIntValidator(0, 32767, m_txtTouchMins));
    m_txtTouchMins->setMaximumWidth(80);
    row->addWidget(new QLabel(tr("Touch Every")));
    row->addWidget(m_txtTouchMins);
    row->addWidget(new QLabel(tr("Minutes")));
    row->addStretch();
    form->addLayout(row);
    form->addStretch();
    return page;
}

// The two hour combos are usable while the sleep box is ticked; showSwitches sets that state on
// loading and at each toggle.
QWidget* frmProperties::sleepPage()
{
    auto* page = new QWidget;
    auto* form = new QVBoxLayout(page);
    form->addWidget(note(qs(ReplaceAppPlaceholders("Enabling Sleep Mode allows you to define a period when "
                                                   "[APPTITLE] will stop monitoring the site. This can be used to "
                                                   "correspond to your web server maintainance periods.",
        m_parts.branding))));
    m_chkSleepMode = checkBox("chkSleepMode", tr("Ena&ble Sleep Mode"));
    form->addWidget(m_chkSleepMode);
    auto* grid = new QFormLayout;
    m_cmboCloseAll = combo("cmboCloseAll", hourEntries());
    m_cmboWakeUp = combo("cmboWakeUp", hourEntries());
    grid->addRow(label("lblCloseAll", tr("Go To &Sleep At :"), m_cmboCloseAll), m_cmboCloseAll);
    grid->addRow(label("lblWakeUp", tr("Wake Up At:"), m_cmboWakeUp), m_cmboWakeUp);
    form->addLayout(grid);
    form->addStretch();
    return page;
}

// Copies the model's controls into the widgets, field by field. It has to stay the counterpart of
// toModel: a field added to one and not the other would be shown without being saved, or saved
// from a widget that was never filled.
void frmProperties::fromModel()
{
    const SitePropertiesControls& c = m_model.controls();
    m_txtName->setText(qs(c.txtName));
    m_txtDomain->setText(qs(c.txtDomain));
    m_txtHomePage->setText(qs(c.txtHomePage));
    m_txtExcludePages->setText(qs(c.txtExcludePages));
    m_chkQuery->setChecked(c.chkQuery);
    m_cmboType->setCurrentIndex(c.cmboType);
    m_cmboFreq->setCurrentIndex(c.cmboFreq);
    m_cmboSelect->setCurrentIndex(c.cmboSelect);
    m_txtEXT->setText(qs(c.txtEXT));
    m_chkUnix->setChecked(c.chkUnix);
    m_chkLocalTime->setChecked(c.chkLocalTime);
    m_txtLog->setText(qs(c.txtLog));
    m_chkFTP->setChecked(c.chkFTP);
    m_txtFTPDomain->setText(qs(c.txtFTPDomain));
    m_txtFTPUser->setText(qs(c.txtFTPUser));
    m_txtFTPPw->setText(qs(c.txtFTPPw));
    m_txtFTPPath->setText(qs(c.txtFTPPath));
    m_chkFTPPassive->setChecked(c.chkFTPPassive);
    m_chkAutoArchive->setChecked(c.chkAutoArchive);
    // Both columns are filled by position, so grid row 0 shows exclude[0] and excludeDNS[0].
    for (int r = 0; r < int(EXCLUDE_ROWS); ++r) {
        m_gridExclude->item(r, 1)->setText(qs(c.exclude[size_t(r)]));
        m_gridExclude->item(r, 2)->setText(qs(c.excludeDNS[size_t(r)]));
    }
    m_txtEmailAddress->setText(qs(c.txtEmailAddress));
    m_chkEmailGlobalAlso->setChecked(c.chkEmailGlobalAlso);
    m_chkEmailDaily->setChecked(c.chkEmailDaily);
    m_chkEmailNoExceptions->setChecked(c.chkEmailNoExceptions);
    m_chkWebAccess->setChecked(c.chkWebAccess);
    m_chkWebReferrers->setChecked(c.chkWebReferrers);
    m_txtWebUser->setText(qs(c.txtWebUser));
    m_txtWebPass->setText(qs(c.txtWebPass));
    m_txtLogo->setText(qs(c.txtLogo));
    m_chkTouch->setChecked(c.chkTouch);
    m_txtTouchPage->setText(qs(c.txtTouchPage));
    m_txtTouchMins->setText(qs(c.txtTouchMins));
    // The preview is set here from the loaded values because its change handler is not connected
    // yet during the first fill.
    m_lblfullURL->setText(qs(m_model.touchPreview()));
    m_chkSleepMode->setChecked(c.chkSleepMode);
    m_cmboCloseAll->setCurrentIndex(c.cmboCloseAll);
    m_cmboWakeUp->setCurrentIndex(c.cmboWakeUp);
    // Whether the web login can be edited is the model's decision and does not follow the web
    // access box. It is applied here, so ticking that box later does not change it.
    const bool login = m_model.webLoginEnabled();
    // The element type is written out because the list mixes line edits and labels, from which no
    // common pointer type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{m_txtWebUser, m_txtWebPass, m_lblWebUser, m_lblWebPass})
        w->setEnabled(login);
    // Called directly because a check box sends toggled on a change and not when it is set to the
    // state it already has, so an unticked FTP box would otherwise leave both sets visible.
    showSwitches();
}

// Takes the widgets' values into the model without checking them; btnOK judges them afterwards.
// Display values such as the DNS names and the address preview are left out, and the alerts are
// kept in m_alerts rather than in these controls.
void frmProperties::toModel()
{
    SitePropertiesControls& c = m_model.controls();
    c.txtName = ss(m_txtName);
    c.txtDomain = ss(m_txtDomain);
    c.txtHomePage = ss(m_txtHomePage);
    c.txtExcludePages = ss(m_txtExcludePages);
    c.chkQuery = m_chkQuery->isChecked();
    c.cmboType = m_cmboType->currentIndex();
    c.cmboFreq = m_cmboFreq->currentIndex();
    c.cmboSelect = m_cmboSelect->currentIndex();
    c.txtEXT = ss(m_txtEXT);
    c.chkUnix = m_chkUnix->isChecked();
    c.chkLocalTime = m_chkLocalTime->isChecked();
    c.txtLog = ss(m_txtLog);
    c.chkFTP = m_chkFTP->isChecked();
    c.txtFTPDomain = ss(m_txtFTPDomain);
    c.txtFTPUser = ss(m_txtFTPUser);
    c.txtFTPPw = ss(m_txtFTPPw);
    c.txtFTPPath = ss(m_txtFTPPath);
    c.chkFTPPassive = m_chkFTPPassive->isChecked();
    c.chkAutoArchive = m_chkAutoArchive->isChecked();
    // Rows are copied by position, blank ones included, so clearing a cell clears the matching
    // entry in the model.
    for (int r = 0; r < int(EXCLUDE_ROWS); ++r)
        c.exclude[size_t(r)] = m_gridExclude->item(r, 1)->text().toStdString();
    c.txtEmailAddress = ss(m_txtEmailAddress);
    c.chkEmailGlobalAlso = m_chkEmailGlobalAlso->isChecked();
    c.chkEmailDaily = m_chkEmailDaily->isChecked();
    c.chkEmailNoExceptions = m_chkEmailNoExceptions->isChecked();
    c.chkWebAccess = m_chkWebAccess->isChecked();
    c.chkWebReferrers = m_chkWebReferrers->isChecked();
    c.txtWebUser = ss(m_txtWebUser);
    c.txtWebPass = ss(m_txtWebPass);
    c.txtLogo = ss(m_txtLogo);
    c.chkTouch = m_chkTouch->isChecked();
    c.txtTouchPage = ss(m_txtTouchPage);
    c.txtTouchMins = ss(m_txtTouchMins);
    c.chkSleepMode = m_chkSleepMode->isChecked();
    c.cmboCloseAll = m_cmboCloseAll->currentIndex();
    c.cmboWakeUp = m_cmboWakeUp->currentIndex();
}

// Brings visibility and enabling in line with the FTP and sleep boxes. Hidden or disabled widgets
// keep their contents, so switching FTP on and off loses nothing, and toModel still copies both
// sets.
void frmProperties::showSwitches()
{
    const bool ftp = m_chkFTP->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_lblFTPDomain, m_lblFTPUser, m_lblFTPPw, m_lblFTPPath,
             m_txtFTPDomain, m_txtFTPUser, m_txtFTPPw, m_txtFTPPath, m_chkFTPPassive})
        w->setVisible(ftp);
    // These belong to local folders and appear exactly when the FTP widgets do not, which keeps
    // the shared grid cells from overlapping. Auto-archiving and the note on several folders go
    // with them.
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnPick, m_txtLog, m_lblLoc, m_chkAutoArchive, m_lblCluster})
        w->setVisible(!ftp);
    m_cmboCloseAll->setEnabled(m_chkSleepMode->isChecked());
    m_cmboWakeUp->setEnabled(m_chkSleepMode->isChecked());
}

// Rebuilds the grid from the list's rows. setItem takes ownership of the new items and deletes
// those they replace, so it can be called repeatedly.
void frmProperties::fillAlerts()
{
    const std::vector<AlertList::Row>& rows = m_alerts.rows();
    m_gridAlerts->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const AlertList::Row& row = rows[size_t(r)];
        auto* number = new QTableWidgetItem(QString::number(row.AlertNo));
        auto* enabled = new QTableWidgetItem;
        // Leaving out the user-checkable flag shows the tick without letting a click change it, so
        // the grid cannot drift from the list.
        enabled->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        enabled->setCheckState(row.enabled ? Qt::Checked : Qt::Unchecked);
        auto* name = new QTableWidgetItem(qs(row.name));
        // The colour is a number with red in the lowest byte, then green, then blue: 255 gives
        // pure red and 16711680 (0xFF0000) pure blue. Zero or less means no colour, so black
        // cannot be shown as a background.
        if (row.color > 0) {
            const QColor colour(row.color & 0xff, (row.color >> 8) & 0xff, (row.color >> 16) & 0xff);
            enabled->setBackground(colour);
            name->setBackground(colour);
        }
        m_gridAlerts->setItem(r, 0, number);
        m_gridAlerts->setItem(r, 1, enabled);
        m_gridAlerts->setItem(r, 2, name);
    }
    // The list's current row counts from 1, so row 3 selects grid row 2. Zero means there is none,
    // and the selection is then left alone.
    if (m_alerts.currentRow() >= 1)
        m_gridAlerts->selectRow(m_alerts.currentRow() - 1);
}

// Hands the widgets' values to the model and closes if it reports Saved. Any other outcome keeps
// the window open with the user's entries, so they can be corrected and OK pressed again.
void frmProperties::onOK()
{
    toModel();
    if (m_model.btnOK() != SiteProperties::Outcome::Saved) {
        // The logo check may have cut a typed path to its file name.
        m_txtLogo->setText(qs(m_model.controls().txtLogo));
        return;
    }
    // Sent before close(), so that directly connected receivers run while the window still exists.
    emit saved();
    close();
}

}  // namespace ostrel::dialogs
