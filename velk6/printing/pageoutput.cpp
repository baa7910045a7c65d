/*
 * Sends one report page at a time to the printer, a preview, test or PDF workbook, and shows
 * finished workbooks in one shared preview window. The output functions first resolve the entry's
 * sheet through pageSheet, activate it, then print or copy it; an empty string means no error.
 * showInPreview and closePreviewTabs share the window held in previewSlot, and besideRect does the
 * pure geometry that placeBeside applies to the real windows.
 */
#include "velk6/printing/pageoutput.h"

#include "platform/workbook/printing.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook_ui/previewwindow.h"
#include "platform/winui/widgets/onscreen.h"

#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace printing {

namespace {

QPointer<workbook_ui::PreviewWindow>& previewSlot()
{
    // The QPointer turns null when the window is deleted, so the next showInPreview makes a new
    // one instead of using a dangling pointer.
    static QPointer<workbook_ui::PreviewWindow> window;
    return window;
}

// The sheet of the filled report workbook that the entry names.
int pageSheet(const reports::PageOutput& page, QString* error)
{
    // Each failure returns -1 and fills the error text, so callers test the index before they
    // touch page.book.
    if (!page.book) {
        *error = QStringLiteral("报表的Excel表格未能打开");
        if (!page.bookError.isEmpty())
            *error += QStringLiteral("：\n") + page.bookError;
        return -1;
    }
    const int i = page.book->sheetIndex(page.sheet);
    if (i < 0)
        *error = QStringLiteral("找不到工作表：") + page.sheet;
    return i;
}

} // namespace

bool SystemPrinter::installed() const { return workbook::printerInstalled(); }

QString SystemPrinter::print(workbook::Workbook& book, int sheet, int copies)
{
    workbook::PrintOptions options;
    options.copies = copies;
    return workbook::printSheets(book, {sheet}, options).error;
}

QString previewSheetName(const QString& line)
{
    QString name = line;
    name.replace(QLatin1Char(':'), QStringLiteral(" . "));
    // The cut comes after the colons were widened, so the limit of 30 counts the three characters
    // each of them became.
    const qsizetype bracket = name.indexOf(QStringLiteral("【"));
    if (bracket >= 0)
        name.truncate(bracket);
    return name.left(30);
}

QString outputPage(const reports::PageOutput& page, workbook::Workbook* output, velk6::PrinterServices& printer)
{
    QString error;
    if (page.printMode == 1) {
        const int sheet = pageSheet(page, &error);
        if (sheet < 0)
            return error;
        page.book->activateSheet(sheet);
        return printer.print(*page.book, sheet, page.mode);
    }
    if (page.printMode == 4) {
        const int sheet = pageSheet(page, &error);
        // With the sheet found but no output workbook, error is still empty and the page counts as
        // done.
        if (sheet < 0 || !output)
            return error;
        page.book->activateSheet(sheet);
        if (output->copySheet(*page.book, sheet, previewSheetName(page.line)))
            return {};
        // The named copy failed, so the sheet is copied again without a name; only this second
        // result is reported.
        return output->copySheet(*page.book, sheet).error;
    }
    return {};
}

QString outputTestPage(const reports::PageOutput& page, workbook::Workbook* output)
{
    QString error;
    const int sheet = pageSheet(page, &error);
    if (sheet < 0 || !output)
        return error;
    page.book->activateSheet(sheet);
    return output->copySheetAfter(*page.book, sheet, 0).error;
}

QString outputPdfPage(const reports::PageOutput& page, workbook::Workbook* pdf)
{
    QString error;
    const int sheet = pageSheet(page, &error);
    if (sheet < 0 || !pdf)
        return error;
    page.book->activateSheet(sheet);
    // A mode of 0 or less still gives one copy. The first failure ends the loop, and copies
    // already made stay in the workbook.
    for (int copy = 0; copy < std::max(1, page.mode); ++copy)
        if (const workbook::Result r = pdf->copySheet(*page.book, sheet); !r)
            return r.error;
    return {};
}

// Pages keep the given order, and only a step of exactly +1 extends a run: 4, 5, 9 gives "4-5,9",
// while 3, 2 stays "3,2".
QString pageSetText(const QList<qint64>& pages)
{
    QStringList runs;
    for (qsizetype i = 0; i < pages.size();) {
        qsizetype j = i;
        while (j + 1 < pages.size() && pages.at(j + 1) == pages.at(j) + 1)
            ++j;
        runs.append(j == i ? QString::number(pages.at(i))
                           : QString::number(pages.at(i)) + QLatin1Char('-') + QString::number(pages.at(j)));
        i = j + 1;
    }
    return runs.join(QLatin1Char(','));
}

QString previewTabTitle(const QString& documentPath, const QString& shown)
{
    const QString name = QFileInfo(documentPath).completeBaseName();
    return name.isEmpty() ? shown : QStringLiteral("《") + name + QStringLiteral("》") + shown;
}

QRect besideRect(const QRect& anchor, int keepFrom, QSize size, const QRect& screen, QPoint* anchorMoved)
{
    *anchorMoved = anchor.topLeft();
    const int w = std::min(size.width(), screen.width());
    const int h = std::min(size.height(), screen.height());
    // Since h was cut to the screen's height, the upper bound never falls below the lower one, as
    // std::clamp requires.
    const int top = std::clamp(anchor.top(), screen.top(), screen.bottom() + 1 - h);
    if (screen.right() - anchor.right() >= w)
        return QRect(anchor.right() + 1, top, w, h);
    if (anchor.left() - screen.left() >= w)
        return QRect(anchor.left() - w, top, w, h);
    // Example: on a screen 1920 wide, an anchor at x 600, 800 wide, leaves 520 right and 600 left
    // of it. A window of 1000 fits neither, so the anchor goes to x 0 and the window to x 800 at
    // full width.
    QRect moved = anchor;
    moved.moveLeft(screen.left());
    if (screen.right() - moved.right() >= std::min(w, kBesideWidth)) {
        *anchorMoved = moved.topLeft();
        return QRect(moved.right() + 1, top, std::min(w, screen.right() - moved.right()), h);
    }
    moved.moveRight(screen.right());
    *anchorMoved = moved.topLeft();
    return QRect(screen.left(), top, std::min(w, moved.left() + keepFrom - screen.left()), h);
}

namespace {

// The preview's first place, and its place whenever it would cover the
// window it opens from (the print dialog and its buttons).
void placeBeside(QWidget& window, QWidget& anchor, int keepFrom)
{
    const QScreen* screen = anchor.screen();
    if (!screen)
        return;
    QPoint anchorAt;
    const QRect frame = anchor.frameGeometry();
    // keepFrom counts from the client area, but besideRect works on the frame, so the left border
    // is added.
    const int keep = keepFrom + (anchor.geometry().left() - frame.left());
    // The room is taken by the frames, title bars included: a window not yet
    // shown has none yet and gets the one of the window it opens from.
    const QSize extra = window.isVisible() ? window.frameGeometry().size() - window.size() : frame.size() - anchor.size();
    const QRect at = besideRect(frame, keep, window.size() + extra, screen->availableGeometry(), &anchorAt);
    if (anchorAt != anchor.frameGeometry().topLeft())
        anchor.move(anchorAt);
    window.move(at.topLeft());
    // resize takes the size without the frame, hence the subtraction of what was added above.
    window.resize(at.size() - extra);
}

} // namespace

workbook_ui::PreviewWindow* showInPreview(std::unique_ptr<workbook::Workbook> book, const QString& title,
                                          const QString& owner, QWidget* beside, int keepFrom)
{
    auto& window = previewSlot();
    if (!window) {
        window = new workbook_ui::PreviewWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Read before the window is shown below, since afterwards a fresh opening could not be told
    // from a reused window.
    const bool opening = !window->isVisible();
    window->showWorkbook(std::move(book), title, owner);
    if (beside && beside->isVisible()
        && (opening || window->frameGeometry().intersects(beside->frameGeometry())))
        placeBeside(*window, *beside, keepFrom);
    window->show();
    if (window->isMinimized())
        window->showNormal();
    winui::keepOnScreen(window);
    window->raise();
    window->activateWindow();
    return window;
}

workbook_ui::PreviewWindow* previewWindow() { return previewSlot(); }

void closePreviewTabs(const QString& owner)
{
    workbook_ui::PreviewWindow* window = previewSlot();
    // When the owner had no tabs here, the window stays as it is.
    if (!window || owner.isEmpty() || window->closeWorkbooksOf(owner) == 0)
        return;
    if (window->workbookCount() == 0)
        window->close();
}

} // namespace printing
