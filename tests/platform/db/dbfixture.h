#pragma once
// A temporary folder with a record database (the five record tables) and a
// few helpers that turn query results into text for comparing.
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QTemporaryDir>
#include <QString>

namespace dbtest {

struct RecordDb {
    RecordDb();
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    QString path;
    db::Connection conn;
};

// Every row of a query: fields joined by "|", rows by ";", Null as "~".
QString rows(db::Connection& conn, const QString& sql, const db::Params& params = {});
// Inserts a 罐明细 row with the given values of 明细号, ★, 时间, 罐号, 品名, 液位_m.
void addTankRow(db::Connection& conn, const QString& key, const QVariant& mark, const QVariant& time,
                const QString& tank, const QString& product, const QVariant& level);

// One value of a query on the database file itself, past the record-set
// layer (what the file stores): "<null>" for Null, "<none>" for no row.
QString storedValue(const QString& path, const QString& sql);

} // namespace dbtest
