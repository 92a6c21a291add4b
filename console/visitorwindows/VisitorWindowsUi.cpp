// SPDX-License-Identifier: GPL-3.0-or-later
// See VisitorWindowsUi.h.
#include "VisitorWindows.h"

#include "uikit/GridView.h"
#include "values/VbConversions.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace ostrel::console {

using uikit::ToolKind;

namespace {

// Connects the visitor windows' toolbars and input boxes to their models. A click arrives in
// onTool by tool name, the model does the work, report logs a failure, and refresh copies the
// model's state back into the caption and controls. The controls therefore show what the model
// holds, also after a failed step. Each constructor creates its hosted controls and passes them to
// buildBands before anything touches the bands. Double-clicks in a grid bypass onTool and are
// handled by their own connections.
QString qs(const std::string& text) { return QString::fromStdString(text); }

// Mail codes of the e-mailed views window.
constexpr int16_t MAIL_REFERRERS = 5;
// These codes reach the mail service unchanged through VisitorWindow::mail, so they must agree
// with what that service expects.
constexpr int16_t MAIL_PREVIOUS_VISITS = 6;
constexpr int16_t MAIL_VISIT_DETAILS = 7;
constexpr int16_t MAIL_TOP_DOWNLOADS = 8;
constexpr int16_t MAIL_DOWNLOADS = 9;

// clang-format off
const uikit::ToolSpec CLOSE{"miClose", "Close", "Close This Window", "", ToolKind::Command, "", ""};
// The first field is the name that onTool compares, so renaming a tool here means changing each
// onTool that handles it.
const uikit::ToolSpec LOOKUP{"miLookup", "Lookup", "Lookup Previous Visits", "", ToolKind::Command, "", ""};
const uikit::ToolSpec PRINT{"miPrint", "Print", "Print The Results", "", ToolKind::Command, "", ""};
// clang-format on

uikit::ToolSpec host(const char* name) { return {name, "", "", "", ToolKind::Host, "", ""}; }

// Parts that form no valid date give a default Date instead of an error.
values::Date toDate(const QDate& day)
{
    return values::Date::fromParts(day.year(), day.month(), day.day()).value_or(values::Date());
}

// The date travels as text, 5 March 2024 as "20240305". The two patterns differ in case on
// purpose: in Qt "MM" is the month and "mm" the minutes. Text that does not parse gives an invalid
// QDate.
QDate toQDate(values::Date day)
{
    const std::string text = values::Format(day, "yyyymmdd");
    return QDate::fromString(QString::fromStdString(text), "yyyyMMdd");
}

/// A top-N window's site box: every site, the model's one selected, or the name it was given.
template <typename Model>
void fillSiteBox(QComboBox& box, const Model& model)
{
    // Emptied first, so that a refresh does not append the names a second time.
    box.clear();
    for (const std::string& name : model.siteNames)
        box.addItem(qs(name));
    // Items are added in site order, so the model's index fits the box directly. An index of -1
    // clears the selection, and the name is written only afterwards because changing the index
    // replaces the edit text. That needs an editable box, which both callers set up.
    box.setCurrentIndex(model.selectedSite);
    if (model.selectedSite < 0)
        box.setEditText(qs(model.shownSite()));
}

}  // namespace

// --- one address's records ---

frmAddressList::frmAddressList(
    AddressList& model, const QString& lookupLabel, int16_t mailCode, VisitorWindowServices services, QWidget* owner)
    : VisitorWindow(model.grid, std::move(services), owner), m_list(model), m_mailCode(mailCode)
{
    // The boxes are kept in members because refresh writes to them and a lookup reads the address
    // back.
    m_address = new QLineEdit;
    m_address->setMinimumWidth(220);
    m_dns = new QLabel;
    buildBands(
        {CLOSE, host("lblFor"), host("txtIP"), LOOKUP, PRINT,
            {"miEmail", "&Email View", "Email This View To Someone", "Email This View.", ToolKind::Command, "", ""},
            host("lblDNS")},
        {{"lblFor", new QLabel(lookupLabel)}, {"txtIP", m_address}, {"lblDNS", m_dns}});
    setWindowTitle(qs(model.caption));
    // Return in the address box takes the same path as a click on Lookup.
    connect(m_address, &QLineEdit::returnPressed, this, [this] { onTool("miLookup"); });
}

// Expects the model's VisitorKey to be set already. The refresh also runs after an error, so the
// boxes follow the model in either case.
void frmAddressList::GetPrev()
{
    report("frmPrevVisits.GetPrev", m_list.GetPrev());
    refresh();
}

// Replaces whatever was typed in the address box with the address the model holds.
void frmAddressList::refresh()
{
    setWindowTitle(qs(m_list.caption));
    m_address->setText(qs(m_list.txtIP));
    m_dns->setText(qs(m_list.lblDNS));
}

void frmAddressList::onTool(const std::string& tool)
{
    if (tool == "miClose")
        close();
    else if (tool == "miPrint")
        print(m_list.lblDNS, true);
    else if (tool == "miLookup") {
        // The typed text goes to the model as it is; checking it is left to Lookup, whose error
        // ends up in the log.
        report("frmPrevVisits.ToolClick", m_list.Lookup(m_address->text().toStdString()));
        refresh();
    } else if (tool == "miEmail")
        mail(m_mailCode);
}

// --- previous visits ---

frmPrevVisits::frmPrevVisits(
    PreviousVisits& model, VisitorWindows& windows, VisitorWindowServices services, QWidget* owner)
    : frmAddressList(model, tr("Show Previous Visits For (DNS):"), MAIL_PREVIOUS_VISITS, std::move(services), owner),
      m_model(model), m_windows(windows)
{
    // Possible here because the base constructor has already built the bands.
    setStatusText("Double click a visit to view details....");
    // The view counts its rows without the fixed heading rows, the grid with them: with one
    // heading row, view row 0 is grid row 1. Columns are the same in both.
    connect(&view(), &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& index) { ShowVisitDetail(index.row() + m_grid.fixedRows(), index.column()); });
}

frmPrevVisits::~frmPrevVisits() = default;

void frmPrevVisits::ShowVisitDetail(int row, int column)
{
    // The referrer cell opens its address (a web address only); any other cell the visit.
    if (column == PreviousVisits::COL_REFERRER) {
        openAddress(m_grid.text(row, column));
        return;
    }
    // A row that stands for no visit opens nothing.
    const auto visit = m_model.visitOfRow(row);
    if (!visit)
        return;
    // This window becomes the owner of the details window. m_details remembers just the newest
    // one, and as a QPointer it turns null when the user closes that window, since it deletes
    // itself on close.
    m_details = m_windows.openPastVisit(m_model.VisitorKey, visit->VisitNo, visit->VisitDate, this);
}

void frmPrevVisits::closeEvent(QCloseEvent* event)
{
    // Closing only hides this shared window, so its child would not be destroyed by itself.
    // Deleting is harmless when the details window is already gone, because the pointer is then
    // null.
    delete m_details.data();
    QMainWindow::closeEvent(event);
}

// --- visit details ---

frmVisitDetails::frmVisitDetails(
    std::unique_ptr<VisitDetails> model, VisitorWindows& windows, VisitorWindowServices services, QWidget* owner)
    : VisitorWindow(model->grid, std::move(services), owner), m_model(std::move(model)), m_windows(windows)
{
    // The base class took its grid reference from the model before the model was moved into
    // m_model, as bases are initialised first. Nothing is hosted here: the visitor is set by
    // whoever opens the window, not typed in.
    buildBands(
        {CLOSE, PRINT,
            {"miEmail", "&Email View", "Email This View To Someone", "Email this view.", ToolKind::Command, "", ""},
            {"miPrevVisits", "Show Previous Visits", "Display All Previous Visits For This DNS",
                "Display the previous visits for this visitor.", ToolKind::Command, "", ""},
            {"miDownloads", "Show Downloaded Files", "Display A List Of EXE and DLL Files Downloaded",
                "Display a list of EXE and DLL files downloaded.", ToolKind::Command, "", ""}},
        {});
    setWindowTitle(VisitDetails::CAPTION);
    // Narrower than the base class's default of 900.
    resize(560, 420);
}

frmVisitDetails::~frmVisitDetails() = default;

void frmVisitDetails::FillGrid()
{
    report("frmVisitDetails.FillGrid", m_model->FillGrid());
    // Decided anew at each fill, since the shared window's model can be given another visitor or
    // visit between fills.
    bands().setVisible("miPrevVisits", m_model->previousVisitsShown());
    // Column widths are measured from the cell contents, so this has to come after the grid is
    // filled.
    view().resizeColumnToContents(0);
    view().resizeColumnToContents(1);
}

// The two "show" tools hand over this visitor's key and this window as owner, so the shared window
// moves over this one and reads the same visitor's records.
void frmVisitDetails::onTool(const std::string& tool)
{
    if (tool == "miClose")
        close();
    else if (tool == "miPrint")
        print(VisitDetails::CAPTION, false);
    else if (tool == "miPrevVisits")
        m_windows.openPreviousVisits(m_model->VisitorKey, this);
    else if (tool == "miDownloads")
        m_windows.openPreviousDownloads(m_model->VisitorKey, this);
    else if (tool == "miEmail")
        mail(MAIL_VISIT_DETAILS);
}

// --- previous downloads ---

frmPrevDownloads::frmPrevDownloads(PreviousDownloads& model, VisitorWindowServices services, QWidget* owner)
    : frmAddressList(model, tr("Show Downloads For (DNS):"), MAIL_DOWNLOADS, std::move(services), owner)
{}

// --- top referrers ---

frmReferers::frmReferers(TopReferrers& model, VisitorWindowServices services, QWidget* owner)
    : VisitorWindow(model.grid, std::move(services), owner), m_model(model)
{
    m_site = new QComboBox;
    m_site->setMinimumWidth(180);
    // Editable, so that a name outside the list can be typed for a lookup and shown by
    // fillSiteBox.
    m_site->setEditable(true);
    buildBands(
        {CLOSE, host("lblFor"), host("txtSITE"), LOOKUP, PRINT,
            {"miEmail", "&Email View", "Email this view to someone", "Email this view", ToolKind::Command, "", ""},
            {"miDelete", "&Delete", "Delete This Referrer Record", "Delete This Referrer Record", ToolKind::Command, "",
                ""}},
        {{"lblFor", new QLabel(tr("Top Referrers For Site:"))}, {"txtSITE", m_site}});
    setWindowTitle(TopReferrers::CAPTION);
    // A double-click on a referrer's name opens it (a web address only).
    connect(&view(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // Double-clicks in the other columns do nothing. The row is shifted by the fixed rows to
        // get from the view's count to the grid's.
        if (index.column() == TopReferrers::COL_NAME)
            openAddress(m_grid.text(index.row() + m_grid.fixedRows(), TopReferrers::COL_NAME));
    });
}

// currentSite is a site number, with 0 for all sites, and not an index into the site box.
void frmReferers::Load(int32_t currentSite)
{
    report("frmReferers.LoadGrid", m_model.Load(currentSite));
    refresh();
}

void frmReferers::refresh()
{
    setWindowTitle(qs(m_model.caption));
    fillSiteBox(*m_site, m_model);
}

void frmReferers::onTool(const std::string& tool)
{
    if (tool == "miClose")
        close();
    else if (tool == "miPrint")
        print("Top Referrers: " + m_model.shownSite(), true);
    else if (tool == "miLookup") {
        // The box's text is passed and not its index, because a typed name may have no index.
        report("frmReferrers.ToolClick", m_model.Lookup(m_site->currentText().toStdString()));
        refresh();
    } else if (tool == "miEmail")
        mail(MAIL_REFERRERS);
    else if (tool == "miDelete") {
        // No row is passed; the model finds the record from its own state. The refresh then picks
        // up what the deletion changed in the caption and site box.
        report("frmReferrers.DeleteReferrer", m_model.Delete());
        refresh();
    }
}

// --- top downloads ---

frmTopDownloads::frmTopDownloads(TopDownloads& model, VisitorWindowServices services, QWidget* owner)
    : VisitorWindow(model.grid, std::move(services), owner), m_model(model)
{
    m_site = new QComboBox;
    m_site->setMinimumWidth(180);
    m_site->setEditable(true);
    // Created before buildBands, which places it under the tool name miDate; the tool txtDate is
    // only the label before it.
    m_date = new QDateEdit;
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat("yyyy-MM-dd");
    buildBands(
        {CLOSE, host("lblFor"), host("txtSITE"), host("txtDate"), host("miDate"),
            {"miPrev", "Previous Date", "Previous Date", "", ToolKind::Command, "", ""},
            {"miNext", "Next Date", "Next Date", "", ToolKind::Command, "", ""},
            {"miAllDates", "All", "Show Downloads For All Dates", "", ToolKind::Check, "", ""}, LOOKUP, PRINT,
            {"miEmail", "&Email View", "Email this view to someone", "Email this view", ToolKind::Command, "", ""}},
        {{"lblFor", new QLabel(tr("Top Downloads For Site:"))}, {"txtSITE", m_site},
            {"txtDate", new QLabel(tr("For Date:"))}, {"miDate", m_date}});
    setWindowTitle(TopDownloads::CAPTION);
    resize(1100, 420);  // the band's tools in one row
}

void frmTopDownloads::Load(int32_t currentSite)
{
    report("frmReferers.LoadGrid", m_model.Load(currentSite));
    refresh();
}

void frmTopDownloads::refresh()
{
    setWindowTitle(qs(m_model.caption));
    fillSiteBox(*m_site, m_model);
    // QDateEdit ignores an invalid date, so a picker date that does not convert leaves the day
    // shown before.
    m_date->setDate(toQDate(m_model.pickerDate));
    // With all dates shown a single day has no meaning, so the date box and both step tools are
    // disabled together.
    const bool days = !m_model.allDates();
    // The check mark is set from the model and not from the click, so it stays right when
    // switching fails.
    bands().setChecked("miAllDates", m_model.allDates());
    for (const char* tool : {"miNext", "miPrev"})
        bands().setEnabled(tool, days);
    m_date->setEnabled(days);
    setStatusText(m_model.status);
}

void frmTopDownloads::onTool(const std::string& tool)
{
    // Collects the outcome of whichever model step runs, so that one report and one refresh at the
    // end serve them all. A tool name that matches nothing leaves it a success, which logs
    // nothing.
    values::Result<void> done;
    // Close, print and mail leave the model as it is, so they return before the refresh, which
    // would overwrite a site or date entered but not yet looked up.
    if (tool == "miClose") {
        close();
        return;
    }
    if (tool == "miPrint") {
        print("Top Downloads: " + m_model.shownSite(), true);
        return;
    }
    if (tool == "miEmail") {
        mail(MAIL_TOP_DOWNLOADS);
        return;
    }
    // Site and date take effect together at a lookup; changing either control alone does nothing
    // until then.
    if (tool == "miLookup")
        done = m_model.Lookup(m_site->currentText().toStdString(), toDate(m_date->date()));
    else if (tool == "miAllDates")
        done = m_model.ToggleAllDates();
    else if (tool == "miNext")
        done = m_model.Step(1);
    else if (tool == "miPrev")
        done = m_model.Step(-1);
    report("frmReferrers.ToolClick", done);
    refresh();
}

}  // namespace ostrel::console
