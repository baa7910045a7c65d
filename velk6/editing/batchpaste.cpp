#include "velk6/editing/batchpaste.h"

#include "platform/db/recordset.h"

#include <QThread>

namespace editing {

const QStringList& batchTables()
{
    static const QStringList tables {QStringLiteral("汇总"), QStringLiteral("罐明细"), QStringLiteral("管线明细"),
                                     QStringLiteral("流量计明细"), QStringLiteral("车船明细")};
    return tables;
}

QString letterCode(int i)
{
    QString code;
    code += QChar(u'A' + (i / 676) % 26);
    code += QChar(u'A' + (i / 26) % 26);
    code += QChar(u'A' + i % 26);
    return code;
}

db::Result<QString> pasteStamp(db::Connection& target, const std::function<QDateTime()>& clock)
{
    for (;;) {
        const QString stamp = clock().toString(QStringLiteral("yyMMddhhmmss"));
        const auto taken = target.scalar(QStringLiteral("select count(*) from 汇总 where 汇总号 like ?"),
                                         {stamp + u'%'});
        if (!taken)
            return taken.error();
        if (taken->toLongLong() == 0)
            return stamp;
        // Every key of this second is taken: the next second is free of it.
        QThread::msleep(50);
    }
}

BatchPaster::BatchPaster(db::Connection& source, db::Connection& target, QString stamp, int sourceVersion)
    : m_source(source), m_target(target), m_stamp(std::move(stamp)), m_version(sourceVersion)
{
}

namespace {

PasteFailure failureOf(const db::Error& e, const QString& table)
{
    return PasteFailure {e.number, e.description, table};
}

// Every row of the batch in table, read whole: the target may be the same
// database and must not see its own new rows.
db::Result<QList<QVariantList>> readBatch(db::Connection& source, const QString& table, const QString& key)
{
    const QString keyColumn = table.right(2) + QStringLiteral("号");
    db::Recordset rs(source);
    if (auto st = rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + keyColumn
                              + QStringLiteral(" like ?"),
                          {key + u'%'}, db::CursorType::Static, db::LockType::ReadOnly);
        !st)
        return st.error();
    QList<int> fields;
    for (int i = 0; i < rs.fieldCount(); ++i)
        fields << i;
    QList<QVariantList> rows(rs.recordCount());
    if (auto st = rs.forEachRow(fields, [&](qint64 bookmark, const QVariantList& values) { rows[bookmark - 1] = values; });
        !st)
        return st.error();
    return rows;
}

QString insertSql(const QString& table, qsizetype count)
{
    QString marks;
    marks.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    return QStringLiteral("insert into ") + table + QStringLiteral(" values(") + marks + u')';
}

} // namespace

std::optional<PasteFailure> BatchPaster::pasteBatch(int index, const QString& key)
{
    const QString batchKey = m_stamp + letterCode(index);
    // The batch's rows of every table, read in one read transaction of the
    // source (one picture of it, one lock), which ends before the target's
    // transaction begins: the two may be one database. A table that cannot
    // be read ends the reading; the tables before it are still written.
    QList<QList<QVariantList>> tables;
    std::optional<PasteFailure> failure;
    {
        db::Transaction reading(m_source);
        for (const QString& table : batchTables()) {
            auto rows = readBatch(m_source, table, key);
            if (!rows) {
                failure = failureOf(rows.error(), table);
                break;
            }
            tables << rows.value();
        }
        // Ends a read: nothing was written that could be lost.
        (void)reading.commit();
    }
    db::Transaction tx(m_target);
    if (!tx.status())
        return failureOf(tx.status().error(), batchTables().first());
    std::optional<PasteFailure> insertFailure;
    for (qsizetype t = 0; t < tables.size() && !insertFailure; ++t) {
        const QString& table = batchTables()[t];
        for (const QVariantList& row : std::as_const(tables[t])) {
            const QString sourceKey = row.value(0).toString();
            const QString newKey = t == 0 ? batchKey : batchKey + sourceKey.mid(15);
            const QVariantList values = pastedRow(table, row, newKey, m_version);
            if (auto n = m_target.execute(insertSql(table, values.size()), values); !n) {
                insertFailure = failureOf(n.error(), table);
                break;
            }
            ++m_rows;
        }
    }
    if (insertFailure)
        failure = insertFailure;
    // A failed insert changed nothing; the rows before it stay.
    if (auto st = tx.commit(); !st && !failure)
        return failureOf(st.error(), batchTables().first());
    return failure;
}

} // namespace editing
