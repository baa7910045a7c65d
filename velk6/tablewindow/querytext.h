#pragma once
// The texts behind a document window's table: the filter language of the
// stored filters (tableFilterState, filterEntry, the twelve operator words),
// the queries of a view and of its requery, the sort description and the
// caption that shows the kind of filter in force. Pure functions, no state.
//
// Values go into SQL through one quoting function (sqlLiteral): a text value
// has its apostrophes doubled, a value under "#" must be a date and a value
// after "val(" a number, or the condition is dropped with a message. The
// user filter keeps its own texts (userFilter, the caption); the queries put
// what follows its connective in parentheses, and a filter whose parentheses
// would close the query's own is refused.
#include <QString>
#include <QStringList>
#include <optional>

namespace tablewindow {

inline constexpr QChar kSep1(1), kSep2(2), kSep3(3), kSep4(4);

// ---- filter conditions ---------------------------------------------------------

enum class Delimiter { Quote, Hash, None };
// "#" when the field text holds 时间, nothing when it begins with "val(", else "'".
Delimiter delimiterFor(const QString& field);
// The value as an SQL literal under the delimiter; nullopt when it cannot
// stand there (a non-date under "#", a non-number without delimiter).
std::optional<QString> sqlLiteral(const QString& value, Delimiter d);
// A text literal: 'value' with every ' doubled.
QString quoted(const QString& value);

// The twelve operator words: whether the word is one of them.
bool isOperatorWord(const QString& word);

// The SQL of one filterEntry (six texts each followed by Chr(3)); empty when
// its first operator is empty. An entry that cannot be turned into SQL (a
// value that cannot stand under its delimiter, an unknown operator word, a
// field or joiner that is not one) yields nothing and adds a line to messages.
QString conditionToSql(const QString& entry, QStringList* messages = nullptr);
// The conditions of a run of entries (each followed by Chr(2)), each in
// parentheses, joined by " and ", prefixed " and "; empty when none yields SQL.
QString combineConditions(const QString& entries, QStringList* messages = nullptr);
// The stored filter of table kind k: state is completed first (four parts);
// " AND " + the automatic conditions for mode 1, " and " + the advanced text
// for mode 2, empty for mode 0 or when nothing yields SQL.
QString combineStoredConditions(QString& state, int kind, QStringList* messages = nullptr);

// tableFilterState with fewer than four parts gets, per missing part, Chr(4)
// and four Chr(1).
QString completeFilterState(const QString& state);
// A document that does not load its filters: every "1" and "2" in the
// fourth part becomes "0"; the first four parts are kept (a state of three
// parts or fewer is returned unchanged).
QString resetFilterModes(const QString& state);
// The sort stored for table kind k (part 0 cut at Chr(1)), "，" read as ",".
QString storedSort(const QString& state, int kind);
// Element k of part p (0 sort, 1 automatic, 2 advanced, 3 modes).
QString filterStatePart(const QString& state, int part, int kind);

// ---- queries ---------------------------------------------------------------------

// The user filter as the query writes it: the connective, then the rest in
// parentheses (" AND (a) and (b)" -> " AND ((a) and (b))"); a filter without
// an and-connective gets " and (" ... ")". nullopt when its parentheses would
// close the query's own (the filter is refused).
std::optional<QString> userFilterClause(const QString& userFilter);
struct QueryParts {
    int currentTable = 0;
    QString tableName, batchFilter, userFilter, voidFilter, sortClause;
};
// The first query of a view: "select * from " T " where " batch user void order.
std::optional<QString> viewQuery(const QueryParts& p);
// The requery: the summary table literally "select * from 汇总 " " where (",
// the batch filter in parentheses, user, void, order.
std::optional<QString> requeryQuery(const QueryParts& p);
// The batch filter of the selected rows: "left(明细号,15) in('1'" then
// ",'" key "'" for each distinct key in order, then ")".
QString batchListFilter(const QStringList& keys);
// "明细号 like '" batch "%'".
QString mainBatchFilter(const QString& mainBatch);

// ---- caption and status ------------------------------------------------------------

// The sort as status panel 6 shows it.
QString sortDescription(const QString& sortClause);
enum class FilterKind { None, Automatic, Advanced, Quick };
FilterKind filterKind(const QString& userFilter);
// The grid caption: the caption before its first " . ", the kind's suffix and
// " —— " with the condition text.
QString filterCaption(const QString& caption, const QString& userFilter);

} // namespace tablewindow
