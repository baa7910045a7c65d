#pragma once
// Records of a document written into a workbook (.xlsx), read from its
// working copy: the whole document (mode 0, one sheet per record table), the
// rows the window shows (1), the main batch in every table (2) or the
// selected rows with the user filter (3). Dates in column C (and D on the
// summary sheet) take "yyyy-m-d h:mm;@"; in columns I to AO a text that
// reads as a number becomes that number, in a format that shows the
// decimals it was stored with; the rest stays text. A text longer than a
// cell holds is cut, and the outcome says so.
//
// Nothing of the document changes. Every value goes into the SQL as a bound
// parameter. Rows go into the workbook as they are read, never a whole sheet
// in memory; the workbook is written beside the target and renamed over it,
// so a failed export leaves nothing at the target.
#include "velk6/program/services.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace velk6 {

struct ExportRequest {
    int mode = 0;
    QString workPath;            // the working copy
    QStringList tableNames;      // 汇总 and the four detail tables, in order
    QString tableName;           // the table shown (modes 1 and 3)
    int currentTable = 0;        // 0 = 汇总 shown
    QString mainBatch;           // mode 2
    RowFilter shownRows;         // mode 1: the window's batch and user filters
    RowFilter userFilter;        // mode 3
    QString keyColumn;           // mode 3: 汇总号 or 明细号
    QStringList keys;            // mode 3: the selected rows' keys, in selection order
    // Where the export notes the folder it writes in while it runs (the
    // program folder, which the next start reads).
    QString noteFolder;
};

struct ExportHooks {
    std::function<void(int)> progress;          // 0 to 100; moves within a statement as its rows are written
    // Called every few hundred rows, and while the workbook is packed, so
    // that the window can process its events.
    std::function<void()> working;
    // Polled after each chunk of selected rows (mode 3): true stops the
    // export; the rows so far are still written.
    std::function<bool()> stopRequested;
};

struct ExportOutcome {
    bool written = false;
    bool stopped = false;
    QString failedStep;          // what failed, in the user's words
    QString error;               // why
    int cutCells = 0;            // texts cut to what a cell holds
    QString firstCutCell;        // the first of them, "罐明细!J5"
};

// Rows of selected keys per statement after the first key.
inline constexpr int exportChunkRows = 50;

ExportOutcome exportRecords(const ExportRequest& request, const QString& target, const ExportHooks& hooks = {});

// The first book<i>.xlsx (i = 1, 2, ...) in folder that does not exist,
// taken by creating it empty, so that two exports never share a name, and
// noted as an export of velk6's own (noteExportedBook). "" when none can be
// created.
QString claimBookFile(const QString& folder);
// Notes the book as velk6 wrote it: its size, time and content, kept in a
// hidden note beside it. Only a book that still matches its note is ever
// deleted; a book the spreadsheet program saved into, or that anything else
// changed, is the clerk's.
bool noteExportedBook(const QString& path);
// Whether a program has the book open: a process holds it open, or a
// spreadsheet program keeps its lock file beside it (".~lock." + name + "#").
bool bookInUse(const QString& path);
// Deletes an export of velk6's that nothing holds and nobody changed since
// velk6 wrote it; a changed book stays and loses its note (it is the
// clerk's from then on). Whether the book went.
bool removeUnchangedBook(const QString& path);
// The noted exports of earlier analyses, left alone for a minute (an export
// of another velk6 may be writing a new one), that no program has open and
// nobody changed: they go. How many went. Books without a note (sqlbench's
// exports, the clerk's own) are never touched.
int removeLeftBooks(const QString& folder);

} // namespace velk6
