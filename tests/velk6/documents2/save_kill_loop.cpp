// save_kill_loop [rounds] [megabytes]: a copy of velk6 (docs2_peer) killed
// at a random moment of saving a large document, round after round. After
// each kill the document must hold either the rows it had before the save
// or the rows of the save (never a torn file); a save the peer reported as
// done must be in the file. At the end the clean-up that velk6 runs at its
// start (the program folder and the folders of the listed documents) must
// leave no temporary file of the interrupted saves.
//
// Takes minutes, so it is a tool and not part of the test command:
//     build/tests/save_kill_loop 200 20
#include "docfixture.h"

#include "platform/db/container.h"
#include "platform/text/seqfile.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/fopenuse.h"
#include "platform/winui/programfolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <cstdio>

using namespace docstest;

namespace {

// Hidden temporary files beside the document and in the program folder.
QStringList temps(const QStringList& folders, qint64* bytes)
{
    QStringList out;
    *bytes = 0;
    for (const QString& folder : folders)
        for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral(".*.saving"), QStringLiteral(".*.tmp")},
                                                            QDir::Files | QDir::Hidden)) {
            out << f.filePath();
            *bytes += f.size();
        }
    return out;
}

QString readLine(QProcess& p, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!p.canReadLine() && !deadline.hasExpired() && p.state() == QProcess::Running)
        p.waitForReadyRead(50);
    return p.canReadLine() ? QString::fromUtf8(p.readLine()).trimmed() : QString();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureApplication();
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 200;
    const int megabytes = argc > 2 ? QByteArray(argv[2]).toInt() : 20;
    Folders folders;
    winui::setProgramFolder(folders.prog);
    const QString doc = folders.doc(QStringLiteral("大文档.rcdf"));
    makePaddedDocument(doc, 20, megabytes << 20);
    int batches = documentBatches(doc);
    std::printf("document %s: %lld bytes, %d batches\n", qPrintable(doc), qlonglong(QFileInfo(doc).size()), batches);

    auto clearOpening = [&] {
        // What 全部关闭 and the history pruning would clear: the killed opening's traces.
        QFile::remove(doc + QStringLiteral(".ing"));
        QFile::remove(documents::fopenUsePath());
        for (const QFileInfo& f : QDir(folders.prog).entryInfoList({QStringLiteral("*.tmp"), QStringLiteral("*.top")}, QDir::Files))
            QFile::remove(f.filePath());
    };

    qint64 saveMs = 0;
    int torn = 0, lost = 0, saved = 0, killedBefore = 0, maxTemps = 0;
    for (int round = 0; round <= rounds; ++round) {
        clearOpening();
        QProcess peer;
        peer.start(QStringLiteral(DOCS2_PEER), {folders.prog, doc, QStringLiteral("exclusive"), QStringLiteral("张三")});
        if (!peer.waitForStarted() || !readLine(peer, 60000).startsWith(QLatin1String("opened"))) {
            std::printf("round %d: the peer did not open the document\n", round);
            return 2;
        }
        peer.write("edit\n");
        if (readLine(peer, 60000) != QLatin1String("edited")) {
            std::printf("round %d: no edit\n", round);
            return 2;
        }
        QElapsedTimer t;
        t.start();
        peer.write("save\n");
        peer.waitForBytesWritten(10000);
        QString answer;
        if (round == 0) {
            // The first round measures a whole save; the others are cut off within it.
            answer = readLine(peer, 120000);
            saveMs = std::max<qint64>(t.elapsed(), 1);
            std::printf("a whole save takes %lld ms\n", qlonglong(saveMs));
        } else {
            QThread::msleep(QRandomGenerator::global()->bounded(quint32(saveMs + saveMs / 5 + 1)));
            ::kill(pid_t(peer.processId()), SIGKILL);
            peer.waitForFinished(10000);
            answer = QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
        }
        peer.kill();
        peer.waitForFinished(10000);
        const bool reported = answer == QLatin1String("saved 1");
        const auto header = db::readContainerHeader(doc);
        const int now = header ? documentBatches(doc) : -1;
        if (now != batches && now != batches + 1) {
            ++torn;
            std::printf("round %d: torn (%d batches, %d before)\n", round, now, batches);
            return 1;
        }
        if (reported && now != batches + 1) {
            ++lost;
            std::printf("round %d: a reported save is not in the file\n", round);
        }
        saved += now == batches + 1;
        killedBefore += now == batches;
        batches = now;
        qint64 bytes = 0;
        maxTemps = std::max<int>(maxTemps, int(temps({folders.docs, folders.prog}, &bytes).size()));
    }

    qint64 before = 0, after = 0;
    const QStringList left = temps({folders.docs, folders.prog}, &before);
    const int leftBefore = int(left.size());
    for (const QString& t : left)
        std::printf("left before the start: %s\n", qPrintable(t));
    // velk6's start: the program folder, then the folders of the listed documents.
    (void)text::removeLeftTemps(folders.prog);
    if (const auto listed = documents::listedFolders())
        for (const QString& folder : *listed)
            (void)text::removeLeftTemps(folder);
    const int leftAfter = int(temps({folders.docs, folders.prog}, &after).size());
    std::printf("rounds %d: torn %d, lost %d (saves through %d, cut off %d); temporary files at most %d at a time,"
                " %d (%lld bytes) before the next start, %d after it\n",
                rounds, torn, lost, saved, killedBefore, maxTemps, leftBefore, qlonglong(before), leftAfter);
    return torn == 0 && lost == 0 && leftAfter == 0 ? 0 : 1;
}
