// Fault loops for people to run (minutes each), with their counts:
//
//   faultloops tanksave [kills=150]
//     A writer saves the tank database (whole rows with their tables, in one
//     transaction, as the equipment editor saves) and is killed at a random
//     moment; after every kill a reader that was open all along (velk6's
//     capacity-table object) and a new one look a tank up.
//   faultloops repair [kills=100]
//     docshelf's repair of a document is killed at a random moment; after
//     every kill the document must be whole (as before, or repaired) and the
//     next repair must run and leave no temporaries.
//   faultloops repair-kill [kills=30]
//     docshelf's repair of a document is killed at a random moment; after
//     every kill velk6, put together as its main puts it together, opens the
//     document (the killed repair's lock line cleared), finds it whole, and
//     no temporary of the repair or of its rewrite is left, in the program
//     folder or beside the document.
//   faultloops sigterm [rounds=10]
//     docshelf, sqlbench and rptcraft are started so that a box comes up at
//     their start; SIGTERM is sent while it is up and the time to their end
//     is measured.
//
// Exit code 0 when every round held.
#include "common/lockfile.h"
#include "common/msgbox.h"
#include "docshelf/form4.h"
#include "docshelf/listdb.h"
#include "docshelf/repair.h"
#include "docshelf/shelfstate.h"
#include "gaugetab/tankdb.h"
#include "gaugetab/tankpack.h"
#include "gaugetab/velktank.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "velk6/app/assemble.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/velk6app.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::mt19937& random()
{
    static std::mt19937 r(43);
    return r;
}

int between(int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(random());
}

void say(const QString& text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QString self() { return QCoreApplication::applicationFilePath(); }

// ---- tanksave ------------------------------------------------------------------

gaugetab::TankRow tankRow(int i, const QString& msg)
{
    gaugetab::TankRow r;
    r.tkname = QStringLiteral("T%1").arg(i);
    r.msg = msg;
    r.dateA = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    r.dateZ = QDateTime(QDate(2035, 1, 1), QTime(0, 0));
    r.Vmax = QStringLiteral("500000");
    r.Hmax = QStringLiteral("20000");
    r.Vb1Mod = 1;
    std::vector<int64_t> v;
    for (int h = 0; h <= 20000; ++h)
        v.push_back(int64_t(h) * (5 + i % 7));
    r.Vb1 = gaugetab::encodePackedTable(v);
    return r;
}

int tankSaveChild(const QString& path)
{
    // Saves every row again and again, each save one transaction.
    for (int round = 0;; ++round) {
        db::Connection conn;
        if (!conn.open(path))
            return 2;
        db::Transaction t(conn);
        if (!conn.execute(QStringLiteral("delete from tk")))
            return 3;
        for (int i = 0; i < 60; ++i)
            if (!gaugetab::insertTankRow(conn, tankRow(i, QStringLiteral("第%1次保存").arg(round))))
                return 4;
        if (!t.commit())
            return 5;
    }
}

bool lookUp(gaugetab::velktankRdqn& tables, QString* why)
{
    tables.setWorkDate(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    tables.setTankName(QStringLiteral("T17"));
    tables.setHy(QStringLiteral("12345"));
    const QString result = tables.getV();
    const QString expected = QString::number(12345 * (5 + 17 % 7));
    if (tables.Abstract().startsWith(QStringLiteral("☆错误☆")) || tables.Vy() != expected) {
        *why = tables.Abstract() + QStringLiteral(" / ") + result + QStringLiteral(" / ") + tables.Vy();
        return false;
    }
    return true;
}

int tankSave(int kills)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tkdt6.tkb"));
    {
        db::Connection conn;
        if (!conn.open(path, db::Connection::Mode::Create) || !gaugetab::createTankTable(conn))
            return 2;
        for (int i = 0; i < 60; ++i)
            (void)gaugetab::insertTankRow(conn, tankRow(i, QStringLiteral("初始")));
    }
    gaugetab::velktankRdqn open(path);   // velk6's object, open through every kill
    int hot = 0, failedOpen = 0, failedNew = 0, unsound = 0;
    for (int k = 1; k <= kills; ++k) {
        QProcess child;
        child.start(self(), {QStringLiteral("tanksave-child"), path});
        child.waitForStarted();
        QThread::msleep(unsigned(between(30, 400)));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        if (QFileInfo(path + QStringLiteral("-journal")).size() > 0)
            ++hot;
        QString why;
        if (!lookUp(open, &why)) {
            ++failedOpen;
            say(QStringLiteral("kill %1: the open reader: %2").arg(k).arg(why));
        }
        gaugetab::velktankRdqn fresh(path);
        if (!lookUp(fresh, &why)) {
            ++failedNew;
            say(QStringLiteral("kill %1: a new reader: %2").arg(k).arg(why));
        }
        db::Connection check;
        if (!check.open(path, db::Connection::Mode::ReadOnly) || !check.checkIntegrity())
            ++unsound;
    }
    say(QStringLiteral("tanksave: %1 kills, %2 left a journal; look-ups failed: open reader %3, new reader %4; unsound files %5")
            .arg(kills).arg(hot).arg(failedOpen).arg(failedNew).arg(unsound));
    return failedOpen + failedNew + unsound == 0 ? 0 : 1;
}

// ---- repair ----------------------------------------------------------------------

int repairChild(const QString& program, const QString& document)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "faultloops";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    winui::setProgramFolder(program);
    common::setProfile(common::companionProfile(QStringLiteral("《文档管理器》")));
    common::scriptAnswers({});
    docshelf::ShelfState state;
    docshelf::Form4 form(state);
    docshelf::repairRecordFile(form, document, QStringLiteral("qarmof"));
    const auto& boxes = common::shownBoxes();
    if (!boxes.isEmpty() && boxes.first().text.startsWith(QStringLiteral("文件修复完毕。")))
        return 0;
    for (const common::ShownBox& b : boxes)
        say(QStringLiteral("  box: ") + b.title + QStringLiteral("|") + b.text);
    return 1;
}

qint64 detailRows(const QString& document)
{
    QTemporaryDir scratch;
    const QString work = scratch.filePath(QStringLiteral("w.tmp"));
    if (!db::extractContainer(document, work))
        return -1;
    db::Connection conn;
    if (!conn.open(work, db::Connection::Mode::ReadOnly) || !conn.checkIntegrity())
        return -1;
    const auto n = conn.scalar(QStringLiteral("select count(*) from 罐明细"));
    return n ? n->toLongLong() : -1;
}

QStringList leftovers(const QString& program)
{
    return QDir(program).entryList({QStringLiteral("被修复文件*"), QStringLiteral("被压缩文件*"),
                                    QStringLiteral("rcdf.tmp-journal")},
                                   QDir::Files);
}

// The template in the program folder and a document of one batch with `rows`
// long 罐明细 rows made from it (its repair takes a while, so that kills fall
// on every step); false when either cannot be written.
bool makeRepairDocument(const QString& program, const QString& document, int rows)
{
    if (!db::writeTemplate(program + QStringLiteral("/rcdf.modl")))
        return false;
    QTemporaryDir scratch;
    const QString work = scratch.filePath(QStringLiteral("make.tmp"));
    if (!db::extractContainer(program + QStringLiteral("/rcdf.modl"), work))
        return false;
    db::Connection conn;
    if (!conn.open(work))
        return false;
    db::Transaction t(conn);
    (void)conn.execute(QStringLiteral("insert into 汇总 (汇总号, ★) values ('240101120000001', '')"));
    for (int i = 0; i < rows; ++i)
        if (!conn.execute(QStringLiteral("insert into 罐明细 (明细号, ★, 罐号, 备注) values (?, '', 'T', ?)"),
                          {QStringLiteral("240101120000001-%1").arg(i, 4, 10, QLatin1Char('0')), QString(1500, u'x')}))
            return false;
    (void)t.commit();
    conn.close();
    return bool(db::writeContainer(document, db::makeHeader(5, QStringLiteral("头"), "pw12345 "), work));
}

// One repair in a child process, killed after killAfterMs (never with -1);
// its exit code, -1 when killed. With whileHeld the time counts from the
// moment the repair holds the document (its lock line is there), and
// *heldMs, when given, receives how long it held it.
int runRepairChild(const QString& program, const QString& document, int killAfterMs, bool whileHeld = false,
                   int* heldMs = nullptr)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), program);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(self(), {QStringLiteral("repair-child"), program, document});
    child.waitForStarted();
    const QString lockPath = document + QStringLiteral(".ing");
    QElapsedTimer held;
    if (whileHeld || heldMs) {
        while (!QFileInfo::exists(lockPath) && !child.waitForFinished(1)) {
        }
        held.start();
    }
    if (killAfterMs >= 0) {
        QThread::msleep(unsigned(killAfterMs));
        ::kill(pid_t(child.processId()), SIGKILL);
    }
    if (heldMs) {
        while (QFileInfo::exists(lockPath) && !child.waitForFinished(1)) {
        }
        *heldMs = int(held.elapsed());
    }
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

int repairLoop(int kills)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(program);
    const QString document = dir.filePath(QStringLiteral("油库.rcdf"));
    const int rows = 9999;
    if (!makeRepairDocument(program, document, rows))
        return 2;
    auto runChild = [&](int killAfterMs) { return runRepairChild(program, document, killAfterMs); };
    QElapsedTimer clock;
    clock.start();
    if (runChild(-1) != 0)
        return 2;
    const int full = int(clock.elapsed());
    say(QStringLiteral("repair: one repair of %1 rows takes %2 ms").arg(rows).arg(full));
    int broken = 0, refused = 0, left = 0, midway = 0, tempsSeen = 0;
    for (int k = 1; k <= kills; ++k) {
        runChild(between(0, full));
        // Killed while it held the document: its lock line is left behind.
        if (QFileInfo::exists(document + QStringLiteral(".ing")))
            ++midway;
        if (!leftovers(program).isEmpty())
            ++tempsSeen;
        if (const qint64 found = detailRows(document); found != rows) {
            ++broken;
            say(QStringLiteral("kill %1: the document is not whole (%2 rows)").arg(k).arg(found));
        }
        if (runChild(-1) != 0) {
            ++refused;
            say(QStringLiteral("kill %1: the next repair did not run").arg(k));
        }
        if (!leftovers(program).isEmpty()) {
            ++left;
            say(QStringLiteral("kill %1: left behind: ") + leftovers(program).join(u' '));
        }
    }
    say(QStringLiteral("repair: %1 kills, %2 while the repair held the document (its lock line left), %3 leaving "
                       "temporaries; documents not whole %4, next repairs that did not run %5, temporaries left after "
                       "the next repair %6")
            .arg(kills).arg(midway).arg(tempsSeen).arg(broken).arg(refused).arg(left));
    return broken + refused + left == 0 ? 0 : 1;
}

// ---- repair-kill -----------------------------------------------------------------

// What a killed repair or its rewrite of the document may leave: the repair's
// temporaries in the program folder, and a file beside the document
// (written hidden, then renamed over it).
QStringList repairTraces(const QString& program, const QString& docs)
{
    QStringList left = leftovers(program);
    for (const QString& name : QDir(docs).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(u'.'))
            left << name;
    return left;
}

int repairKillLoop(int kills)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString docs = dir.filePath(QStringLiteral("docs"));
    QDir().mkpath(program);
    QDir().mkpath(docs);
    const QString document = docs + QStringLiteral("/修复中.rcdf");
    const int rows = 3000;
    if (!makeRepairDocument(program, document, rows))
        return 2;

    // The program folder velk6 starts from: the programs and data files its
    // start checks for, an empty tank database and the capacity-table library.
    for (const char* name : {"rptcraft", "safekeep", "docshelf", "planbay", "d1.dll", "d2.dll", "d3.dll", "d4.dll",
                             "d5.dll", "d6.dll", "d0.dll"}) {
        QFile f(program + u'/' + QString::fromLatin1(name));
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write(QByteArray(1000, '\0'));
    }
    {
        db::Connection tanks;
        if (!tanks.open(program + QStringLiteral("/tkdt6.tkb"), db::Connection::Mode::Create)
            || !gaugetab::createTankTable(tanks))
            return 2;
    }
    (void)QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/gaugetab.so"), program + QStringLiteral("/gaugetab.so"));
    qputenv("VELK_PROGRAM_FOLDER", QFile::encodeName(program));
    qputenv("VELK_CHANNEL_DIR", QFile::encodeName(dir.filePath(QStringLiteral("channel"))));
    winui::setProgramFolder(program);
    winui::settings::setStoreFolder(dir.filePath(QStringLiteral("settings")));
    common::scriptAnswers({});   // every box answered as it stands

    velk6::Velk6App velk6;
    velk6::assembleVelk6(velk6);
    if (velk6.Main({QStringLiteral("velk6")}) != velk6::Velk6App::Start::Running)
        return 2;

    // Kills fall while the repair holds the document: from its lock line to
    // the end of its rewrite.
    int held = 0;
    if (runRepairChild(program, document, -1, true, &held) != 0)
        return 2;
    say(QStringLiteral("repair-kill: one repair of %1 rows holds the document %2 ms").arg(rows).arg(held));

    int midway = 0, refused = 0, broken = 0, left = 0, stillLocked = 0;
    for (int k = 1; k <= kills; ++k) {
        runRepairChild(program, document, between(0, held), true);
        const QString lockPath = common::lockFilePath(document);
        if (QFileInfo::exists(lockPath))
            ++midway;   // killed while it held the document
        common::scriptAnswers({});
        velk6.records().openRecordFile(document, 1);
        const int slot = velk6.docTable.currentSlot();
        if (slot <= 0 || velk6.docTable.slot(slot).fullPath != document) {
            ++refused;
            QStringList boxes;
            for (const common::ShownBox& b : common::shownBoxes())
                boxes << b.title + u'|' + b.text;
            say(QStringLiteral("kill %1: velk6 did not open the document: ").arg(k) + boxes.join(QStringLiteral(" / ")));
            continue;
        }
        qint64 found = -1;
        {
            db::Connection conn;
            if (conn.open(velk6.docTable.slot(slot).workPath, db::Connection::Mode::ReadOnly))
                if (const auto n = conn.scalar(QStringLiteral("select count(*) from 罐明细")))
                    found = n->toLongLong();
        }
        if (found != rows) {
            ++broken;
            say(QStringLiteral("kill %1: the document is not whole (%2 rows)").arg(k).arg(found));
        }
        if (const QStringList traces = repairTraces(program, docs); !traces.isEmpty()) {
            ++left;
            say(QStringLiteral("kill %1: left behind: ").arg(k) + traces.join(u' '));
        }
        if (!velk6.records().closeWindow(slot) || QFileInfo::exists(lockPath)) {
            ++stillLocked;
            say(QStringLiteral("kill %1: the lock file stays after velk6 closed the document").arg(k));
        }
    }
    say(QStringLiteral("repair-kill: %1 kills, %2 while the repair held the document; velk6 refused the document %3 "
                       "times, found it not whole %4 times, temporaries left %5 times, lock file kept %6 times")
            .arg(kills).arg(midway).arg(refused).arg(broken).arg(left).arg(stillLocked));
    common::clearScript();
    winui::settings::setStoreFolder(QString());
    winui::setProgramFolder(QString());
    return refused + broken + left + stillLocked == 0 ? 0 : 1;
}

// ---- sigterm ---------------------------------------------------------------------

qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> f = stat.readAll().split(')').value(1).trimmed().split(' ');
    return f.value(11).toLongLong() + f.value(12).toLongLong();
}

int sigtermLoop(int rounds)
{
    const QString programs = QStringLiteral(VELK_PROGRAM_DIR_BUILD);
    struct Companion {
        const char* name;
        std::function<QString(const QString& folder)> prepare;   // the command line
    };
    const Companion companions[] = {
        {"docshelf", [](const QString& folder) {
             QFile f(folder + QStringLiteral("/flist.dat"));
             (void)f.open(QIODevice::WriteOnly);
             f.write(QByteArray(5000, 'x'));   // not a database: a box at the start
             return QStringLiteral(":");
         }},
        {"sqlbench", [](const QString&) { return QStringLiteral("查询"); }},   // no template: a box
        {"rptcraft", [](const QString& folder) {
             QFile f(folder + QStringLiteral("/报表.rdsl"));
             (void)f.open(QIODevice::WriteOnly);
             f.write(" {a}\r\n");   // no workbook beside it: a box
             return QString(QChar(1)) + folder + QStringLiteral("/报表");
         }},
    };
    int late = 0;
    for (const Companion& c : companions) {
        qint64 worst = 0;
        for (int r = 0; r < rounds; ++r) {
            QTemporaryDir folder;
            const QString line = c.prepare(folder.path());
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), folder.path());
            env.insert(QStringLiteral("VELK_CHANNEL_DIR"), folder.path());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p.setProcessEnvironment(env);
            p.start(programs + u'/' + QString::fromLatin1(c.name), {line});
            p.waitForStarted();
            // Up and idle: the box waits for an answer.
            qint64 last = -2;
            for (int quiet = 0; quiet < 5 && p.state() == QProcess::Running;) {
                QThread::msleep(100);
                const qint64 now = cpuTicks(p.processId());
                quiet = now == last ? quiet + 1 : 0;
                last = now;
            }
            if (p.state() != QProcess::Running) {
                say(QStringLiteral("%1: ended before the signal").arg(QString::fromLatin1(c.name)));
                ++late;
                continue;
            }
            QElapsedTimer clock;
            clock.start();
            ::kill(pid_t(p.processId()), SIGTERM);
            const bool ended = p.waitForFinished(5000);
            const qint64 ms = clock.elapsed();
            worst = std::max(worst, ms);
            if (!ended || ms > 1000) {
                ++late;
                say(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.name), ended ? QStringLiteral("%1 ms").arg(ms)
                                                                                    : QStringLiteral("still running")));
                p.kill();
                p.waitForFinished();
            }
        }
        say(QStringLiteral("sigterm: %1, %2 rounds, slowest end %3 ms").arg(QString::fromLatin1(c.name)).arg(rounds).arg(worst));
    }
    return late == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication* app = nullptr;
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (what == QLatin1String("repair-child"))
        return argc > 3 ? repairChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) : 2;
    const int count = argc > 2 ? std::atoi(argv[2]) : 0;
    if (what == QLatin1String("repair-kill")) {
        // velk6 runs in this process: widgets on the offscreen platform.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication widgets(argc, argv);
        return repairKillLoop(count > 0 ? count : 30);
    }
    app = new QCoreApplication(argc, argv);
    int rc = 2;
    if (what == QLatin1String("tanksave-child"))
        rc = argc > 2 ? tankSaveChild(QString::fromLocal8Bit(argv[2])) : 2;
    else if (what == QLatin1String("tanksave"))
        rc = tankSave(count > 0 ? count : 150);
    else if (what == QLatin1String("repair"))
        rc = repairLoop(count > 0 ? count : 100);
    else if (what == QLatin1String("sigterm"))
        rc = sigtermLoop(count > 0 ? count : 10);
    else
        say(QStringLiteral("faultloops tanksave|repair|repair-kill|sigterm [count]"));
    delete app;
    return rc;
}
