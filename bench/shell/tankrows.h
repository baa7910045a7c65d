#pragma once
// 罐明细 rows written straight through SQLite into a document's working copy
// (a benchmark measures the program, not the translation of its inserts):
// keys of the form "0805<n/100>000001-<n%100>" (tankRowKey), tanks T0 to T39, 柴油, the
// level level(i), and extra literal columns where a benchmark needs them.
#include "platform/db/connection.h"

#include <QByteArray>
#include <QLatin1Char>
#include <QString>
#include <sqlite3.h>

#include <cstdio>
#include <functional>

namespace shellbench {

// The key of row i: "0805", i / 100 in five digits, "000001-", i % 100 in
// four digits; ascending with i. (Built by joining: "%1000001" would read as
// the placeholder %10.)
inline QString tankRowKey(int i)
{
    return QStringLiteral("0805") + QStringLiteral("%1").arg(i / 100, 5, 10, QLatin1Char('0'))
           + QStringLiteral("000001-") + QStringLiteral("%1").arg(i % 100, 4, 10, QLatin1Char('0'));
}

inline void fillTankRows(const QString& workPath, int rows, const std::function<double(int)>& level,
                         const QString& extraColumns = {}, const QString& extraValues = {})
{
    db::Connection conn;
    if (!conn.open(workPath))
        return;
    sqlite3* h = conn.handle();
    sqlite3_exec(h, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = (QStringLiteral("insert into 罐明细 (明细号, ★, 时间, 罐号, 品名, 液位_m") + extraColumns
                            + QStringLiteral(") values (?, '', '2008-05-01 08:00:00', ?, '柴油', ?") + extraValues
                            + QStringLiteral(")"))
                               .toUtf8();
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QByteArray key = tankRowKey(i).toUtf8();
        const QByteArray tank = QByteArray("T") + QByteArray::number(i % 40);
        const QByteArray value = QByteArray::number(level(i));
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, tank.constData(), int(tank.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE)
            fprintf(stderr, "%s\n", sqlite3_errmsg(h));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "commit", nullptr, nullptr, nullptr);
}

} // namespace shellbench
