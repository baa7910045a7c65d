/*
 * Turns the sort and filter settings of a table view from stored text into rows or elements and
 * back. A sort clause is built from key rows and parsed again through the same numeric wrapper, so
 * both directions must agree on its exact spelling. The state text is cut by Chr(4) into parts and
 * by Chr(1) into elements; its writers return a new string and leave their input alone.
 */
#include "velk6/tablewindow/sorttexts.h"

#include "velk6/tablewindow/querytext.h"

#include <QStringList>

namespace tablewindow {

namespace {
const QString kMask = QStringLiteral(",\"00000000.0000\")");

// Unwraps one key: format(A,"00000000.0000") DESC gives column A, numeric, descending. The first
// blank ends the column, and any direction but DESC counts as ascending.
void readKey(QString key, SortKey& row)
{
    row.numeric = key.contains(QLatin1String("format("));
    key.remove(QStringLiteral("format("));
    key.remove(kMask);
    const qsizetype blank = key.indexOf(u' ');
    if (blank >= 0) {
        row.column = key.left(blank).trimmed();
        row.ascending = key.mid(blank + 1).trimmed().toUpper() != QLatin1String("DESC");
    } else {
        row.column = key.trimmed();
        row.ascending = true;
    }
}
} // namespace

QString numericKey(const QString& column) { return QStringLiteral("format(") + column + kMask; }

QString sortClauseOf(const QList<SortKey>& rows)
{
    QStringList keys;
    for (const SortKey& r : rows) {
        if (r.column.isEmpty())
            continue;
        keys << (r.numeric ? numericKey(r.column) : r.column)
                    + (r.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    return keys.join(u',');
}

ReadSort readSortClause(const QString& clause, const QStringList& offered)
{
    ReadSort out;
    QString c = clause;
    qsizetype p = c.indexOf(QLatin1String("SC"));
    while (p >= 0) {
        const QString key = c.left(p + 2);
        // Skips the comma too: "A DESC,B ASC" has SC at 4, so the key is "A DESC" and "B ASC"
        // remains.
        c = c.mid(p + 3);
        SortKey row;
        readKey(key, row);
        // Tested before the limit of five, so a later key can still set missingColumn.
        if (!offered.contains(row.column)) {
            if (!out.missingColumn)
                out.missingColumn = row.column;
        } else if (out.rows.size() < 5) {
            out.rows << row;
        }
        p = c.indexOf(QLatin1String("SC"));
    }
    if (!c.trimmed().isEmpty() && out.rows.size() < 5) {
        SortKey row;
        readKey(c, row);
        if (offered.contains(row.column))
            out.rows << row;
    }
    return out;
}

QString storeSortSetting(const QString& state, int kind, const QString& sortClause)
{
    const qsizetype cut = state.indexOf(QChar(4));
    const QString sortPart = cut < 0 ? state : state.left(cut);
    const QString rest = cut < 0 ? QString() : state.mid(cut + 1);
    const QStringList elements = sortPart.split(QChar(1));
    QString rebuilt;
    // Missing elements become empty, those past the fifth are dropped.
    for (int k = 0; k < 5; ++k)
        rebuilt += (k == kind ? sortClause : elements.value(k)) + QChar(1);
    return rebuilt + QChar(4) + rest;
}

QString withFilterElement(const QString& state, int part, int kind, const QString& value)
{
    QStringList parts = completeFilterState(state).split(QChar(4));
    while (parts.size() < 4)
        parts << QString();
    parts = parts.mid(0, 4);
    // part must be 0 to 3 and kind 0 to 4, as both are used as indexes.
    QStringList elements = parts[part].split(QChar(1));
    while (elements.size() < 5)
        elements << QString();
    elements = elements.mid(0, 5);
    elements[kind] = value;
    parts[part] = elements.join(QChar(1));
    return parts.join(QChar(4));
}

} // namespace tablewindow
