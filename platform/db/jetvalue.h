#pragma once
// Values as the record-set layer stores, reads and shows them. One place for
// the rules, shared by field assignment, the Jet functions inside SQL, Find
// and the probe:
// - date-time columns store ISO "YYYY-MM-DD HH:MM:SS"; a written value must
//   be a recognised date ("" and Null store Null);
// - number columns take numbers and number texts ("" stores Null);
// - the VB text of a value is what CStr gives ("5", not "5.0").
#include "platform/db/dberror.h"
#include "platform/db/schema.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace db::value {

// "YYYY-MM-DD HH:MM:SS".
QString isoText(const QDateTime& dt);
// Reads the stored ISO form (also without seconds or time); nullopt otherwise.
std::optional<QDateTime> fromIso(QStringView s);
// A date from a value: QDateTime/QDate, a number (OLE serial), a date text
// in any recognised form (ISO included); nullopt otherwise.
std::optional<QDateTime> toDate(const QVariant& v);
// The number a value reads as (numbers, bools as -1/0, number texts); nullopt otherwise.
std::optional<double> toNumber(const QVariant& v);

// CStr: numbers in VB form, dates as the general date text, bools as
// "True"/"False", Null as "".
QString vbText(const QVariant& v);

// The value to store into a column of this kind, or TypeMismatch.
Result<QVariant> forColumn(ColumnKind kind, const QVariant& v);
// The same for one column: a text longer than the column's defined size (in
// characters, as Jet counts them) is refused with textTooLong.
Result<QVariant> forColumn(const ColumnInfo& column, const QVariant& v);
// A text that SQLite cannot keep as written (a lone surrogate, U+FFFE or
// U+FFFF, which its conversions between UTF-16 and UTF-8 change) is refused
// whole with this error; any other text, Null or a value of another type
// passes.
Status storableText(const QVariant& v);
// Jet's "the field is too small" error for a column.
Error textTooLong(const QString& columnName, int size);
// The value read from a column of this kind (stored -> shown).
QVariant fromColumn(ColumnKind kind, const QVariant& stored);

// Jet LIKE: % and * any run, _ and ? one character; without regard to case.
bool likeMatch(QStringView text, QStringView pattern);

// How a comparison that ignores the case of the letters A-Z alone (SQLite's
// LIKE and its NOCASE order) treats character c against likeMatch and Find,
// which ignore the case of every letter: caseless(c), c has no other case and
// every comparison finds c alone; asciiCaseAlike(c), c is caseless or a letter
// A-Z or a-z whose one other case is its partner there.
bool caseless(char32_t c);
bool asciiCaseAlike(char32_t c);

// Compares a field's value with a criterion value as Find does
// (op: = <> < > <= >= like "not like"). Null equals only Null.
bool criterionMatches(const QVariant& fieldValue, ColumnKind kind, const QString& op,
                      const QVariant& criterionValue);

} // namespace db::value
