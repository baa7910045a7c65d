#pragma once
// The documents of the X tests that run velk6 on a document of their own:
// the template of the program folder with a number of batches in its summary
// table, saved as a document.
#include "platform/db/connection.h"
#include "platform/db/container.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

#include <gtest/gtest.h>

namespace realinput {

// rcdf.modl of the program folder with `batches` batches of one day, each
// with its own ship name (长江1, 长江2, ...), saved as the document `path`;
// `work` is the scratch database; `firstNote`, when given, is the 备注 of
// the first batch; `more`, when given, writes more into the records and the
// header's text before the document is saved.
using MoreInDocument = std::function<void(db::Connection&, QString& headerText)>;
inline void makeBatchDocument(const QString& program, const QString& work, const QString& path, int batches,
                              const QString& firstNote = {}, const MoreInDocument& more = {})
{
    const auto extracted = db::extractContainer(program + QStringLiteral("/rcdf.modl"), work);
    ASSERT_TRUE(extracted) << extracted.error().description.toStdString();
    db::ContainerHeader header = *extracted;
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(work));
        ASSERT_TRUE(conn.beginTransaction());
        for (int n = 1; n <= batches; ++n) {
            const auto done = conn.execute(
                QString::fromUtf8("insert into 汇总 (汇总号, ★, 开始时间, 结束时间, 船名, 动向, 品名) values (?, '', ?, ?, ?, '收', '柴油')"),
                {QStringLiteral("B%1").arg(n, 14, 10, QLatin1Char('0')), QStringLiteral("2024-6-1 8:00:00"),
                 QStringLiteral("2024-6-1 8:00:00"), QString::fromUtf8("长江%1").arg(n)});
            ASSERT_TRUE(done) << done.error().description.toStdString();
        }
        if (!firstNote.isEmpty()) {
            const auto done = conn.execute(QString::fromUtf8("update 汇总 set 备注 = ? where 汇总号 = ?"),
                                           {firstNote, QStringLiteral("B%1").arg(1, 14, 10, QLatin1Char('0'))});
            ASSERT_TRUE(done) << done.error().description.toStdString();
        }
        if (more) {
            QString text = header.headerText();
            more(conn, text);
            header.setHeaderText(text);
        }
        ASSERT_TRUE(conn.commit());
    }
    ASSERT_TRUE(db::writeContainer(path, header, work));
}

// The program folder's Options.dat with the grid's cells edited in place
// (switch 25 on; one switch a line from switch 0).
inline void turnOnCellEditing(const QString& program)
{
    QFile f(program + QStringLiteral("/Options.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    ASSERT_GT(lines.size(), 25);
    lines[25] = "True\r";
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
}

} // namespace realinput
