#pragma once
// A database as a writer killed in the middle of a transaction leaves it:
// `sql` runs in a transaction on `from` with a cache of two pages (so the
// changed pages reach the file), the file and its journal are copied in
// place to `to`, and the transaction on `from` is rolled back. No process
// holds the copy or its journal.
#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testsupport {

inline void copyMidTransaction(const QString& from, const QString& to, const QByteArray& sql)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(from).constData(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, ("PRAGMA cache_size=2; BEGIN; " + sql).constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (const char* suffix : {"", "-journal"}) {
        QFile in(from + QLatin1String(suffix));
        QFile out(to + QLatin1String(suffix));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));   // in place: a reader keeps its file
        out.write(in.readAll());
    }
    ASSERT_EQ(sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

} // namespace testsupport
