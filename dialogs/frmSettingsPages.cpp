// SPDX-License-Identifier: GPL-3.0-or-later
// The pages of the options window, top to bottom as the user sees them; see frmSettings.h.
#include "frmSettings.h"

#include "DialogWidgets.h"
#include "frmWebColours.h"

#include "core/registry/Branding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace ostrel::dialogs {

namespace {

// Builds the pages of the options window as widget trees that start without a parent, so whoever
// receives a page has to place it in a window that then owns it. The builders fetch shared edit
// and check boxes from m_edits and m_checks by object name and use them at once, so both must be
// filled before a page is built. Where a file chooser fills a field, the handler first runs
// toModel(), then hands the choice to m_model and refills the box from its controls().
QVBoxLayout* pageLayout(QWidget*& page)
{
    page = new QWidget;
    return new QVBoxLayout(page);
}

QPushButton* button(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter typed in an edit
    // box could then press one. Turning this off keeps Enter from setting off a page's button.
    b->setAutoDefault(false);
    return b;
}

/// A picture button that opens a file chooser.
QPushButton* pickButton(const char* name, QStyle* style)
{
    QPushButton* b = button(name, QString());
    b->setIcon(style->standardIcon(QStyle::SP_DirOpenIcon));
    return b;
}

/// A grid of numbered rows: the row number is the fixed first column, never read back.
QTableWidget* numberedGrid(const char* name, int rows, const QStringList& headings)
{
    // The grid gets one column per heading, so refGrid with its two headings has columns 0 and 1.
    // The visible row numbers are the default labels of the table's vertical header, counting from
    // 1, and take up no column.
    auto* grid = new QTableWidget(rows, int(headings.size()));
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headings);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->setHorizontalHeaderItem(0, new QTableWidgetItem(headings[0]));
    return grid;
}

}  // namespace

QWidget* frmSettings::generalPage()
{
    QWidget* page;
    QVBoxLayout* layout = pageLayout(page);
    for (const char* name : {"chkDNS", "chkNoSpiders", "chkSiteIcon", "chkHide", "chkMakeSoundAll"})
        layout->addWidget(m_checks[name]);
    QPushButton* pick = pickButton("btnPick", style());
    layout->addWidget(row({label("lblSound", tr("Sound Fil&e:"), m_edits["txtSound"]), m_edits["txtSound"], pick}));
    m_edits["txtSound"]->setMinimumWidth(320);
    m_edits["txtMins"]->setFixedWidth(50);
    layout->addWidget(row({label("lbl0", tr("&Assume Visitor Has Left Site If No Activity For"), m_edits["txtMins"]),
        m_edits["txtMins"], label("lbl1", tr("Minutes"))}));
    layout->addStretch(1);
    connect(pick, &QPushButton::clicked, this, [this] {
        // The chooser is optional: with none set, a click leaves both the model and the box as
        // they were.
        if (!m_choosers.openFile)
            return;
        toModel();
        // The chooser's answer goes to the model first and the box then shows what the model
        // holds, so the model decides what an empty or unusual answer does to the path.
        m_model.soundChosen(m_choosers.openFile(this, "Select Sound File", "WAV Files|*.WAV", ""));
        m_edits["txtSound"]->setText(qs(m_model.controls().txtSound));
    });
    return page;
}

QWidget* frmSettings::emailPage()
{
    QWidget* page = new QWidget;
    auto* form = new QFormLayout(page);
    static constexpr std::pair<const char*, const char*> ROWS[] = {
        {"txtSMTPServer", "SMTP Ser&ver Name or IP Address:"},
        {"txtFromAddress", "&From Address:"},
        {"txtSMTPUser", "User Name (If Required):"},
        {"txtSMTPPassword", "Password:"},
        {"txtSubject", "Sub&ject Line:"},
        {"txtSendTo", "Default Recipients: (Separate multiple addresses with ;)"},
    };
    // Paired with ROWS by position, not by the digit in the name: k = 2 joins "lblEmail6" to
    // txtSMTPUser, k = 5 joins "lblEmail2" to txtSendTo. The loop runs to the size of ROWS, so a
    // row added there needs a label at the same place here, or the loop reads past the end of this
    // array.
    static constexpr const char* LABELS[] = {
        "lblEmail0", "lblEmail1", "lblEmail6", "lblEmail7", "lblEmail5", "lblEmail2"};
    for (size_t k = 0; k < std::size(ROWS); ++k)
        form->addRow(label(LABELS[k], tr(ROWS[k].second), m_edits[ROWS[k].first]), m_edits[ROWS[k].first]);
    m_edits["txtEmailEvery"]->setFixedWidth(50);
    form->addRow(row({label("lblEmail3", tr("Send Pendin&g Email Every"), m_edits["txtEmailEvery"]),
        m_edits["txtEmailEvery"], label("lblEmail4", tr("Minutes"))}));
    form->addRow(row({button("btnEmailTest", tr("Send Test Email"))}));
    return page;
}

QWidget* frmSettings::testEmailPage()
{
    QWidget* page;
    QVBoxLayout* layout = pageLayout(page);
    // Kept in a member because the list starts empty and its lines can come only after the page is
    // built.
    m_lstSMTPTrace = new QListWidget;
    m_lstSMTPTrace->setObjectName("lstSMTPTrace");
    layout->addWidget(m_lstSMTPTrace);
    return page;
}

QWidget* frmSettings::exceptionsPage()
{
    QWidget* page;
    QVBoxLayout* layout = pageLayout(page);
    m_exGrid = new QTableWidget(0, 7);
    m_exGrid->setObjectName("exGrid");
    m_exGrid->setHorizontalHeaderLabels(
        {tr("Number"), tr("Raise"), tr("Email"), tr("SMS"), tr("Log"), tr("Description"), QString()});
    m_exGrid->verticalHeader()->hide();
    m_exGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With whole-row, single selection at most one exception type is selected, which matters
    // because editException() is called without a row number.
    m_exGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_exGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The vertical header is hidden but still sets the row height, so this size applies all the
    // same.
    m_exGrid->verticalHeader()->setDefaultSectionSize(22);
    // Column 0, the number, gets 60 pixels and columns 1 to 4 get 48. Column 5, the description,
    // is left at the default width, and column 6, which has no heading, gets 30 below.
    for (int column = 0; column < 5; ++column)
        m_exGrid->setColumnWidth(column, column == 0 ? 60 : 48);
    m_exGrid->setColumnWidth(6, 30);
    layout->addWidget(m_exGrid, 1);
    QPushButton* edit = button("btnEditException", tr("Edit Exception..."));
    layout->addWidget(row({edit}));
    connect(m_exGrid, &QTableWidget::cellDoubleClicked, this, [this] { editException(); });
    connect(edit, &QPushButton::clicked, this, [this] { editException(); });
    return page;
}

QWidget* frmSettings::webPage()
{
    QWidget* page;
    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(m_checks["chkWebAccess"]);
    m_edits["txtPort"]->setFixedWidth(70);
    layout->addWidget(row({label("lblPort0", tr("L&isten On Port Number:"), m_edits["txtPort"]), m_edits["txtPort"]}));
    QPushButton* colours = button("btnColourChange", tr("Modify Colors..."));
    layout->addWidget(row({label("lblWebBack", tr("&Colors:"), colours), colours}));
    QPushButton* pick = pickButton("btnPick2", style());
    m_edits["txtWebLogo"]->setMinimumWidth(200);
    layout->addWidget(row({label("Label3", tr("Logo File: "), m_edits["txtWebLogo"]), m_edits["txtWebLogo"], pick}));
    layout->addWidget(m_checks["chkWebAccessControl"]);
    auto* form = new QFormLayout;
    form->addRow(label("lblWebUser", tr("Global User Name:"), m_edits["txtWebUser"]), m_edits["txtWebUser"]);
    form->addRow(label("lblWebPass", tr("Password:"), m_edits["txtWebPass"]), m_edits["txtWebPass"]);
    layout->addLayout(form);
    for (const char* name : {"chkWebAccessLog", "chkWebAccessEmail", "chkWAPAccess"})
        layout->addWidget(m_checks[name]);
    layout->addStretch(1);
    // The colours editor works on the settings object itself and has its own OK and Cancel, so
    // neither toModel() nor this page's boxes take part. The result is ignored because no widget
    // here shows a colour.
    connect(colours, &QPushButton::clicked, this,
        [this] { frmWebColours::open(m_model.parts().settings, m_choosers, this); });
    connect(pick, &QPushButton::clicked, this, [this] {
        toModel();
        // The model may put another name in place of the typed one before the chooser opens. The
        // box is updated before the chooser is tested, so it shows that name even when no chooser
        // is set.
        const std::string start = m_model.logoBeforeChooser();
        m_edits["txtWebLogo"]->setText(qs(start));
        if (!m_choosers.openFile)
            return;
        // A bare name such as "logo.gif" starts the chooser at Images/logo.gif under the program
        // folder, and an empty one at the Images folder. If start is an absolute path, the path
        // operator drops everything to its left and the chooser starts at that path.
        const std::filesystem::path images = m_model.parts().dialog.programFolder / "Images" / start;
        m_model.logoChosen(m_choosers.openFile(
            this, "Select Logo File", "GIF Files|*.gif|JPEG Files|*.jpg|Bitmap Files|*.bmp|", images.string()));
        m_edits["txtWebLogo"]->setText(qs(m_model.controls().txtWebLogo));
    });
    return page;
}

QWidget* frmSettings::databasePage()
{
    QWidget* page;
    QVBoxLayout* layout = pageLayout(page);
    // The program's name is put into the text once, while the page is built, so a later change of
    // branding would not reach this label.
    layout->addWidget(label("Label24",
        qs(core::ReplaceAppPlaceholders(
            "You can change the default location where [APPTITLE] will maintain it's database.",
            m_model.parts().dialog.branding))));
    m_dirCap = lineEdit("DirCap");
    layout->addWidget(label("lbl2", tr("Database Path:"), m_dirCap));
    layout->addWidget(m_dirCap);
    // The folder tree picks the folder; the box above shows it and may be typed into.
    auto* folders = new QFileSystemModel(page);
    // Files are left out, as are the "." and ".." entries, so a click can yield only a folder.
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders->setRootPath("/");
    auto* tree = new QTreeView;
    tree->setObjectName("DirTree");
    // A view does not take ownership of its model, which is why the model was given the page as
    // its parent: both go away together.
    tree->setModel(folders);
    // Column 0 of the file system model is the name; the columns after it hold details such as
    // size and date, which a folder picker has no use for.
    for (int column = 1; column < folders->columnCount(); ++column)
        tree->hideColumn(column);
    tree->setHeaderHidden(true);
    layout->addWidget(tree, 1);
    QPushButton* apply = button("btnDBApply", tr("Apply"));
    layout->addWidget(row({apply}));
    // Setting the text fires textChanged, so the handler below runs as well. By then the clicked
    // folder is already the tree's current one and nothing more happens.
    connect(tree, &QTreeView::clicked, this,
        [this, folders](const QModelIndex& index) { m_dirCap->setText(folders->filePath(index)); });
    connect(m_dirCap, &QLineEdit::textChanged, this, [folders, tree](const QString& path) {
        const QModelIndex index = folders->index(path);
        // A half-typed or unknown path gives an invalid index and leaves the tree where it was.
        // Comparing with the current index avoids a needless scroll after a click, and as
        // setCurrentIndex() does not emit clicked, the box and the tree cannot drive each other in
        // a loop.
        if (index.isValid() && tree->currentIndex() != index) {
            tree->setCurrentIndex(index);
            tree->scrollTo(index);
        }
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        // Must come before btnDBApply(), so that the model works from the path now in the box and
        // not from an older one.
        toModel();
        m_model.btnDBApply();
    });
    return page;
}

QWidget* frmSettings::referrersPage()
{
    QWidget* page;
    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(label("Label20", tr("Use this table to edit or add to the list of available referring sites.")));
    // The row count is fixed by SEARCH_ENGINE_ROWS, so the grid offers that many entries and has
    // no means of adding rows.
    m_refGrid = numberedGrid("refGrid", int(SEARCH_ENGINE_ROWS), {tr("Name"), tr("Look For Text In Referrer")});
    m_refGrid->setColumnWidth(0, 220);
    layout->addWidget(m_refGrid, 1);
    return page;
}

QWidget* frmSettings::extensionsPage()
{
    QWidget* page;
    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(label("Label22",
        qs(core::ReplaceAppPlaceholders(
            "Enter the file extensions that [APPTITLE] checks for when scanning your log files:",
            m_model.parts().dialog.branding))));
    m_extGrid = numberedGrid("extGrid", int(EXTENSION_ROWS), {tr("Extension")});
    m_extGrid->setMaximumWidth(260);
    layout->addWidget(m_extGrid, 1);
    layout->addWidget(label("Label1",
        tr("Tip: For maximum performance only include extensions for human readable pages (not graphic files).")));
    return page;
}

QWidget* frmSettings::sqlPage()
{
    QWidget* page;
    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(m_checks["chkSQLServer"]);
    auto* form = new QFormLayout;
    form->addRow(label("lbl6", tr("SQL Server Instance:"), m_edits["txtSQLName"]), m_edits["txtSQLName"]);
    // The empty label places the hint in the field column, right under the box it explains. The
    // check box in the next row is added without a label and so spans both columns.
    form->addRow(QString(), label("lbl7", tr("Enter the computer name of the SQL Server to monitor.")));
    form->addRow(m_checks["chkSQLAuth"]);
    form->addRow(label("lbl8", tr("User Name:"), m_edits["txtSQLUser"]), m_edits["txtSQLUser"]);
    form->addRow(label("lbl9", tr("Password:"), m_edits["txtSQLPassword"]), m_edits["txtSQLPassword"]);
    m_edits["txtSQLMins"]->setFixedWidth(50);
    form->addRow(row({label("lbl10", tr("Check Every:"), m_edits["txtSQLMins"]), m_edits["txtSQLMins"],
        label("lbl11", tr("Minutes"))}));
    layout->addLayout(form);
    layout->addWidget(row({button("btnSQLTest", tr("Test Login"))}));
    layout->addStretch(1);
    return page;
}

QWidget* frmSettings::archivePage()
{
    QWidget* page;
    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(m_checks["chkArchive"]);
    m_edits["txtArchiveDays"]->setFixedWidth(50);
    layout->addWidget(row({label("lbl3", tr("&Zip Up Log Files Older Than:"), m_edits["txtArchiveDays"]),
        m_edits["txtArchiveDays"], label("lbl4", tr("Days"))}));
    m_cmboArchive = new QComboBox;
    m_cmboArchive->setObjectName("cmboArchive");
    // Hours count from 1 but combo box positions from 0, so the item for hour h sits at index h -
    // 1: hour 1 is index 0. Code that reads or sets the choice has to allow for this.
    for (int hour = 1; hour <= ARCHIVE_HOURS; ++hour)
        m_cmboArchive->addItem(qs(archiveItem(hour)));
    layout->addWidget(row({label("lbl5", tr("Run Aut&o-Archive At:"), m_cmboArchive), m_cmboArchive}));
    QPushButton* view = button("btnViewArchive", tr("View Archive Log..."));
    layout->addWidget(row({view}));
    layout->addStretch(1);
    connect(view, &QPushButton::clicked, this, [this] { m_model.btnViewArchive(); });
    return page;
}

QWidget* frmSettings::smsPage()
{
    QWidget* page;
    QVBoxLayout* layout = pageLayout(page);
    m_optSMS[0] = new QRadioButton(tr("Sen&d To Textolan Via a TCP/IP Connection"));
    m_optSMS[0]->setObjectName("optSMS0");
    m_optSMS[1] = new QRadioButton(tr("Send To Textolan Via A Te&xt File"));
    m_optSMS[1]->setObjectName("optSMS1");
    // Both radio buttons go straight into the page's layout and so share one parent, which is what
    // makes them exclude each other. Moving one into a container of its own would allow both to be
    // on.
    layout->addWidget(m_optSMS[0]);
    layout->addWidget(label("lbl12", tr("Enter The Com&puter Name Or IP Address Of The Computer Running Textolan:"),
        m_edits["txtSMSServerName"]));
    layout->addWidget(row({m_edits["txtSMSServerName"]}));
    m_edits["txtSMSServerPort"]->setFixedWidth(70);
    layout->addWidget(row({label("lbl13", tr("UDP Port Number:"), m_edits["txtSMSServerPort"]),
        m_edits["txtSMSServerPort"], button("btnSMSTest", tr("Test Connection"))}));
    layout->addWidget(m_optSMS[1]);
    layout->addWidget(
        label("lbl14", tr("Enter The Folder Where Textolan Will Watch For Text Messages:"), m_edits["txtSMSFolder"]));
    QPushButton* pick = pickButton("btnPickSMS", style());
    m_edits["txtSMSFolder"]->setMinimumWidth(320);
    layout->addWidget(row({m_edits["txtSMSFolder"], pick}));
    layout->addStretch(1);
    // Switching from one option to the other toggles both buttons, so applyEnabling() runs twice
    // and has to give the same result when repeated. The signal also fires when code sets a
    // button, not just on a click.
    for (QRadioButton* option : m_optSMS)
        connect(option, &QRadioButton::toggled, this, [this] { applyEnabling(); });
    connect(pick, &QPushButton::clicked, this, [this] {
        if (!m_choosers.openFile)
            return;
        toModel();
        // The chooser picks a file while the box holds a folder. The text is therefore taken from
        // the model afterwards and not from the chooser's answer.
        m_model.smsFileChosen(m_choosers.openFile(this, "Select SMS POLLED.TXT File", "", ""));
        m_edits["txtSMSFolder"]->setText(qs(m_model.controls().txtSMSFolder));
    });
    return page;
}

QWidget* frmSettings::gmtPage()
{
    QWidget* page;
    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(m_checks["chkGMTUseSystem"]);
    // The second label starts empty and is not kept in a member, so its name "lblGMTBias" has to
    // stay unique for the current bias to be written to it.
    layout->addWidget(row({label("lbl15", tr("System GMT Bias Is Currently:")), label("lblGMTBias", QString())}));
    m_edits["txtGMTBias"]->setFixedWidth(70);
    layout->addWidget(row(
        {label("lbl16", tr("Or Specify Your GMT Bias (+/- Minutes):"), m_edits["txtGMTBias"]), m_edits["txtGMTBias"]}));
    layout->addStretch(1);
    return page;
}

}  // namespace ostrel::dialogs
