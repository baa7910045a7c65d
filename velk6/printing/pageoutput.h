#pragma once
// Where the pages of a report run go: a print job per page on the printer
// velk6 is assembled with (the system's), a copy of the page's sheet at the
// end of the preview workbook, or the test sheet after the blank first sheet
// of the test workbook. The preview and test workbooks are shown in one
// preview window that stays open after the print dialog.
#include "velk6/program/services.h"
#include "velk6/reports/reporthost.h"

#include <QRect>
#include <QString>
#include <memory>

namespace workbook {
class Workbook;
}
namespace workbook_ui {
class PreviewWindow;
}
class QWidget;

namespace printing {

// The system's printer, which assembleVelk6 puts into velk6: the default
// printer, when one is installed.
class SystemPrinter : public velk6::PrinterServices {
public:
    bool installed() const override;
    QString print(workbook::Workbook& book, int sheet, int copies) override;
};

// The name a preview sheet gets from its print-range line: every ":" as
// " . ", cut before the first "【", at most 30 characters.
QString previewSheetName(const QString& line);

// Print (printMode 1): the entry's sheet of the report workbook as a job
// with `mode` copies on the printer. Preview (printMode 4): its copy after the last sheet of
// `output`, named by previewSheetName (a name the sheet rules refuse keeps
// the copy's default). The failure's text, or "" when done.
QString outputPage(const reports::PageOutput& page, workbook::Workbook* output, velk6::PrinterServices& printer);
// The test output: the entry's sheet copied after sheet 1 of `output`.
QString outputTestPage(const reports::PageOutput& page, workbook::Workbook* output);
// Print into a PDF file (no printer): the entry's sheet copied after the last
// sheet of `pdf` once per copy the job asks for.
QString outputPdfPage(const reports::PageOutput& page, workbook::Workbook* pdf);

// Page numbers as a preview tab names them: runs joined, "1-3,5".
QString pageSetText(const QList<qint64>& pages);

// A preview tab's title: the document (its file name without extension)
// and what the tab shows, as "《四号》日常（第1-3页）"; without a document the
// second part alone.
QString previewTabTitle(const QString& documentPath, const QString& shown);

// Shows the workbook on the preview window's tab of that title and owner
// (replacing what it showed) or on a new one, and brings the window to the
// front. `owner` is the document the tab belongs to (its working copy), whose
// tabs closePreviewTabs closes. A window that opens, or that lies over
// `beside`, is placed beside it (besideRect), leaving uncovered the part of
// it from `keepFrom` pixels right of its left edge. The window outlives the
// dialog and takes the workbook.
workbook_ui::PreviewWindow* showInPreview(std::unique_ptr<workbook::Workbook> book, const QString& title,
                                          const QString& owner = {}, QWidget* beside = nullptr, int keepFrom = 0);
workbook_ui::PreviewWindow* previewWindow();   // null until a workbook was shown
// The document closed: its tabs go, and the window with them when no tab is left.
void closePreviewTabs(const QString& owner);
// Where a window of `size` goes beside `anchor` on `screen`: on a side with
// room for it. When neither side has, the anchor moves to the screen's left
// edge and the window takes the width right of it; on a screen too narrow
// for kBesideWidth there, the anchor moves to the right edge and the window
// covers its left part up to `keepFrom` (the anchor's hint, never its
// controls). The anchor's new place comes back in `anchorMoved`.
inline constexpr int kBesideWidth = 450;
QRect besideRect(const QRect& anchor, int keepFrom, QSize size, const QRect& screen, QPoint* anchorMoved);

} // namespace printing
