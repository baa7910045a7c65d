#pragma once
// The custom-function table of one record kind (optionTexts 61 + kind, kept
// with the document's header): the plain concatenation of its entries, in
// evaluation order, with no separator and no count. One entry:
//
//   "{"  NN  "["  name  [ Chr(1) Chr(2) description ]  "]"  "="  expression  "}"
//
// NN is the entry-bar position of the item that shows the function, two
// digits (01 .. 99). Names and descriptions never hold = { } [ ]; a formula
// never holds { or }: so "}" ends an entry, and its first "=" begins the
// formula. Example: {07[V20]='标准体积_m3'*2}.
#include <QString>
#include <QStringList>

namespace computation {

struct FunctionEntry {
    int item = 0;             // NN, 0 when the two characters are no number
    QString name;             // between "[" and the separator or "]"
    QString description;      // after the separator, up to "]"
    bool hasSeparator = false;
    QString formula;          // from the first "=" on
    QString text;             // the whole entry without its closing "}"

    QString reference() const { return QLatin1Char('[') + name + QLatin1Char(']'); }
    // The key the ordering looks for: "[" + name.
    QString key() const { return QLatin1Char('[') + name; }
    // The entry read with its description left out: "{NN[name]=formula".
    QString withoutDescription() const;
};

// The pieces of a table split at every "}"; the text after the last "}" is
// dropped. Pieces keep no "}".
QStringList tablePieces(const QString& table);
FunctionEntry parseEntry(const QString& piece);
QList<FunctionEntry> tableEntries(const QString& table);
// The first entry named `name` (exactly, whatever its description); null when none.
const FunctionEntry* findByName(const QList<FunctionEntry>& entries, const QString& name);

// Two digits of an item number: 3 -> "03".
QString itemDigits(int item);

// Cleaning pass: drops a piece with an empty formula, an empty piece, a
// piece without "=" (damaged text), one whose item number is no number or 0,
// and one whose item is beyond lastItem; the others get their "}" back.
QString cleanTable(const QString& table, int lastItem);
// Ordering pass over a cleaned table: an entry that refers to another ends up
// behind it (see the rule in functiontable.cpp); always ends.
QString orderTable(const QString& cleaned);

// Stores the function of item `item`: the entry of that item is replaced in
// place (its name part and formula), or a new entry is appended.
QString storeEntry(const QString& table, int item, const QString& namePart, const QString& formula);

// Removes every "{", "}", "[", "]" and "=".
QString stripFunctionMarks(QString text);

// VB's Trim: blanks off both ends (no other white space).
QString trimBlanks(const QString& text);

} // namespace computation
