// SPDX-License-Identifier: GPL-3.0-or-later
// See frmAlert.h.
#include "frmAlert.h"

#include "DialogWidgets.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ostrel::dialogs {

namespace {

// Shows one alert rule in three tabs and carries it between the widgets and the AlertEditor's
// controls. The static open loads the model first, then the constructor builds the widgets,
// connects them and fills them through fromModel. Edits stay in the widgets until OK, when toModel
// copies them back and the model's btnOK decides whether the window closes; the swatch is the
// exception, as the colour button changes it in the model at once. Cancelling goes through reject,
// which tells the model before the dialog closes.
QTableWidget* listGrid(const char* name, const QString& heading)
{
    auto* grid = new QTableWidget(int(ALERT_GRID_ROWS), 2);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels({"No.", heading});
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 40);
    // Both cells of each row get an item here, because fromModel and toModel dereference item(r,
    // 1) without a null check.
    for (int r = 0; r < int(ALERT_GRID_ROWS); ++r) {
        auto* number = new QTableWidgetItem(QString::number(r + 1));
        // Without the editable flag the row number cannot be typed over.
        number->setFlags(Qt::ItemIsEnabled);
        grid->setItem(r, 0, number);
        grid->setItem(r, 1, new QTableWidgetItem);
    }
    return grid;
}

/// A label whose "&" marks the access key of `buddy`.
QLabel* buddyLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// The model is held by reference, so it must be loaded before this runs and must outlive the
// window. fromModel comes last because it uses the widget pointers, which have no value until the
// tabs are built.
frmAlert::frmAlert(AlertEditor& model, DialogChoosers choosers, QWidget* parent)
    : QDialog(parent), m_model(model), m_choosers(std::move(choosers))
{
    setObjectName("frmAlert");
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    layout->addWidget(tabs, 1);

    auto* general = new QWidget;
    auto* g = new QFormLayout(general);
    m_txtName = lineEdit("txtName");
    g->addRow(tr("N&ame Of Alert:"), m_txtName);
    m_chkEnabled = checkBox("chkEnabled", tr("&Enabled"));
    g->addRow(m_chkEnabled);
    auto* colourRow = new QHBoxLayout;
    m_lblForeColor = new QLabel;
    m_lblForeColor->setObjectName("lblForeColor");
    // A QLabel fills its background with the palette's Window colour only with this on; without it
    // showSwatch's change would not be seen.
    m_lblForeColor->setAutoFillBackground(true);
    m_lblForeColor->setMinimumWidth(120);
    m_lblForeColor->setFrameShape(QFrame::Box);
    auto* pickColor = new QPushButton("...");
    pickColor->setObjectName("btnPickColor");
    colourRow->addWidget(m_lblForeColor);
    colourRow->addWidget(pickColor);
    colourRow->addStretch();
    g->addRow(buddyLabel(tr("Back&Color:"), pickColor), colourRow);
    tabs->addTab(general, tr("General"));

    auto* criteria = new QWidget;
    auto* c = new QVBoxLayout(criteria);
    m_gridDNS = listGrid("gridDNS", "DNS or IP Address");
    c->addWidget(buddyLabel(
        tr("Visitor arrives from any of the followin&g DNS or IP addresses. Wildcards allowed (default is any IP "
           "or DNS):"),
        m_gridDNS));
    c->addWidget(m_gridDNS);
    c->addWidget(new QLabel(tr("And..")));
    c->addWidget(new QLabel(tr("Referrer keywords:")));
    m_gridWORDS = listGrid("gridWORDS", "Keyword");
    c->addWidget(m_gridWORDS);
    c->addWidget(new QLabel(tr("And..")));
    c->addWidget(new QLabel(tr("Entry Pages:")));
    m_gridPAGES = listGrid("gridPAGES", "Page");
    c->addWidget(m_gridPAGES);
    c->addWidget(new QLabel(tr("And..")));
    auto* refLabel = new QLabel(
        tr("Raise an alert when a new visitor arrives a&fter being referred from any of the following sites:"));
    refLabel->setWordWrap(true);
    c->addWidget(refLabel);
    m_listRef = new QListWidget;
    m_listRef->setObjectName("listRef");
    // Each click toggles one site, so several can be marked without holding a modifier key.
    m_listRef->setSelectionMode(QAbstractItemView::MultiSelection);
    refLabel->setBuddy(m_listRef);
    c->addWidget(m_listRef);
    tabs->addTab(criteria, tr("Alert Criteria"));

    auto* actions = new QWidget;
    auto* a = new QFormLayout(actions);
    m_chkSound = checkBox("chkSound", tr("&Make A Sound"));
    a->addRow(m_chkSound);
    auto* soundRow = new QHBoxLayout;
    m_txtAlertSound = lineEdit("txtAlertSound");
    m_btnPickAlertSound = new QPushButton("...");
    m_btnPickAlertSound->setObjectName("btnPickAlertSound");
    soundRow->addWidget(m_txtAlertSound);
    soundRow->addWidget(m_btnPickAlertSound);
    a->addRow(buddyLabel(tr("&Sound File:"), m_txtAlertSound), soundRow);
    m_chkEmail = checkBox("chkEmail", tr("Sen&d An Email"));
    a->addRow(m_chkEmail);
    m_txtEmailAddress = lineEdit("txtEmailAddress");
    a->addRow(tr("Send &To Address (leave blank to use defaut):"), m_txtEmailAddress);
    m_txtMessage = lineEdit("txtMessage");
    a->addRow(tr("Message Te&xt:"), m_txtMessage);
    m_chkRun = checkBox("chkRun", tr("Execute A &Program Or Script"));
    a->addRow(m_chkRun);
    auto* exeRow = new QHBoxLayout;
    m_txtEXE = lineEdit("txtEXE");
    m_btnPickEXE = new QPushButton("...");
    m_btnPickEXE->setObjectName("btnPickEXE");
    exeRow->addWidget(m_txtEXE);
    exeRow->addWidget(m_btnPickEXE);
    // "&&" shows one ampersand, while the single "&" marks the access key that goes to txtEXE.
    a->addRow(buddyLabel(tr("Path && Filename &Of Script Or Program To Run:"), m_txtEXE), exeRow);
    a->addRow(new QLabel(tr("To run a Windows Script enter: Wscript.exe {scriptfile}")));
    m_chkNetMessage = checkBox("chkNetMessage", tr("Se&nd A Network Message To User(s):"));
    m_txtNetUser = lineEdit("txtNetUser");
    a->addRow(m_chkNetMessage, m_txtNetUser);
    tabs->addTab(actions, tr("Actions"));

    auto* buttons = new QDialogButtonBox;
    auto* help = buttons->addButton(tr("Help"), QDialogButtonBox::HelpRole);
    help->setObjectName("btnHelp");
    // The qualified name is needed because the local button pointer help hides the function of the
    // same name.
    connect(help, &QPushButton::clicked, this, [this] { dialogs::help(m_model.parts(), "EditingAlertDetails"); });
    auto* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    layout->addWidget(buttons);

    // The widgets are copied first because btnOK takes no arguments and sees only the model. When
    // it returns false the window stays open with the user's entries still in place.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        toModel();
        if (m_model.btnOK())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &frmAlert::reject);
    for (QCheckBox* box : {m_chkSound, m_chkEmail, m_chkRun})
        connect(box, &QCheckBox::toggled, this, &frmAlert::followChecks);
    connect(pickColor, &QPushButton::clicked, this, [this] {
        if (!m_choosers.colour)
            return;
        // An empty result leaves the model's colour alone. A choice goes straight into the model,
        // so toModel has no swatch to copy.
        if (const std::optional<int32_t> chosen = m_choosers.colour(this, "Select Color", m_model.controls().swatch))
            m_model.colourChosen(*chosen);
        showSwatch();
    });
    connect(m_btnPickAlertSound, &QPushButton::clicked, this, [this] {
        if (!m_choosers.openFile)
            return;
        const std::string file = m_choosers.openFile(this, "Select Sound File", "Sound File|*.WAV;*.wav|", "");
        // An empty path means nothing was chosen, so the text already in the field stays.
        if (!file.empty())
            m_txtAlertSound->setText(qs(file));
    });
    connect(m_btnPickEXE, &QPushButton::clicked, this, [this] {
        if (!m_choosers.openFile)
            return;
        const std::string file = m_choosers.openFile(this, "Select Script Or EXE File", "All Files|*|", "");
        if (!file.empty())
            m_txtEXE->setText(qs(file));
    });
    fromModel();
    resize(620, 760);
}

void frmAlert::fromModel()
{
    const AlertEditorControls& c = m_model.controls();
    setWindowTitle(qs(c.caption));
    m_txtName->setText(qs(c.txtName));
    m_chkEnabled->setChecked(c.chkEnabled);
    m_chkSound->setChecked(c.chkSound);
    m_txtAlertSound->setText(qs(c.txtAlertSound));
    m_chkEmail->setChecked(c.chkEmail);
    m_txtEmailAddress->setText(qs(c.txtEmailAddress));
    m_txtMessage->setText(qs(c.txtMessage));
    m_chkRun->setChecked(c.chkRun);
    m_txtEXE->setText(qs(c.txtEXE));
    m_chkNetMessage->setChecked(c.chkNetMessage);
    m_txtNetUser->setText(qs(c.txtNetUser));
    m_listRef->clear();
    for (size_t k = 0; k < c.listRef.size(); ++k) {
        m_listRef->addItem(qs(c.listRef[k]));
        // The flags may be fewer than the sites: with five sites and three flags, rows 3 and 4
        // start unselected instead of reading past the end.
        m_listRef->item(int(k))->setSelected(k < c.listRefSelected.size() && c.listRefSelected[k]);
    }
    // NoUpdate gives the keyboard a current row without touching the selection just restored; a
    // plain setCurrentRow could change whether the first site is marked.
    m_listRef->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    for (size_t r = 0; r < ALERT_GRID_ROWS; ++r) {
        m_gridDNS->item(int(r), 1)->setText(qs(c.gridDNS[r]));
        m_gridWORDS->item(int(r), 1)->setText(qs(c.gridWORDS[r]));
        m_gridPAGES->item(int(r), 1)->setText(qs(c.gridPAGES[r]));
    }
    showSwatch();
    // toggled fires only on a change, so a box that was unchecked and stays so does not trigger
    // followChecks; this call greys its fields.
    followChecks();
}

void frmAlert::toModel()
{
    AlertEditorControls& c = m_model.controls();
    c.txtName = m_txtName->text().toStdString();
    c.chkEnabled = m_chkEnabled->isChecked();
    c.chkSound = m_chkSound->isChecked();
    c.txtAlertSound = m_txtAlertSound->text().toStdString();
    c.chkEmail = m_chkEmail->isChecked();
    c.txtEmailAddress = m_txtEmailAddress->text().toStdString();
    c.txtMessage = m_txtMessage->text().toStdString();
    c.chkRun = m_chkRun->isChecked();
    c.txtEXE = m_txtEXE->text().toStdString();
    c.chkNetMessage = m_chkNetMessage->isChecked();
    c.txtNetUser = m_txtNetUser->text().toStdString();
    // Only existing flags are written; the list keeps the length the model gave it.
    for (size_t k = 0; k < c.listRefSelected.size() && int(k) < m_listRef->count(); ++k)
        c.listRefSelected[k] = m_listRef->item(int(k))->isSelected();
    for (size_t r = 0; r < ALERT_GRID_ROWS; ++r) {
        c.gridDNS[r] = m_gridDNS->item(int(r), 1)->text().toStdString();
        c.gridWORDS[r] = m_gridWORDS->item(int(r), 1)->text().toStdString();
        c.gridPAGES[r] = m_gridPAGES->item(int(r), 1)->text().toStdString();
    }
}

void frmAlert::showSwatch()
{
    const int32_t colour = m_model.controls().swatch;
    QPalette palette = m_lblForeColor->palette();
    // The low byte is red: 0x00F6771F gives QColor(31, 119, 246). Zero and below show the default
    // palette's Base colour instead.
    palette.setColor(QPalette::Window,
        colour <= 0 ? QPalette().color(QPalette::Base)
                    : QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff));
    m_lblForeColor->setPalette(palette);
    m_lblForeColor->setText(qs(m_model.swatchText()));
}

void frmAlert::followChecks()
{
    // Disabling only greys a field; its text stays and toModel still copies it, so unticking and
    // ticking a box again loses nothing.
    m_txtAlertSound->setEnabled(m_chkSound->isChecked());
    m_btnPickAlertSound->setEnabled(m_chkSound->isChecked());
    m_txtEmailAddress->setEnabled(m_chkEmail->isChecked());
    m_txtMessage->setEnabled(m_chkEmail->isChecked());
    m_txtEXE->setEnabled(m_chkRun->isChecked());
    m_btnPickEXE->setEnabled(m_chkRun->isChecked());
}

void frmAlert::reject()
{
    // Esc and the frame's close button reach this override too through QDialog, so the model hears
    // of the cancel before the window goes.
    m_model.btnCancel();
    QDialog::reject();
}

void frmAlert::open(DialogParts& parts, const std::vector<core::SearchEngine>& engines, const DialogChoosers& choosers,
    QWidget* parent, int32_t site, int16_t alertIndex)
{
    // The model is declared before the window, so it is destroyed after it. Load must come before
    // the window is built, because the constructor reads the controls. exec then blocks until the
    // dialog is closed, which keeps both locals alive.
    AlertEditor model(parts, engines, site, alertIndex);
    model.Load();
    frmAlert window(model, choosers, parent);
    window.exec();
}

}  // namespace ostrel::dialogs
