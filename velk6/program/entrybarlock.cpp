/*
 * Holds the entry bar to one database record: lock() fixes the record, and reads and writes then
 * go to it over the lock's own connection until unlock() or the closing of its document. Two
 * fixed-length strings answer whether a lock exists and on which record, while the SQL executed
 * here is built anew from table, key column and key. A lock can therefore exist with its
 * connection closed, and reads and writes test for both.
 */
#include "velk6/program/entrybarlock.h"

#include "platform/db/jetvalue.h"
#include "platform/text/vbdate.h"

namespace velk6::entrybar {

namespace {

// Filled from the left, cut or padded with blanks to the fixed length.
QString fixedText(const QString& s, int length) { return s.left(length).leftJustified(length, u' '); }

QString bracketed(const QString& name) { return u'[' + name + u']'; }

} // namespace

int layoutStyleDigit(const QString& s)
{
    // Only the first y counts, and only one digit behind it: "x2y3" gives 3, "y25" gives 2, and
    // "yay3" gives 1 because the second y is not tried.
    const qsizetype y = s.indexOf(u'y');
    if (y < 0 || y + 1 >= s.size() || !s[y + 1].isDigit())
        return 1;
    return s[y + 1].digitValue();
}

db::Status EntryBarLock::lock(const Target& t)
{
    m_connection.close();
    m_slot = t.slot;
    m_table = t.tableName;
    m_key = t.key;
    m_workPath = t.workPath;
    m_keyColumn = t.currentTable == 0 ? QStringLiteral("汇总号") : QStringLiteral("明细号");
    m_fields = t.itemFields;
    m_head = fixedText(QStringLiteral("update ") + t.tableName + QStringLiteral(" set "), kLockSqlHeadLength);
    // Seven characters of " where ", three of the key column and four of " = '" stand before the
    // key and one quote behind it, so a key of up to 25 characters fits whole into the 40.
    m_where = fixedText(QStringLiteral(" where ") + m_keyColumn + QStringLiteral(" = '") + t.key + u'\'',
                        kLockSqlWhereLength);
    m_markStyle = layoutStyleDigit(t.listingLayout);
    return m_connection.open(t.workPath);
}

void EntryBarLock::unlock()
{
    m_slot = 0;
    // Blanking the head is what ends the lock, since isLocked() looks at nothing else.
    m_head = QString(kLockSqlHeadLength, u' ');
    m_where = QString(kLockSqlWhereLength, u' ');
    m_table.clear();
    m_key.clear();
    m_workPath.clear();
    m_fields.clear();
    m_connection.close();
}

void EntryBarLock::documentClosing(int slot)
{
    // An idle lock has slot 0 as well, so the slot number alone would not tell that a lock is
    // held.
    if (isLocked() && slot == m_slot)
        unlock();
}

bool EntryBarLock::isLockedRecord(const QString& tableName, const QString& key) const
{
    // The search skips the 7 characters of "update ", and the quotes keep key 12 from matching a
    // locked 123.
    return isLocked() && m_head.indexOf(tableName, 7) >= 0 &&
           m_where.indexOf(u'\'' + key + u'\'', 12) >= 0;
}

QString EntryBarLock::lockedField(int item) const
{
    return item >= 1 && item < m_fields.size() ? m_fields[item] : QString();
}

std::optional<QString> EntryBarLock::value(const QString& field)
{
    if (!isLocked() || !m_connection.isOpen() || field.isEmpty())
        return std::nullopt;
    const auto table = m_connection.table(m_table);
    if (!table || table->indexOf(field) < 0)
        return std::nullopt;
    // A column name cannot be a bound parameter, so it enters the text only after the lookup found
    // it in the table; the key is bound.
    const auto v = m_connection.scalar(QStringLiteral("select ") + bracketed(field) + QStringLiteral(" from ")
                                           + bracketed(m_table) + QStringLiteral(" where ") + bracketed(m_keyColumn)
                                           + QStringLiteral(" = ?"),
                                       {m_key});
    if (!v || v->isNull())
        return std::nullopt;
    return db::value::vbText(db::value::fromColumn(table->columns[table->indexOf(field)].kind, *v));
}

EntryBarLock::Write EntryBarLock::writeThrough(int item, const QString& text)
{
    if (!isLocked() || !m_connection.isOpen())
        return Write::NotLocked;
    const QString field = lockedField(item);
    if (field.isEmpty())
        return Write::NotBound;
    return writeField(field, text);
}

EntryBarLock::Write EntryBarLock::writeField(const QString& field, const QString& text)
{
    if (!isLocked() || !m_connection.isOpen())
        return Write::NotLocked;
    const auto table = m_connection.table(m_table);
    const int index = table ? table->indexOf(field) : -1;
    if (index < 0)
        return Write::NoSuchColumn;
    const db::ColumnInfo& column = table->columns[index];
    QVariant value = text;
    if (column.kind == db::ColumnKind::DateTime && text.trimmed().isEmpty()) {
        value = QVariant();
    } else if (column.kind == db::ColumnKind::DateTime) {
        const auto dt = text::parseDate(text);
        if (!dt)
            return Write::NotADate;
        // A column size of 0 means no length check. Kinds not handled in this chain get the typed
        // text unconverted.
        value = *dt;
    } else if ((column.kind == db::ColumnKind::Text || column.kind == db::ColumnKind::DateText) &&
               column.size > 0 && text.size() > column.size) {
        return Write::TooLong;
    }
    const QString sql = QStringLiteral("update ") + bracketed(m_table) + QStringLiteral(" set ") +
                        bracketed(column.name) + QStringLiteral(" = ? where ") + bracketed(m_keyColumn) +
                        QStringLiteral(" = ?");
    return m_connection.execute(sql, {value, m_key}) ? Write::Written : Write::Failed;
}

} // namespace velk6::entrybar
