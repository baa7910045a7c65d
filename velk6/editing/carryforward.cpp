/*
 * Finds the earlier records from which a value can be carried into the current one, and decides
 * which of their fields supplies it. A caller fills a CarryQuery with table, time, vessel,
 * compartment and perhaps a batch; findOpenVessel can supply a missing vessel or compartment, and
 * openEarlierRecords then lists the matches, oldest first. The automatic fill takes its value
 * through autoFillValue, while the interactive search uses carriedFrom and carryOperator and lets
 * the user step back through the matches.
 */
#include "velk6/editing/carryforward.h"

#include "platform/text/vbdate.h"

#include <QSet>

namespace editing {

namespace {
// Ends in "and ", so a further condition must follow it.
const QString voidCondition = QStringLiteral(" where ★ not like '%作废%' and ");
} // namespace

QString vesselColumn(const QString& tableName)
{
    if (tableName == QStringLiteral("汇总"))
        return QStringLiteral("船名");
    // The column name comes from the table name: 流量计明细 gives 流量计号.
    return QString(tableName).replace(QStringLiteral("明细"), QStringLiteral("号"));
}

QString timeColumn(int currentTable) { return currentTable == 0 ? QStringLiteral("结束时间") : QStringLiteral("时间"); }

// Cuts the name out between the two labels: " 船名:甲号 品名:油" gives 甲号. If either label is missing the
// result is empty, and line breaks inside the name are dropped.
QString batchShipName(const QString& batchSummaryText)
{
    const QString label = QStringLiteral(" 船名:");
    const qsizetype at = batchSummaryText.indexOf(label);
    if (at < 0)
        return {};
    const qsizetype from = at + label.size();
    const qsizetype end = batchSummaryText.indexOf(QStringLiteral(" 品名:"), from);
    if (end < 0)
        return {};
    QString name = batchSummaryText.mid(from, end - from);
    name.remove(u'\n');
    name.remove(u'\r');
    return name.trimmed();
}

QString CarryQuery::compartmentClause() const
{
    // The value is put in as text because interactiveCarry shows this clause in its boxes;
    // openEarlierRecords binds the compartment instead.
    return isShipTable(tableName) ? QStringLiteral(" and 表号／舱号 = '") + compartment + u'\'' : QString();
}

// Rows come in ascending time, so callers go to the last row for the nearest earlier record. op
// becomes part of the SQL text and must be a comparison operator, and params must be added in the
// order of the question marks.
db::Status openEarlierRecords(db::Recordset& rs, const db::Connection& conn, const CarryQuery& q, const QString& op)
{
    const QString timeCol = timeColumn(q.currentTable);
    QString sql = QStringLiteral("select * from ") + q.tableName + voidCondition + vesselColumn(q.tableName)
                + QStringLiteral(" = ?");
    db::Params params {q.vessel};
    if (isShipTable(q.tableName)) {
        sql += QStringLiteral(" and 表号／舱号 = ?");
        params << q.compartment;
    }
    if (!q.batch.isEmpty()) {
        // Detail keys begin with their batch key, so a prefix match keeps the search inside the
        // batch.
        sql += QStringLiteral(" and 明细号 like ?");
        params << q.batch + u'%';
    }
    const auto time = text::parseDate(q.time);
    if (!time)
        return db::Error::make(13);
    sql += QStringLiteral(" and ") + timeCol + u' ' + op + QStringLiteral(" ? order by ") + timeCol;
    params << *time;
    return rs.open(conn, sql, params, db::CursorType::Static, db::LockType::ReadOnly);
}

// Walks back from the latest record before q.time and puts the first vessel still in operation
// into q. Going back over B 末次, B 首次, A 首次, it rules out B and picks A. When none is found q stays
// as it was and the status is still success, so the caller must test q again.
db::Status findOpenVessel(const db::Connection& conn, CarryQuery& q)
{
    const bool ship = isShipTable(q.tableName);
    const auto time = text::parseDate(q.time);
    if (!time)
        return db::Error::make(13);
    QString sql = QStringLiteral("select * from ") + q.tableName + voidCondition + QStringLiteral("时间 < ?");
    db::Params params {*time};
    // Whichever half of the key is known narrows the search, the vessel before the compartment.
    if (ship && !q.vessel.isEmpty()) {
        sql += QStringLiteral(" and 车船号 = ?");
        params << q.vessel;
    } else if (ship && !q.compartment.isEmpty()) {
        sql += QStringLiteral(" and 表号／舱号 = ?");
        params << q.compartment;
    }
    if (!q.batch.isEmpty()) {
        sql += QStringLiteral(" and 明细号 like ?");
        params << q.batch + u'%';
    }
    sql += QStringLiteral(" order by 时间");
    db::Recordset rs;
    if (db::Status st = rs.open(conn, sql, params, db::CursorType::Static, db::LockType::ReadOnly); !st)
        return st;
    const QString vesselCol = vesselColumn(q.tableName);
    const bool meter = q.tableName == QStringLiteral("流量计明细");
    // Keys out of the running: a vessel (and compartment) whose latest
    // operation is finished; compared as whole keys.
    QSet<QString> finished;
    // moveLast is tried only on a set with rows, so an empty one is no error.
    if (rs.recordCount() > 0 && !rs.moveLast())
        return db::Error::make(db::err::NoCurrentRecord);
    // Stepping back in a static read-only set fails only before the first row, where bof() ends the loop.
    for (; rs.recordCount() > 0 && !rs.bof(); (void)rs.movePrevious()) {
        QString key = rs.text(vesselCol);
        // The separator keeps vessel "A1" with compartment "2" apart from "A" with "12".
        if (ship)
            key += QChar(1) + rs.text(QStringLiteral("表号／舱号"));
        if (finished.contains(key))
            continue;
        if (meter) {
            const QVariant last = rs.value(QStringLiteral("末次读数_m3"));
            if (!last.isNull() && last.toString().isEmpty()) {
                finished.insert(key);
                continue;
            }
        } else {
            const QString firstLast = rs.text(QStringLiteral("首／末"));
            if (firstLast == QStringLiteral("末次")) {
                finished.insert(key);
                continue;
            }
            // A row marked neither 首次 nor 末次 decides nothing; an older row of the same vessel
            // still may.
            if (firstLast != QStringLiteral("首次"))
                continue;
        }
        q.vessel = rs.text(vesselCol);
        if (ship)
            q.compartment = rs.text(QStringLiteral("表号／舱号"));
        break;
    }
    return {};
}

QString autoFillValue(const QString& field, db::Recordset& found, bool summary, const QString& batchSummaryText)
{
    // A new opening reading continues from the earlier closing one: after a record from 100 to 250
    // it is 250.
    if (field == QStringLiteral("首次读数_m3"))
        return found.text(QStringLiteral("末次读数_m3"));
    if (field == QStringLiteral("末次读数_m3"))
        return QString();
    // The marks alternate: 首次 is followed by 末次, and anything else, blank included, by 首次.
    if (field == QStringLiteral("首／末"))
        return found.text(QStringLiteral("首／末")) == QStringLiteral("首次") ? QStringLiteral("末次")
                                                                             : QStringLiteral("首次");
    // In detail tables these take the ship name from the batch summary, not from the record found.
    if (field == QStringLiteral("★") || field == QStringLiteral("车船号"))
        return summary ? QString() : batchShipName(batchSummaryText);
    return found.text(field);
}

QString carriedFrom(const QString& field)
{
    if (field == QStringLiteral("首次读数_m3"))
        return QStringLiteral("末次读数_m3");
    if (field == QStringLiteral("末次读数_m3"))
        return QStringLiteral("首次读数_m3");
    return field;
}

QString carryOperator(const QString& field)
{
    // With "<=" the search also reaches records of the same time, so a closing reading can be
    // offered the opening reading saved in its own record.
    return field == QStringLiteral("末次读数_m3") ? QStringLiteral("<=") : QStringLiteral("<");
}

bool skippedByAutoFill(const QString& field)
{
    // Keys and times belong to one record and are not copied; an empty name means the cell has no
    // field.
    return field.isEmpty() || field == QStringLiteral("明细号") || field == QStringLiteral("汇总号")
        || field.contains(QStringLiteral("时间"));
}

} // namespace editing
