#include "dbfixture.h"

#include "platform/db/jetvalue.h"
#include "platform/db/recordtables.h"

#include <gtest/gtest.h>

namespace dbtest {

RecordDb::RecordDb()
{
    path = dir.filePath(QStringLiteral("work.tmp"));
    const db::Status st = conn.open(path, db::Connection::Mode::Create);
    EXPECT_TRUE(st.ok()) << st.message().toStdString();
    const db::Status made = db::createRecordTables(conn);
    EXPECT_TRUE(made.ok()) << made.message().toStdString();
}

QString rows(db::Connection& conn, const QString& sql, const db::Params& params)
{
    db::Recordset rs(conn);
    const db::Status st = rs.open(sql, params, db::CursorType::Static, db::LockType::ReadOnly);
    if (!st)
        return QStringLiteral("Err%1:%2").arg(st.number()).arg(st.error().description);
    QStringList out;
    for (; !rs.eof(); (void)rs.moveNext()) {
        QStringList cells;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const auto v = rs.field(i).read();
            if (!v)
                return QStringLiteral("Err%1:%2").arg(v.number()).arg(v.error().description);
            cells << (v.value().isNull() ? QStringLiteral("~") : db::value::vbText(v.value()));
        }
        out << cells.join(u'|');
    }
    return out.join(u';');
}

void addTankRow(db::Connection& conn, const QString& key, const QVariant& mark, const QVariant& time,
                const QString& tank, const QString& product, const QVariant& level)
{
    auto r = conn.execute(QStringLiteral("insert into 罐明细 (明细号, ★, 时间, 罐号, 品名, 液位_m) values (?, ?, ?, ?, ?, ?)"),
                          {key, mark, time, tank, product, level});
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
}

} // namespace dbtest
