// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/TempDir.h"

#include "core/grid/MainGrids.h"
#include "uikit/GridPrinter.h"
#include "uikit/ImageList.h"

#include <QPrinter>

#include <gtest/gtest.h>

#include <regex>

using namespace ostrel;

namespace {

/// Answers the print dialog with a PDF file, or cancels it.
class PdfChooser final : public uikit::PrinterChooser {
public:
    PdfChooser(std::string file, bool accept) : m_file(std::move(file)), m_accept(accept) {}
    bool choosePrinter(QPrinter& printer) override
    {
        ++asked;
        // Read on entry, so it shows what printGrid had set before asking.
        orientationAsked = printer.pageLayout().orientation();
        // The output is set even when the answer will be a refusal, so printing in spite of it
        // would leave a file for the cancel test to find.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(m_file));
        return m_accept;
    }
    int asked = 0;
    // Starts as the opposite of what the test expects, so a chooser that is never asked cannot
    // pass the landscape check.
    QPageLayout::Orientation orientationAsked = QPageLayout::Portrait;

private:
    std::string m_file;
    bool m_accept;
};

/// The form a PDF's document information holds a title in: UTF-16BE after a byte-order mark.
std::string pdfText(const std::string& ascii)
{
    // "Al" becomes the bytes FE FF 00 41 00 6C. The zero high byte is right only for ASCII, and
    // PDF strings escape parentheses and backslashes, which is not done here, so titles searched
    // for must contain neither.
    std::string out = "\xFE\xFF";
    for (char c : ascii) {
        out += '\0';
        out += c;
    }
    return out;
}

int pageCount(const std::string& pdf)
{
    // The last character class keeps out "/Type /Pages", the node that groups the pages; without
    // it the count would be too high.
    static const std::regex page(R"(/Type\s*/Page[^s])");
    return int(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

/// The first page's size from its MediaBox: width and height in points.
std::pair<double, double> mediaBox(const std::string& pdf)
{
    static const std::regex box(R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])");
    std::smatch m;
    // Without a match both sizes are zero, and a check that width exceeds height then fails
    // instead of passing by chance.
    if (!std::regex_search(pdf, m, box))
        return {0, 0};
    // The box holds two opposite corners, so the size is their difference: 0 0 842 595 gives 842
    // by 595, which is landscape.
    return {std::stod(m[3]) - std::stod(m[1]), std::stod(m[4]) - std::stod(m[2])};
}

class GridPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Enough rows to need more than one page, which the first test relies on before it hides
        // most of them.
        for (int i = 1; i <= 150; ++i) {
            int row = grids.VsGrid.addRow("1:10.0.0." + std::to_string(i));
            grids.VsGrid.setText(row, 2, std::to_string(i));
            grids.VsGrid.setText(row, 4, "host" + std::to_string(i) + ".example.com");
            grids.VsGrid.setPicture(row, 1, 3, core::GridAlignment::Center);
        }
    }

    core::MainGrids grids;
    uikit::ImageList images = uikit::ImageList::builtIn();
    test::TempDir dir;
};

}  // namespace

TEST_F(GridPrinterTest, PrintsTheShownRowsInLandscapeWithATitle)
{
    std::string file = (dir / "visitors.pdf").string();
    PdfChooser chooser(file, true);
    ASSERT_TRUE(uikit::printGrid(grids.VsGrid, "All Sites [150 Active Visitors]", chooser, &images));
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(chooser.orientationAsked, QPageLayout::Landscape) << "the dialog opens in landscape";
    std::string pdf = test::TempDir::read(file);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the PDF mark.
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    auto [width, height] = mediaBox(pdf);
    EXPECT_GT(width, height) << "landscape";
    int allRows = pageCount(pdf);
    EXPECT_GT(allRows, 1);
    EXPECT_NE(pdf.find(pdfText("All Sites [150 Active Visitors]")), std::string::npos) << "the document title";

    // Hidden rows are left out: three shown rows fit one page.
    for (int row = 4; row < grids.VsGrid.rowCount(); ++row)
        grids.VsGrid.setRowHidden(row, true);
    // A second file keeps the pages of the first print out of the count.
    std::string fewer = (dir / "three.pdf").string();
    PdfChooser again(fewer, true);
    ASSERT_TRUE(uikit::printGrid(grids.VsGrid, "Three", again, &images));
    EXPECT_EQ(pageCount(test::TempDir::read(fewer)), 1);
}

TEST_F(GridPrinterTest, CancelledDialogPrintsNothing)
{
    std::string file = (dir / "none.pdf").string();
    PdfChooser chooser(file, false);
    EXPECT_FALSE(uikit::printGrid(grids.VsGrid, "Visitors", chooser, &images));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(GridPrinterTest, AnUnusablePrinterIsAFailure)
{
    // This call passes a printer directly, so no chooser takes part. The output path lies in a
    // folder that was never created, so the file cannot be opened and printGrid has to report
    // that.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir / "no-such-folder" / "x.pdf").string()));
    EXPECT_FALSE(uikit::printGrid(grids.VsGrid, "Visitors", printer, &images));
}
