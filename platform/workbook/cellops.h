#pragma once
// What the report, export and designer code does with cells, as it did through
// Excel's Range: write typed text, read the value as text, read the shown
// text, set number formats and font colours, copy a cell's format.
#include "platform/workbook/numformat.h"
#include "platform/workbook/result.h"
#include "platform/workbook/workbook.h"

#include <functional>
#include <optional>

namespace workbook {

// What typed text becomes, as a Chinese-locale spreadsheet takes it: a number,
// date ("2007-1-2", "2007年1月2日"), time, percent, yuan amount ("¥12"), mixed
// fraction ("1 1/2") or number with thousands separators takes the matching
// format; "=..." is a
// formula; "'..." stays text; TRUE/FALSE and error texts are those values.
struct Entry {
    Value value;
    QString formula;            // without "="
    QString numberFormat;       // the format the entry brings ("" = none)
    bool quotePrefix = false;
    bool date = false;          // the value is a date (an OLE date: enterText makes it the workbook's serial)
};
Entry interpretEntry(QStringView text);

// Writes typed text into a cell (Range.Value = text). A cell formatted as text
// ("@") keeps the text as it is; the entry's format is applied when the cell's
// format is General, or when the entry is a date, time or percent and the cell's
// format is not of that kind.
void enterText(Workbook& book, Worksheet& sheet, CellAddress at, const QString& text);

// The value read as text (CStr of Range.Value): a formula's result, a number
// with 15 significant digits, a date-formatted number as the general date text.
QString valueAsText(const Workbook& book, const Worksheet& sheet, CellAddress at);

// The text the cell shows: its value through its number format.
NumberFormat::Shown shownText(const Workbook& book, const Cell& cell);
QString shownText(const Workbook& book, const Worksheet& sheet, CellAddress at);

// NumberFormat / NumberFormatLocal: an invalid code is refused and the cell keeps its format.
Result setNumberFormat(Workbook& book, Worksheet& sheet, CellAddress at, QStringView code);

// Changes the format of one cell through a function on a copy of it.
void updateStyle(Workbook& book, Worksheet& sheet, CellAddress at, const std::function<void(CellStyle&)>& change);
// The style that `style` becomes through such a change.
int changedStyle(Workbook& book, int style, const std::function<void(CellStyle&)>& change);

// Font.ColorIndex = n (1..56, the workbook's palette).
void setFontColorIndex(Workbook& book, Worksheet& sheet, CellAddress at, int colorIndex);

// Paste Special formats: the format of `from` onto `to` (the books may differ).
void copyFormat(const Workbook& fromBook, const Worksheet& fromSheet, CellAddress from,
                Workbook& toBook, Worksheet& toSheet, CellAddress to);

// NumberFormat of whole columns: the column's format and every cell stored in it.
Result setColumnNumberFormat(Workbook& book, Worksheet& sheet, int column, QStringView code);

// Copy of all cells, Paste Special values: every value (formula results as
// values) of `from` at the same place in `to`; formats and formulas stay behind.
void pasteValues(const Worksheet& from, Worksheet& to);

// Text to columns in general format over a column that holds no dates: a text
// cell becomes a number only when the number shows exactly that text (15
// significant digits); every other text ("007", "1E5", "1-2", long codes) stays.
void convertColumnToGeneral(Workbook& book, Worksheet& sheet, int column);
// The number a text becomes there, or none when it stays a text, and what
// the format of a cell that became a number turns into.
std::optional<double> generalNumber(const QString& text);
void generalFormat(CellStyle& style);

} // namespace workbook
