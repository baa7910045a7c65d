#pragma once
#include <functional>
// Painting sheets: pages laid out from the page setup (paper, orientation,
// margins, centring, scaling or fit to pages, manual breaks, print titles,
// print area), and cells drawn through their formats with fonts, fills,
// borders, merges, wrapping, shrinking and pictures, with header and footer.
#include "platform/workbook/workbook.h"

#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>

class QPainter;
class QPagedPaintDevice;

namespace workbook {

// One printed page: a block of rows and columns (plus the print titles).
struct SheetPage {
    CellRange body;
    std::optional<std::pair<int, int>> titleRows;
    std::optional<std::pair<int, int>> titleColumns;
};

struct PageLayoutPlan {
    QList<SheetPage> pages;
    double scale = 1.0;          // the zoom the sheet prints at
    QPageLayout pageLayout;      // paper, orientation (margins are the sheet's own)
};

// The pages a sheet prints on. An empty sheet has none.
PageLayoutPlan layoutPages(const Workbook& book, const Worksheet& sheet);

// Context for header and footer codes.
struct PageContext {
    int pageNumber = 1;          // &P
    int pageCount = 1;           // &N
    QString fileName;            // &F
    QString filePath;            // &Z
};

// Paints one page onto a painter whose device is a whole sheet of paper
// (its resolution from the device).
void paintPage(QPainter& painter, const Workbook& book, const Worksheet& sheet, const PageLayoutPlan& plan,
               int pageIndex, const PageContext& context);

// Paints a cell block without paging (the sheet view, previews of a range):
// `origin` is where the top-left cell starts, in device pixels, `pixelsPerPoint` the size.
struct CellPaintOptions {
    bool gridLines = false;
    QColor gridColor = QColor(208, 215, 229);
    double pixelsPerPoint = 96.0 / 72.0;
};
void paintCellBlock(QPainter& painter, const Workbook& book, const Worksheet& sheet, const CellRange& block,
                    QPointF origin, const CellPaintOptions& options);
// Paints one cell (with its merge, if it heads one) into rect, as paintCellBlock draws it.
void paintCell(QPainter& painter, const Workbook& book, const Worksheet& sheet, CellAddress at, const QRectF& rect,
               double pixelsPerPoint);

// Told after each page an output has painted: the pages painted so far and
// the pages in all. Answering false stops the output, which then fails with
// kOutputStopped (a printer's job is aborted, a PDF is not written).
using PageProgress = std::function<bool(int painted, int total)>;
inline const QString kOutputStopped = QStringLiteral("输出已取消");

// Renders every page of the given sheets onto a paged device (PDF writer,
// printer), each page with its sheet's paper and orientation. Formulas are
// recalculated first. Fails when there is nothing to print.
Result renderSheets(QPagedPaintDevice& device, Workbook& book, const QList<int>& sheets,
                    const PageProgress& progress = {});

// PDF through QPdfWriter; the file is written beside and renamed over.
Result exportPdf(Workbook& book, const QList<int>& sheets, const QString& path, const PageProgress& progress = {});

// The text layer of a PDF the painter wrote, mended in place (the bytes keep
// their places): a Chinese face draws a character and its Kangxi radical
// with one glyph, and the PDF maps that glyph back to the radical ("⽑油量"
// for 毛油量); it maps it to the character instead, so that the text is
// found and copied as printed.
void mendPdfCharacterMaps(QByteArray& pdf);

// One page as an image at `dpi` (for previews and tests).
QImage renderPageImage(Workbook& book, int sheet, int pageIndex, double dpi);

} // namespace workbook
