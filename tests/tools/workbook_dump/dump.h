#pragma once
// A workbook as reviewable text: every sheet's layout, page setup and cells
// (value, formula, shown text, format), so tests compare a workbook with a
// reviewed reference file line by line.
#include "platform/workbook/workbook.h"

namespace workbook_dump {

struct Options {
    bool styles = true;          // the font, fill, border and alignment of each cell
    bool layout = true;          // column widths, row heights, page setup
    bool formats = true;         // the number format codes (the shown texts are always there)
};

QString dumpWorkbook(const workbook::Workbook& book, const Options& options = {});
QString dumpSheet(const workbook::Workbook& book, int sheet, const Options& options = {});

} // namespace workbook_dump
