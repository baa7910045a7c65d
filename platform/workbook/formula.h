#pragma once
// Formulas: the reference-aware tokenizer that rewrites formula texts (sheet
// renames, shared formulas, copies) and the evaluator of the common subset.
// Formula texts are kept as the file has them, without the leading "=".
#include "workbook/cellref.h"
#include "workbook/value.h"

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
Value evaluate(const Workbook& book, int sheet, CellAddress at, const QString& formula,
               bool* unsupported = nullptr);

// Recalculates every formula cell of the workbook. A formula the layer cannot
// evaluate keeps its cached value and is marked formulaUnsupported.
// Answers the number of such formulas.
int recalculate(Workbook& book);

// The function names the evaluator knows.
const QStringList& supportedFunctions();

} // namespace workbook::formula
