// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the visitors grid with a dozen fixture visitors as the engine fills it, beside a site
// tree and under the counters caption, so the look can be checked on a screenshot.
//   visitor_grid_screen [seconds]            quits after that many seconds (default: stays open)
//   visitor_grid_screen --print-page FILE    draws the grid's first printed page into FILE (PNG)
#include "VisitorFixtures.h"

#include "engine/LiveGrids.h"
#include "engine/fakes/RecordingGridSeams.h"
#include "uikit/GridPrinter.h"
#include "uikit/GridView.h"
#include "uikit/ImageList.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <map>

using namespace ostrel;

namespace {

/// The caption label and the site tree of this window.
class WindowCaptions final : public engine::ConsoleCaptions {
public:
    WindowCaptions(QLabel& caption, std::map<std::string, QTreeWidgetItem*>& nodes) : m_caption(caption), m_nodes(nodes)
    {}
    void setCaption(std::string_view text) override
    {
        m_caption.setText(QString::fromUtf8(text.data(), int(text.size())));
    }
    void setTreeNodeText(std::string_view key, std::string_view text) override
    {
        auto it = m_nodes.find(std::string(key));
        if (it != m_nodes.end())
            it->second->setText(0, QString::fromUtf8(text.data(), int(text.size())));
    }
    void setPendingDnsText(std::string_view) override {}  // this picture has no status band

private:
    QLabel& m_caption;
    std::map<std::string, QTreeWidgetItem*>& m_nodes;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    engine::RecordingGridSeams monitor;
    monitor.sites = test::fixtureSites();
    uikit::ImageList images = uikit::ImageList::builtIn();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ostrel 2.0.0"));
    auto* splitter = new QSplitter(&window);
    auto* tree = new QTreeWidget(splitter);
    tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("Ostrel")});
    auto* all = new QTreeWidgetItem(root, {QStringLiteral("All Sites")});
    std::map<std::string, QTreeWidgetItem*> nodes{{"lf0", all}};
    for (int32_t s = 1; s <= monitor.sites.SiteCount(); ++s)
        nodes["lf" + std::to_string(s)] =
            new QTreeWidgetItem(all, {QString::fromStdString(monitor.sites.site(s).Name)});
    tree->expandAll();

    auto* right = new QWidget(splitter);
    auto* layout = new QVBoxLayout(right);
    auto* caption = new QLabel(right);
    QFont bold = caption->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    caption->setFont(bold);
    layout->addWidget(caption);
    auto* view = new uikit::GridView(monitor.grids.VsGrid, images, right);
    layout->addWidget(view);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 1100});
    window.setCentralWidget(splitter);

    WindowCaptions captions(*caption, nodes);
    engine::LiveGrids live = monitor.liveGrids(captions);
    for (const core::CurrentVisitor& v : test::fixtureVisitors())
        monitor.openVisit(live, v);
    live.FilterGrids();
    live.UpdateCounters(0);
    for (int32_t s = 1; s <= monitor.sites.SiteCount(); ++s)
        live.UpdatePausedCaptions(s);

    if (argc > 2 && std::string(argv[1]) == "--print-page") {
        // An A4 landscape page at 96 dots per inch, less 10 mm margins.
        QImage page(1047, 718, QImage::Format_RGB32);
        page.setDotsPerMeterX(3780);
        page.setDotsPerMeterY(3780);
        page.fill(Qt::white);
        QPainter painter(&page);
        const auto onePageOnly = [] {};
        uikit::paintGrid(monitor.grids.VsGrid, caption->text(), painter, page.size(), 96, onePageOnly, &images);
        painter.end();
        return page.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }

    window.resize(1360, 560);
    window.move(10, 10);
    window.show();
    if (argc > 1)
        QTimer::singleShot(std::atoi(argv[1]) * 1000, &app, &QApplication::quit);
    return app.exec();
}
