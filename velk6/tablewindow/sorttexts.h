#pragma once
// The writers of tableFilterState and the sort of a table view as texts:
// the ORDER BY list the sort dialog writes from its five key rows, the rows
// it reads back from a stored list, storeSortSetting's rewrite of the sort
// part and the filter dialog's rewrite of one filter element. Pure functions.
#include <QList>
#include <QString>
#include <optional>

namespace tablewindow {

// One key row of the sort dialog.
struct SortKey {
    QString column;          // empty: the row takes no part
    bool ascending = true;
    bool numeric = false;
};

// The numeric key expression: format(column,"00000000.0000").
QString numericKey(const QString& column);
// Keys joined by "," (no blank), each " ASC" or " DESC"; rows without a
// column are left out.
QString sortClauseOf(const QList<SortKey>& rows);

// The rows of a stored clause. Every key that ends in "SC" is one row; what
// remains (a header-click sort, a bare column name) fills the next row.
struct ReadSort {
    QList<SortKey> rows;          // at most five
    // The first key of the ASC/DESC list whose column is not offered: the
    // dialog cannot load (nullopt when all are).
    std::optional<QString> missingColumn;
};
ReadSort readSortClause(const QString& clause, const QStringList& offered);

// storeSortSetting: the sort part rebuilt from elements 0 to 4, each followed
// by Chr(1), element kind replaced by sortClause; the rest after the first
// Chr(4) unchanged.
QString storeSortSetting(const QString& state, int kind, const QString& sortClause);

// The state (completed to four parts) with element kind of part (1 the
// automatic filter, 2 the advanced text, 3 the mode) set to value; parts 1
// to 3 are written with exactly five elements, part 0 as it stands, and
// only parts 0 to 3 are kept.
QString withFilterElement(const QString& state, int part, int kind, const QString& value);

} // namespace tablewindow
