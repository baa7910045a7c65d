#include "platform/db/connection.h"

#include "platform/db/connectionimpl.h"
#include "platform/db/jetfunctions.h"
#include "platform/db/jetvalue.h"
#include "platform/text/clock.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <mutex>

namespace db {

// ---------------------------------------------------------------- values

QVariant columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT: {
        // Qt's UTF-8 decoder is much faster than having SQLite translate the
        // text to UTF-16 (a packed capacity table is 100,000 characters).
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const int bytes = sqlite3_column_bytes(st, i);
        return QVariant(QString::fromUtf8(p, bytes));
    }
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default: return QVariant();
    }
}

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "texts kept as bytes are UTF-16LE");

void bindValue(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int64(st, i, v.toBool() ? -1 : 0); return;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        sqlite3_bind_int64(st, i, v.toLongLong());
        return;
    case QMetaType::Double: case QMetaType::Float: sqlite3_bind_double(st, i, v.toDouble()); return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: case QMetaType::QDate: {
        const QString s = value::isoText(*value::toDate(v));
        sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString s = v.toString();
        // SQLite keeps text as UTF-8 and would replace lone surrogates and
        // U+FFFE/U+FFFF. Writes refuse such a text (value::storableText); one
        // bound into a look-up goes as its UTF-16LE bytes, the form files
        // written before kept it in, which its column reads back as text.
        bool exact = true;
        for (qsizetype k = 0; k < s.size() && exact; ++k) {
            const char16_t u = s[k].unicode();
            if (u >= 0xFFFE)
                exact = false;
            else if (QChar::isHighSurrogate(u))
                exact = k + 1 < s.size() && QChar::isLowSurrogate(s[k + 1].unicode()) && (++k, true);
            else if (QChar::isLowSurrogate(u))
                exact = false;
        }
        if (exact) {
            sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        } else {
            QByteArray b(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
            sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
    }
    }
}

// ---------------------------------------------------------------- impl

namespace {

int authorize(void* user, int action, const char* a1, const char*, const char*, const char*)
{
    auto* c = static_cast<ConnectionImpl*>(user);
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
        return c->internal ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        if (a1 && (qstricmp(a1, "load_extension") == 0 || qstricmp(a1, "readfile") == 0
                   || qstricmp(a1, "writefile") == 0))
            return SQLITE_DENY;
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

QString sqliteMessage(sqlite3* db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(); }

// A killed writer's journal that cannot be rolled back.
Error hotJournalError(const QString& path, const QString& msg)
{
    return Error::make(err::HotJournal, QStringLiteral("数据库 '%1' 在写入时中断，留下的日志不能回滚。").arg(path), msg);
}

// velk_keys(rowid): each key into the connection's key sink (nothing while
// none is set); its result is the number of keys.
void keysStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* c = static_cast<ConnectionImpl*>(sqlite3_user_data(ctx));
    if (c->keySink)
        c->keySink->push_back(sqlite3_value_int64(argv[0]));
    if (auto* n = static_cast<sqlite3_int64*>(sqlite3_aggregate_context(ctx, sizeof(sqlite3_int64))))
        ++*n;
}

void keysFinal(sqlite3_context* ctx)
{
    auto* n = static_cast<sqlite3_int64*>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_result_int64(ctx, n ? *n : 0);
}

constexpr int kCacheLimit = 64;
constexpr int kTranslationLimit = 256;
// Bytes of the file's head mapped into memory (the header and the first pages).
constexpr int kHeadMapBytes = 64 * 1024;
// Bytes of a file mapped whole.
constexpr qint64 kWholeMapBytes = qint64(256) * 1024 * 1024;
// Pages a key reader keeps in its cache.
constexpr int kReaderCachePages = 32;

} // namespace

// What the tables of a schema look like to the translator, and the
// statements translated for it. The tables' column lists follow from their
// definitions alone, so a database whose tables have the very same
// definitions (in the same order) has the same catalog and translations.
struct SharedSchema {
    explicit SharedSchema(jet::Catalog c) : catalog(std::move(c)) {}
    const jet::Catalog catalog;
    std::mutex mutex;
    QHash<QString, ConnectionImpl::KeptTranslation> translations;
};

namespace {

constexpr int kSharedSchemaLimit = 16;

struct SharedSchemas {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<SharedSchema>> byDefinition;
};

SharedSchemas& sharedSchemas()
{
    static auto* schemas = new SharedSchemas;   // connections on threads may outlive the statics
    return *schemas;
}

std::shared_ptr<SharedSchema> findSharedSchema(const QString& definition)
{
    SharedSchemas& all = sharedSchemas();
    const std::lock_guard<std::mutex> lock(all.mutex);
    return all.byDefinition.value(definition);
}

std::shared_ptr<SharedSchema> keepSharedSchema(const QString& definition, const jet::Catalog& catalog)
{
    SharedSchemas& all = sharedSchemas();
    const std::lock_guard<std::mutex> lock(all.mutex);
    if (auto known = all.byDefinition.value(definition))
        return known;
    if (all.byDefinition.size() >= kSharedSchemaLimit)
        all.byDefinition.clear();
    auto made = std::make_shared<SharedSchema>(catalog);
    all.byDefinition.insert(definition, made);
    return made;
}

} // namespace

ConnectionImpl::~ConnectionImpl() { close(); }

void ConnectionImpl::noteKeyCount(const QString& sql, qint64 n)
{
    if (m_keyCounts.size() >= kCacheLimit && !m_keyCounts.contains(sql))
        m_keyCounts.clear();
    m_keyCounts.insert(sql, n);
}

void ConnectionImpl::clearCache()
{
    for (auto* st : std::as_const(m_cache))
        sqlite3_finalize(st);
    m_cache.clear();
}

void ConnectionImpl::close()
{
    m_spareReader.reset();
    clearCache();
    m_translations.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_schemaVersion = -1;
    m_catalog = {};
    m_shared.reset();
    savepointDepth = 0;
}

Status ConnectionImpl::failIfClosed() const
{
    if (!m_db)
        return Status::failure(err::ObjectClosed);
    return {};
}

void ConnectionImpl::setBusyTimeout(int ms) { m_busyMs = ms; }

// Whether a write of ours meets the lock: the connection holds the file for
// writing, or a statement that writes is running (it waits to begin its
// write, perhaps behind another program's write that waits for our reads).
bool ConnectionImpl::writing() const
{
    if (sqlite3_txn_state(m_db, "main") == SQLITE_TXN_WRITE)
        return true;
    for (sqlite3_stmt* st = sqlite3_next_stmt(m_db, nullptr); st; st = sqlite3_next_stmt(m_db, st))
        if (sqlite3_stmt_busy(st) && !sqlite3_stmt_readonly(st))
            return true;
    return false;
}

// A write of ours first waits for the key reads of our own record sets to
// end (the time a set that read every key at opening took to open), which
// does not count against the timeout. Then it waits with the owner's wait,
// or as sqlite3_busy_timeout does (the same steps) for at most the
// connection's busy timeout; for at most the limit set for the present
// statements while there is one.
int ConnectionImpl::busyHandler(void* self, int count)
{
    auto* c = static_cast<ConnectionImpl*>(self);
    if (count == 0)
        c->m_busyCalls = 0;
    if (!c->m_backgroundReads.empty() && c->writing()) {
        bool held = false;
        for (BackgroundRead* r : c->m_backgroundReads)
            held = r->waitEnd() || held;
        if (held) {
            ++c->m_busyCalls;
            return 1;
        }
    }
    const int n = count - c->m_busyCalls;
    if (c->m_busyWait && c->m_waitLimitMs < 0)
        return c->m_busyWait(n) ? 1 : 0;
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static constexpr int kTotals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    constexpr int kSteps = int(std::size(kDelays));
    const int timeout = c->m_waitLimitMs >= 0 ? std::min(c->m_waitLimitMs, c->m_busyMs) : c->m_busyMs;
    int delay = n < kSteps ? kDelays[n] : kDelays[kSteps - 1];
    const int prior = n < kSteps ? kTotals[n] : kTotals[kSteps - 1] + (n - (kSteps - 1)) * kDelays[kSteps - 1];
    if (prior + delay > timeout) {
        delay = timeout - prior;
        if (delay <= 0)
            return 0;
    }
    sqlite3_sleep(delay);
    return 1;
}

void ConnectionImpl::addBackgroundRead(BackgroundRead* r) { m_backgroundReads.push_back(r); }

void ConnectionImpl::removeBackgroundRead(BackgroundRead* r)
{
    m_backgroundReads.erase(std::remove(m_backgroundReads.begin(), m_backgroundReads.end(), r), m_backgroundReads.end());
}

void ConnectionImpl::setBusyWait(BusyWait wait) { m_busyWait = std::move(wait); }

Status ConnectionImpl::open(const QString& path, Connection::Mode mode, bool rolledBack)
{
    if (m_db)
        return Status::failure(err::ObjectOpen);
    const bool memory = path == QLatin1String(":memory:");
    if (mode != Connection::Mode::Create && !memory && !QFileInfo::exists(path))
        return Error::make(err::UnspecifiedError, QStringLiteral("找不到文件 '%1'。").arg(path), {});
    int flags = SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
    switch (mode) {
    case Connection::Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Connection::Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Connection::Mode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    sqlite3* db = nullptr;
    const QByteArray file = memory ? QByteArray(":memory:") : QFileInfo(path).absoluteFilePath().toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = sqliteMessage(db);
        sqlite3_close_v2(db);
        return Error::make(err::UnspecifiedError, QStringLiteral("不能打开文件 '%1'。").arg(path), msg);
    }
    m_db = db;
    m_path = path;
    m_readOnly = mode == Connection::Mode::ReadOnly;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, busyHandler, this);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_set_authorizer(db, authorize, this);
    registerJetFunctions(db);
    sqlite3_create_function_v2(db, "velk_keys", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, this, nullptr, keysStep, keysFinal,
                               nullptr);

    // The first pages of the file mapped into memory: the change counter
    // that tells whether rows read earlier still hold (contentStamp) is then
    // read from the page cache without a system call. Only the head of the
    // file: the table's pages are read as before.
    (void)asInternal(*this, [&] { return execInternal(QStringLiteral("PRAGMA mmap_size = %1").arg(kHeadMapBytes)); });
    m_mappedWhole = false;

    // The file must be a database; never WAL, so the file is a whole image
    // whenever no transaction is open.
    Status st = asInternal(*this, [&] { return execInternal(QStringLiteral("SELECT count(*) FROM sqlite_master")); });
    if (!st && m_readOnly && sqlite3_extended_errcode(m_db) == SQLITE_READONLY_ROLLBACK) {
        // A writer was killed mid-transaction and left its journal: a
        // read-only handle cannot roll it back, so a short read-write open
        // does, and the file is read as the writer's last commit left it.
        // Once: a journal that is there again is not rolled back by trying on.
        const QString msg = sqliteMessage(m_db);
        close();
        if (rolledBack)
            return hotJournalError(path, msg);
        if (auto rolled = rollBackHotJournal(path); !rolled)
            return rolled;
        return open(path, mode, true);
    }
    if (!st) {
        const bool notDb = st.number() == err::UnrecognizedFormat;
        close();
        if (notDb)
            return Error::make(err::UnrecognizedFormat, QStringLiteral("不可识别的数据库格式 '%1'。").arg(path), {});
        return st;
    }
    if (!m_readOnly) {
        st = asInternal(*this, [&] { return execInternal(QStringLiteral("PRAGMA journal_mode=DELETE")); });
        if (!st) {
            close();
            return st;
        }
    }
    return {};
}

std::optional<DataVersion> dataVersion(const Connection& conn)
{
    return conn.impl() ? conn.impl()->contentStamp() : std::nullopt;
}

std::unique_ptr<ConnectionImpl> ConnectionImpl::takeReader()
{
    if (!m_db || m_path.isEmpty() || m_path == QLatin1String(":memory:"))
        return nullptr;
    if (m_spareReader) {
        m_spareReader->m_busyWait = m_busyWait;
        m_spareReader->setBusyTimeout(m_busyMs);
        return std::move(m_spareReader);
    }
    auto reader = std::make_unique<ConnectionImpl>();
    reader->m_busyMs = m_busyMs;
    reader->m_busyWait = m_busyWait;
    if (!reader->open(m_path, m_readOnly ? Connection::Mode::ReadOnly : Connection::Mode::ReadWrite))
        return nullptr;
    // The reader scans the keys of a view inside a read of its own. What it
    // does not map it reads through a few buffers used again and again: a
    // cache of the usual size took a fresh buffer for each page.
    (void)asInternal(*reader, [&] { return reader->execInternal(QStringLiteral("PRAGMA cache_size = %1").arg(kReaderCachePages)); });
    return reader;
}

void ConnectionImpl::mapWhole(bool whole)
{
    if (m_mappedWhole == whole)
        return;
    const qint64 bytes = whole ? kWholeMapBytes : kHeadMapBytes;
    if (asInternal(*this, [&] { return execInternal(QStringLiteral("PRAGMA mmap_size = %1").arg(bytes)); }))
        m_mappedWhole = whole;
}

void ConnectionImpl::giveBackReader(std::unique_ptr<ConnectionImpl> reader)
{
    if (!m_db || !reader || !reader->isOpen() || !sqlite3_get_autocommit(reader->db()) || reader->m_path != m_path)
        return;
    m_spareReader = std::move(reader);
}

Error ConnectionImpl::lastError(int rc, const QString& sql) const
{
    const QString msg = sqliteMessage(m_db);
    int number = 0;
    QString description;
    if (parseFunctionError(msg, &number, &description))
        return Error::make(number, description, {});
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error::make(err::UnspecifiedError, lockedDescription(), msg);
    case SQLITE_READONLY:
        return Error::make(err::UnspecifiedError, QStringLiteral("操作必须使用一个可更新的查询。"), msg);
    case SQLITE_CONSTRAINT:
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return Error::make(err::UnspecifiedError,
                               QStringLiteral("由于将在索引、主关键字、或关系中创建重复的值，请求对表的改变没有成功。"), msg);
        return Error::make(err::UnspecifiedError, QStringLiteral("字段不能包含 Null 值或违反了约束。"), msg);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Error::make(err::UnrecognizedFormat, QStringLiteral("不可识别的数据库格式 '%1'。").arg(m_path), msg);
    case SQLITE_AUTH:
        return Error::make(err::Unsupported, QStringLiteral("不允许的操作：只能访问当前数据库。"), sql);
    case SQLITE_ERROR:
        if (msg.startsWith(QLatin1String("no such table: ")))
            return Error::make(err::TableNotFound,
                               QStringLiteral("数据库引擎找不到输入表或查询 '%1'。 确定它是否存在，以及它的名称的拼写是否正确。")
                                   .arg(msg.mid(15)),
                               msg);
        if (msg.startsWith(QLatin1String("no such function: ")))
            return Error::make(err::SyntaxError, QStringLiteral("表达式中 '%1' 函数未定义。").arg(msg.mid(18)),
                               msg + QStringLiteral(" — ") + sql);
        if (msg.startsWith(QLatin1String("no such column")))
            return Error::make(err::MissingParameter, msg);
        if (msg.contains(QLatin1String("already exists")))
            return Error::make(err::SyntaxError, QStringLiteral("表已存在。"), msg);
        return Error::make(err::SyntaxError, QStringLiteral("语法错误。"), msg + QStringLiteral(" — ") + sql);
    default:
        return Error::make(err::UnspecifiedError, QStringLiteral("未指定的错误"), msg);
    }
}

Result<sqlite3_stmt*> ConnectionImpl::prepare(const QString& sql)
{
    if (auto st = failIfClosed(); !st)
        return st.error();
    if (auto it = m_cache.constFind(sql); it != m_cache.constEnd())
        return it.value();
    sqlite3_stmt* st = nullptr;
    const void* tail = nullptr;
    const int rc = sqlite3_prepare16_v3(m_db, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT, &st, &tail);
    if (rc != SQLITE_OK) {
        Error e = lastError(rc, sql);
        sqlite3_finalize(st);
        return e;
    }
    if (!st)
        return Error::make(err::SyntaxError, QStringLiteral("语法错误。"), sql);
    // Exactly one statement: anything after it but blanks is refused.
    const auto* rest = static_cast<const char16_t*>(tail);
    const auto* end = reinterpret_cast<const char16_t*>(sql.utf16()) + sql.size();
    for (; rest && rest < end; ++rest)
        if (!QChar(*rest).isSpace() && *rest != u';') {
            sqlite3_finalize(st);
            return Error::make(err::SyntaxError, QStringLiteral("在 SQL 语句结尾之后找到字符。"), sql);
        }
    if (m_cache.size() >= kCacheLimit)
        clearCache();
    m_cache.insert(sql, st);
    return st;
}

// Read through SQLite's own file: from the mapping of the file's head when
// there is one (no system call), otherwise by one read of the file.
std::optional<ConnectionImpl::ContentStamp> ConnectionImpl::contentStamp() const
{
    if (!m_db)
        return std::nullopt;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return std::nullopt;
    unsigned char b[4];
    if (file->pMethods->xRead(file, b, 4, 24) != SQLITE_OK)
        return std::nullopt;
    ContentStamp stamp;
    stamp.fileCounter = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
    stamp.ownChanges = sqlite3_total_changes64(m_db);
    stamp.rollbacks = m_rollbacks;
    return stamp;
}

qint64 ConnectionImpl::pagesWritten() const
{
    int current = 0, highest = 0;
    if (!m_db || sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 0) != SQLITE_OK)
        return -1;
    return current;
}

Status ConnectionImpl::execInternal(const QString& sql)
{
    if (sql.startsWith(QLatin1String("ROLLBACK")))
        ++m_rollbacks;
    auto p = prepare(sql);
    if (!p)
        return p.error();
    int rc;
    {
        StatementGuard g(p.value());
        while ((rc = sqlite3_step(g.get())) == SQLITE_ROW) {
        }
    }
    if (rc != SQLITE_DONE)
        return lastError(rc, sql);
    return {};
}

std::optional<int> ConnectionImpl::readSchemaVersion()
{
    std::optional<int> version;
    asInternal(*this, [&] {
        if (auto p = prepare(QStringLiteral("PRAGMA schema_version")); p) {
            StatementGuard g(p.value());
            if (const int rc = sqlite3_step(g.get()); rc == SQLITE_ROW)
                version = sqlite3_column_int(g.get(), 0);
            else
                m_catalogFailure = lastError(rc, QStringLiteral("PRAGMA schema_version"));
        } else {
            m_catalogFailure = p.error();
        }
        return 0;
    });
    return version;
}

std::optional<ConnectionImpl::CatalogRead> ConnectionImpl::readCatalog()
{
    CatalogRead read;
    QStringList names;
    // The tables' definitions, in order: the key of a catalog read before.
    QString definition;
    const QString master = QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                          "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
    auto p = prepare(master);
    if (!p) {
        m_catalogFailure = p.error();
        return std::nullopt;
    }
    {
        StatementGuard g(p.value());
        int rc;
        while ((rc = sqlite3_step(g.get())) == SQLITE_ROW) {
            names << columnValue(g.get(), 0).toString();
            definition += names.last() + QChar(0) + columnValue(g.get(), 1).toString() + QChar(0);
        }
        if (rc != SQLITE_DONE) {
            m_catalogFailure = lastError(rc, master);
            return std::nullopt;
        }
    }
    if (auto known = findSharedSchema(definition)) {
        read.catalog = known->catalog;
        read.shared = std::move(known);
        return read;
    }
    for (const QString& n : names) {
        TableInfo t;
        t.name = n;
        const bool whole = asInternal(*this, [&] {
            QString q = n;
            q.replace(u'"', QStringLiteral("\"\""));
            const QString sql = QStringLiteral("PRAGMA table_info(\"%1\")").arg(q);
            auto info = prepare(sql);
            if (!info) {
                m_catalogFailure = info.error();
                return false;
            }
            StatementGuard g(info.value());
            int rc;
            while ((rc = sqlite3_step(g.get())) == SQLITE_ROW) {
                ColumnInfo c = columnFromDeclaredType(columnValue(g.get(), 1).toString(), columnValue(g.get(), 2).toString());
                c.primaryKey = sqlite3_column_int(g.get(), 5) > 0 && c.kind == ColumnKind::Integer;
                t.columns << c;
            }
            if (rc != SQLITE_DONE)
                m_catalogFailure = lastError(rc, sql);
            return rc == SQLITE_DONE;
        });
        if (!whole)
            return std::nullopt;
        read.catalog.tables << t;
    }
    read.shared = keepSharedSchema(definition, read.catalog);
    return read;
}

const jet::Catalog& ConnectionImpl::catalog()
{
    if (!m_db)
        return m_catalog;
    m_catalogFailure.reset();
    // The schema is read in several statements, each a read of the file of
    // its own: another program may take the file or change the schema in
    // between. A schema read in part (a table missing, a table without its
    // columns) is never kept, nor one that changed while it was read: the
    // version stays the one of the schema kept, so the next statement reads
    // it again. A schema that cannot be read (another process holds the file
    // locked) is no empty schema either: the tables known before stay, and
    // the statement being translated fails for the lock, not for a missing
    // table.
    constexpr int kTries = 3;
    for (int i = 0; i < kTries; ++i) {
        const std::optional<int> version = readSchemaVersion();
        if (!version)
            return m_catalog;
        if (*version == m_schemaVersion && *version >= 0)
            return m_catalog;
        std::optional<CatalogRead> read = readCatalog();
        if (!read)
            return m_catalog;
        const std::optional<int> after = readSchemaVersion();
        if (!after)
            return m_catalog;
        m_catalog = std::move(read->catalog);
        m_shared = std::move(read->shared);
        m_translations.clear();
        // Changed meanwhile: taken for now, and read again.
        m_schemaVersion = *after == *version ? *version : -1;
        if (m_schemaVersion >= 0)
            return m_catalog;
    }
    return m_catalog;
}

Result<jet::Translation> ConnectionImpl::translate(const QString& jetSql)
{
    if (auto st = failIfClosed(); !st)
        return st.error();
    const jet::Catalog& cat = catalog();
    if (m_catalogFailure)
        return *std::exchange(m_catalogFailure, std::nullopt);
    auto year = [] { return text::clock::now().date().year(); };
    auto keepHere = [&](const KeptTranslation& kept) {
        if (m_translations.size() >= kTranslationLimit)
            m_translations.clear();
        m_translations.insert(jetSql, kept);
    };
    if (auto it = m_translations.constFind(jetSql); it != m_translations.constEnd())
        if (!it->tr.literalDates || it->year == year())
            return it->tr;
    if (m_shared) {
        std::optional<KeptTranslation> kept;
        {
            const std::lock_guard<std::mutex> lock(m_shared->mutex);
            if (auto it = m_shared->translations.constFind(jetSql); it != m_shared->translations.constEnd())
                kept = *it;
        }
        if (kept && (!kept->tr.literalDates || kept->year == year())) {
            keepHere(*kept);
            return kept->tr;
        }
    }
    auto tr = jet::translate(jetSql, cat);
    if (tr) {
        const KeptTranslation kept {tr.value(), tr->literalDates ? year() : 0};
        keepHere(kept);
        if (m_shared) {
            const std::lock_guard<std::mutex> lock(m_shared->mutex);
            if (m_shared->translations.size() >= kTranslationLimit)
                m_shared->translations.clear();
            m_shared->translations.insert(jetSql, kept);
        }
    }
    return tr;
}

Result<qint64> ConnectionImpl::run(const jet::Translation& tr, const Params& params)
{
    if (params.size() < tr.parameterCount)
        return Error::make(err::MissingParameter, QStringLiteral("%1 个参数，只给了 %2 个").arg(tr.parameterCount).arg(params.size()));
    // A text SQLite would keep as other characters, written or sought, is
    // refused before anything runs.
    if (auto st = value::storableText(tr.sql); !st)
        return st.error();
    for (const QVariant& v : params)
        if (auto st = value::storableText(v); !st)
            return st.error();
    const bool wrap = !tr.prelude.isEmpty();
    const QString sp = QStringLiteral("jet_stmt%1").arg(savepointDepth);
    if (wrap) {
        if (auto st = execInternal(QStringLiteral("SAVEPOINT ") + sp); !st)
            return st.error();
        ++savepointDepth;
    }
    auto finish = [&](Status st) -> Status {
        if (!wrap)
            return st;
        --savepointDepth;
        if (!st)
            (void)execInternal(QStringLiteral("ROLLBACK TO ") + sp);
        (void)execInternal(QStringLiteral("RELEASE ") + sp);
        return st;
    };
    for (const QString& pre : tr.prelude) {
        if (auto st = execInternal(pre); !st)
            return finish(st).error();
    }
    auto p = prepare(tr.sql);
    if (!p)
        return finish(p.error()).error();
    qint64 changes = 0;
    std::optional<Error> failed;
    {
        StatementGuard g(p.value());
        for (int i = 0; i < params.size(); ++i)
            bindValue(g.get(), i + 1, params[i]);
        int rc;
        while ((rc = sqlite3_step(g.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            failed = lastError(rc, tr.sql);
        else if (tr.kind != jet::StatementKind::Select)
            changes = sqlite3_changes64(m_db);
    }
    if (failed)
        return finish(*failed).error();
    if (auto st = finish({}); !st)
        return st.error();
    return changes;
}

// ---------------------------------------------------------------- Connection

Connection::Connection() : m_impl(std::make_shared<ConnectionImpl>()) {}
Connection::~Connection() = default;
Connection::Connection(const Connection&) = default;
Connection& Connection::operator=(const Connection&) = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

Status Connection::open(const QString& path, Mode mode)
{
    if (!m_impl)
        m_impl = std::make_shared<ConnectionImpl>();
    return m_impl->open(path, mode);
}

void Connection::close()
{
    if (m_impl)
        m_impl->close();
}

bool Connection::isOpen() const { return m_impl && m_impl->isOpen(); }
QString Connection::path() const { return m_impl ? m_impl->path() : QString(); }
bool Connection::readOnly() const { return m_impl && m_impl->readOnly(); }

void Connection::mapForScanning()
{
    if (m_impl && m_impl->isOpen())
        m_impl->mapWhole(true);
}
sqlite3* Connection::handle() const { return m_impl ? m_impl->db() : nullptr; }
void Connection::setBusyTimeout(int ms) { m_impl->setBusyTimeout(ms); }
int Connection::busyTimeout() const { return m_impl->busyTimeout(); }

Result<qint64> Connection::execute(const QString& jetSql, const Params& params)
{
    auto tr = m_impl->translate(jetSql);
    if (!tr)
        return tr.error();
    return m_impl->run(tr.value(), params);
}

Result<QVariant> Connection::scalar(const QString& jetSql, const Params& params)
{
    auto tr = m_impl->translate(jetSql);
    if (!tr)
        return tr.error();
    if (tr->kind != jet::StatementKind::Select)
        return Error::make(err::NotAllowedInContext);
    auto p = m_impl->prepare(tr->sql);
    if (!p)
        return p.error();
    StatementGuard g(p.value());
    for (int i = 0; i < params.size(); ++i)
        bindValue(g.get(), i + 1, params[i]);
    const int rc = sqlite3_step(g.get());
    if (rc == SQLITE_DONE)
        return QVariant();
    if (rc != SQLITE_ROW)
        return m_impl->lastError(rc, tr->sql);
    const QVariant v = columnValue(g.get(), 0);
    if (!tr->columns.isEmpty() && tr->columns[0].known)
        return value::fromColumn(tr->columns[0].kind, v);
    return v;
}

Status Connection::beginTransaction()
{
    if (auto st = m_impl->failIfClosed(); !st)
        return st;
    return m_impl->execInternal(QStringLiteral("BEGIN"));
}

Status Connection::commit()
{
    if (auto st = m_impl->failIfClosed(); !st)
        return st;
    return m_impl->execInternal(QStringLiteral("COMMIT"));
}

Status Connection::rollback()
{
    if (auto st = m_impl->failIfClosed(); !st)
        return st;
    return m_impl->execInternal(QStringLiteral("ROLLBACK"));
}

bool Connection::inTransaction() const { return isOpen() && !sqlite3_get_autocommit(m_impl->db()); }

Status Connection::compact()
{
    if (auto st = m_impl->failIfClosed(); !st)
        return st;
    if (inTransaction())
        return Status::failure(err::NotAllowedInContext);
    return asInternal(*m_impl, [&] { return m_impl->execInternal(QStringLiteral("VACUUM")); });
}

Status Connection::checkIntegrity()
{
    if (auto st = m_impl->failIfClosed(); !st)
        return st;
    return asInternal(*m_impl, [&]() -> Status {
        auto p = m_impl->prepare(QStringLiteral("PRAGMA quick_check"));
        if (!p)
            return p.error();
        StatementGuard g(p.value());
        const int rc = sqlite3_step(g.get());
        if (rc != SQLITE_ROW)
            return m_impl->lastError(rc, QStringLiteral("PRAGMA quick_check"));
        const QString r = columnValue(g.get(), 0).toString();
        if (r != QLatin1String("ok"))
            return Error::make(err::UnrecognizedFormat, QStringLiteral("数据库已损坏。"), r);
        return {};
    });
}

std::optional<TableInfo> Connection::table(const QString& name) const
{
    if (!isOpen())
        return std::nullopt;
    if (const TableInfo* t = m_impl->catalog().find(name))
        return *t;
    return std::nullopt;
}

QStringList Connection::tableNames() const
{
    QStringList out;
    if (!isOpen())
        return out;
    for (const auto& t : m_impl->catalog().tables)
        out << t.name;
    return out;
}

Result<QString> Connection::translate(const QString& jetSql) const
{
    auto tr = m_impl->translate(jetSql);
    if (!tr)
        return tr.error();
    QStringList all = tr->prelude;
    all << tr->sql;
    return all.join(QStringLiteral(";\n"));
}

// ---------------------------------------------------------------- files

Status compactDatabase(const QString& source, const QString& target, bool flushTarget)
{
    if (QFileInfo::exists(target))
        return Error::make(err::UnspecifiedError, QStringLiteral("数据库 '%1' 已存在。").arg(target), {});
    Connection c;
    if (auto st = c.open(source, Connection::Mode::ReadOnly); !st)
        return st;
    QString t = QFileInfo(target).absoluteFilePath();
    t.replace(u'\'', QStringLiteral("''"));
    return asInternal(*c.impl(), [&] {
        if (!flushTarget)
            (void)c.impl()->execInternal(QStringLiteral("PRAGMA synchronous = OFF"));
        return c.impl()->execInternal(QStringLiteral("VACUUM INTO '%1'").arg(t));
    });
}

Status rollBackHotJournal(const QString& path)
{
    // SQLite decides under the file's own locks whether the journal is hot
    // (no live writer holds it) and rolls it back on the first read.
    sqlite3* db = nullptr;
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    sqlite3_close_v2(db);
    if (rc == SQLITE_OK)
        return {};
    if ((rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT)
        return Error::make(err::UnrecognizedFormat, QStringLiteral("不可识别的数据库格式 '%1'。").arg(path), msg);
    return hotJournalError(path, msg);
}

bool hotJournalLeft(const Connection& conn)
{
    return conn.isOpen() && conn.readOnly() && sqlite3_extended_errcode(conn.handle()) == SQLITE_READONLY_ROLLBACK;
}

Status repairDatabase(const QString& path)
{
    Connection c;
    if (auto st = c.open(path, Connection::Mode::ReadWrite); !st)
        return st;
    if (auto st = c.checkIntegrity(); !st)
        return st;
    return c.compact();
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& conn) : m_conn(conn), m_status(conn.beginTransaction()) {}

Transaction::~Transaction()
{
    if (!m_done && m_status)
        (void)m_conn.rollback();
}

Status Transaction::commit()
{
    if (!m_status)
        return m_status;
    m_done = true;
    return m_conn.commit();
}

} // namespace db
