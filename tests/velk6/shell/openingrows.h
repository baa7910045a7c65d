#pragma once
// The 历史 rows of a document's openings, for the tests that end openings
// one way after another: each row holds the times of its own opening.
#include "platform/db/recordset.h"
#include "velk6/documents/doclist.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace openingrows {

// The numbers of the history caches in the program folder: the written
// working copies <n>.tmp (an empty one is an opening's claim).
inline QList<int> cacheNumbers(const QString& program)
{
    static const QRegularExpression name(QStringLiteral("^([0-9]+)\\.tmp$"));
    QList<int> out;
    for (const QFileInfo& f : QDir(program).entryInfoList({QStringLiteral("*.tmp")}, QDir::Files)) {
        const QRegularExpressionMatch m = name.match(f.fileName());
        if (m.hasMatch() && f.size() > 0)
            out << m.captured(1).toInt();
    }
    return out;
}

// The document's rows of number `from` and above, by number: that the
// numbers are `numbers`, that each row opened at the time its opening had
// (`openTimes`, in order), closed after it opened and before the next
// opening (no later close reached it).
inline void expectOwnTimes(const QString& document, int from, const QList<int>& numbers, const QStringList& openTimes)
{
    documents::waitForHistoryWrites();
    auto conn = documents::openListDatabase();
    ASSERT_TRUE(conn);
    db::Recordset rs(conn.value());
    ASSERT_TRUE(rs.open(QStringLiteral("select 缓存号, 文件打开时间, 文件关闭时间 from 历史 where 文件全名 = ? and 缓存号 >= ? "
                                       "order by 缓存号"),
                        {document, from}, db::CursorType::Static, db::LockType::ReadOnly));
    QList<QDateTime> opened, closed;
    QList<int> found;
    for (; !rs.eof(); (void)rs.moveNext()) {
        found << rs.field(0).text().toInt();
        opened << documents::dateTimeFromText(rs.field(1).text());
        closed << documents::dateTimeFromText(rs.field(2).text());
    }
    EXPECT_EQ(found, numbers);
    ASSERT_EQ(opened.size(), openTimes.size());
    for (qsizetype i = 0; i < opened.size(); ++i) {
        EXPECT_EQ(opened[i], documents::dateTimeFromText(openTimes[i])) << i;
        EXPECT_GE(closed[i], opened[i]) << i;
        if (i + 1 < opened.size()) {
            EXPECT_LE(closed[i], opened[i + 1]) << i;
        }
    }
}

} // namespace openingrows
