/*
 * Builds a scratch record database for tests and turns what it holds into text that one string
 * comparison can check. Queries through the record-set layer show values as the program reads
 * them, while a separate read-only SQLite handle shows the stored form.
 */
#include "dbfixture.h"

#include <QFile>
#include <sqlite3.h>

#include "platform/db/jetvalue.h"
#include "platform/db/recordtables.h"

#include <gtest/gtest.h>

namespace dbtest {

// Members are destroyed in reverse order, so conn goes before dir removes the folder holding its
// file.
RecordDb::RecordDb()
{
    path = dir.filePath(QStringLiteral("work.tmp"));
    const db::Status st = conn.open(path, db::Connection::Mode::Create);
    // EXPECT, since a constructor cannot hold ASSERT's return; table creation is tried even after
    // a failed open.
    EXPECT_TRUE(st.ok()) << st.message().toStdString();
    const db::Status made = db::createRecordTables(conn);
    EXPECT_TRUE(made.ok()) << made.message().toStdString();
}

QString rows(db::Connection& conn, const QString& sql, const db::Params& params)
{
    db::Recordset rs(conn);
    const db::Status st = rs.open(sql, params, db::CursorType::Static, db::LockType::ReadOnly);
    // Errors come back as text, so the caller's comparison fails showing number and description.
    if (!st)
        return QStringLiteral("Err%1:%2").arg(st.number()).arg(st.error().description);
    QStringList out;
    for (; !rs.eof(); (void)rs.moveNext()) {
        QStringList cells;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const auto v = rs.field(i).read();
            if (!v)
                return QStringLiteral("Err%1:%2").arg(v.number()).arg(v.error().description);
            // A date stored as 1998-03-04 17:05:09 reads here as 1998-3-4 17:5:9.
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
    // Ends only this helper; the calling test runs on.
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
}

QString storedValue(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QString out = QStringLiteral("<none>");
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = sqlite3_column_type(st, 0) == SQLITE_NULL
                  ? QStringLiteral("<null>")
                  : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // Finalized first, because sqlite3_close refuses a connection with open statements; out
    // already owns its copy of the text.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

} // namespace dbtest
