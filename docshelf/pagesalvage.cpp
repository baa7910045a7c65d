/*
 * Rebuilds table rows from the raw pages of a damaged SQLite image and inserts them into a target
 * database through the SQLite library. salvagePages maps the image, settles page size and text
 * encoding in an Image, and sets aside the pages that hold no rows. It then shares out the leaves
 * in two passes, first those walkTree reaches from the tables' roots, then the orphans. Both
 * passes test a page with readLeaf, which uses varint and decodeRecord, and the insert loop reads
 * each chosen page again. The order matters: the geometry comes before any page is read, and the
 * set-aside pages before any leaf is claimed.
 */
#include "docshelf/pagesalvage.h"

#include "platform/db/container.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace docshelf {

namespace {

constexpr int kTableLeaf = 13;
constexpr int kTableInterior = 5;
constexpr int kDeepest = 40;   // no sound tree is deeper

quint32 be16(const uchar* p) { return quint32(p[0]) << 8 | p[1]; }
quint32 be32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

// A varint of the file format at p, not reading at or past end.
bool varint(const uchar*& p, const uchar* end, quint64* v)
{
    // Each byte gives seven bits, high ones first, and its top bit says that another byte follows:
    // 0x81 0x00 reads as 1 << 7 | 0 = 128.
    quint64 x = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end)
            return false;
        // A ninth byte gives all eight of its bits, which makes 8 * 7 + 8 = 64 in total. Its top
        // bit is therefore data, not a sign that more follows.
        if (i == 8) {
            *v = (x << 8) | p[i];
            p += 9;
            return true;
        }
        x = (x << 7) | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) {
            *v = x;
            // p moves only on success; after a failure it still points at the start of the varint.
            p += i + 1;
            return true;
        }
    }
    return false;
}

// The mapped file and the geometry to read it with. usable is pageSize less the bytes reserved at
// each page's end, and cell and overflow arithmetic uses usable, while page positions use
// pageSize.
struct Image {
    const uchar* data = nullptr;
    qint64 size = 0;
    int pageSize = 4096;
    int usable = 4096;
    qint64 pageCount = 0;
    int encoding = SQLITE_UTF8;   // of the texts on the pages
    bool headerSound = false;

    // Page n (from 1) when the image holds all of it.
    const uchar* page(qint64 n) const
    {
        // Page numbers come straight from damaged bytes, so each one goes through this check. Page
        // 0, which ends a chain in the file format, gives null as well.
        return n >= 1 && n <= pageCount ? data + (n - 1) * pageSize : nullptr;
    }
    // Where page n's b-tree header starts (page 1 has the file header first).
    static int headerAt(qint64 n) { return n == 1 ? 100 : 0; }
};

// One decoded column. type says which of the other fields counts; text stays in bytes in the
// image's own encoding until bind hands it over.
struct Value {
    int type = SQLITE_NULL;
    qint64 i = 0;
    double d = 0;
    QByteArray bytes;
};

struct Row {
    qint64 rowid = 0;
    std::vector<Value> values;
};

// Splits a record into its values: a header (its own size, then one type code for each column)
// followed by the value bytes in the same order. The sizes must add up exactly, with nothing left
// over in the header or the body, which is a strong test that the bytes really are a record.
bool decodeRecord(const QByteArray& payload, int encoding, std::vector<Value>* out)
{
    const auto* p = reinterpret_cast<const uchar*>(payload.constData());
    const uchar* end = p + payload.size();
    const uchar* at = p;
    quint64 headerSize = 0;
    // The header size counts its own varint too, so a size smaller than the bytes just read is as
    // wrong as one beyond the payload.
    if (!varint(at, end, &headerSize) || headerSize > quint64(payload.size()) || headerSize < quint64(at - p))
        return false;
    const uchar* headerEnd = p + headerSize;
    std::vector<quint64> types;
    while (at < headerEnd) {
        quint64 t = 0;
        // Codes 10 and 11 are reserved in the file format and do not occur in a sound database
        // file.
        if (!varint(at, headerEnd, &t) || t == 10 || t == 11)
            return false;
        types.push_back(t);
    }
    if (at != headerEnd)
        return false;
    const uchar* body = headerEnd;
    out->clear();
    for (quint64 t : types) {
        Value v;
        quint64 n = 0;
        // From 12 on the code carries the length, even for a blob and odd for a text: 17 is a text
        // of (17 - 12) / 2 = 2 bytes, 18 a blob of 3.
        if (t >= 12)
            n = (t - 12) / 2;
        else if (t >= 1 && t <= 4)
            n = t;
        else if (t == 5)
            n = 6;
        else if (t == 6 || t == 7)
            n = 8;
        if (n > quint64(end - body))
            return false;
        if (t == 0) {
            v.type = SQLITE_NULL;
        } else if (t <= 6) {
            // Integers are big-endian two's complement of 1 to 8 bytes. Starting from -1 when the
            // top bit is set extends the sign: the single byte 0xFE gives -2. n is at least 1 here
            // and has been checked against the body, so body[0] can be read.
            qint64 x = (body[0] & 0x80) ? -1 : 0;
            for (quint64 k = 0; k < n; ++k)
                x = qint64(quint64(x) << 8 | body[k]);
            v.type = SQLITE_INTEGER;
            v.i = x;
        } else if (t == 7) {
            quint64 bits = 0;
            for (int k = 0; k < 8; ++k)
                bits = bits << 8 | body[k];
            v.type = SQLITE_FLOAT;
            std::memcpy(&v.d, &bits, sizeof bits);
        } else if (t == 8 || t == 9) {
            // Codes 8 and 9 stand for the constants 0 and 1 and take no bytes from the body.
            v.type = SQLITE_INTEGER;
            v.i = t == 9 ? 1 : 0;
        } else {
            v.type = t % 2 == 0 ? SQLITE_BLOB : SQLITE_TEXT;
            v.bytes = QByteArray(reinterpret_cast<const char*>(body), qsizetype(n));
            // A UTF-16 text is made of two-byte units, so an odd length shows a damaged record or
            // a wrong encoding.
            if (v.type == SQLITE_TEXT && encoding != SQLITE_UTF8 && n % 2 != 0)
                return false;
        }
        body += n;
        out->push_back(std::move(v));
    }
    return body == end;
}

// The rows of table leaf page n; false when any part of it does not parse.
bool readLeaf(const Image& img, qint64 n, std::vector<Row>* rows)
{
    // rows may be used only after a true result. A failure can leave it with the rows of an
    // earlier page or with the first few of this one.
    const uchar* page = img.page(n);
    if (!page)
        return false;
    const int h = Image::headerAt(n);
    const uchar* b = page + h;
    if (b[0] != kTableLeaf)
        return false;
    const int U = img.usable;
    const quint32 cells = be16(b + 3);
    // The field has two bytes, so a content start of 65536 on a page of that size is stored as 0.
    const quint32 contentStart = be16(b + 5) == 0 ? 65536 : be16(b + 5);
    const quint32 pointersEnd = quint32(h) + 8 + 2 * cells;
    if (pointersEnd > quint32(U) || contentStart < pointersEnd || contentStart > quint32(U))
        return false;
    const uchar* end = page + U;
    // A payload of up to maxLocal bytes lies wholly on the leaf; a longer one keeps part here and
    // the rest on overflow pages. With 4096 usable bytes maxLocal is 4061 and minLocal is 4084 *
    // 32 / 255 - 23 = 489.
    const quint64 maxLocal = quint64(U) - 35;
    const quint64 minLocal = quint64((U - 12) * 32 / 255) - 23;
    rows->clear();
    for (quint32 c = 0; c < cells; ++c) {
        const quint32 offset = be16(b + 8 + 2 * c);
        if (offset < contentStart || offset >= quint32(U))
            return false;
        const uchar* p = page + offset;
        quint64 size = 0, rowid = 0;
        if (!varint(p, end, &size) || !varint(p, end, &rowid))
            return false;
        if (size > quint64(std::numeric_limits<int>::max()))
            return false;
        quint64 local = size;
        if (size > maxLocal) {
            // The local part is chosen so that the last overflow page is full where possible. For
            // 5000 bytes of payload and 4096 usable, k = 489 + 4511 % 4092 = 908, which leaves
            // exactly one overflow page of 4092. For 4100 bytes k would be 4100, over maxLocal, so
            // only 489 stay here.
            const quint64 k = minLocal + (size - minLocal) % quint64(U - 4);
            local = k <= maxLocal ? k : minLocal;
        }
        if (local > quint64(end - p))
            return false;
        QByteArray payload(reinterpret_cast<const char*>(p), qsizetype(local));
        if (local < size) {
            if (p + local + 4 > end)
                return false;
            quint32 next = be32(p + local);
            qint64 hops = 0;
            while (quint64(payload.size()) < size) {
                const uchar* ov = img.page(next);
                // The hop limit ends a chain that damaged links have turned into a ring.
                if (!ov || ++hops > img.pageCount)
                    return false;
                const quint64 take = std::min<quint64>(quint64(U - 4), size - quint64(payload.size()));
                payload.append(reinterpret_cast<const char*>(ov + 4), qsizetype(take));
                next = be32(ov);
            }
            // A whole chain ends with link 0 exactly where the payload is complete; a further link
            // means that the size or the chain is wrong.
            if (next != 0)
                return false;
        }
        Row r;
        r.rowid = qint64(rowid);
        // Row ids are signed and strictly ascending within a leaf, so a repeated or smaller one
        // refuses the page.
        if (!rows->empty() && r.rowid <= rows->back().rowid)
            return false;
        if (!decodeRecord(payload, img.encoding, &r.values))
            return false;
        rows->push_back(std::move(r));
    }
    return true;
}

// The pages of the tree at root that still read: its leaves, and every page
// it reaches (interior pages too) into seen.
void walkTree(const Image& img, qint64 root, int depth, QSet<qint64>* seen, std::vector<qint64>* leaves)
{
    // Damaged pointers can lead back up the tree or out of the file. The seen set stops rings and
    // pages reached twice, and the depth limit bounds the recursion.
    const uchar* page = img.page(root);
    if (!page || depth > kDeepest || seen->contains(root))
        return;
    // Entered before the page type is looked at, so a reached page counts as seen even when it
    // turns out to be no table page.
    seen->insert(root);
    const int h = Image::headerAt(root);
    const uchar* b = page + h;
    if (b[0] == kTableLeaf) {
        leaves->push_back(root);
        return;
    }
    if (b[0] != kTableInterior)
        return;
    const quint32 cells = be16(b + 3);
    if (quint32(h) + 12 + 2 * cells > quint32(img.usable))
        return;
    for (quint32 c = 0; c < cells; ++c) {
        const quint32 offset = be16(b + 12 + 2 * c);
        // A bad cell pointer costs only the subtree below it; the remaining children are still
        // visited.
        if (offset + 4 > quint32(img.usable))
            continue;
        walkTree(img, be32(page + offset), depth + 1, seen, leaves);
    }
    // The rightmost child is held in the page header, not in a cell. Visiting it last keeps the
    // leaves in row id order on a sound tree.
    walkTree(img, be32(b + 8), depth + 1, seen, leaves);
}

struct Table {
    QByteArray name;
    QList<QByteArray> columns;   // of the image when its schema reads, else of the target
    qint64 root = 0;
};

// The names come in table order, which salvagePages relies on to match them with record positions.
// The list is empty when the statement fails.
QList<QByteArray> columnsOf(sqlite3* db, const QByteArray& table)
{
    QList<QByteArray> cols;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "SELECT name FROM pragma_table_info(?)";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            cols << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return cols;
}

int pragmaInt(sqlite3* db, const char* sql, int fallback)
{
    sqlite3_stmt* st = nullptr;
    int v = fallback;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return v;
}

// The image's own tables (name, columns, root page) as far as its schema
// still reads; empty when it does not.
QList<Table> imageTables(const QString& path)
{
    QList<Table> out;
    sqlite3* db = nullptr;
    // The path becomes a URI, so characters such as ? or % in it must be escaped. immutable=1
    // makes SQLite open the file without locking and without looking for a journal.
    const QByteArray uri = "file:" + QFile::encodeName(path).toPercentEncoding("/") + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, rootpage FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr)
            == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                Table t;
                t.name = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                t.root = sqlite3_column_int64(st, 1);
                out << t;
            }
        sqlite3_finalize(st);
        // Columns are asked for table by table after the list is complete, so a table whose
        // definition no longer reads still keeps its name and root, with no columns.
        for (Table& t : out)
            t.columns = columnsOf(db, t.name);
    }
    sqlite3_close(db);
    return out;
}

// Binds one value at parameter i. SQLITE_TRANSIENT makes SQLite copy the bytes, so neither the row
// nor the swapped buffer has to outlive the call.
void bind(sqlite3_stmt* st, int i, const Value& v, int encoding)
{
    switch (v.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(st, i, v.i); break;
    case SQLITE_FLOAT: sqlite3_bind_double(st, i, v.d); break;
    case SQLITE_BLOB: sqlite3_bind_blob(st, i, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT); break;
    case SQLITE_TEXT:
        if (encoding == SQLITE_UTF8) {
            sqlite3_bind_text(st, i, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT);
        } else {
            QByteArray le = v.bytes;
            // Big-endian text has the bytes of each unit swapped, because sqlite3_bind_text16 is
            // given little-endian units here.
            if (encoding == SQLITE_UTF16BE)
                for (qsizetype k = 0; k + 1 < le.size(); k += 2)
                    std::swap(le[k], le[k + 1]);
            sqlite3_bind_text16(st, i, le.constData(), int(le.size()), SQLITE_TRANSIENT);
        }
        break;
    default: sqlite3_bind_null(st, i); break;
    }
}

} // namespace

SalvageCount salvagePages(const QString& damaged, const QString& target)
{
    SalvageCount count;
    sqlite3* to = nullptr;
    // Without the create flag a missing target is an error. SQLite may hand back a handle even
    // when opening fails, so that path closes it too.
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &to, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(to);
        return count;
    }
    // Each return from here on goes through done, which closes the target. An unreadable image
    // gives 0 rows; a transaction that cannot begin or commit gives -1.
    auto done = [&](qint64 rows) {
        sqlite3_close(to);
        count.rows = rows;
        return count;
    };

    // The tables to fill, with their columns.
    QList<Table> targets;
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(to, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1,
                               &st, nullptr)
            == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                targets << Table {QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), {}, 0};
        sqlite3_finalize(st);
        for (Table& t : targets)
            t.columns = columnsOf(to, t.name);
    }

    // The mapping belongs to this QFile, so file must live as long as img is read.
    QFile file(damaged);
    if (!file.open(QIODevice::ReadOnly))
        return done(0);
    Image img;
    img.size = file.size();
    img.data = img.size > 0 ? file.map(0, img.size) : nullptr;
    if (!img.data)
        return done(0);

    // The geometry: from the file header while it is sound, else the target's
    // (a document is made from the template and keeps its page size).
    img.pageSize = pragmaInt(to, "PRAGMA page_size", 4096);
    // The numbers 1, 2 and 3 are both SQLite's encoding constants and the values in the file
    // header, so either source can fill img.encoding.
    img.encoding = pragmaInt(to, "SELECT CASE encoding WHEN 'UTF-16le' THEN 2 WHEN 'UTF-16be' THEN 3 ELSE 1 END "
                                 "FROM pragma_encoding", SQLITE_UTF8);
    int reserved = 0;
    if (img.size >= 100 && db::looksLikeSqlite(QByteArray::fromRawData(reinterpret_cast<const char*>(img.data), 16))) {
        const quint32 size = be16(img.data + 16) == 1 ? 65536 : be16(img.data + 16);
        const int enc = int(be32(img.data + 56));
        // The header counts only as a whole: a power of two from 512 to 65536, at least 480 usable
        // bytes after the reserved ones, and a known encoding. If one test fails, none of its
        // values are used.
        if (size >= 512 && size <= 65536 && (size & (size - 1)) == 0 && img.data[20] <= size - 480 && enc >= 1 && enc <= 3) {
            img.headerSound = true;
            img.pageSize = int(size);
            reserved = img.data[20];
            img.encoding = enc;
        }
    }
    img.usable = img.pageSize - reserved;
    if (img.usable < 480)
        return done(0);
    // Integer division leaves out a cut-off last page, so page() never reaches past the mapping.
    img.pageCount = img.size / img.pageSize;

    // Pages that never hold rows: the free list and the schema's own tree.
    QSet<qint64> notRows;
    if (img.headerSound) {
        qint64 trunk = be32(img.data + 32);
        for (qint64 hops = 0; trunk != 0 && hops < img.pageCount; ++hops) {
            const uchar* p = img.page(trunk);
            if (!p || notRows.contains(trunk))
                break;
            notRows.insert(trunk);
            // A trunk page holds the next trunk, a count and then that many page numbers. The
            // count is capped at what fits, 1022 with 4096 usable bytes, so a damaged one cannot
            // read beyond the page.
            const quint32 n = std::min<quint32>(be32(p + 4), quint32(img.usable / 4 - 2));
            for (quint32 k = 0; k < n; ++k)
                notRows.insert(be32(p + 8 + 4 * k));
            trunk = be32(p);
        }
    }
    {
        std::vector<qint64> schemaLeaves;
        // Only the seen set matters here: it adds page 1 and the rest of the schema's tree to
        // notRows.
        walkTree(img, 1, 0, &notRows, &schemaLeaves);
    }

    // The image's tables, as far as its schema reads; each target table
    // takes its leaves from its own tree first.
    const QList<Table> own = imageTables(damaged);
    // Starts with the target's own columns for each table and replaces them where the image's
    // schema gives some, so tables the target lacks never get in.
    QHash<QByteArray, Table> source;   // target name -> the columns its records hold
    for (const Table& t : targets)
        source.insert(t.name, t);
    for (const Table& t : own)
        if (source.contains(t.name) && !t.columns.isEmpty())
            source[t.name] = t;

    std::vector<Row> rows;
    // A leaf whose records have more values than the table has columns is
    // another table's, reached through a damaged pointer: it stays free for
    // the table it belongs to.
    auto fits = [&](qint64 page, const Table& table) {
        // Fewer values than columns are accepted, since records written before a column was added
        // stay short. The call overwrites rows.
        return readLeaf(img, page, &rows)
            && std::none_of(rows.begin(), rows.end(),
                            [&](const Row& r) { return r.values.size() > std::size_t(table.columns.size()); });
    };
    std::map<QByteArray, std::vector<qint64>> leavesOf;
    QSet<qint64> claimed = notRows;
    for (const Table& t : own) {
        // Page 1 is the schema's root, and a root of 0 means the entry has no tree.
        if (!source.contains(t.name) || t.root < 2)
            continue;
        // seen starts afresh for each table, while claimed is shared. A leaf that two damaged
        // trees reach goes to the first one whose columns it fits.
        QSet<qint64> seen = notRows;
        std::vector<qint64> leaves;
        walkTree(img, t.root, 0, &seen, &leaves);
        for (qint64 leaf : leaves)
            if (!claimed.contains(leaf) && fits(leaf, source.value(t.name))) {
                claimed.insert(leaf);
                leavesOf[t.name].push_back(leaf);
            }
    }
    // Orphans: by the column count of their records.
    QHash<int, QByteArray> byColumns;
    // A column count that two tables share cannot tell whose an orphan is, so such orphans are
    // left out; leaves found through a root are not affected.
    QSet<int> ambiguous;
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        const int n = int(it->columns.size());
        if (byColumns.contains(n))
            ambiguous.insert(n);
        byColumns.insert(n, it.key());
    }
    std::map<QByteArray, std::vector<qint64>> orphansOf;
    for (qint64 n = 1; n <= img.pageCount; ++n) {
        if (claimed.contains(n) || !readLeaf(img, n, &rows) || rows.empty())
            continue;
        const int columns = int(rows.front().values.size());
        // Without a root to vouch for the page the test is stricter than fits: each record must
        // have exactly the table's column count.
        bool same = true;
        for (const Row& r : rows)
            same = same && int(r.values.size()) == columns;
        if (same && byColumns.contains(columns) && !ambiguous.contains(columns))
            orphansOf[byColumns.value(columns)].push_back(n);
    }

    // One transaction for all tables: if the commit fails, closing the connection rolls the rows
    // back.
    if (sqlite3_exec(to, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return done(-1);
    qint64 carried = 0;
    for (const Table& t : targets) {
        const Table& from = source.value(t.name);
        // Record position -> target column, for the names both have.
        std::vector<int> positions;
        QList<QByteArray> names;
        // With image columns a, x, b and target columns a, b the positions are 0 and 2, so values
        // follow their names even when the order differs.
        for (int k = 0; k < from.columns.size(); ++k)
            if (t.columns.contains(from.columns[k])) {
                positions.push_back(k);
                names << "\"" + QByteArray(from.columns[k]).replace("\"", "\"\"") + "\"";
            }
        if (names.isEmpty())
            continue;
        // One mark for the row id and one for each name: two names give ?,?,?.
        QByteArray marks = "?";
        for (qsizetype k = 0; k < names.size(); ++k)
            marks += ",?";
        const QByteArray sql = "INSERT OR IGNORE INTO \"" + QByteArray(t.name).replace("\"", "\"\"") + "\" (rowid,"
                               + names.join(',') + ") VALUES (" + marks + ")";
        sqlite3_stmt* insert = nullptr;
        // A table that refuses the statement, such as one without row ids, is skipped and the
        // others still get their rows.
        if (sqlite3_prepare_v2(to, sql.constData(), -1, &insert, nullptr) != SQLITE_OK) {
            sqlite3_finalize(insert);
            continue;
        }
        std::vector<qint64> pages = leavesOf[t.name];
        const std::vector<qint64>& orphans = orphansOf[t.name];
        // Orphans go last, so that on a row id clash the row from the table's own tree is already
        // there and the orphan's is ignored.
        pages.insert(pages.end(), orphans.begin(), orphans.end());
        for (qint64 page : pages) {
            if (!readLeaf(img, page, &rows))
                continue;
            ++count.leafPages;
            for (const Row& r : rows) {
                sqlite3_bind_int64(insert, 1, r.rowid);
                for (std::size_t k = 0; k < positions.size(); ++k) {
                    const std::size_t at = std::size_t(positions[k]);
                    // Parameter 1 is the row id, so names start at 2. A record too short for a
                    // column binds NULL; as each parameter is bound anew for each row, no old
                    // value stays behind.
                    bind(insert, int(k) + 2, at < r.values.size() ? r.values[at] : Value(), img.encoding);
                }
                // An ignored insert also ends with SQLITE_DONE, so the change count decides
                // whether the row was really written.
                if (sqlite3_step(insert) == SQLITE_DONE && sqlite3_changes(to) > 0)
                    ++carried;
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(insert);
    }
    if (sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return done(-1);
    return done(carried);
}

} // namespace docshelf
