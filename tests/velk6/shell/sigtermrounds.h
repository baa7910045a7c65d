#pragma once
// Rounds of velk6 as a process of its own: started on a document, the
// document open, ended by SIGTERM as a logout ends it. After each round no
// working copy of an opening closed in 历史 is left in the program folder.
// The test command runs a few rounds (test_velk6_running); the loop
// sigterm_workcopy_loop runs twenty and more.
#include "velk6/documents/doclist.h"
#include "velk6/documents/fopenuse.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QTest>

#include <csignal>

namespace sigtermtest {

// The working copies <n>.tmp in the program folder (winui's) whose newest
// 历史 row is closed.
inline QStringList copiesOfClosedOpenings(const QString& programFolder)
{
    static const QRegularExpression pattern(QStringLiteral("^([1-9][0-9]*)\\.tmp$"));
    QStringList out;
    for (const QFileInfo& f : QDir(programFolder).entryInfoList({QStringLiteral("*.tmp")}, QDir::Files)) {
        const QRegularExpressionMatch m = pattern.match(f.fileName());
        if (!m.hasMatch())
            continue;
        const auto closed = documents::newestOpeningClose(m.captured(1).toInt());
        if (closed && closed->has_value() && **closed > documents::noTime())
            out << f.fileName();
    }
    return out;
}

inline bool registered(const QString& document)
{
    for (const QStringList& line : documents::readOpenDocLines())
        if (!line.isEmpty() && line[0] == document + QStringLiteral(".ing"))
            return true;
    return false;
}

struct Rounds {
    int run = 0;
    int failed = 0;   // rounds that did not open, end or clean up
    QStringList notes;
};

// velk6 (the program's path) started `count` times on document with env;
// each round waits for the opening, sends SIGTERM and checks what is left.
inline Rounds sigtermRounds(const QString& velk6, const QString& programFolder, const QString& document,
                            const QProcessEnvironment& env, int count)
{
    Rounds r;
    for (int k = 1; k <= count; ++k) {
        ++r.run;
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
        if (!QTest::qWaitFor([&] { return registered(document); }, 20000)) {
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
        if (registered(document) || QFileInfo::exists(document + QStringLiteral(".ing")))
            fail(QStringLiteral("the opening is still registered"));
        if (const QStringList left = copiesOfClosedOpenings(programFolder); !left.isEmpty())
            fail(QStringLiteral("working copies of closed openings left: ") + left.join(u' '));
    }
    return r;
}

} // namespace sigtermtest
