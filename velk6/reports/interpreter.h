#pragma once
// runReportScript: the report interpreter. It runs the reports of the working
// print task against the current document, in one of three modes:
//   mode 0   the dry run: fills nothing, builds the print range
//   mode -1  单页测试: fills the workbook for one page, then the test output
//   mode n   output run: fills the workbook for one page, n copies a print
// page: 0 in the dry run (every report of the task), else the print-range
// entry to output. Result -1 when the user stopped the task (the Esc question
// or 全部终止), otherwise 0, also for a run that ended early.
//
// Every step goes on after a failing operation, as the reports were always
// run: a query that fails, a cell or sheet that does not exist or a format
// that is refused only leaves its target unwritten. Runs on the user-interface
// thread; the dialog that calls it is modal, so the document stays as it is.
#include "velk6/reports/parsedscript.h"
#include "velk6/reports/printtask.h"
#include "velk6/reports/reporthost.h"
#include "velk6/reports/runstate.h"

namespace reports {

// The facts of velk6 a run reads.
struct RunDocument {
    QString programFolder;
    QString workbookPassword;     // given to the workbook layer when a report workbook opens
    QString mainBatch;            // of the current document
    int currentTable = 0;         // the table its window shows (for BH)
    int formatVersion = 0;
    int printMode = 1;            // 1 print, 4 preview
};

struct ReportRun {
    PrintTask& task;
    ParsedScript& script;
    PrintRunState& state;
    const RunDocument& document;
    ReportHost& host;
};

int runReportScript(int mode, int page, const ReportRun& run);

// parseReportScript as the interpreter calls it: reads the script of the
// report into the run's script (with the task's 公共变量, the document's main
// batch and the dialog's selected keys), shows the failure box owned by the
// print dialog, and returns the row count (0 on failure or without rows).
int parseReportScript(const QString& reportName, const ReportRun& run);

} // namespace reports
