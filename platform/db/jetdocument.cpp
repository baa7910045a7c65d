/*
 * Turns Jet databases into SQLite files along two paths. A container's image is read into a
 * working copy, whose record tables are renamed aside, recreated from the template, filled by SQL
 * and dropped, with a list of what could not be carried. A program-folder file is converted under
 * a lock: a scratch database is built, copied beside the file, and renamed over it once the
 * original has a second name. Scope guards remove unfinished databases on both paths.
 */
#include "platform/db/jetdocument.h"

#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/jetreader.h"
#include "platform/db/jetvalue.h"
#include "platform/db/recordtables.h"
#include "platform/db/schema.h"
#include "platform/text/seqfile.h"
#include "platform/text/syserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

// The index into recordTableDefs() follows this prefix, so the first definition's table waits as
// velk_jet_record_0 while the template's table takes its name.
const QString kAside = QStringLiteral("velk_jet_record_");

QString quoted(const QString& name)
{
    // SQL writes a quote inside a quoted identifier twice: a"b becomes "a""b". Table and column
    // names come from the file, so they go through here before entering a statement.
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

Error writeError(sqlite3* db)
{
    return Error::make(err::UnspecifiedError, QStringLiteral("无法写入转换后的数据库。"),
                       QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
}

// Owns a plain SQLite handle for work below Connection: renaming, custom functions and the
// progress handler. Closing a null handle does nothing, so an instance that was never opened may
// be destroyed.
struct Raw {
    sqlite3* db = nullptr;
    ~Raw() { sqlite3_close_v2(db); }
    Status open(const QString& path)
    {
        // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            return Error::make(err::UnrecognizedFormat, QStringLiteral("不可识别的数据库格式 '%1'。").arg(path),
                               QString::fromUtf8(sqlite3_errmsg(db)));
        return {};
    }
    Status exec(const QString& sql)
    {
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return writeError(db);
        return {};
    }
    // Names and declared types of a table's columns.
    QList<std::pair<QString, QString>> columns(const QString& table)
    {
        QList<std::pair<QString, QString>> out;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            return out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)))});
        sqlite3_finalize(st);
        return out;
    }
    QStringList tables()
    {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid", -1, &st, nullptr)
            != SQLITE_OK)
            return out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
};

QVariant sqliteValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return QVariant(sqlite3_value_double(v));
    case SQLITE_NULL: return QVariant();
    default:
        // Blobs would land here too, but the INSERT in shapeRecordDocument turns them to NULL
        // before a cell function is called.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

void resultText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray b = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is gone when this
    // returns.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// A value of the Windows document as a record table keeps it: text (numbers
// in VB's text form).
void cellText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QVariant v = sqliteValue(argv[0]);
    if (v.isNull())
        return sqlite3_result_null(ctx);
    // Text passes through untouched; only integers and floats are left for vbText.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT)
        return sqlite3_result_value(ctx, argv[0]);
    resultText(ctx, value::vbText(v));
}

// A time column's value: the stored date-time form; a text that is no date
// is kept as it stands rather than lost.
void cellDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QVariant v = sqliteValue(argv[0]);
    if (v.isNull())
        return sqlite3_result_null(ctx);
    auto stored = value::forColumn(ColumnKind::DateText, v);
    if (stored.ok() && !stored->isNull())
        return resultText(ctx, stored->toString());
    sqlite3_result_value(ctx, argv[0]);
}

// The source column for a record-table column: its stored name exactly, then
// without regard to case (F值 never stands for f值, whose stored name differs).
int sourceColumn(const QList<std::pair<QString, QString>>& source, const QString& stored)
{
    // The exact pass must finish first: with both F值 and f值 in the source, a single caseless pass
    // would take whichever came first.
    for (int i = 0; i < source.size(); ++i)
        if (source[i].first == stored)
            return i;
    for (int i = 0; i < source.size(); ++i)
        if (source[i].first.compare(stored, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

// Only the filling is one transaction. The renames and the new tables are committed before it, so
// after a failure the file may be left with tables set aside, and the caller has to discard it, as
// jetImageToWorkingCopy does.
Status shapeRecordDocument(const QString& path, bool asStored, QList<LeftOut>* leftOut, std::stop_token stop)
{
    const QList<TableDef>& defs = recordTableDefs();
    QList<int> aside;   // record tables found and set aside, by index
    {
        // The inner scope closes this handle before Connection opens the same file.
        Raw raw;
        if (auto st = raw.open(path); !st)
            return st;
        const QStringList tables = raw.tables();
        for (int k = 0; k < defs.size(); ++k) {
            for (const QString& t : tables) {
                if (t.compare(defs[k].name, Qt::CaseInsensitive) != 0)
                    continue;
                if (auto st = raw.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(t), quoted(kAside + QString::number(k))));
                    !st)
                    return st;
                aside << k;
                break;
            }
        }
        // Nothing has been renamed at this point, which is what leaves a refused database
        // unchanged.
        if (aside.isEmpty())
            return Error::make(err::JetNoRecordTables, QStringLiteral("数据库中没有记录表。"), path);
        // Renaming aside and back leaves rows and columns alone but gives each table the
        // template's spelling where the file differed in letter case.
        if (asStored) {
            for (int k : aside)
                if (auto st = raw.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(kAside + QString::number(k)), quoted(defs[k].name)));
                    !st)
                    return st;
            return {};
        }
    }
    {
        Connection conn;
        if (auto st = conn.open(path); !st)
            return st;
        if (auto st = createRecordTables(conn); !st)
            return st;
        conn.close();
    }
    // The progress handler keeps the address of stop, a parameter that outlives this handle. It is
    // asked every 1000 virtual machine steps, and a non-zero answer makes the running statement
    // fail.
    Raw raw;
    if (auto st = raw.open(path); !st)
        return st;
    // A stop asked for interrupts the statement under way.
    sqlite3_progress_handler(
        raw.db, 1000, [](void* token) { return static_cast<std::stop_token*>(token)->stop_requested() ? 1 : 0; }, &stop);
    // Functions belong to one connection, so both are registered on this handle before the INSERT
    // that calls them.
    sqlite3_create_function_v2(raw.db, "velk_cell_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, cellText, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(raw.db, "velk_cell_date", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, cellDate, nullptr,
                               nullptr, nullptr);
    // An early return below closes the handle with the transaction open, and SQLite rolls the
    // filling back.
    if (auto st = raw.exec(QStringLiteral("BEGIN")); !st)
        return st;
    QList<LeftOut> lost;
    for (int k : aside) {
        const QString from = kAside + QString::number(k);
        const auto source = raw.columns(from);
        QStringList into, exprs;
        // Marks source columns already used, so the caseless match cannot feed one source column
        // into two template columns. Those still unmarked after the loop are the unknown ones.
        QList<bool> taken(source.size(), false);
        int key = -1;
        for (int c = 0; c < defs[k].columns.size(); ++c) {
            const ColumnDef& def = defs[k].columns[c];
            const QString stored = storedColumnName(def.name);
            const int i = sourceColumn(source, stored);
            if (i < 0 || taken[i])
                continue;
            taken[i] = true;
            // The template's first column is the key; key holds its position in the source table
            // and stays -1 when the source lacks it.
            if (c == 0)
                key = i;
            into << quoted(stored);
            const QString col = quoted(source[i].first);
            // Binary data (an OLE object, a picture) has no text to become.
            exprs << QStringLiteral("CASE WHEN typeof(%1) = 'blob' THEN NULL ELSE %2(%1) END")
                         .arg(col, def.kind == ColumnKind::DateText ? QStringLiteral("velk_cell_date")
                                                                     : QStringLiteral("velk_cell_text"));
        }
        // A row is carried by its key: one that has none (Null, blank or
        // binary) or a table without the key column cannot be.
        const QString keyed = key < 0 ? QStringLiteral("0")
                                      : QStringLiteral("(typeof(%1) IN ('integer', 'real') OR (typeof(%1) = 'text' AND trim(%1) <> ''))")
                                            .arg(quoted(source[key].first));
        // A step that gives no row, as when a stop interrupts it, leaves -1, which no real count
        // can be, and becomes an error.
        auto count = [&](const QString& where) -> Result<qint64> {
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(quoted(from), where).toUtf8();
            if (sqlite3_prepare_v2(raw.db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
                return writeError(raw.db);
            const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
            sqlite3_finalize(st);
            if (n < 0)
                return writeError(raw.db);
            return n;
        };
        auto note = [&](LeftOut::Kind kind, const QStringList& columns, const QString& where) -> Status {
            auto n = count(where);
            if (!n)
                return n.error();
            if (n.value() > 0)
                lost.append({kind, defs[k].name, columns, n.value()});
            return {};
        };
        QStringList allColumns, unknown, unknownHeld;
        for (int i = 0; i < source.size(); ++i) {
            allColumns << source[i].first;
            if (!taken[i]) {
                unknown << source[i].first;
                // Null and empty text count as nothing lost; a 0 does count, since a number
                // differs from ''.
                unknownHeld << QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(quoted(source[i].first));
            }
        }
        // The condition is never NULL, so NOT catches every row it rejects: a Null key has typeof
        // 'null', both halves are false, and NOT gives 1. Without a key column it reads NOT 0,
        // which is all rows.
        if (auto st = note(LeftOut::RowsWithoutKey, allColumns, QStringLiteral("NOT ") + keyed); !st)
            return st;
        // Requiring keyed keeps rows already reported as keyless out of these counts. The key
        // column is skipped because a binary key fails keyed itself.
        for (int i = 0; i < source.size(); ++i)
            if (taken[i] && i != key)
                if (auto st = note(LeftOut::RefusedValues, {source[i].first},
                                   keyed + QStringLiteral(" AND typeof(%1) = 'blob'").arg(quoted(source[i].first)));
                    !st)
                    return st;
        // Joining with OR counts a row once, however many unknown columns hold something in it.
        if (!unknown.isEmpty())
            if (auto st = note(LeftOut::UnknownColumns, unknown, keyed + QStringLiteral(" AND (") + unknownHeld.join(QStringLiteral(" OR ")) + u')');
                !st)
                return st;
        // The lists into and exprs were filled in step, so the nth expression feeds the nth
        // column. Template columns without a source are not named and take their defaults; ORDER
        // BY rowid keeps the source's row order.
        if (key >= 0)
            if (auto st = raw.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE %5 ORDER BY rowid")
                                       .arg(quoted(defs[k].name), into.join(u','), exprs.join(u','), quoted(from), keyed));
                !st)
                return st;
        if (auto st = raw.exec(QStringLiteral("DROP TABLE %1").arg(quoted(from))); !st)
            return st;
    }
    if (auto st = raw.exec(QStringLiteral("COMMIT")); !st)
        return st;
    // Handed over only after the commit, so a failed filling does not report losses.
    if (leftOut)
        *leftOut = std::move(lost);
    // VACUUM cannot run inside a transaction, hence its place after COMMIT; it gives back the
    // pages of the dropped tables.
    return raw.exec(QStringLiteral("VACUUM"));
}

Status jetImageToWorkingCopy(const QString& containerPath, qint64 offset, const QString& target, QList<LeftOut>* leftOut,
                             std::stop_token stop)
{
    // Each return before dismiss() removes the working copy and its journal, including one left
    // half shaped.
    auto cleanUp = qScopeGuard([&] {
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
    });
    const QSet<QString> recordNames = [] {
        QSet<QString> s;
        for (const QString& n : recordTableNames())
            s.insert(n.toCaseFolded());
        return s;
    }();
    auto read = readJetDatabase(containerPath, offset, target, stop);
    if (!read)
        return read.error();
    bool any = false;
    for (const QString& t : read.value())
        any = any || recordNames.contains(t.toCaseFolded());
    // Checked ahead of shaping so that the error's detail names the container rather than the
    // working copy.
    if (!any)
        return Error::make(err::JetNoRecordTables, QStringLiteral("数据库中没有记录表。"), containerPath);
    const auto header = readContainerHeader(containerPath);
    // Version 4 gives asStored true and version 5 false; an unreadable header also gives false,
    // the full shaping.
    if (auto st = shapeRecordDocument(target, header.ok() && header->version < 5, leftOut, stop); !st) {
        // An interrupted statement comes back as a write error, so the stop is tested here to
        // report a cancellation instead.
        if (stop.stop_requested())
            return Error::make(err::JetReadCancelled, QStringLiteral("读取已取消。"), QString());
        return st;
    }
    cleanUp.dismiss();
    return {};
}

bool jetContainer(const QString& path)
{
    const auto h = readContainerHeader(path);
    return h.ok() && h->imageSize > 0 && jetImageAt(path, h->imageOffset);
}

QStringList requiredTables(const QString& fileName)
{
    if (fileName.compare(QStringLiteral("flist.dat"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("列表"), QStringLiteral("历史")};
    if (fileName.compare(QStringLiteral("tkdt6.tkb"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("tk")};
    // An empty list means no table is demanded, so convertJetFileInPlace accepts such a file as it
    // is read.
    return {};
}

QString keptOriginalPath(const QString& path)
{
    const QFileInfo fi(path);
    // Staying in the same folder matters: keepOriginal makes a hard link, which cannot cross file
    // systems.
    return fi.dir().filePath(QStringLiteral("(旧版原件)") + fi.fileName());
}

namespace {

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 20), y = fb.read(1 << 20);
        // The empty test ends the loop when reads fail: two failed reads would compare equal
        // without ever reaching the end.
        if (x != y || x.isEmpty())
            return false;
    }
    return true;
}

// Gives the original a second name; "" when no name could be given.
QString keepOriginal(const QString& path, int* error)
{
    struct stat orig;
    if (::stat(QFile::encodeName(path).constData(), &orig) != 0) {
        *error = errno;
        return {};
    }
    const QString first = keptOriginalPath(path);
    // Tries the plain name, then (旧版原件2) up to (旧版原件99) before the file name, and gives up with
    // EEXIST.
    for (int k = 1; k < 100; ++k) {
        QString kept = first;
        if (k > 1) {
            const QFileInfo fi(first);
            kept = fi.dir().filePath(QStringLiteral("(旧版原件%1)").arg(k) + QFileInfo(path).fileName());
        }
        const QByteArray name = QFile::encodeName(kept);
        // link() refuses an existing name instead of replacing it, so a file kept earlier is not
        // overwritten.
        if (::link(QFile::encodeName(path).constData(), name.constData()) == 0)
            return kept;
        if (errno != EEXIST) {
            *error = errno;
            return {};
        }
        // A conversion killed before its rename left this name on the very
        // file; or the same original was kept before.
        struct stat there;
        // Inode numbers are unique only within one device, so both are compared. A match or equal
        // contents means the original is already kept, and that name is reused.
        if (::stat(name.constData(), &there) == 0
            && ((there.st_ino == orig.st_ino && there.st_dev == orig.st_dev) || sameBytes(path, kept)))
            return kept;
    }
    *error = EEXIST;
    return {};
}

} // namespace

JetConversion convertJetFileInPlace(const QString& path, std::stop_token stop)
{
    JetConversion out;
    const QByteArray name = QFile::encodeName(path);
    auto refuse = [&](Error e) {
        out.outcome = JetConversion::Refused;
        out.error = std::move(e);
        return out;
    };
    auto ioError = [&](int e) {
        return refuse(Error::make(err::ContainerIo, QStringLiteral("无法转换文件 '%1'。").arg(path), text::systemErrorText(e)));
    };
    // A quick test without the lock; it is repeated on the locked descriptor below, since another
    // converter may finish in between.
    if (!jetImageAt(path))
        return out;

    // One converter at a time: the lock is on the original, and a converter
    // that waited finds the converted file in its place.
    int fd = -1;
    // Closing the descriptor releases the flock, so the lock lasts until the function returns,
    // past the final rename.
    auto closeFd = qScopeGuard([&] {
        if (fd >= 0)
            ::close(fd);
    });
    for (int attempt = 0; attempt < 5; ++attempt) {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? out : ioError(errno);
        if (::flock(fd, LOCK_EX) != 0)
            return ioError(errno);
        struct stat held, now;
        // The lock belongs to the opened file, not to its name. If another converter renamed a new
        // file over path during the wait, the inodes differ and the new file is opened and locked
        // instead.
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &now) == 0 && held.st_ino == now.st_ino
            && held.st_dev == now.st_dev)
            break;
        ::close(fd);
        // Keeps the guard from closing the descriptor twice, and marks failure if the fifth
        // attempt ends here.
        fd = -1;
    }
    if (fd < 0)
        return ioError(EAGAIN);
    {
        char head[32] = {};
        const ssize_t n = ::pread(fd, head, sizeof head, 0);
        if (n < 0)
            return ioError(errno);
        if (!looksLikeJet(QByteArray(head, int(n))))
            return out;   // converted meanwhile by another program
    }

    const QStringList required = requiredTables(QFileInfo(path).fileName());
    // The converted database is built beside the file under the name of a
    // temporary of this process: a kill leaves it where the next start
    // sweeps (the program folder, a listed document's folder).
    int scratchError = 0;
    const QString scratch = text::makeTempBeside(path, QStringLiteral("tmp"), &scratchError);
    if (scratch.isEmpty())
        return ioError(scratchError != 0 ? scratchError : EIO);
    auto dropScratch = qScopeGuard([&] {
        QFile::remove(scratch);
        QFile::remove(scratch + QStringLiteral("-journal"));
    });
    // Reads through the locked descriptor, so the data comes from the very file checked above,
    // whatever path names by then.
    auto read = readJetDatabase(fd, 0, scratch, std::move(stop));
    if (!read)
        return refuse(read.error());
    for (const QString& t : required) {
        bool found = false;
        for (const QString& n : read.value())
            found = found || n.compare(t, Qt::CaseInsensitive) == 0;
        if (!found)
            return refuse(Error::make(err::UnrecognizedFormat, QStringLiteral("数据库中没有表 %1。").arg(t), path));
    }
    // The index is built in the scratch database, and the connection closed, before the file is
    // copied byte for byte below.
    if (required.contains(QStringLiteral("tk"))) {
        Connection conn;
        if (auto st = conn.open(scratch); !st)
            return refuse(st.error());
        if (auto r = conn.execute(QStringLiteral("create index tk_tkname on tk (tkname)")); !r)
            return refuse(r.error());
        conn.close();
    }

    text::FileBeside beside(path);
    {
        QFile in(scratch);
        if (!in.open(QIODevice::ReadOnly))
            return ioError(EIO);
        if (!beside.copyFrom(in.handle()) || !beside.finish())
            return ioError(beside.error() != 0 ? beside.error() : EIO);
    }
    int error = 0;
    // This must come before replace(): renaming over path takes that name from the original, which
    // would be lost without a second one. If the rename then fails, the extra name stays, and the
    // next run finds the same inode and reuses it.
    const QString kept = keepOriginal(path, &error);
    if (kept.isEmpty())
        return ioError(error);
    if (!beside.replace())
        return ioError(beside.error() != 0 ? beside.error() : EIO);
    out.outcome = JetConversion::Converted;
    out.keptAs = kept;
    return out;
}

} // namespace db
