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

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv)
{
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
