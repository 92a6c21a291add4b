// SPDX-License-Identifier: GPL-3.0-or-later
// See frmSettingsExtype.h.
#include "frmSettingsExtype.h"

#include "DialogWidgets.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ostrel::dialogs {

namespace {

/// A tab of one check box above a form of labelled fields and hints.
QWidget* actionTab(QCheckBox* box, QFormLayout*& form)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    // Handed back through the reference so the caller can add its rows. The constructor reuses one
    // variable for all tabs, so a tab's rows must be added before the next actionTab call
    // redirects it.
    form = new QFormLayout;
    layout->addLayout(form);
    // Takes up the spare height, keeping the check box and fields at the top.
    layout->addStretch(1);
    return page;
}

QLabel* hint(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Builds the tabs and connections first and fills the fields last through fromModel. The model is
// held by reference, so it must be loaded already and must outlive the window; open arranges both.
frmSettingsExtype::frmSettingsExtype(ExTypeEditor& model, DialogChoosers choosers, QWidget* parent)
    : QDialog(parent), m_model(model), m_choosers(std::move(choosers))
{
    setObjectName("frmSettingsExtype");
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    layout->addWidget(tabs, 1);

    m_txtNumber = lineEdit("txtNumber");
    m_txtNumber->setReadOnly(true);
    // A read-only edit keeps the normal white base, so it is given the window colour to show that
    // it can't be typed in.
    QPalette grey = m_txtNumber->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    m_txtNumber->setPalette(grey);
    m_txtDesc = lineEdit("txtDesc");
    m_txtValue = lineEdit("txtValue");
    // Kept as a member because fromModel hides it together with its box. A label passed as a
    // widget gets no buddy from the form layout, so it is set by hand; the rows given a plain
    // string get theirs automatically.
    m_lblValue = new QLabel(tr("&Value:"));
    m_lblValue->setBuddy(m_txtValue);
    m_chkRaise = checkBox("chkRaise", tr("&Raise This Exception"));
    auto* general = new QWidget;
    auto* generalForm = new QFormLayout(general);
    generalForm->addRow(tr("&Number:"), m_txtNumber);
    generalForm->addRow(tr("&Description:"), m_txtDesc);
    generalForm->addRow(m_lblValue, m_txtValue);
    generalForm->addRow(m_chkRaise);
    tabs->addTab(general, tr("General"));

    QFormLayout* form = nullptr;
    m_chkEmail = checkBox("chkEmail", tr("Send An Email When &This Exception Is Raised"));
    m_txtEmailAddress = lineEdit("txtEmailAddress");
    tabs->addTab(actionTab(m_chkEmail, form), tr("Email"));
    form->addRow(tr("&Email Address(s):"), m_txtEmailAddress);
    form->addRow(hint(tr("Leave blank to use the default address")));

    m_chkSMS = checkBox("chkSMS", tr("&Send An SMS Text Message When This Exception Is Raised"));
    m_txtSMSName = lineEdit("txtSMSName");
    tabs->addTab(actionTab(m_chkSMS, form), tr("SMS Text"));
    form->addRow(tr("&Address Book Entries:"), m_txtSMSName);
    form->addRow(hint(tr("Separate multiple names with ;")));

    m_chkNetMSG = checkBox("chkNetMSG", tr("Send A Network &Message When This Exception Is Raised"));
    m_txtNetName = lineEdit("txtNetName");
    tabs->addTab(actionTab(m_chkNetMSG, form), tr("Net Message"));
    form->addRow(tr("Net&work Name(s):"), m_txtNetName);
    form->addRow(hint(tr("Enter the Computer Names or IP addresses (separate multiple names with ;)")));
    form->addRow(hint(tr("The users must run the network pop-up receiver program on their machines to receive "
                         "the messages.")));

    m_chkEventLog = checkBox("chkEventLog", tr("Add This ExceptionTo The Event Lo&g"));
    m_cmboET_LEVEL = new QComboBox;
    m_cmboET_LEVEL->setObjectName("cmboET_LEVEL");
    // Matched by index to EVENT_LEVEL_ENTRIES, so a further level needs a picture here as well.
    // The index is also what fromModel and toModel exchange as the level, so reordering the
    // entries changes what a stored index selects.
    static constexpr QStyle::StandardPixmap PICTURES[] = {
        QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical};
    for (size_t k = 0; k < EVENT_LEVEL_ENTRIES.size(); ++k)
        m_cmboET_LEVEL->addItem(
            style()->standardIcon(PICTURES[k]), tr(EVENT_LEVEL_ENTRIES[k].text), QString(EVENT_LEVEL_ENTRIES[k].key));
    tabs->addTab(actionTab(m_chkEventLog, form), tr("Event Log"));
    form->addRow(tr("&Level:"), m_cmboET_LEVEL);

    m_chkRunProgram = checkBox("chkRunProgram", tr("Run A &Program Or Script When This Exception Is Raised"));
    m_txtEXE = lineEdit("txtEXE");
    auto* pickEXE = new QPushButton("...");
    pickEXE->setObjectName("btnPickEXE");
    auto* exeRow = new QHBoxLayout;
    exeRow->addWidget(m_txtEXE, 1);
    exeRow->addWidget(pickEXE);
    tabs->addTab(actionTab(m_chkRunProgram, form), tr("Run Program"));
    // The doubled && shows as one &, while the single & makes O the shortcut. Label and field sit
    // on separate rows, so the buddy is again set by hand.
    auto* exeLabel = new QLabel(tr("Path && Filename &Of Script Or Program To Run:"));
    exeLabel->setBuddy(m_txtEXE);
    form->addRow(exeLabel);
    form->addRow(exeRow);
    form->addRow(hint(tr("To run a Windows Script enter: Wscript.exe {scriptfile}")));

    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    // Enter confirms here, unlike in the options window, where no button is the default.
    ok->setDefault(true);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    auto* help = buttons->addButton(tr("Help"), QDialogButtonBox::HelpRole);
    help->setObjectName("btnHelp");
    layout->addWidget(buttons);

    connect(help, &QPushButton::clicked, this, [this] { dialogs::help(m_model.parts(), "OptionsExceptionTypes"); });
    // The fields are copied first because btnOK works on the model. If it returns false, the
    // window stays open for correction.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        toModel();
        if (m_model.btnOK())
            accept();
    });
    // Goes to the override. Escape and the title bar's close button reach the same virtual method,
    // so the model hears of each of these ways out.
    connect(buttons, &QDialogButtonBox::rejected, this, &frmSettingsExtype::reject);
    // textEdited fires for typing but not for setText, so filling the boxes in fromModel doesn't
    // set this off. Both texts go to the model on each keystroke before the caption is worked out,
    // and the title follows as the user types.
    for (QLineEdit* edit : {m_txtDesc, m_txtValue})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            m_model.controls().txtDesc = ss(m_txtDesc);
            m_model.controls().txtValue = ss(m_txtValue);
            m_model.updateCaption();
            setWindowTitle(qs(m_model.controls().caption));
        });
    connect(pickEXE, &QPushButton::clicked, this, [this] {
        // The chooser is an optional callback; without it the button does nothing.
        if (!m_choosers.openFile)
            return;
        const std::string file = m_choosers.openFile(
            this, "Select Script Or EXE File", "Program Files|*.EXE|VBScript|*.VBS|All Files|*.*", "");
        // An empty result leaves the path already in the box.
        if (!file.empty())
            m_txtEXE->setText(qs(file));
    });
    fromModel();
    resize(520, 300);
}

// Runs once, at the end of the constructor.
void frmSettingsExtype::fromModel()
{
    const ExTypeEditorControls& c = m_model.controls();
    setWindowTitle(qs(c.caption));
    m_txtNumber->setText(qs(c.txtNumber));
    m_txtDesc->setText(qs(c.txtDesc));
    m_txtValue->setText(qs(c.txtValue));
    // A hidden value box still holds the text set above, so toModel returns it unchanged on OK.
    m_txtValue->setVisible(c.valueVisible);
    m_lblValue->setVisible(c.valueVisible);
    m_chkRaise->setChecked(c.chkRaise);
    m_chkEmail->setChecked(c.chkEmail);
    m_txtEmailAddress->setText(qs(c.txtEmailAddress));
    m_chkSMS->setChecked(c.chkSMS);
    m_txtSMSName->setText(qs(c.txtSMSName));
    m_chkNetMSG->setChecked(c.chkNetMSG);
    m_txtNetName->setText(qs(c.txtNetName));
    m_chkEventLog->setChecked(c.chkEventLog);
    m_cmboET_LEVEL->setCurrentIndex(c.level);
    m_chkRunProgram->setChecked(c.chkRunProgram);
    m_txtEXE->setText(qs(c.txtEXE));
}

// Leaves out the number, the caption and the visibility flag, which the user can't edit directly.
void frmSettingsExtype::toModel()
{
    ExTypeEditorControls& c = m_model.controls();
    c.txtDesc = ss(m_txtDesc);
    c.txtValue = ss(m_txtValue);
    c.chkRaise = m_chkRaise->isChecked();
    c.chkEmail = m_chkEmail->isChecked();
    c.txtEmailAddress = ss(m_txtEmailAddress);
    c.chkSMS = m_chkSMS->isChecked();
    c.txtSMSName = ss(m_txtSMSName);
    c.chkNetMSG = m_chkNetMSG->isChecked();
    c.txtNetName = ss(m_txtNetName);
    c.chkEventLog = m_chkEventLog->isChecked();
    c.level = m_cmboET_LEVEL->currentIndex();
    c.chkRunProgram = m_chkRunProgram->isChecked();
    c.txtEXE = ss(m_txtEXE);
}

// Tells the model first, then lets the base class end the dialog with a rejected result.
void frmSettingsExtype::reject()
{
    m_model.btnCancel();
    QDialog::reject();
}

// Runs the whole edit and returns once the window is closed. True means OK was pressed and btnOK
// agreed, which is the caller's cue to refresh its list.
bool frmSettingsExtype::open(DialogParts& parts, std::vector<core::ExType>& exTypes, const DialogChoosers& choosers,
    QWidget* parent, int16_t exTypeNo)
{
    ExTypeEditor model(parts, exTypes, exTypeNo);
    // Must come before the window is made, because its constructor already reads the controls.
    model.Load();
    // Declared after the model, so it is destroyed first and its reference stays valid throughout.
    frmSettingsExtype window(model, choosers, parent);
    return window.exec() == QDialog::Accepted;
}

}  // namespace ostrel::dialogs
