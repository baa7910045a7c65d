#pragma once
// Formulas: the reference-aware tokenizer that rewrites formula texts (sheet
// renames, shared formulas, copies) and the evaluator of the common spreadsheet
// functions (mathematics, rounding, logic, lookup, text, dates, statistics).
// Formula texts are kept as the file has them, without the leading "=".
#include "platform/workbook/cellref.h"
#include "platform/workbook/value.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace workbook {
class Workbook;
}

namespace workbook::formula {

struct Token {
    enum Kind { Number, String, Bool, Error, Ref, Name, Func, Op, Open, Close, Comma, Semicolon,
                ArrayOpen, ArrayClose, Space, Bad };
    Kind kind = Bad;
    QString text;                // as written
    // Ref: the sheet ("" = own sheet) and the area with its absolute marks.
    QString sheet;
    bool hasSheet = false;
    enum Shape { CellRef, Area, Columns, Rows };
    Shape shape = CellRef;
    CellRange range;
    bool absCol1 = false, absRow1 = false, absCol2 = false, absRow2 = false;
};

QList<Token> tokenize(const QString& formula);
QString joinTokens(const QList<Token>& tokens);   // writes references anew from their fields

// References to sheet `oldName` now name `newName`; an empty newName (the sheet
// was deleted) turns them into #REF!.
QString renameSheet(const QString& formula, const QString& oldName, const QString& newName);
// Relative references moved by the given rows and columns (a shared formula
// or a copied cell); a reference pushed off the sheet becomes #REF!.
QString shift(const QString& formula, int rows, int columns);

// Evaluates one formula as if it stood in (sheet, at). `unsupported` is set when
// it uses a function the layer does not implement (the result is then #NAME?).
// A formula nested deeper than the layer walks gives #VALUE!.
Value evaluate(const Workbook& book, int sheet, CellAddress at, const QString& formula,
               bool* unsupported = nullptr);

// Recalculates every formula cell of the workbook. A formula the layer cannot
// evaluate keeps its cached value and is marked formulaUnsupported.
// Answers the number of such formulas.
int recalculate(Workbook& book);

// Calculates one formula cell at once, with the formulas it reads (a formula
// typed into a cell has its value before anything else reads it).
void recalculateCell(Workbook& book, int sheet, CellAddress at);

// The formula cells the last recalculation could not compute (they show, print
// and save the value they had): where, and the function or form that stopped it.
struct UnsupportedFormula {
    int sheet = 0;
    CellAddress at;
    QString what;                // "STDEV.S", "数组公式" ...
};
QList<UnsupportedFormula> unsupportedFormulas(const Workbook& book);
// The note that names them, for the box shown when the workbook is printed,
// previewed or saved; empty when every formula was computed.
QString unsupportedFormulasNote(const Workbook& book, int maxCells = 10);

// The formula as the file stores it: functions newer than the file format's
// first edition carry the "_xlfn." prefix ("_xlfn.IFNA(A1,0)"), the dynamic-array
// ones "_xlfn._xlws."; spreadsheet programs compute them only so. A name that
// has its prefix already keeps it.
QString withStoredPrefixes(const QString& formula);

// The function names the evaluator knows.
const QStringList& supportedFunctions();

} // namespace workbook::formula
