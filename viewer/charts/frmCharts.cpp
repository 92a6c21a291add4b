// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window; see frmCharts.h.
#include "frmCharts.h"

#include "ChartCanvas.h"
#include "ChartFile.h"
#include "viewer/program/WindowParts.h"
#include "viewer/program/WindowPlacement.h"

#include "platform/AtomicFile.h"
#include "uikit/BandControl.h"
#include "uikit/GridPrinter.h"
#include "uikit/GridView.h"

#include <cctype>
#include <map>

#include <QChart>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace ostrel::viewer {

namespace {

// Shows a ChartWindow in a Qt window and sends the user's actions to it. The constructor builds
// the widgets and then hooks refresh() to the model's `changed` callback; open() loads the model,
// fills the tree and shows the window. From then on a click or a picked date goes to the model,
// the model calls back, and refresh() copies its whole state into the widgets. `m_updating` is on
// while code writes to the widgets, so that their signals are not taken for the user's. Printing,
// export, saving, mail and setup are handled here, because they need dialogs or the canvas.
QString qText(const std::string& text) { return QString::fromStdString(text); }

// The order matters: refresh() checks the tool at index i when the model's period equals i, so
// these follow PERIOD_ALL to PERIOD_WEEK, 0 to 3. The grouping tools below are matched with
// GroupBy in the same way.
const char* const PERIOD_TOOLS[] = {"miPrdAll", "miPrdYear", "miPrdMonth", "miPrdWeek"};
const char* const GROUP_TOOLS[] = {"miDaily", "miWeekly", "miMonthly"};

std::vector<uikit::ToolSpec> designedTools()
{
    using uikit::ToolKind;
    // The names here tie the window together: the bands list tools by them, refresh() sets their
    // states by them and runTool receives them. The Host entries get their widgets in buildBands.
    return {
        {"miFile", "&File", {}, {}, ToolKind::Submenu, "BandFile"},
        {"miView", "&View", {}, {}, ToolKind::Submenu, "BandView"},
        {"miClose", "Close"},
        {"miFrom", "From:", {}, {}, ToolKind::Host},
        {"miDate", "Date", {}, {}, ToolKind::Host},
        {"miPrev", "Previous Day", "Previous Day"},
        {"miNext", "Next Day", "Next Day"},
        {"miRefresh", "Refresh", "Refresh"},
        {"miFor", "For:", {}, {}, ToolKind::Host},
        {"miPrdAll", "All Data", "Display All Available Data", {}, ToolKind::Check},
        {"miPrdYear", "Year", "Display 1 Year", {}, ToolKind::Check},
        {"miPrdMonth", "Month", "Display 1 Month", {}, ToolKind::Check},
        {"miPrdWeek", "Week", "Display 1 Week", {}, ToolKind::Check},
        {"miGroupBy", "Group By:", {}, {}, ToolKind::Host},
        {"miDaily", "Group Daily", "Group Daily", {}, ToolKind::Check},
        {"miWeekly", "Group Weekly", "Group Weekly", {}, ToolKind::Check},
        {"miMonthly", "Group Monthly", "Group Monthly", {}, ToolKind::Check},
        {"miWeekends", "Exclude Weekends", "Exclude Saturday && Sunday Data", {}, ToolKind::Check},
        {"miPrint", "Print", "Print The Current View"},
        {"miSetup", "Setup", "Display Setup Dialog"},
        {"miExport", "Export", "Export Chart"},
        {"miFirst", "First Page", "First Page"},
        {"miPrevPage", "Previous Page", "Previous Page"},
        {"miNextPage", "Next Page", "Next Page"},
        {"miLast", "Last Page", "Last Page"},
        {"miLegend", "Legend", "Show Legend", {}, ToolKind::Check},
        {"miMarks", "Show Marks", "Show Series Marks", {}, ToolKind::Check},
        {"miEmail", "Email", "Email The Current View"},
        {"miSave", "Save", "Save Chart"},
        {"miBack", "&Back", "Back"},
        {"miForward", "Forward", "Forward"},
        {"miTree", "Charts List", {}, {}, ToolKind::Host},
        {"lblStatus", "", {}, {}, ToolKind::Status},
        {"miProgress", "", {}, {}, ToolKind::Host},
    };
}

std::vector<uikit::BandSpec> designedBands()
{
    using uikit::BandKind;
    using uikit::BandPlace;
    // A tool can stand in more than one band, as "miPrdAll" does in the View menu and the toolbar.
    // Both places use the same name, so runTool needs no separate case; a second text given here
    // is for that band.
    return {
        {"Band5", "Menu", BandKind::MenuBar, BandPlace::Top, {{"miFile"}, {"miView"}}},
        // Save and Email stand in the File menu, where the user can reach them.
        {"BandFile", "File Menu", BandKind::Menu, BandPlace::Top,
            {{"miSetup", "Setup Chart..."}, {"miExport", "Export Chart.."}, {"miPrint", "Print"}, {},
                {"miSave", "Save Chart..."}, {"miEmail", "Email Chart..."}, {}, {"miClose", "Close"}}},
        {"BandView", "View Menu", BandKind::Menu, BandPlace::Top,
            {{"miPrdAll", "View All Data From The Selected Date"}, {"miPrdYear", "View One Year"},
                {"miPrdMonth", "View One Month"}, {"miPrdWeek", "View One Week"}, {},
                {"miWeekends", "Exclude Weekends From The Results"}, {}, {"miDaily", "Group Daily"},
                {"miWeekly", "Group Weekly"}, {"miMonthly", "Group Monthly"}}},
        {"Band1", "Toolbar", BandKind::ToolBar, BandPlace::Top,
            {{"miClose"}, {}, {"miFrom"}, {"miDate"}, {"miPrev"}, {"miNext"}, {"miRefresh"}, {}, {"miFor"},
                {"miPrdAll"}, {"miPrdYear"}, {"miPrdMonth"}, {"miPrdWeek"}, {}, {"miGroupBy"}, {"miDaily"},
                {"miWeekly"}, {"miMonthly"}, {}, {"miWeekends"}, {}}},
        {"BandChart", "Chart", BandKind::ToolBar, BandPlace::Top,
            {{"miPrint"}, {"miSetup"}, {"miExport"}, {}, {"miFirst"}, {"miPrevPage"}, {"miNextPage"}, {"miLast"}, {},
                {"miLegend"}, {"miMarks"}},
            true},
        {"BackBar", "History", BandKind::ToolBar, BandPlace::Top, {{"miBack"}, {"miForward"}}},
        {"BandCharts", "Charts", BandKind::Dock, BandPlace::Left, {{"miTree"}}},
        {"BandStatus", "Status Bar", BandKind::Status, BandPlace::Bottom, {{"lblStatus"}, {"miProgress"}}},
    };
}

}  // namespace

frmCharts::frmCharts(
    ChartWindow& model, const uikit::ImageList& images, uikit::PrinterChooser& printers, QWidget* parent)
    : QMainWindow(parent), m_model(model), m_images(images), m_printers(printers),
      m_bands(new uikit::BandControl(*this))
{
    // The central widget holds the header above the tabs, and the stretch of 1 gives the tabs the
    // spare height.
    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(buildTabs(), 1);
    setCentralWidget(centre);
    buildBands();
    // Hooked up last, because refresh() uses the labels, canvas, date field and tree made by the
    // build calls above.
    m_model.changed = [this] { refresh(); };
}

// The model is held by reference and can outlive the window. Its callback captures `this`, so it
// has to be cleared before the window is gone.
frmCharts::~frmCharts() { m_model.changed = nullptr; }

void frmCharts::buildBands()
{
    // The tools are declared first, then the hosted ones get their widgets, and the bands that
    // list them come at the end.
    m_bands->addTools(designedTools());
    m_bands->setHostedControl("miFrom", new QLabel(tr("From: "), this));
    m_bands->setHostedControl("miFor", new QLabel(tr(" For: "), this));
    m_bands->setHostedControl("miGroupBy", new QLabel(tr(" Group By: "), this));
    m_date = makeDateField(this, "txtFromDate");
    // Also a day picked from the calendar, which ends no editing.
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        // refresh() writes the model's date into this field, which emits the same signal. Without
        // the test, a redraw could report a date back to the model in the middle of its own
        // update.
        if (m_updating)
            return;
        if (auto picked = fromQDate(date))
            m_model.txtFromDate_Validate(*picked);
    });
    m_bands->setHostedControl("miDate", m_date);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("Tree1");
    m_tree->setHeaderHidden(true);
    // The item carries its node key in the user role, set by fillTree. Clicks on group headings
    // are passed on too; the model ignores them.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (!m_updating && item)
            m_model.Tree_NodeClick(item->data(0, Qt::UserRole).toString().toStdString());
    });
    m_bands->setHostedControl("miTree", m_tree);
    auto* progress = new QProgressBar(this);
    progress->setObjectName("ProgressBar");
    progress->setMaximumWidth(200);
    progress->setTextVisible(false);
    m_bands->setHostedControl("miProgress", progress);

    // Commands from these bands all arrive at runTool as a tool name.
    addCommandBands(*m_bands, designedBands(), {"Band1", "BandChart", "BackBar"},
        [this](const std::string& tool) { runTool(tool); });
}

QWidget* frmCharts::buildHeader()
{
    const HeaderStrip header = makeHeaderStrip(this, 1.2);
    m_name = header.name;
    m_desc = header.desc;
    return header.frame;
}

QWidget* frmCharts::buildTabs()
{
    // The chart has to stay the first tab, since print() takes index 0 to mean the chart and
    // anything else the table.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("TabControl");
    auto* chartPage = new QWidget(m_tabs);
    auto* chartLayout = new QVBoxLayout(chartPage);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    m_canvas = new ChartCanvas(chartPage);
    m_canvas->setObjectName("TChart");
    m_footer = new QLabel(chartPage);
    m_footer->setAlignment(Qt::AlignRight);
    chartLayout->addWidget(m_canvas, 1);
    chartLayout->addWidget(m_footer);
    m_tabs->addTab(chartPage, tr("Chart"));
    // The view is made over the model's own grid, the one the builders refill and that printing
    // and CSV export read.
    m_grid = new uikit::GridView(m_model.DataGrid, m_images, m_tabs);
    m_grid->setObjectName("DataGrid");
    m_tabs->addTab(m_grid, tr("Data"));
    return m_tabs;
}

void frmCharts::fillTree()
{
    m_updating = true;
    m_tree->clear();
    // Finds a parent's item by key while the tree is built. The model lists a group before its
    // children; in another order the lookup would insert a null item and the child would not be
    // placed under its group.
    std::map<std::string, QTreeWidgetItem*> items;
    for (const ChartNode& node : m_model.tree) {
        QTreeWidgetItem* item =
            node.parent.empty() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(items[node.parent]);
        item->setText(0, qText(node.caption));
        item->setData(0, Qt::UserRole, qText(node.key));
        items[node.key] = item;
    }
    // Groups are opened in a second pass, when their children are in place.
    for (const ChartNode& node : m_model.tree) {
        if (node.expanded)
            items[node.key]->setExpanded(true);
    }
    m_updating = false;
}

void frmCharts::open()
{
    // Loading already draws once through the callback, but at that point the tree widget does not
    // hold the new nodes. The refresh at the end therefore runs after fillTree, so that the chosen
    // node can be highlighted.
    m_model.Form_Load();
    fillTree();
    const Placement& place = m_model.placement();
    // The stored placement is applied before the window is shown, so it does not appear in one
    // place and jump to another.
    setGeometry(placementRect(place));
    show();
    refresh();
}

void frmCharts::runTool(const std::string& tool)
{
    // Commands that need a dialog or the canvas are taken here, and the two history tools have
    // their own entry in the model. What is left goes to ToolClick, which ignores names it does
    // not know.
    if (tool == "miClose")
        close();
    else if (tool == "miPrint")
        print();
    else if (tool == "miExport")
        exportDialog();
    else if (tool == "miSetup")
        setupDialog();
    else if (tool == "miSave")
        saveDialog();
    else if (tool == "miEmail")
        emailDialog();
    else if (tool == "miBack" || tool == "miForward")
        m_model.BackBar_ToolClick(tool);
    else
        m_model.ToolClick(tool);
}

void frmCharts::refresh()
{
    // Setting the date below emits dateChanged, and this flag keeps the handler from treating it
    // as the user's pick.
    m_updating = true;
    setWindowTitle(qText(m_model.caption));
    m_name->setText(qText(m_model.lblAdminObjectName));
    m_desc->setText(qText(m_model.lblAdminObjectDesc));
    m_footer->setText(qText(m_model.chart.footer));
    m_canvas->show(m_model.chart, m_model.currentPage, m_model.legend);
    m_date->setDate(toQDate(m_model.txtFromDate));
    // Sets every period tool, not just the chosen one, so the former choice is unchecked in the
    // same pass. A period outside 0 to 3 would leave all four unchecked.
    for (int16_t i = 0; i < 4; ++i)
        m_bands->setChecked(PERIOD_TOOLS[i], m_model.Period == i);
    for (int16_t i = 0; i < 3; ++i)
        m_bands->setChecked(GROUP_TOOLS[i], m_model.choice.GroupBy == i);
    m_bands->setChecked("miWeekends", m_model.choice.ExcludeWeekend);
    m_bands->setChecked("miMarks", m_model.marks);
    m_bands->setChecked("miLegend", m_model.legend);
    m_bands->setEnabled("miBack", m_model.backEnabled());
    m_bands->setEnabled("miForward", m_model.forwardEnabled());
    // The first two page tools depend on pages before the current one, the next two on pages after
    // it; with a single page all four are off.
    for (const char* tool : {"miFirst", "miPrevPage"})
        m_bands->setEnabled(tool, m_model.firstPageEnabled());
    for (const char* tool : {"miNextPage", "miLast"})
        m_bands->setEnabled(tool, m_model.lastPageEnabled());
    // Moves the highlight to the model's node, which is how Back and Forward show up in the tree.
    // The iterator yields null after the last item, which ends the loop.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString().toStdString() == m_model.selectedNode)
            m_tree->setCurrentItem(*it);
    }
    // Has to be reached on each pass: with the flag left on, later clicks in the tree and picked
    // dates would be ignored.
    m_updating = false;
}

void frmCharts::print()
{
    // Prints what the current tab shows: the chart through a preview, the table through the grid
    // printer.
    if (m_tabs->currentIndex() == 0) {
        QPrinter printer;
        printer.setDocName(qText(m_model.printTitle()));
        printer.setPageOrientation(QPageLayout::Landscape);
        QPrintPreviewDialog preview(&printer, this);
        preview.setWindowTitle(tr("Ostrel Charts"));
        // The preview asks for the page again when its settings change, so the chart is painted on
        // request and fitted to the printer's size at that moment, not to the size set up above.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
            QPainter painter(target);
            m_canvas->renderTo(painter, QRectF(QPointF(0, 0), QSizeF(target->width(), target->height())));
        });
        // exec() blocks until the preview is closed, so the local printer outlives its use by the
        // preview.
        preview.exec();
        return;
    }
    uikit::printGrid(m_model.DataGrid, qText(m_model.printTitle()), m_printers, &m_images);
}

values::Result<void> frmCharts::exportTo(const std::filesystem::path& file)
{
    // The choice of format ignores case, so "Visitors.CSV" is written as a table.
    std::string extension = file.extension().string();
    // std::tolower is undefined for negative values other than EOF, and a plain char can be
    // negative for non-ASCII letters; hence the cast to unsigned char.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // Only CSV comes from the data table. Other extensions go to the canvas, which holds the drawn
    // chart.
    if (extension == ".csv")
        return platform::writeFileAtomically(file, tableCsv(m_model.DataGrid));
    return m_canvas->exportTo(file);
}

values::Result<void> frmCharts::saveTo(const std::filesystem::path& file)
{
    // Built from the model alone, so the file holds the site, the choice, the chart and the table
    // whichever tab is open.
    return saveChartFile(file, chartContents(m_model.siteName(), m_model.choice, m_model.chart, m_model.DataGrid));
}

std::string frmCharts::mailTo(const std::string& to)
{
    // The result is an error text, and an empty string means success; emailDialog relies on that.
    // Without a mailer set, no picture is written.
    if (!m_mailer)
        return "E-mail is not available";
    std::filesystem::path folder = m_tempFolder.empty() ? std::filesystem::temp_directory_path() : m_tempFolder;
    // Named after the chart's caption, so the attachment has a readable name. The picture has to
    // be written before the mailer is given its path, and a failed export ends the mail with its
    // message.
    const std::filesystem::path picture = folder / m_model.chartFileName(".png");
    if (values::Result<void> written = m_canvas->exportTo(picture); !written)
        return written.error().message;
    // The text is the two header lines: site and chart, then the range with its number of days.
    const std::string text = m_model.lblAdminObjectName + "\r\n" + m_model.lblAdminObjectDesc;
    return m_mailer(to, text, picture);
}

void frmCharts::report(const values::Result<void>& result)
{
    // Success is silent; a failure is shown with the message carried by the result.
    if (!result)
        QMessageBox::critical(this, windowTitle(), qText(result.error().message));
}

void frmCharts::exportDialog()
{
    // Receives the filter the user picked, which decides the format when the typed name has no
    // extension.
    QString filter;
    const QString file = QFileDialog::getSaveFileName(this, tr("Export Chart"), qText(m_model.chartFileName(".png")),
        tr("PNG picture (*.png);;SVG drawing (*.svg);;PDF document (*.pdf);;Data table as CSV (*.csv)"), &filter);
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    std::filesystem::path path = file.toStdString();
    if (path.extension().empty()) {
        // Cuts the extension out of the filter text. In "PNG picture (*.png)" the star is at 13
        // and the bracket at 18, so 18 - 13 - 1 = 4 characters from position 14 give ".png". The
        // filters have to keep this form, with one pattern each.
        const qsizetype star = filter.indexOf("*.");
        path += filter.mid(star + 1, filter.indexOf(')', star) - star - 1).toStdString();
    }
    report(exportTo(path));
}

void frmCharts::saveDialog()
{
    const QString file = QFileDialog::getSaveFileName(
        this, tr("Save Chart"), qText(m_model.chartFileName(".chr")), tr("Chart files (*.chr)"));
    if (!file.isEmpty())
        report(saveTo(file.toStdString()));
}

void frmCharts::emailDialog()
{
    bool ok = false;
    const QString to = QInputDialog::getText(this, tr("Email The Current View"),
        tr("Send the chart \"%1\" to:").arg(qText(m_model.choice.ChartCaption)), QLineEdit::Normal, {}, &ok);
    // A blank address counts as a cancel, so the mailer is not called without a recipient.
    if (!ok || to.trimmed().isEmpty())
        return;
    const std::string failed = mailTo(to.trimmed().toStdString());
    if (!failed.empty())
        QMessageBox::critical(this, windowTitle(), qText(failed));
}

void frmCharts::setupDialog()
{
    // The dialog and its controls live only for this call. They start from the current state, and
    // nothing is applied until the user accepts.
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Setup Chart"));
    auto* form = new QFormLayout(&dialog);
    auto* theme = new QComboBox(&dialog);
    const std::pair<const char*, QChart::ChartTheme> THEMES[] = {{"Light", QChart::ChartThemeLight},
        {"Blue Cerulean", QChart::ChartThemeBlueCerulean}, {"Dark", QChart::ChartThemeDark},
        {"Brown Sand", QChart::ChartThemeBrownSand}, {"Blue NCS", QChart::ChartThemeBlueNcs},
        {"High Contrast", QChart::ChartThemeHighContrast}, {"Blue Icy", QChart::ChartThemeBlueIcy}};
    // Each theme's number is stored as the item's data, so the position in the list is free to
    // change. If the chart's theme is not listed, the first entry stays selected.
    for (const auto& [name, value] : THEMES) {
        theme->addItem(tr(name), int(value));
        if (m_canvas->chart()->theme() == value)
            theme->setCurrentIndex(theme->count() - 1);
    }
    auto* animate = new QCheckBox(tr("Animate"), &dialog);
    animate->setChecked(m_canvas->chart()->animationOptions() != QChart::NoAnimation);
    auto* legend = new QCheckBox(tr("Show Legend"), &dialog);
    legend->setChecked(m_model.legend);
    auto* marks = new QCheckBox(tr("Show Marks"), &dialog);
    marks->setChecked(m_model.marks);
    form->addRow(tr("Theme:"), theme);
    form->addRow(animate);
    form->addRow(legend);
    form->addRow(marks);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // A cancel returns before the chart or the model has been touched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The theme and animation belong to the canvas's chart; the model does not know them.
    m_canvas->chart()->setTheme(QChart::ChartTheme(theme->currentData().toInt()));
    m_canvas->chart()->setAnimationOptions(animate->isChecked() ? QChart::SeriesAnimations : QChart::NoAnimation);
    // "miLegend" flips the setting and cannot set it, so it is sent only when the box differs from
    // the model. Sending it each time would undo a setting the user left alone. The marks below
    // work the same way.
    if (legend->isChecked() != m_model.legend)
        m_model.ToolClick("miLegend");
    if (marks->isChecked() != m_model.marks)
        m_model.ToolClick("miMarks");
    // A change of theme or animation alone calls nothing in the model, so the chart is shown again
    // here.
    refresh();
}

void frmCharts::fitChartList()
{
    // Measures how much width the chart names want; what the dock falls short of is added to the
    // window. With 260 wanted and a dock of 200, the window grows by 60.
    const int wanted = m_bands->fitDockToTree("BandCharts", *m_tree, 180);
    const QWidget* dock = m_bands->band("BandCharts");
    const int missing = dock ? wanted - dock->width() : 0;
    // The designed size leaves the longer chart names cut: a first opening, with no size of the
    // user's own, grows as far as the screen allows.
    if (missing <= 0 || m_model.placement().width != Placement{}.width)
        return;
    // The local variable hides the member function of the same name, even in its own initializer,
    // so `this->` is needed.
    const QRect screen = this->screen()->availableGeometry();
    // Never wider than the screen's available area; the height stays as it is.
    resize(std::min(width() + missing, screen.width()), height());
    // The dock is fitted a second time because the window has only now gained the room for it.
    m_bands->fitDockToTree("BandCharts", *m_tree, 180);
}

void frmCharts::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The longest chart names were cut at the designed width; docks take a width only once the
    // window has its own.
    if (!m_shownOnce) {
        // A window gets a show event each time it appears again, and the fitting must not override
        // a width the user has set since.
        m_shownOnce = true;
        // A zero timer runs once control is back in the event loop, after this show event has been
        // handled.
        QTimer::singleShot(0, this, [this] { fitChartList(); });
    }
}

void frmCharts::closeEvent(QCloseEvent* event)
{
    // normalGeometry() gives the size outside the maximized state. The model is told first, so the
    // settings are saved before anyone hears `closed`.
    m_model.Form_Unload(!isMaximized() && !isMinimized(), placementOf(normalGeometry()));
    QMainWindow::closeEvent(event);
    emit closed();
}

}  // namespace ostrel::viewer
