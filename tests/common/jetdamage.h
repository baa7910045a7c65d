#pragma once
// Damaged copies of a Jet file and what the reader program makes of them,
// for the test of damage (db_jetdamage_test) and the tool that runs the
// whole sweep (build/tools/jetdamage --sweep). Each copy has one damage: the
// file cut at a page's start or in its middle, one page zeroed, or one page
// of rows (a table's, the catalogue's or a long value's) overwritten with
// random bytes after its type byte. A copy is refused as damaged, or it
// reads as the whole file does, table for table, row for row and value for
// value; nothing else.
//
// Only damage a reader can see is made: Jet keeps no checksums, so bytes
// changed inside a stored value are a different value, not damage.
#include "platform/db/jetreader.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace jetdamage {

inline qint64 pageSizeOf(const QByteArray& image) { return image.size() > 0x14 && image[0x14] == 0 ? 2048 : 4096; }

// What a page of the file holds, by its own first bytes.
enum class Role { Header, Definition, Catalogue, Rows, LongValue, Other };

inline Role roleOf(const QByteArray& image, qint64 page)
{
    const qint64 size = pageSizeOf(image);
    if (page == 0)
        return Role::Header;
    const char* p = image.constData() + page * size;
    if (p[0] == 2)
        return Role::Definition;
    if (p[0] != 1)
        return Role::Other;
    if (QByteArrayView(p + 4, 4) == "LVAL")
        return Role::LongValue;
    return qFromLittleEndian<quint32>(p + 4) == 2 ? Role::Catalogue : Role::Rows;   // the catalogue's definition: page 2
}

enum class Kind { CutAtPage, CutInPage, ZeroedPage, RandomPage };

struct Damage {
    Kind kind = Kind::CutAtPage;
    qint64 page = 0;   // a cut: at this page's start or its middle
};

inline QString describe(const Damage& d)
{
    static const char* const names[] = {"cut at the start of page", "cut in the middle of page", "zeroed page",
                                        "random bytes on page"};
    return QStringLiteral("%1 %2").arg(QLatin1String(names[int(d.kind)])).arg(d.page);
}

// Random bytes go on pages of rows only: a table's, the catalogue's and
// long values'.
inline bool takesRandomBytes(Role r) { return r == Role::Rows || r == Role::Catalogue || r == Role::LongValue; }

// Every damage of the sweep: a cut at each page's start (the first excepted)
// and in each page's middle, each page zeroed, random bytes on each page of
// rows. every > 1 keeps the damage to the pages that hold the catalogue or
// a table's definition, the first three and the last, and every every-th
// page besides (the kinds of damage at different pages, shifted by phase):
// a subset that still has each kind on each role of page.
inline QList<Damage> sweep(const QByteArray& image, int every = 1, int phase = 0)
{
    const qint64 pages = image.size() / pageSizeOf(image);
    QList<Damage> out;
    for (qint64 p = 0; p < pages; ++p) {
        const Role role = roleOf(image, p);
        const bool key = role == Role::Catalogue || role == Role::Definition || p < 3 || p == pages - 1;
        auto take = [&](Kind k) {
            if (every <= 1 || key || (p + phase + int(k)) % every == 0)
                out.append({k, p});
        };
        if (p > 0)
            take(Kind::CutAtPage);
        take(Kind::CutInPage);
        take(Kind::ZeroedPage);
        if (takesRandomBytes(role))
            take(Kind::RandomPage);
    }
    return out;
}

inline QByteArray damaged(const QByteArray& image, const Damage& d, quint32 seed)
{
    const qint64 size = pageSizeOf(image);
    const qint64 at = d.page * size;
    switch (d.kind) {
    case Kind::CutAtPage: return image.left(at);
    case Kind::CutInPage: return image.left(at + size / 2);
    case Kind::ZeroedPage: {
        QByteArray b = image;
        std::fill(b.begin() + at, b.begin() + at + size, '\0');
        return b;
    }
    case Kind::RandomPage: break;
    }
    QByteArray b = image;
    QRandomGenerator g(seed ^ quint32(d.page * 2654435761u));
    for (qint64 i = at + 1; i < at + size; ++i)
        b[i] = char(g.bounded(256));
    return b;
}

// Every table of a database the reader wrote, its definition and its rows
// in order, each value with its type: one digest for comparing; empty when
// the database cannot be read.
inline QByteArray contentsDigest(const QString& path)
{
    sqlite3* db = nullptr;
    QCryptographicHash h(QCryptographicHash::Sha256);
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    QList<QByteArray> tables;
    auto each = [&](const QByteArray& sql, auto row) {
        sqlite3_stmt* st = nullptr;
        if (!ok || sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            ok = false;
            return;
        }
        int step;
        while ((step = sqlite3_step(st)) == SQLITE_ROW)
            row(st);
        ok = ok && step == SQLITE_DONE;
        sqlite3_finalize(st);
    };
    each("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name",
         [&](sqlite3_stmt* st) {
             tables << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
             h.addData(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) + '\0');
         });
    for (const QByteArray& t : std::as_const(tables)) {
        QByteArray name = t;
        name.replace('"', "\"\"");
        h.addData(QByteArrayView("\1table"));
        each("SELECT * FROM \"" + name + "\" ORDER BY rowid", [&](sqlite3_stmt* st) {
            h.addData(QByteArrayView("\1row"));
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const int type = sqlite3_column_type(st, c);
                h.addData(QByteArray::number(type) + ':');
                if (type == SQLITE_FLOAT) {
                    const double d = sqlite3_column_double(st, c);
                    h.addData(QByteArrayView(reinterpret_cast<const char*>(&d), sizeof d));
                } else if (type != SQLITE_NULL) {
                    const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(st, c) : sqlite3_column_text(st, c);
                    h.addData(QByteArray::number(sqlite3_column_bytes(st, c)) + ':');
                    h.addData(QByteArrayView(static_cast<const char*>(bytes), sqlite3_column_bytes(st, c)));
                }
            }
        });
    }
    sqlite3_close_v2(db);
    return ok && !tables.isEmpty() ? h.result() : QByteArray();
}

struct Tally {
    int refused = 0, equal = 0, differing = 0;
    int ended = 0;          // of the refused: the reader crashed or met its memory bound
    QStringList endedBy;    // those copies, and how
    qint64 slowest = 0;     // milliseconds, the longest reading of a copy
    QStringList faults;     // differing copies, and refusals that are not of damage
};

// Reads each damaged copy of image through the reader program (on threads
// threads, each with files of its own in folder) and compares it with what
// the whole file gives, whole.
inline Tally check(const QString& name, const QByteArray& image, const QList<Damage>& damage, const QString& folder,
                   quint32 seed, int threads)
{
    Tally tally;
    const QString wholeTarget = QDir(folder).filePath(QStringLiteral("whole.db"));
    const QString wholeSource = QDir(folder).filePath(QStringLiteral("whole.mdb"));
    QFile w(wholeSource);
    if (!w.open(QIODevice::WriteOnly | QIODevice::Truncate) || w.write(image) != image.size()) {
        tally.faults << name + QStringLiteral(": cannot write ") + wholeSource;
        return tally;
    }
    w.close();
    const auto wholeRead = db::readJetDatabase(wholeSource, 0, wholeTarget);
    const QByteArray whole = wholeRead ? contentsDigest(wholeTarget) : QByteArray();
    if (whole.isEmpty()) {
        tally.faults << name + QStringLiteral(": the whole file is not read: ") + wholeRead.message();
        return tally;
    }
    QMutex m;
    std::atomic<qsizetype> next = 0;
    auto work = [&](int worker) {
        const QString source = QDir(folder).filePath(QStringLiteral("copy%1.mdb").arg(worker));
        const QString target = QDir(folder).filePath(QStringLiteral("copy%1.db").arg(worker));
        for (qsizetype i; (i = next++) < damage.size();) {
            const Damage& d = damage[i];
            QFile f(source);
            const QByteArray bytes = damaged(image, d, seed);
            const bool written =
                f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
            f.close();
            QElapsedTimer took;
            took.start();
            const auto r = written ? db::readJetDatabase(source, 0, target) : db::Result<QStringList>(db::jetRefusal({}));
            const qint64 ms = took.elapsed();
            const QByteArray got = r ? contentsDigest(target) : QByteArray();
            QFile::remove(target);
            QMutexLocker lock(&m);
            tally.slowest = std::max(tally.slowest, ms);
            const QString what = name + u' ' + describe(d) + QStringLiteral(" (%1 ms)").arg(ms);
            if (!written) {
                tally.faults << what + QStringLiteral(": cannot write the copy");
            } else if (!r) {
                ++tally.refused;
                if (r.error().detail.startsWith(QStringLiteral("读取时异常终止"))) {
                    ++tally.ended;
                    tally.endedBy << what + QStringLiteral(": ") + r.error().detail;
                }
                // Only a copy whose first page is gone is not a Jet file at all.
                const bool asDamage = r.number() == db::err::JetDamaged
                                      || (r.number() == db::err::UnrecognizedFormat && d.page == 0);
                if (!asDamage)
                    tally.faults << what + QStringLiteral(": refused as %1 %2 (%3)")
                                               .arg(r.number())
                                               .arg(r.error().description, r.error().detail);
            } else if (got == whole) {
                ++tally.equal;
            } else {
                ++tally.differing;
                tally.faults << what + QStringLiteral(": read, but not as the whole file");
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(1, threads); ++t)
        pool.emplace_back(work, t);
    for (auto& t : pool)
        t.join();
    QFile::remove(wholeTarget);
    return tally;
}

} // namespace jetdamage
