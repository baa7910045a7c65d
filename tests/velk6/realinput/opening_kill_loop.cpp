// opening_kill_loop [rounds=40] [built program folder]: velk6 as its own
// process (offscreen), started on a document and killed (SIGKILL) at a
// random moment of its start and opening (up to a second after its copy
// took its number), round after round, on two
// documents: one of 10,000 batches, whose opening shows "汇总记录数量超过1万个…"
// and waits there, and one of a few batches padded to 30 MB, whose copy
// takes a while. After each kill:
//   - the sqlite3 program can write flist.dat as the kill left it;
//   - velk6's start sweeps run, and then every history cache in the program
//     folder (a <n>.tmp with content) has its row in 历史, and every row of
//     the round's opening names a cache that is there (a kill leaves either
//     no trace or a row naming its files).
// Prints its counts by what the kill found: the opening before its copy
// took its number, or after. Minutes at its full count: run by hand, never by
// ctest. The second argument runs the loop on another build's programs (an
// older build, for counts before a change).
#include "tests/velk6/clerkday/freshfolder.h"
#include "tests/velk6/realinput/batchdocument.h"

#include "platform/db/recordset.h"
#include "platform/text/seqfile.h"
#include "tests/velk6/shell/openingrows.h"
#include "platform/winui/programfolder.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/workcopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

int g_rounds = 40;
QString g_built = QStringLiteral(VELK_PROGRAM_DIR_BUILD);

// The sqlite3 program's write of flist.dat as it stands; "" when it wrote.
QString sqliteProgramWrite(const QString& list)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {list, QStringLiteral("update 列表 set 常用 = 常用;")});
    if (!p.waitForFinished(60000))
        return QStringLiteral("sqlite3 did not end");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAllStandardError()).trimmed() + QStringLiteral(" (exit %1)").arg(p.exitCode());
    return {};
}

// 历史 rows (缓存号) naming document, as the list holds them.
QList<int> rowsOf(const QString& document)
{
    QList<int> out;
    auto conn = documents::openListDatabase();
    if (!conn)
        return {-1};
    db::Recordset rs(conn.value());
    if (!rs.open(QStringLiteral("select 缓存号 from 历史 where 文件全名 = ?"), {document}, db::CursorType::Static,
                 db::LockType::ReadOnly))
        return {-1};
    for (; !rs.eof(); (void)rs.moveNext())
        out << int(rs.value(0).toLongLong());
    return out;
}


bool registered(const QString& document)
{
    for (const QStringList& line : documents::readOpenDocLines())
        if (!line.isEmpty() && line[0] == document + QStringLiteral(".ing"))
            return true;
    return false;
}

TEST(OpeningKills, EveryKillLeavesNoTraceOrARowNamingTheFiles)
{
    QTemporaryDir dir;
    QString program, tenThousand;
    ASSERT_TRUE(dir.isValid());
    program = dir.filePath(QStringLiteral("program"));
    const QString docs = dir.filePath(QStringLiteral("docs"));
    QDir().mkpath(docs);
    const QString failed = freshfolder::fill(program, g_built);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(QFile::copy(program + QStringLiteral("/Options0.dat"), program + QStringLiteral("/Options.dat")));
    tenThousand = docs + QString::fromUtf8("/一万.rcdf");
    const QString padded = docs + QString::fromUtf8("/大.rcdf");
    ASSERT_NO_FATAL_FAILURE(realinput::makeBatchDocument(program, dir.filePath(QStringLiteral("a.db")), tenThousand, 10000));
    ASSERT_NO_FATAL_FAILURE(realinput::makeBatchDocument(program, dir.filePath(QStringLiteral("b.db")), padded, 3,
                                                         QString(30 << 20, QLatin1Char('x'))));
    winui::setProgramFolder(program);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), program);
    env.insert(QStringLiteral("VELK_CHANNEL_DIR"), dir.filePath(QStringLiteral("channel")));
    env.insert(QStringLiteral("VELK_SETTINGS_FOLDER"), dir.filePath(QStringLiteral("settings")));

    const QString list = program + QStringLiteral("/flist.dat");
    struct Counts {
        int beforeCopy = 0, afterCopy = 0, faults = 0;
        qint64 spanMs = 0;
    };
    QMap<QString, Counts> counts;
    for (const QString& doc : {tenThousand, padded}) {
        Counts& c = counts[doc];
        for (int round = 0; round <= g_rounds; ++round) {
            QProcess velk6;
            velk6.setProcessEnvironment(env);
            velk6.setStandardOutputFile(QProcess::nullDevice());
            velk6.setStandardErrorFile(dir.filePath(QStringLiteral("velk6.err")));
            QElapsedTimer t;
            t.start();
            velk6.start(program + QStringLiteral("/velk6"), {doc});
            ASSERT_TRUE(velk6.waitForStarted(10000));
            const int before = int(openingrows::cacheNumbers(program).size());
            if (round == 0) {
                // The first round measures the opening up to its working copy
                // and its registration; the others are cut off within twice
                // that and a second (the window, its box, the time after).
                while (t.elapsed() < 120000 && !(registered(doc) && openingrows::cacheNumbers(program).size() > qsizetype(before)))
                    QThread::msleep(5);
                c.spanMs = std::max<qint64>(t.elapsed(), 1);
                QThread::msleep(500);
            } else {
                QThread::msleep(QRandomGenerator::global()->bounded(quint32(2 * c.spanMs + 1000)));
            }
            ::kill(pid_t(velk6.processId()), SIGKILL);
            velk6.waitForFinished(10000);
            const bool copied = openingrows::cacheNumbers(program).size() > qsizetype(before);
            ++(copied ? c.afterCopy : c.beforeCopy);

            // The kill's flist.dat, as the sqlite3 program finds it.
            if (const QString why = sqliteProgramWrite(list); !why.isEmpty()) {
                ++c.faults;
                std::printf("round %d (%s): sqlite3 cannot write flist.dat: %s\n", round, qPrintable(QFileInfo(doc).fileName()),
                            qPrintable(why));
            }
            // The next start's sweeps.
            documents::sweepWorkingFiles();
            const QList<int> rows = rowsOf(doc);
            const QList<int> held = openingrows::cacheNumbers(program);
            for (int n : held)
                if (!rows.contains(n)) {
                    ++c.faults;
                    std::printf("round %d (%s): cache %d without its row\n", round, qPrintable(QFileInfo(doc).fileName()), n);
                }
            for (int n : rows)
                if (!held.contains(n)) {
                    ++c.faults;
                    std::printf("round %d (%s): a row names cache %d, which is not there\n", round,
                                qPrintable(QFileInfo(doc).fileName()), n);
                }
            // What 全部关闭 and the document manager would clear: the
            // opening's lock line and fopen.use line, its cache and row.
            QFile::remove(doc + QStringLiteral(".ing"));
            QFile::remove(documents::fopenUsePath());
            for (int n : held) {
                QFile::remove(program + QStringLiteral("/%1.tmp").arg(n));
                QFile::remove(program + QStringLiteral("/%1.top").arg(n));
            }
            auto conn = documents::openListDatabase();
            ASSERT_TRUE(conn);
            ASSERT_TRUE(conn.value().execute(QStringLiteral("delete from 历史 where 缓存号 > 0")));
        }
        std::printf("%s: an opening takes %lld ms to its working copy (with the start); %d rounds: killed before the "
                    "copy took its number %d, after %d; %d faults\n",
                    qPrintable(QFileInfo(doc).fileName()), qlonglong(c.spanMs), g_rounds, c.beforeCopy, c.afterCopy,
                    c.faults);
        EXPECT_EQ(c.faults, 0) << QFileInfo(doc).fileName().toStdString();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_rounds = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        g_built = QString::fromLocal8Bit(argv[2]);
    QCoreApplication app(argc, argv);
    int one = 1;
    testing::InitGoogleTest(&one, argv);
    return RUN_ALL_TESTS();
}
