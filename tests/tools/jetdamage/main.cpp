// jetdamage --sweep [--every N] [--threads N] <sample.mdb>...: the whole
// sweep of damaged copies of each sample (tests/common/jetdamage.h: cut at
// every page's start and in its middle, every page zeroed, every page of
// rows overwritten with random bytes), each read through the reader program
// and compared with what the whole file gives: the counts of copies refused,
// read equal and read differing, and each differing copy and each refusal
// not of damage by name (exit status 1 when there is one). --every N takes
// the test's subset instead.
//
// jetdamage <sample.mdb> [copies] [seed]: reads damaged copies of a Jet file
// through the reader program as the programs start it (the program folder's
// jetread: VELK_PROGRAM_FOLDER, else the build's) and counts what came of
// them. Each copy has one kind of damage: a 4-byte count bent on a
// table-definition page, a page of random bytes, random bytes from a point
// to the end, or a long value's part pointing at itself. A reading that
// takes longer than its bound (and a second), or anything printed on the
// standard error while it reads, is listed and makes the exit status 1.
#include "platform/db/jetreader.h"
#include "platform/winui/programfolder.h"
#include "tests/common/jetdamage.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

QByteArray damaged(const QByteArray& good, QRandomGenerator& g, QByteArray* kind)
{
    QByteArray b = good;
    const int pageSize = b.size() > 0x14 && b[0x14] == 0 ? 2048 : 4096;   // Jet 3 or Jet 4
    const int pages = int(b.size() / pageSize);
    QList<int> definitions, longValues;
    for (int p = 1; p < pages; ++p) {
        const char* page = b.constData() + qsizetype(p) * pageSize;
        if (page[0] == 2)
            definitions << p;
        if (page[0] == 1 && QByteArray(page + 4, 4) == "LVAL")
            longValues << p;
    }
    auto put32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (8 * i));
    };
    switch (g.bounded(4)) {
    case 0: {
        *kind = "bent count";
        const int p = definitions.isEmpty() ? 1 : definitions[g.bounded(int(definitions.size()))];
        const quint32 values[] = {0xffffffffu, 0x7fffffffu, 0x00ffffffu, 0x10000u};
        put32(qsizetype(p) * pageSize + 8 + g.bounded(120), values[g.bounded(4)]);
        break;
    }
    case 1: {
        *kind = "random page";
        const qsizetype from = qsizetype(1 + g.bounded(pages - 1)) * pageSize;
        for (qsizetype i = from + 1; i < from + pageSize; ++i)
            b[i] = char(g.bounded(256));
        break;
    }
    case 2: {
        *kind = "random tail";
        for (qsizetype i = pageSize + g.bounded(int(b.size() - pageSize)); i < b.size(); ++i)
            b[i] = char(g.bounded(256));
        break;
    }
    default: {
        *kind = "looped long value";
        if (longValues.isEmpty())
            break;
        const int p = longValues[g.bounded(int(longValues.size()))];
        const qsizetype page = qsizetype(p) * pageSize;
        const int rowCount = quint8(b[page + (pageSize == 2048 ? 8 : 12)]);
        const int row = rowCount > 0 ? g.bounded(rowCount) : 0;
        const qsizetype table = page + (pageSize == 2048 ? 10 : 14) + 2 * row;
        const qsizetype at = page + ((quint8(b[table]) | (quint8(b[table + 1]) << 8)) % pageSize);
        put32(at, (quint32(p) << 8) | quint32(row));
        break;
    }
    }
    return b;
}

int sweep(const QStringList& args)
{
    int every = 1, threads = int(std::max(1u, std::thread::hardware_concurrency()));
    QStringList samples;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--every") && i + 1 < args.size())
            every = args[++i].toInt();
        else if (args[i] == QLatin1String("--threads") && i + 1 < args.size())
            threads = args[++i].toInt();
        else
            samples << args[i];
    }
    QTemporaryDir dir;
    int refused = 0, equal = 0, differing = 0, faults = 0, phase = 0;
    QElapsedTimer took;
    took.start();
    for (const QString& sample : samples) {
        QFile f(sample);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(sample));
            return 2;
        }
        const QByteArray image = f.readAll();
        const QList<jetdamage::Damage> damage = jetdamage::sweep(image, every, phase++);
        const jetdamage::Tally t =
            jetdamage::check(QFileInfo(sample).fileName(), image, damage, dir.path(), 1, threads);
        for (const QString& fault : t.faults + t.endedBy)
            std::printf("%s\n", qPrintable(fault));
        std::printf("%s: %lld copies, %d refused (%d of them ended by a crash or a bound), %d equal, %d differing; "
                    "slowest %lld ms\n",
                    qPrintable(QFileInfo(sample).fileName()), qint64(damage.size()), t.refused, t.ended, t.equal,
                    t.differing, t.slowest);
        std::fflush(stdout);
        refused += t.refused;
        equal += t.equal;
        differing += t.differing;
        faults += int(t.faults.size());
    }
    std::printf("all: %d copies, %d refused, %d equal, %d differing, %d faults; %lld s\n", refused + equal + differing,
                refused, equal, differing, faults, qint64(took.elapsed() / 1000));
    return faults > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArrayView(argv[1]) == "--sweep") {
        if (qEnvironmentVariableIsEmpty("VELK_PROGRAM_FOLDER"))
            winui::setProgramFolder(QStringLiteral(VELK_PROGRAM_DIR_BUILD));
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args << QFile::decodeName(argv[i]);
        return sweep(args);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: jetdamage <sample.mdb> [copies] [seed]\n");
        return 2;
    }
    QFile sample(QFile::decodeName(argv[1]));
    if (!sample.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const QByteArray good = sample.readAll();
    const int copies = argc > 2 ? std::atoi(argv[2]) : 200;
    QRandomGenerator g(argc > 3 ? quint32(std::atoi(argv[3])) : 1u);
    if (qEnvironmentVariableIsEmpty("VELK_PROGRAM_FOLDER"))
        winui::setProgramFolder(QStringLiteral(VELK_PROGRAM_DIR_BUILD));
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("damaged.mdb")), target = dir.filePath(QStringLiteral("read.db"));
    const QString printed = dir.filePath(QStringLiteral("stderr"));
    int read = 0, refused = 0, faults = 0;
    qint64 longest = 0;
    for (int i = 0; i < copies; ++i) {
        QByteArray kind;
        const QByteArray bytes = damaged(good, g, &kind);
        QFile out(source);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return 2;
        out.close();
        // The standard error goes to a file while the reader runs.
        std::fflush(stderr);
        const int saved = ::dup(2);
        FILE* capture = std::fopen(QFile::encodeName(printed).constData(), "w");
        ::dup2(::fileno(capture), 2);
        QElapsedTimer took;
        took.start();
        const auto r = db::readJetDatabase(source, 0, target);
        const qint64 ms = took.elapsed();
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        std::fclose(capture);
        const qint64 spoken = QFileInfo(printed).size();
        longest = std::max(longest, ms);
        r ? ++read : ++refused;
        const bool late = ms > db::jetReadBounds(bytes.size()).millis + 1000;
        if (late || spoken > 0 || (!r && QFile::exists(target))) {
            ++faults;
            std::printf("copy %d (%s): %lld ms, %lld bytes printed, %s\n", i, kind.constData(), qint64(ms), spoken,
                        r ? "read" : "refused");
        }
        QFile::remove(target);
    }
    std::printf("%d copies: %d read, %d refused, %d faults; longest %lld ms (bound %lld ms)\n", copies, read, refused,
                faults, longest, qint64(db::jetReadBounds(good.size()).millis));
    return faults > 0 ? 1 : 0;
}
