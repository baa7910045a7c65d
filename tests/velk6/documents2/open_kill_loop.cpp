// open_kill_loop [rounds] [megabytes]: a copy of velk6 (docs2_peer) killed
// at a random moment of opening a document, of saving it, of its start with
// the document on its command line (copied ahead), or at once after a save
// it told done, with and without a document password. After each kill:
//   - a plain SQLite connection (as the sqlite3 program opens it) can write
//     flist.dat as the kill left it;
// and once velk6's start-up sweeps ran:
//   - no file of this system's naming is left beyond what is kept on purpose
//     (the documents, their lock and saver files, fopen.use, flist.dat, the
//     template, and written working copies with their header copies);
//   - every history cache (a written working copy) has its 历史 row;
//   - no 历史 row records a save the document file does not show, and a
//     save told done has its time in its opening's row;
//   - the document holds the rows it had before the save or those of the
//     save, never a torn file.
//
// Takes minutes at its full count, so the test command runs it short:
//     build/tests/open_kill_loop 300 8
#include "docfixture.h"

#include "common/passwordkeys.h"
#include "platform/db/container.h"
#include "platform/text/seqfile.h"
#include "tests/velk6/shell/openingrows.h"
#include "platform/winui/programfolder.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/workcopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sqlite3.h>

using namespace docstest;

namespace {

const QString kPassword = QStringLiteral("abc");

QString readLine(QProcess& p, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!p.canReadLine() && t.elapsed() < ms && p.state() == QProcess::Running)
        p.waitForReadyRead(20);
    return p.canReadLine() ? QString::fromUtf8(p.readLine()).trimmed() : QString();
}

// What velk6's start sweeps: the notes of exports, the program folder, the
// working-copy numbers, the folders of the listed documents.
void startSweeps()
{
    documents::sweepWorkingFiles();
    if (const auto listed = documents::listedFolders())
        for (const QString& folder : *listed)
            (void)text::removeLeftTemps(folder);
}

// The files left that nothing keeps on purpose.
QStringList strayFiles(const QString& prog, const QString& docs)
{
    static const QRegularExpression cache(QStringLiteral("^([0-9]+)\\.(tmp|top)$"));
    // The busy marker stays until the next command that passes velk6's busy
    // check; the dialog log is kept.
    const QSet<QString> fixed = {QStringLiteral("flist.dat"), QStringLiteral("rcdf.modl"), QStringLiteral("fopen.use"),
                                 QStringLiteral("tool.tmp"), QStringLiteral("对话记录.txt")};
    QStringList stray;
    for (const QFileInfo& f : QDir(prog).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (fixed.contains(f.fileName()))
            continue;
        // A journal the kill left empty, or zeroed, is not hot: the database
        // engine passes it over and drops it at the next write.
        if (f.fileName() == QStringLiteral("flist.dat-journal")) {
            QFile j(f.filePath());
            if (j.open(QIODevice::ReadOnly) && j.read(8).count('\0') == j.pos())
                continue;
        }
        const QRegularExpressionMatch m = cache.match(f.fileName());
        const QString work = prog + u'/' + m.captured(1) + QStringLiteral(".tmp");
        if (m.hasMatch() && QFileInfo(work).size() > 0)
            continue;
        stray << f.filePath();
    }
    static const QRegularExpression own(QStringLiteral("^[^.].*\\.rcdf(\\.ing|\\.svd)?$"));
    for (const QFileInfo& f : QDir(docs).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (!own.match(f.fileName()).hasMatch())
            stray << f.filePath();
    return stray;
}

// A write of flist.dat through a plain connection of the engine, as the
// sqlite3 program makes it; "" when it wrote.
QString plainWrite(const QString& list)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(list).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        rc = sqlite3_exec(db, "update 列表 set 常用 = 常用", nullptr, nullptr, nullptr);
    }
    const QString why = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    return why;
}


} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureApplication();
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 300;
    const int megabytes = argc > 2 ? QByteArray(argv[2]).toInt() : 8;
    Folders folders;
    winui::setProgramFolder(folders.prog);
    const QString plain = folders.doc(QStringLiteral("油库.rcdf")), locked = folders.doc(QStringLiteral("密码 油库.rcdf"));
    makePaddedDocument(plain, 5, megabytes << 20);
    {
        // The same document behind a password.
        makePaddedDocument(locked, 5, megabytes << 20);
        const auto header = db::readContainerHeader(locked);
        QFile f(locked);
        if (!header || !f.open(QIODevice::ReadWrite) || !f.seek(header->imageOffset - 8))
            return 2;
        f.write(common::passwords::scrambleDocumentPassword(kPassword, 3)->toLatin1());
    }
    QMap<QString, int> batches = {{plain, documentBatches(plain)}, {locked, documentBatches(locked)}};

    enum Phase { Opening, Saving, Start, Saved };
    const char* names[] = {"opening", "saving", "start", "saved"};
    int killed[4][2] = {};
    int failures = 0;
    qint64 openMs = 0, saveMs = 0;
    for (int round = 0; round <= rounds; ++round) {
        auto* random = QRandomGenerator::global();
        const Phase phase = round == 0 ? Saving : Phase(random->bounded(4));
        const bool withPassword = round > 0 && random->bounded(2) == 1;
        const QString doc = withPassword ? locked : plain;
        QProcess peer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (withPassword)
            env.insert(QStringLiteral("DOCS2_PEER_PASSWORD"), kPassword);
        peer.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        peer.start(QStringLiteral(DOCS2_PEER), {folders.prog, doc, phase == Start ? QStringLiteral("start") : QStringLiteral("exclusive"),
                                                QStringLiteral("张三")});
        if (!peer.waitForStarted(10000))
            return 2;
        QString answer;
        if (round == 0) {
            // The first round measures a whole opening and a whole save.
            answer = readLine(peer, 60000);
            openMs = std::max<qint64>(t.elapsed(), 1);
            peer.write("edit\n");
            (void)readLine(peer, 60000);
            t.restart();
            peer.write("save\n");
            answer = readLine(peer, 120000);
            saveMs = std::max<qint64>(t.elapsed(), 1);
            std::printf("a whole opening takes %lld ms (with the start of the process), a save %lld ms\n",
                        qlonglong(openMs), qlonglong(saveMs));
        } else if (phase == Saving || phase == Saved) {
            QString opened = readLine(peer, 60000);
            if (opened == QLatin1String("prompt"))
                opened = readLine(peer, 60000);
            if (!opened.startsWith(QLatin1String("opened"))) {
                std::printf("round %d: the peer did not open the document: %s %s\n", round, qPrintable(opened),
                            peer.readAllStandardError().constData());
                return 2;
            }
            peer.write("edit\n");
            (void)readLine(peer, 60000);
            peer.write("save\n");
            peer.waitForBytesWritten(10000);
            if (phase == Saved)
                // Killed the moment the save is told done.
                answer = readLine(peer, 120000);
            else
                QThread::msleep(random->bounded(quint32(saveMs + saveMs / 5 + 1)));
        } else {
            QThread::msleep(random->bounded(quint32(openMs + openMs / 5 + 1)));
        }
        ::kill(pid_t(peer.processId()), SIGKILL);
        peer.waitForFinished(10000);
        answer += QString::fromUtf8(peer.readAllStandardOutput());
        ++killed[phase][withPassword];

        // flist.dat as the kill left it.
        if (const QString why = plainWrite(documents::listDatabasePath()); !why.isEmpty()) {
            ++failures;
            std::printf("round %d (%s): flist.dat cannot be written: %s\n", round, names[phase], qPrintable(why));
        }

        // The next start.
        startSweeps();

        // The document: the old one or the saved one, whole.
        const int before = batches[doc];
        const int now = db::readContainerHeader(doc) ? documentBatches(doc) : -1;
        if (now != before && now != before + 1) {
            ++failures;
            std::printf("round %d (%s): the document is torn (%d batches, %d before)\n", round, names[phase], now, before);
        }
        batches[doc] = now;
        // 历史: no save later than the file shows.
        const QDateTime fileTime = QFileInfo(doc).lastModified();
        for (const HistoryEntry& h : historyRows()) {
            const QDateTime saved = documents::dateTimeFromText(h.saveTime);
            if (h.fullPath == doc && saved.isValid() && saved != documents::noTime()
                && saved.toSecsSinceEpoch() > fileTime.toSecsSinceEpoch()) {
                ++failures;
                std::printf("round %d (%s): 历史 records a save at %s, the file is of %s\n", round, names[phase],
                            qPrintable(h.saveTime), qPrintable(fileTime.toString(Qt::ISODate)));
            }
        }
        // Every history cache has its row; a save told done, its time.
        QList<int> numbers;
        bool saveKept = false;
        for (const HistoryEntry& h : historyRows()) {
            numbers << h.cacheNo;
            saveKept = saveKept
                       || (h.fullPath == doc
                           && documents::dateTimeFromText(h.saveTime).toSecsSinceEpoch() == fileTime.toSecsSinceEpoch());
        }
        for (int n : openingrows::cacheNumbers(folders.prog))
            if (!numbers.contains(n)) {
                ++failures;
                std::printf("round %d (%s): cache %d without its row\n", round, names[phase], n);
            }
        if (answer.contains(QLatin1String("saved 1")) && !saveKept) {
            ++failures;
            std::printf("round %d (%s): a save told done has no time in 历史\n", round, names[phase]);
        }
        const QStringList stray = strayFiles(folders.prog, folders.docs);
        for (const QString& s : stray)
            std::printf("round %d (%s%s): left behind: %s\n", round, names[phase], withPassword ? ", password" : "",
                        qPrintable(s));
        failures += int(stray.size());

        // What 全部关闭 clears, so that the next round opens the document:
        // the killed opening's lock line and its fopen.use line.
        QFile::remove(plain + QStringLiteral(".ing"));
        QFile::remove(locked + QStringLiteral(".ing"));
        QFile::remove(documents::fopenUsePath());
    }
    std::printf("rounds %d: killed while opening %d (%d with a password), saving %d (%d), starting %d (%d), at once after a "
                "save told done %d (%d); %d faults\n",
                rounds, killed[Opening][0] + killed[Opening][1], killed[Opening][1], killed[Saving][0] + killed[Saving][1],
                killed[Saving][1], killed[Start][0] + killed[Start][1], killed[Start][1], killed[Saved][0] + killed[Saved][1],
                killed[Saved][1], failures);
    return failures == 0 ? 0 : 1;
}
