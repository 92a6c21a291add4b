// SPDX-License-Identifier: GPL-3.0-or-later
// Printing a grid: the rows and columns it shows (hidden ones left out), under a document title,
// in landscape, on a printer or into a PDF file. The choice of printer goes through
// PrinterChooser so that tests and services never open a dialog.
#pragma once

#include "core/grid/Grid.h"

#include <QSize>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace ostrel::uikit {

class ImageList;

/** Lets the user choose and set up a printer. GUI thread only. */
class PrinterChooser {
public:
    virtual ~PrinterChooser() = default;
    /// True when the printer is chosen and printing is to go ahead; false when cancelled.
    virtual bool choosePrinter(QPrinter& printer) = 0;
};

/** The print dialog. */
class PrintDialogChooser final : public PrinterChooser {
public:
    explicit PrintDialogChooser(QWidget* parent) : m_parent(parent) {}
    bool choosePrinter(QPrinter& printer) override;

private:
    QWidget* m_parent;
};

/// Draws the shown rows page by page with `painter`, pages of `page` device pixels at
/// `resolution` dots per inch, calling `newPage` between pages (a printer's or a PDF writer's
/// newPage). Each page repeats the title and the heading.
void paintGrid(const core::Grid& grid, const QString& title, QPainter& painter, QSize page, int resolution,
    const std::function<void()>& newPage, const ImageList* images);

/// Prints on a printer that is already set up. Pages are landscape; each repeats the title and
/// the heading. False when the printer cannot be drawn on (the reason is logged).
bool printGrid(const core::Grid& grid, const QString& title, QPrinter& printer, const ImageList* images);

/// Asks the chooser for a printer, then prints as above; false when cancelled or failed.
bool printGrid(const core::Grid& grid, const QString& title, PrinterChooser& chooser, const ImageList* images);

}  // namespace ostrel::uikit
