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

// The day serial of an OLE date (days since 1899-12-30) in the workbook's
// date system: the 1900 system counts a 29th of February 1900, so before
// March 1900 its serials are one below the OLE date; the 1904 system counts
// from 1904-1-1. A time alone (below 1) stays the fraction of its day.
double sheetSerial(double ole, bool date1904);
// The same, or none for a date before the first day of the date system.
std::optional<double> dateSerial(double ole, bool date1904);

// The number a text stands for where a formula wants a number, read as a
// typed entry is (interpretEntry): a number, percent, amount ("$1,234.50",
// "¥12"), mixed fraction, date (as the workbook's serial) or time (the
// fraction of its day). None for any other text, and for a date the
// workbook's date system cannot hold.
std::optional<double> enteredNumber(QStringView text, bool date1904);

// Writes typed text into a cell (Range.Value = text). A cell formatted as text
// ("@") keeps the text as it is; the entry's format is applied when the cell's
// format is General, or when the entry is a date, time or percent and the cell's
// format is not of that kind. Answers the cell.
Cell& enterText(Workbook& book, Worksheet& sheet, CellAddress at, const QString& text);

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
void setFontColorIndex(Workbook& book, Cell& cell, int colorIndex);

// Paste Special formats: the format of `from` onto `to` (the books may differ).
void copyFormat(const Workbook& fromBook, const Worksheet& fromSheet, CellAddress from,
                Workbook& toBook, Worksheet& toSheet, CellAddress to);

// NumberFormat of whole columns: the column's format and every cell stored in it.
Result setColumnNumberFormat(Workbook& book, Worksheet& sheet, int column, QStringView code);

// Copy of all cells, Paste Special values: every value (formula results as
// values) of `from` at the same place in `to`; formats and formulas stay behind.
void pasteValues(const Worksheet& from, Worksheet& to);

// Text to columns in general format over a column that holds no dates: a
// text cell becomes a number only when the number, through the format that
// shows its decimals, shows exactly that text ("12.300", "-0.5", "42",
// "1E-05"); every other text ("007", "1E5", "1-2", "1,234", codes of more
// than 15 digits) stays.
void convertColumnToGeneral(Workbook& book, Worksheet& sheet, int column);
// The number a text becomes there, or none when it stays a text, with the
// decimals it was written with (of the mantissa, for the exponent form).
struct ColumnNumber {
    double value = 0;
    int decimals = 0;
    bool exponent = false;
};
std::optional<ColumnNumber> columnNumber(const QString& text);
// What the format of a cell that became such a number turns into: "0.000"
// for three decimals, "0.0E+00" for "1.5E+15".
void showDecimals(CellStyle& style, const ColumnNumber& number);

// The longest text a cell of a sheet holds, in UTF-16 units.
inline constexpr qsizetype kMaxCellText = 32767;

} // namespace workbook
