#pragma once
// Rounds of velk6 as a process of its own: started on a document, the
// document open, ended by SIGTERM as a logout ends it. Each round's opening
// takes the lowest free number, and its working copy and header copy stay
// as its history cache, its 历史 row closed. The test command runs a few
// rounds (test_velk6_running); the loop sigterm_workcopy_loop runs twenty
// and more.
#include "platform/db/recordset.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/fopenuse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <csignal>

namespace sigtermtest {

// The lowest n from 1 whose <n>.tmp is not in the program folder.
inline int firstFreeNumber(const QString& programFolder)
{
    int n = 1;
    while (QFileInfo::exists(programFolder + QStringLiteral("/%1.tmp").arg(n)))
        ++n;
    return n;
}

// The working copy's number of the document's opening in fopen.use; 0 when none.
inline int registeredNumber(const QString& document)
{
    for (const QStringList& line : documents::readOpenDocLines())
        if (line.size() >= 2 && line[0] == document + QStringLiteral(".ing"))
            return QFileInfo(line[1]).completeBaseName().toInt();
    return 0;
}

// The close time of the document's 历史 rows of number n (one text per row).
inline QStringList closeTimes(const QString& document, int n)
{
    documents::waitForHistoryWrites();
    QStringList out;
    auto conn = documents::openListDatabase();
    if (!conn)
        return out;
    db::Recordset rs(conn.value());
    if (!rs.open(QStringLiteral("select 文件关闭时间 from 历史 where 文件全名 = ? and 缓存号 = ?"), {document, n},
                 db::CursorType::Static, db::LockType::ReadOnly))
        return out;
    for (; !rs.eof(); (void)rs.moveNext())
        out << rs.text(0);
    return out;
}

struct Rounds {
    int run = 0;
    int failed = 0;   // rounds that did not open, end or keep their cache
    QList<int> numbers;   // the working-copy number of each round
    QStringList notes;
};

// velk6 (the program's path) started `count` times on document with env;
// each round waits for the opening, sends SIGTERM and checks what is left:
// this round's cache and every earlier one.
inline Rounds sigtermRounds(const QString& velk6, const QString& programFolder, const QString& document,
                            const QProcessEnvironment& env, int count)
{
    Rounds r;
    const auto cacheFiles = [&](int n) {
        return QFileInfo::exists(programFolder + QStringLiteral("/%1.tmp").arg(n))
               && QFileInfo::exists(programFolder + QStringLiteral("/%1.top").arg(n));
    };
    for (int k = 1; k <= count; ++k) {
        ++r.run;
        const int expected = firstFreeNumber(programFolder);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QFileInfo(document).absolutePath());
        p.start(velk6, {document});
        auto fail = [&](const QString& why) {
            ++r.failed;
            r.notes << QStringLiteral("round %1: %2").arg(k).arg(why);
        };
        if (!p.waitForStarted(10000)) {
            fail(QStringLiteral("velk6 did not start"));
            continue;
        }
        int n = 0;
        if (!QTest::qWaitFor([&] { return (n = registeredNumber(document)) != 0; }, 20000)) {
            fail(QStringLiteral("the document was not opened: ") + QString::fromLocal8Bit(p.readAllStandardError()));
            p.kill();
            p.waitForFinished();
            continue;
        }
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            fail(QStringLiteral("velk6 did not end in order"));
            p.kill();
            p.waitForFinished();
            continue;
        }
        r.numbers << n;
        if (n != expected)
            fail(QStringLiteral("the opening took number %1, not the first free %2").arg(n).arg(expected));
        if (registeredNumber(document) != 0 || QFileInfo::exists(document + QStringLiteral(".ing")))
            fail(QStringLiteral("the opening is still registered"));
        const QStringList closed = closeTimes(document, n);
        if (closed.size() != 1 || documents::dateTimeFromText(closed.first()) <= documents::noTime())
            fail(QStringLiteral("the opening's row is not closed: ") + closed.join(u' '));
        for (int earlier : r.numbers)
            if (!cacheFiles(earlier))
                fail(QStringLiteral("the cache of number %1 is gone").arg(earlier));
    }
    return r;
}

} // namespace sigtermtest
