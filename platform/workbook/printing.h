#pragma once
// Printing sheets on a printer (Worksheet.PrintOut).
#include "platform/workbook/workbook.h"

namespace workbook {

struct PrintOptions {
    int copies = 1;
    QString printerName;         // empty = the default printer
    QString outputFile;          // print into this PDF instead (the printer's "print to file")
};

// Whether the system has any printer installed (the printer list is not empty).
bool printerInstalled();

// Prints the sheets; formulas are recalculated first. Fails with a message when
// no printer is available or there is nothing to print.
Result printSheets(Workbook& book, const QList<int>& sheets, const PrintOptions& options = {});

} // namespace workbook
