#pragma once
// Where the pages of a report run go: a print job per page on the default
// printer (behind a seam that tests point at numbered PDF files), a copy of the
// page's sheet at the end of the preview workbook, or the test sheet after
// the blank first sheet of the test workbook. The preview and test workbooks
// are shown in one preview window that stays open after the print dialog.
#include "platform/workbook/result.h"
#include "velk6/reports/reporthost.h"

#include <QString>
#include <functional>
#include <memory>

namespace workbook {
class Workbook;
}
namespace workbook_ui {
class PreviewWindow;
}

namespace printing {

// One print job: a sheet of the filled report workbook and its copy count.
struct PrintJob {
    workbook::Workbook* book = nullptr;
    int sheet = 0;
    int copies = 1;
};
using PrintSeam = std::function<workbook::Result(const PrintJob&)>;

// The seam every print job goes through; by default the default printer.
// Setting an empty function restores the printer.
void setPrintSeam(PrintSeam seam);
workbook::Result printJob(const PrintJob& job);
// A seam that writes each job as <folder>/<n>.pdf, n counting from 1.
PrintSeam numberedPdfSeam(const QString& folder);

// The name a preview sheet gets from its print-range line: every ":" as
// " . ", cut before the first "【", at most 30 characters.
QString previewSheetName(const QString& line);

// Print (printMode 1): the entry's sheet of the report workbook as a job
// with `mode` copies. Preview (printMode 4): its copy after the last sheet of
// `output`, named by previewSheetName (a name the sheet rules refuse keeps
// the copy's default). The failure's text, or "" when done.
QString outputPage(const reports::PageOutput& page, workbook::Workbook* output);
// The test output: the entry's sheet copied after sheet 1 of `output`.
QString outputTestPage(const reports::PageOutput& page, workbook::Workbook* output);

// Page numbers as a preview tab names them: runs joined, "1-3,5".
QString pageSetText(const QList<qint64>& pages);

// Shows the workbook on the preview window's tab of that title (replacing
// what it showed) or on a new one, and brings the window to the front. The
// window outlives the dialog and takes the workbook.
workbook_ui::PreviewWindow* showInPreview(std::unique_ptr<workbook::Workbook> book, const QString& title);
workbook_ui::PreviewWindow* previewWindow();   // null until a workbook was shown

} // namespace printing
