// The reading of a Jet image through libmdb, linked only into the reader
// program (platform/db/jetreader.cpp starts it): every other program of the
// system goes without libmdb and glib.
#include "platform/db/jetreader.h"

#include "platform/db/schema.h"
#include "platform/text/gbk.h"
#include "platform/text/syserror.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <cstdio>
#include <sqlite3.h>
#include <vector>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>
#include <mdbtools.h>

namespace db {

namespace {

Error refused(const QString& detail) { return jetRefusal(detail); }

Error damagedFile(const QString& detail) { return jetDamage(detail); }

struct MdbCloser {
    void operator()(MdbHandle* h) const
    {
        if (h)
            mdb_close(h);
    }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;

struct TableCloser {
    void operator()(MdbTableDef* t) const
    {
        if (t)
            mdb_free_tabledef(t);
    }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableCloser>;

// libmdb's complaint in the words of the boxes that show it: the page it
// names, and what was wrong with it where libmdb says so.
QString complaintText(const QByteArray& said)
{
    static const QByteArray kPage("page ");
    qint64 page = -1;
    if (const qsizetype at = said.indexOf(kPage); at >= 0) {
        page = 0;
        for (qsizetype i = at + kPage.size(); i < said.size() && said[i] >= '0' && said[i] <= '9'; ++i)
            page = std::min<qint64>(page * 10 + (said[i] - '0'), qint64(1) << 40);
    }
    if (said.contains("reading page") || said.contains("beyond EOF"))
        return page >= 0 ? QStringLiteral("第 %1 页无法读取").arg(page) : QStringLiteral("有一页无法读取");
    if (said.contains("from map doesn't match"))
        return QStringLiteral("第 %1 页不是它所属的表的页").arg(page);
    if (said.contains("ole field flags") || said.contains("memo field flags"))
        return QStringLiteral("长值的标志无法识别");
    if (page >= 0)
        return QStringLiteral("第 %1 页无法读取").arg(page);
    return QStringLiteral("数据库的结构有误");
}

// libmdb tells what it finds wrong in a file only in lines on the standard
// error ("error: reading page N failed." for a page beyond the end of the
// file, "warning: page N from map doesn't match: ..." for a page of a table
// or of the catalogue that is not one, zeroed or overwritten, "Unhandled ole
// field flags", "Invalid data location detected in mdb_crack_row", ...) and
// reads on without what it could not read: a catalogue, a table or a value
// would come back short without a word. libmdb prints nothing while it reads
// a sound file, so any line it prints is damage. While an image is read, the
// standard error of this process is a stream that keeps the first line and
// lets the rest go (nothing else is printed anywhere). In the reader
// program the first complaint ends the reading at once, with the damage as
// its report (reportFd): libmdb reads on with what it read instead of the
// page and can go round on it, asking for memory, until a bound ends it.
class Complaints {
public:
    explicit Complaints(int reportFd) : m_saved(stderr), m_reportFd(reportFd)
    {
        m_stream = ::fopencookie(this, "w", cookie_io_functions_t {nullptr, written, nullptr, nullptr});
        if (m_stream) {
            ::setvbuf(m_stream, nullptr, _IOLBF, 1024);
            stderr = m_stream;
        }
    }
    ~Complaints()
    {
        if (!m_stream)
            return;
        stderr = m_saved;
        std::fclose(m_stream);
    }
    Complaints(const Complaints&) = delete;
    Complaints& operator=(const Complaints&) = delete;
    bool watching() const { return m_stream != nullptr; }
    // What is being read (for the damage's detail) and the file's pages.
    QString where;
    qint64 pages = 0;
    Error damage(const QByteArray& said) const
    {
        return damagedFile(QStringLiteral("%1%2（文件共 %3 页）").arg(where, complaintText(said)).arg(pages));
    }
    // libmdb's first complaint, empty when none; what libmdb still holds in
    // the stream's buffer is looked at first.
    QByteArray first()
    {
        if (m_stream)
            std::fflush(m_stream);
        if (m_first.isEmpty() && !m_line.trimmed().isEmpty())
            m_first = m_line.trimmed();
        return m_first;
    }

private:
    static ssize_t written(void* cookie, const char* buf, size_t n)
    {
        auto* self = static_cast<Complaints*>(cookie);
        for (size_t i = 0; i < n; ++i) {
            if (buf[i] != '\n') {
                if (self->m_line.size() < 256)
                    self->m_line.append(buf[i]);
                continue;
            }
            if (self->m_first.isEmpty()) {
                self->m_first = self->m_line.trimmed();
                if (self->m_reportFd >= 0 && !self->m_first.isEmpty())
                    ::_exit(writeJetReport(self->m_reportFd, self->damage(self->m_first)) ? 0 : 3);
            }
            self->m_line.clear();
        }
        return ssize_t(n);
    }

    FILE* m_saved = nullptr;
    FILE* m_stream = nullptr;
    int m_reportFd = -1;
    QByteArray m_line;
    QByteArray m_first;
};

// An open image: libmdb reads it from memory, which must stay as long as the
// handle does.
struct JetImage {
    MdbPtr mdb;
    MdbPtr blobs;   // a second handle for memo and OLE pages, so the row's page stays loaded
    bool jet3 = false;
    bool gbk = false;   // a Jet 3 file of code page 936
    qint64 pages = 0;
    Complaints* complaints = nullptr;
    // What libmdb found wrong: the file is damaged, and what was read of it
    // is not whole.
    std::optional<Error> damage(const QString& where) const
    {
        complaints->where = where;
        const QByteArray said = complaints->first();
        if (said.isEmpty())
            return std::nullopt;
        return complaints->damage(said);
    }
};

// The catalogue is the table MSysObjects (its definition on page 2): a
// page of it that is lost takes objects with it unsaid, which only the
// number of rows its definition states can tell.
std::optional<Error> catalogueShort(MdbHandle* mdb)
{
    MdbCatalogEntry entry {};
    entry.mdb = mdb;
    std::strcpy(entry.object_name, "MSysObjects");
    entry.object_type = MDB_TABLE;
    entry.table_pg = 2;
    TablePtr table(mdb_read_table(&entry));
    if (!table || !mdb_read_columns(table.get()))
        return damagedFile(QStringLiteral("无法读取目录的定义"));
    mdb_rewind_table(table.get());
    guint32 rows = 0;
    while (mdb_fetch_row(table.get()))
        ++rows;
    if (rows != table->num_rows)
        return damagedFile(QStringLiteral("目录应有 %1 行，只读出 %2 行").arg(table->num_rows).arg(rows));
    return std::nullopt;
}

Result<std::unique_ptr<JetImage>> openImage(QByteArrayView image, Complaints& complaints)
{
    if (!looksLikeJet(image.first(std::min<qsizetype>(image.size(), 32)).toByteArray()))
        return refused(QStringLiteral("文件头不是旧版系统的数据库"));
    // From here on the file says it is a Jet database: what cannot be read
    // of it is damage.
    if (image.size() < 2 * MDB_PGSIZE)
        return damagedFile(QStringLiteral("文件短于两页"));
    if (!complaints.watching())
        return refused(QStringLiteral("无法打开数据库"));
    complaints.where = QStringLiteral("打开时：");
    complaints.pages = image.size() / (image[0x14] == 0 ? 2048 : 4096);   // Jet 3 or Jet 4
    auto img = std::make_unique<JetImage>();
    img->complaints = &complaints;
    // libmdb reads the bytes where they are (the reader's mapping of its
    // standard input, private to it).
    img->mdb.reset(mdb_open_buffer(const_cast<char*>(image.data()), size_t(image.size()), MDB_NOFLAGS));
    if (!img->mdb)
        return damagedFile(QStringLiteral("无法打开数据库"));
    const guint32 version = img->mdb->f->jet_version;
    if (version != MDB_VER_JET3 && version != MDB_VER_JET4)
        return refused(QStringLiteral("数据库的版本无法读取"));
    img->jet3 = version == MDB_VER_JET3;
    img->gbk = img->jet3 && img->mdb->f->code_page == 936;
    const qint64 pageSize = qint64(img->mdb->fmt->pg_size);
    if (image.size() % pageSize != 0)
        return damagedFile(QStringLiteral("文件长度 %1 字节不是整页数（每页 %2 字节），文件不完整")
                               .arg(image.size())
                               .arg(pageSize));
    img->pages = image.size() / pageSize;
    complaints.pages = img->pages;
    complaints.where = QStringLiteral("读取目录时：");
    if (!mdb_read_catalog(img->mdb.get(), MDB_TABLE))
        return img->damage(QStringLiteral("读取目录时：")).value_or(damagedFile(QStringLiteral("无法读取目录")));
    const std::optional<Error> catalogue = catalogueShort(img->mdb.get());
    if (auto d = img->damage(QStringLiteral("读取目录时：")))
        return *d;
    if (catalogue)
        return *catalogue;
    img->blobs.reset(mdb_clone_handle(img->mdb.get()));
    if (!img->blobs)
        return refused(QStringLiteral("无法打开数据库"));
    return img;
}

// A name libmdb decoded as code page 1252 from a Jet 3 file of code page 936.
QString objectName(const JetImage& img, const char* utf8)
{
    const QString name = QString::fromUtf8(utf8);
    if (!img.gbk)
        return name;
    QStringEncoder back("windows-1252");
    if (!back.isValid())
        return name;
    const QByteArray raw = back.encode(name);
    return back.hasError() ? name : text::fromGbk(raw);
}

QList<MdbCatalogEntry*> userTables(MdbHandle* mdb)
{
    QList<MdbCatalogEntry*> out;
    for (guint i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e && e->object_type == MDB_TABLE && !mdb_is_system_table(e))
            out << e;
    }
    return out;
}

QString quoted(const QString& name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

QString declaration(MdbColumn* col, bool jet3, bool autoNumber)
{
    switch (col->col_type) {
    case MDB_TEXT: {
        const int chars = jet3 ? col->col_size : col->col_size / 2;
        return declaredType(ColumnKind::Text, chars > 0 ? chars : 255) + QStringLiteral(" COLLATE NOCASE");
    }
    case MDB_MEMO: return declaredType(ColumnKind::LongText) + QStringLiteral(" COLLATE NOCASE");
    case MDB_DATETIME: return declaredType(ColumnKind::DateTime);
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_MONEY:
    case MDB_NUMERIC: return declaredType(ColumnKind::Double);
    case MDB_LONGINT:
        if (autoNumber)
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        return declaredType(ColumnKind::Integer);
    case MDB_INT:
    case MDB_BYTE: return declaredType(ColumnKind::Integer);
    case MDB_BOOL: return declaredType(ColumnKind::YesNo);
    case MDB_REPID: return declaredType(ColumnKind::Text, 38) + QStringLiteral(" COLLATE NOCASE");
    default: return declaredType(ColumnKind::Binary);
    }
}

// Text as Jet stores it: Jet 4 in UTF-16 (or its compressed form), Jet 3 in
// the file's code page. NUL characters are kept.
QByteArray utf8Text(const JetImage& img, const char* raw, size_t size)
{
    if (size == 0)
        return QByteArray("");
    if (img.gbk)
        return text::fromGbk(QByteArrayView(raw, qsizetype(size))).toUtf8();
    std::vector<char> out(size * 3 + 16);
    const int n = mdb_unicode2ascii(img.mdb.get(), raw, size, out.data(), out.size());
    return QByteArray(out.data(), n < 0 ? 0 : n);
}

// Jet's numbers as it stores them, little-endian. (libmdb's mdb_get_int16
// gives the 16 bits unsigned and mdb_get_int32 the 32 bits as an unsigned
// long: the signs are taken here.)
quint64 littleEndian(const unsigned char* v, int n)
{
    quint64 x = 0;
    for (int k = n - 1; k >= 0; --k)
        x = x << 8 | v[k];
    return x;
}

// A memo's or OLE object's bytes, read through the second handle part by
// part, each part no longer than the value still lacks: a part lost, bent
// or pointing back at an earlier one (a value gathered for good) ends the
// reading there, and the value is not the one stored.
bool longValue(const JetImage& img, MdbColumn* col, const MdbField& f, QByteArray* out)
{
    out->clear();
    if (f.siz < 4)
        return false;
    // The value's 12-byte pointer: its length and flags, then where its
    // first part stands.
    std::array<char, MDB_MEMO_OVERHEAD> pointer {};
    std::memcpy(pointer.data(), f.value, size_t(std::min(f.siz, int(MDB_MEMO_OVERHEAD))));
    const auto word = quint32(littleEndian(reinterpret_cast<const unsigned char*>(pointer.data()), 4));
    const size_t stated = word & 0x3fffffffu;
    // A short value stands in the row itself, after its pointer.
    if (word & 0x80000000u) {
        if (qsizetype(stated) != f.siz - MDB_MEMO_OVERHEAD)
            return false;
        *out = QByteArray(static_cast<const char*>(f.value) + MDB_MEMO_OVERHEAD, qsizetype(stated));
        return true;
    }
    if (stated == 0)   // no pages to read
        return true;
    if (f.siz < MDB_MEMO_OVERHEAD)
        return false;
    // libmdb puts each part into the column's bind buffer: a page's size.
    const size_t bind = std::max({size_t(MDB_BIND_SIZE), img.mdb->bind_size, img.blobs->bind_size, size_t(MDB_PGSIZE)});
    std::vector<char> part(bind + 16, 0);
    void* saved = col->bind_ptr;
    col->bind_ptr = part.data();
    auto restore = qScopeGuard([&] { col->bind_ptr = saved; });
    for (size_t n = mdb_ole_read(img.blobs.get(), col, pointer.data(), bind); n > 0;
         n = mdb_ole_read_next(img.blobs.get(), col, pointer.data())) {
        if (n > bind || size_t(out->size()) + n > stated)
            return false;
        out->append(part.data(), qsizetype(n));
    }
    return size_t(out->size()) == stated;
}

QString guidText(const unsigned char* b)
{
    auto hex = [](const unsigned char* p, int n, bool reverse) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QStringLiteral("%1").arg(p[reverse ? n - 1 - i : i], 2, 16, QLatin1Char('0')).toUpper();
        return s;
    };
    return u'{' + hex(b, 4, true) + u'-' + hex(b + 4, 2, true) + u'-' + hex(b + 6, 2, true) + u'-' + hex(b + 8, 2, false)
           + u'-' + hex(b + 10, 6, false) + u'}';
}

struct Sqlite {
    sqlite3* db = nullptr;
    ~Sqlite() { sqlite3_close_v2(db); }
    Status exec(const QString& sql)
    {
        char* msg = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
            const QString m = QString::fromUtf8(msg ? msg : sqlite3_errmsg(db));
            sqlite3_free(msg);
            return Error::make(err::UnspecifiedError, QStringLiteral("无法写入转换后的数据库。"), m);
        }
        return {};
    }
    Error error() const
    {
        return Error::make(err::UnspecifiedError, QStringLiteral("无法写入转换后的数据库。"), QString::fromUtf8(sqlite3_errmsg(db)));
    }
};

// A magnitude of 32-bit words (the highest first) and its sign, scale
// digits after the point, exactly.
QByteArray decimalText(bool negative, std::vector<quint32> words, int scale)
{
    QByteArray digits;
    auto zero = [&] { return std::all_of(words.begin(), words.end(), [](quint32 w) { return w == 0; }); };
    do {
        quint64 rest = 0;   // the magnitude divided by ten, in place
        for (quint32& w : words) {
            const quint64 part = rest << 32 | w;
            w = quint32(part / 10);
            rest = part % 10;
        }
        digits.prepend(char('0' + int(rest)));
    } while (!zero());
    if (scale > 0) {
        if (digits.size() <= scale)
            digits.prepend(QByteArray(scale - digits.size() + 1, '0'));
        digits.insert(digits.size() - scale, '.');
    }
    return negative ? '-' + digits : digits;
}

// A Decimal: a sign byte (0x80 for below zero), then the magnitude in four
// 32-bit words, the highest first, each of them little-endian; scale
// digits after the point.
QByteArray numericText(const unsigned char* v, int scale)
{
    std::vector<quint32> words;
    for (int word = 0; word < 4; ++word)
        words.push_back(quint32(littleEndian(v + 1 + 4 * word, 4)));
    return decimalText((v[0] & 0x80) != 0, std::move(words), std::clamp(scale, 0, 38));
}

// Currency: a signed 64-bit count of ten-thousandths.
QByteArray currencyText(const unsigned char* v)
{
    const auto units = qint64(littleEndian(v, 8));
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    return decimalText(units < 0, {quint32(magnitude >> 32), quint32(magnitude)}, 4);
}

// Binds column i's value of the row just cracked; false when the value
// cannot be read.
bool bindValue(const JetImage& img, sqlite3_stmt* st, int i, MdbColumn* col, const MdbField& f)
{
    if (col->col_type == MDB_BOOL)   // the null bit is the value
        return sqlite3_bind_int(st, i, f.is_null ? 0 : 1) == SQLITE_OK;
    if (f.is_null)
        return sqlite3_bind_null(st, i) == SQLITE_OK;
    const auto* v = static_cast<const unsigned char*>(f.value);
    auto need = [&](int n) { return f.siz >= n; };
    auto number = [&](double d) { return sqlite3_bind_double(st, i, d) == SQLITE_OK; };
    switch (col->col_type) {
    case MDB_BYTE: return need(1) && sqlite3_bind_int(st, i, v[0]) == SQLITE_OK;
    case MDB_INT: return need(2) && sqlite3_bind_int(st, i, qint16(littleEndian(v, 2))) == SQLITE_OK;
    case MDB_LONGINT: return need(4) && sqlite3_bind_int64(st, i, qint32(littleEndian(v, 4))) == SQLITE_OK;
    case MDB_FLOAT:
        return need(4)
               && number(QString::number(double(std::bit_cast<float>(quint32(littleEndian(v, 4)))), 'g', 7).toDouble());
    case MDB_DOUBLE: return need(8) && number(std::bit_cast<double>(littleEndian(v, 8)));
    case MDB_MONEY: return need(8) && number(currencyText(v).toDouble());
    case MDB_NUMERIC: return need(17) && number(numericText(v, col->col_scale).toDouble());
    case MDB_DATETIME: {
        if (!need(8))
            return false;
        const QByteArray t = jetDateText(std::bit_cast<double>(littleEndian(v, 8))).toUtf8();
        if (t.isEmpty())
            return sqlite3_bind_null(st, i) == SQLITE_OK;
        return sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case MDB_TEXT: {
        const QByteArray t = utf8Text(img, static_cast<const char*>(f.value), size_t(std::max(f.siz, 0)));
        return sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case MDB_MEMO: {
        QByteArray raw;
        if (!longValue(img, col, f, &raw))
            return false;
        const QByteArray t = utf8Text(img, raw.constData(), size_t(raw.size()));
        return sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case MDB_OLE: {
        QByteArray raw;
        if (!longValue(img, col, f, &raw))
            return false;
        return sqlite3_bind_blob(st, i, raw.constData(), int(raw.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case MDB_REPID: {
        if (!need(16))
            return false;
        const QByteArray t = guidText(v).toUtf8();
        return sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default:   // Binary, and a type this reading does not know: the bytes as stored
        return sqlite3_bind_blob(st, i, f.value, std::max(f.siz, 0), SQLITE_TRANSIENT) == SQLITE_OK;
    }
}

Status copyTable(const JetImage& img, Sqlite& out, MdbCatalogEntry* entry, const QString& jetName, const QString& name)
{
    TablePtr table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get()) || table->num_cols == 0 || table->num_cols > MDB_MAX_COLS)
        return damagedFile(QStringLiteral("无法读取表 %1 的定义").arg(jetName));
    const int n = int(table->num_cols);
    std::vector<MdbColumn*> cols(size_t(n), nullptr);
    QStringList defs, names;
    QSet<QString> seen;
    bool autoTaken = false;
    for (int i = 0; i < n; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, guint(i)));
        cols[size_t(i)] = col;
        const QString colName = storedColumnName(objectName(img, col->name));
        if (seen.contains(colName.toCaseFolded()))
            return refused(QStringLiteral("表 %1 有两个同名字段 %2").arg(jetName, colName));
        seen.insert(colName.toCaseFolded());
        const bool autoNumber = !autoTaken && col->col_type == MDB_LONGINT && col->is_long_auto;
        autoTaken = autoTaken || autoNumber;
        defs << quoted(colName) + u' ' + declaration(col, img.jet3, autoNumber);
        names << quoted(colName);
    }
    if (auto st = out.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(name), defs.join(QStringLiteral(", ")))); !st)
        return st;
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoted(name), names.join(u','), marks.join(u','))
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(out.db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        return out.error();
    auto finalize = qScopeGuard([&] { sqlite3_finalize(st); });

    MdbHandle* mdb = img.mdb.get();
    std::vector<MdbField> fields(MDB_MAX_COLS + 1);
    mdb_rewind_table(table.get());
    guint32 rows = 0;
    while (mdb_fetch_row(table.get())) {
        int start = 0;
        size_t size = 0;
        if (table->cur_row == 0 || mdb_find_row(mdb, int(table->cur_row) - 1, &start, &size) != 0)
            return damagedFile(QStringLiteral("表 %1 第 %2 行无法读取").arg(jetName).arg(rows + 1));
        const int cracked = mdb_crack_row(table.get(), start, size, fields.data());
        if (cracked != n)
            return damagedFile(QStringLiteral("表 %1 第 %2 行无法读取").arg(jetName).arg(rows + 1));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        for (int k = 0; k < n; ++k) {
            const MdbField& f = fields[size_t(k)];
            const int c = f.colnum;
            if (c < 0 || c >= n)
                return damagedFile(QStringLiteral("表 %1 第 %2 行的字段无法读取").arg(jetName).arg(rows + 1));
            if (!bindValue(img, st, c + 1, cols[size_t(c)], f))
                return damagedFile(QStringLiteral("表 %1 第 %2 行的字段 %3 无法读取")
                                       .arg(jetName)
                                       .arg(rows + 1)
                                       .arg(objectName(img, cols[size_t(c)]->name)));
        }
        if (sqlite3_step(st) != SQLITE_DONE)
            return out.error();
        ++rows;
    }
    // Pages that could not be read end the scan early: the table is not whole.
    if (rows != table->num_rows)
        return damagedFile(QStringLiteral("表 %1 应有 %2 行，只读出 %3 行").arg(jetName).arg(table->num_rows).arg(rows));
    return {};
}

} // namespace

Result<QStringList> readJetDatabaseHere(QByteArrayView image, const QString& target, int reportFd)
{
    Complaints complaints(reportFd);
    auto opened = openImage(image, complaints);
    if (!opened)
        return opened.error();
    const JetImage& img = *opened.value();
    QFile::remove(target);
    QFile::remove(target + QStringLiteral("-journal"));
    Sqlite out;
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &out.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        return out.error();
    if (auto st = out.exec(QStringLiteral("PRAGMA journal_mode=DELETE; BEGIN")); !st)
        return st.error();
    QStringList written;
    for (MdbCatalogEntry* e : userTables(img.mdb.get())) {
        const QString jetName = objectName(img, e->object_name);
        complaints.where = QStringLiteral("读取表 %1 时：").arg(jetName);
        Status st = copyTable(img, out, e, jetName, jetName);
        if (auto d = img.damage(QStringLiteral("读取表 %1 时：").arg(jetName)))
            return *d;
        if (!st)
            return st.error();
        written << jetName;
    }
    if (auto st = out.exec(QStringLiteral("COMMIT")); !st)
        return st.error();
    return written;
}

} // namespace db
