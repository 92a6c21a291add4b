// SPDX-License-Identifier: GPL-3.0-or-later
// See VisitorWindow.h.
#include "VisitorWindow.h"

#include "uikit/GridPrinter.h"
#include "uikit/GridView.h"

#include <QKeyEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace ostrel::console {

namespace {

/// The grid keeps 100 twips from the band's free area on the left and right.
constexpr int SIDE_MARGIN = 7;

}  // namespace

// Builds the common window frame around a grid view and routes what happens in it. The constructor
// only places the view, so a subclass must call buildBands from its own constructor before
// setStatusText or bands() is used: m_bands is null until then. After that a toolbar click travels
// from BandControl through toolClicked to the subclass's onTool, which calls back into print,
// mail, openAddress or report. Those helpers work on the shared m_grid and on the services handed
// in at construction.
VisitorWindow::VisitorWindow(core::Grid& grid, VisitorWindowServices services, QWidget* owner)
    : QMainWindow(owner, Qt::Window), m_grid(grid), m_services(std::move(services))
{
    setContextMenuPolicy(Qt::NoContextMenu);
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(SIDE_MARGIN, 0, SIDE_MARGIN, SIDE_MARGIN);
    m_view = new uikit::GridView(grid, m_services.images, area);
    // A key press reaches the focused grid first, so the window has to filter the view's events to
    // see Esc there.
    m_view->installEventFilter(this);
    layout->addWidget(m_view);
    setCentralWidget(area);
    // A starting size; a subclass that needs another one resizes again after this constructor has
    // run.
    resize(900, 420);
}

VisitorWindow::~VisitorWindow() = default;

void VisitorWindow::buildBands(
    const std::vector<uikit::ToolSpec>& tools, const std::vector<std::pair<std::string, QWidget*>>& hosted)
{
    m_bands = new uikit::BandControl(*this);
    std::vector<uikit::ToolSpec> all = tools;
    // miStat is added to a copy, so it is registered as a tool while the Band1 loop below, which
    // runs over the caller's list, leaves it out of the toolbar.
    all.push_back({"miStat", "", "", "", uikit::ToolKind::Status, "", ""});
    m_bands->addTools(all);
    for (const auto& [tool, control] : hosted)
        m_bands->setHostedControl(tool, control);
    std::vector<uikit::BandTool> band1;
    for (const uikit::ToolSpec& tool : tools)
        band1.push_back({tool.name, ""});
    m_bands->addBands({{"Band1", "Toolbar", uikit::BandKind::ToolBar, uikit::BandPlace::Top, band1, false},
        {"Band2", "", uikit::BandKind::Status, uikit::BandPlace::Bottom, {{"miStat", ""}}, false}});
    // Host tools get no command, because they only carry a label or an input control.
    for (const uikit::ToolSpec& tool : tools)
        if (tool.kind == uikit::ToolKind::Command || tool.kind == uikit::ToolKind::Check)
            m_bands->setCommand(tool.name);
    // The cast gives null when the band is no QToolBar, and the styling is then skipped.
    if (auto* bar = qobject_cast<QToolBar*>(m_bands->band("Band1"))) {
        bar->setMovable(false);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    connect(
        m_bands, &uikit::BandControl::toolClicked, this, [this](const QString& name) { onTool(name.toStdString()); });
}

void VisitorWindow::showOver(QWidget* owner)
{
    // setParent hides the widget and resets its position, so the frame is saved before and
    // restored after, and show() must follow. Passing Qt::Window keeps it a top-level window. A
    // null owner leaves the present parent in place.
    if (owner && owner != parentWidget()) {
        const QRect frame = geometry();
        setParent(owner, Qt::Window);
        setGeometry(frame);
    }
    show();
    raise();
    activateWindow();
}

void VisitorWindow::setStatusText(const std::string& text) { m_bands->setCaption("miStat", text); }

void VisitorWindow::report(std::string_view label, const values::Result<void>& result)
{
    if (!result)
        m_services.errors.ReportError(label, false, result.error());
}

void VisitorWindow::print(const std::string& documentName, bool landscape)
{
    (void)landscape;  // the grid printer prints every list in landscape
    uikit::printGrid(m_grid, QString::fromStdString(documentName), m_services.printers, &m_services.images);
}

void VisitorWindow::mail(int16_t code)
{
    // The service may be left empty, and calling an empty std::function would throw; the tool then
    // does nothing.
    if (m_services.mail)
        m_services.mail(code, m_grid, windowTitle().toStdString(), this);
}

void VisitorWindow::openAddress(const std::string& text)
{
    // Referrers and pages come from the logs: only an http or https address is opened.
    if (platform::isWebAddress(text))
        (void)m_services.opener.openWebAddress(text);
}

bool VisitorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only Esc pressed in the grid is consumed here. close() goes through closeEvent, so a
    // subclass's clean-up runs as it does for the close tool.
    if (watched == m_view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace ostrel::console
