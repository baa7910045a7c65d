#include "platform/db/recordset.h"

#include "platform/db/connectionimpl.h"
#include "platform/db/errordetail.h"
#include "platform/db/jetvalue.h"
#include "platform/db/rowstate.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <limits>
#include <map>
#include <vector>

namespace db {

namespace {

// A text read for showing is cut when it is longer than this many bytes (a
// remark of 100 KB in each row of a grid's window would otherwise be read
// whole for cells that show the start of one line), to its first
// kShownTextChars characters, which any UTF-8 of kShownTextBytes holds.
constexpr int kShownTextChars = 4096;
constexpr qsizetype kShownTextBytes = 4 * kShownTextChars;

// The bytes of the first kShownTextChars characters (UTF-16 units) of the
// UTF-8 at p, which holds kShownTextBytes bytes: ending before a pair that
// would be cut. -1 when those bytes are not all well-formed UTF-8 (the
// decoder then puts replacement characters of its own in).
qsizetype shownStartBytes(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    qsizetype at = 0;
    int units = 0;
    while (units < kShownTextChars) {
        const unsigned char b = u[at];
        int length = 1;
        unsigned char low = 0x80, high = 0xBF;   // the bounds of the second byte
        if (b < 0x80)
            length = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            length = 2;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3, low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
        else if (b >= 0xF0 && b <= 0xF4)
            length = 4, low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
        else
            return -1;
        if (at + length > kShownTextBytes)
            return -1;
        for (int k = 1; k < length; ++k)
            if (u[at + k] < (k == 1 ? low : 0x80) || u[at + k] > (k == 1 ? high : 0xBF))
                return -1;
        const int adds = length == 4 ? 2 : 1;
        if (units + adds > kShownTextChars)
            break;
        units += adds;
        at += length;
    }
    return at;
}

// The start of a text of more than kShownTextBytes bytes of UTF-8 (p holds
// at least that many): its first kShownTextChars characters, never half a
// surrogate pair, in no more room than they take.
QString shownStart(const char* p)
{
    // Well-formed, only the bytes of the characters kept are decoded.
    if (const qsizetype bytes = shownStartBytes(p); bytes >= 0)
        return QString::fromUtf8(p, bytes);
    QString text = QString::fromUtf8(p, kShownTextBytes);
    qsizetype keep = std::min<qsizetype>(text.size(), kShownTextChars);
    if (keep > 0 && keep < text.size() && text.at(keep - 1).isHighSurrogate())
        --keep;
    text.truncate(keep);
    text.squeeze();
    return text;
}

QVariant shownColumnValue(sqlite3_stmt* st, int i)
{
    if (sqlite3_column_type(st, i) != SQLITE_TEXT || sqlite3_column_bytes(st, i) <= kShownTextBytes)
        return columnValue(st, i);
    return QVariant(shownStart(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
}

// Incremental reads of the long texts of one statement's rows, closed with it.
class TextStarts {
public:
    explicit TextStarts(int columns) : m_blobs(size_t(columns), nullptr) {}
    ~TextStarts()
    {
        for (sqlite3_blob* b : m_blobs)
            sqlite3_blob_close(b);
    }
    TextStarts(const TextStarts&) = delete;
    TextStarts& operator=(const TextStarts&) = delete;

    // The text stored in column of the row key as shownColumnValue gives
    // it, reading no more of it than that; nullopt when it cannot be read so.
    std::optional<QString> read(sqlite3* db, int slot, const QByteArray& table, const QByteArray& column, qint64 key)
    {
        sqlite3_blob*& b = m_blobs[size_t(slot)];
        const int rc = b ? sqlite3_blob_reopen(b, key)
                         : sqlite3_blob_open(db, "main", table.constData(), column.constData(), key, 0, &b);
        if (rc != SQLITE_OK)
            return std::nullopt;
        const int bytes = sqlite3_blob_bytes(b);
        const int take = int(std::min<qsizetype>(bytes, kShownTextBytes));
        m_start.resize(take);
        if (take > 0 && sqlite3_blob_read(b, m_start.data(), take, 0) != SQLITE_OK)
            return std::nullopt;
        return bytes > kShownTextBytes ? shownStart(m_start.constData()) : QString::fromUtf8(m_start.constData(), bytes);
    }

private:
    std::vector<sqlite3_blob*> m_blobs;
    QByteArray m_start;
};

QString quoteName(const QString& n)
{
    QString q = n;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Where each key stands in the set. Rowids are mostly dense from 1, so the
// usual set is a plain array indexed by key (built in one pass, looked up
// without hashing); keys outside that range (zero, negative or far off, and
// the stand-in keys of new rows) go to a hash beside it.
class KeyPositions {
public:
    void build(const std::vector<qint64>& keys)
    {
        m_dense.clear();
        m_other.clear();
        qint64 top = 0;
        for (qint64 k : keys)
            if (k > top && k <= kDenseSlack + 4 * qint64(keys.size()))
                top = k;
        m_dense.assign(size_t(top + 1), -1);
        for (size_t i = 0; i < keys.size(); ++i) {
            const qint64 k = keys[i];
            if (k > 0 && k <= top)
                m_dense[size_t(k)] = qint64(i);
            else
                m_other.insert(k, qint64(i));
        }
    }
    // The position of key, -1 when the set does not hold it.
    qint64 find(qint64 key) const
    {
        if (key > 0 && key < qint64(m_dense.size()))
            return m_dense[size_t(key)];
        return m_other.value(key, -1);
    }

private:
    static constexpr qint64 kDenseSlack = 1 << 16;
    std::vector<qint64> m_dense;
    QHash<qint64, qint64> m_other;
};

// The keys of a query read in the background by a connection of their own,
// inside one read transaction begun before the first keys were read: the
// keys are those of the database as it stood when the set opened, as a set
// that read them all at once holds them. No writer commits until the read
// ends, another program's nor our own connection's (a write of ours waits
// for it, as it would have waited for the keys read at opening).
class KeyRead final : public BackgroundRead {
public:
    KeyRead(ConnectionImpl& owner, std::unique_ptr<ConnectionImpl> r,
            std::function<Status(ConnectionImpl&, std::vector<qint64>&)> readAll)
        : reader(std::move(r)), m_owner(owner), m_readAll(std::move(readAll))
    {
        m_owner.addBackgroundRead(this);
    }
    ~KeyRead() override
    {
        {
            // The keys are no longer wanted (the set closes or reads its
            // keys anew): a read still going ends now rather than at its end.
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_ended)
                sqlite3_interrupt(reader->db());
        }
        if (done.valid())
            done.wait();
        m_owner.removeBackgroundRead(this);
    }
    KeyRead(const KeyRead&) = delete;
    KeyRead& operator=(const KeyRead&) = delete;

    // Starts the thread; rest: the open statement that gave the first keys
    // and reads on (else the keys are read from the first).
    void start(std::optional<StatementGuard> rest)
    {
        follows = rest.has_value();
        done = std::async(std::launch::async, [this, rest = std::move(rest)]() mutable { return run(std::move(rest)); });
    }

    bool waitEnd() override
    {
        if (!done.valid() || done.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            return false;
        done.wait();
        return true;
    }

    std::unique_ptr<ConnectionImpl> reader;
    // The keys read in the background: every key of the query, or (follows)
    // those after the first ones, read on by the statement that gave them.
    std::vector<qint64> keys;
    bool follows = false;
    std::future<Status> done;

private:
    Status run(std::optional<StatementGuard> rest)
    {
        Status st;
        if (rest) {
            int rc;
            while ((rc = sqlite3_step(rest->get())) == SQLITE_ROW)
                keys.push_back(sqlite3_column_int64(rest->get(), 0));
            if (rc != SQLITE_DONE)
                st = reader->lastError(rc, QString());
        } else {
            st = m_readAll(*reader, keys);
        }
        rest.reset();
        const std::lock_guard<std::mutex> lock(m_mutex);
        Status ended = asInternal(*reader, [&] { return reader->execInternal(st ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")); });
        // An interrupt meant for the read that came as it ended lands on
        // this statement: the read is ended again, so that it never keeps
        // the file from writers.
        if (!ended && !sqlite3_get_autocommit(reader->db()))
            (void)asInternal(*reader, [&] { return reader->execInternal(QStringLiteral("ROLLBACK")); });
        m_ended = true;
        return st ? ended : st;
    }

    ConnectionImpl& m_owner;
    std::function<Status(ConnectionImpl&, std::vector<qint64>&)> m_readAll;
    std::mutex m_mutex;
    bool m_ended = false;   // the read transaction ended
};

struct PendingRow {
    bool added = false;
    bool deleted = false;
    QHash<int, QVariant> changes;   // field index -> stored value
};

} // namespace

class RecordsetImpl {
public:
    Connection conn;
    bool hasConnection = false;
    bool open = false;
    QString source;
    Params params;
    CursorType cursor = CursorType::Keyset;
    LockType lock = LockType::Optimistic;

    jet::Translation tr;
    bool keyed = false;
    TableInfo table;
    QVector<int> columnOfField;       // table column of each field; -1 for an expression
    // What the last query read: a requery that fails puts it back whole.
    struct KeyState {
        std::vector<qint64> keys;         // keyed: rowids in order; a new row not yet written stands in by a key of newKeys
        // The stand-ins of the new rows among keys: keys no row of the set
        // has, marked here (any rowid, zero and negative ones too, is a row's).
        QSet<qint64> newKeys;
        // Keys on demand: keys holds the first kFirstKeys of them while the
        // rest is read in the background (rest); completeKeys() takes them
        // when a call first needs a row past those (while pos stays inside keys).
        bool keysComplete = true;
        std::shared_ptr<KeyRead> rest;
        // While the rest is read: the number of rows of the set, counted in
        // the same read of the file as the keys (-1: not counted), less the
        // rows the set has deleted since (they leave keys).
        qint64 countAtOpen = -1;
        // While the rest is read: the keys read first at opening (keys holds
        // them less the rows the set deleted since).
        std::vector<qint64> firstAtOpen;
        std::vector<QVariantList> rows;   // not keyed: every row, values as shown
    };
    KeyState ks;
    bool keysOnDemand = false;
    static constexpr qint64 kFirstKeys = 2048;
    qint64 pos = 0;                   // 0-based; -1 BOF; count() EOF
    bool currentDeleted = false;      // the current row was deleted; it leaves on the next move

    qint64 cacheKey = 0;
    bool cacheValid = false;
    QVariantList cache;               // stored values of row cacheKey

    // Rows read ahead in one statement, in the order of the set, kept while
    // the database's content stamp says they still hold.
    QHash<qint64, QVariantList> batch;
    QSet<qint64> goneKeys;            // keys last read that the database no longer held
    std::optional<ConnectionImpl::ContentStamp> batchStamp;
    qint64 lastLoaded = -1;           // position of the row read last
    qint64 rowsReadByKey = 0;         // rows read ahead by key since the set opened
    static constexpr qint64 kMapAfterRows = 4096;

    // Rows read for showing (shownAt): as the rows read ahead, but a text of
    // more than kShownTextBytes is kept as its start only, what a grid cell
    // can show; an empty list is a row gone from the database. They never
    // serve valueAt, and are kept while the content stamp says they hold.
    QHash<qint64, QVariantList> shownRows;
    std::optional<ConnectionImpl::ContentStamp> shownStamp;
    qint64 lastShown = -1;            // position of the row shown last
    qint64 shownCheckedKey = 0;       // the row checked against the stamp since the last move
    bool shownCheckedWhole = false;   // and found read whole: valueAt serves it
    // How rows are read for showing: the statement gives only the type of
    // each long text column (a plain column of the table declared long), and
    // a text there is read from its start, as much of it as is shown.
    // Loaded by the statement, a remark of 100 KB was read and converted
    // whole for each row. Made once per query; no long fields: rowsSql.
    struct ShownRead {
        bool made = false;
        QString sql;
        QVector<int> longFields;
        QList<QByteArray> columns;    // their stored names
    };
    ShownRead shownRead;

    EditMode mode = EditMode::None;
    QHash<int, QVariant> edits;       // stored values of the current row's edit
    qint64 posBeforeAdd = 0;
    std::map<qint64, PendingRow> pending;   // batch-optimistic changes by key
    std::vector<qint64> deletedKeys;         // batch deletions in order
    qint64 nextNewKey = std::numeric_limits<qint64>::min();

    bool isNew(qint64 key) const { return !ks.newKeys.isEmpty() && ks.newKeys.contains(key); }

    // A stand-in key for a new row: one that no row of the set has (every key read).
    qint64 newKey()
    {
        buildPositions();
        qint64 k = nextNewKey++;
        while (positionOfKey.find(k) >= 0)
            k = nextNewKey++;
        ks.newKeys.insert(k);
        return k;
    }

    // Rows whose values could not be read, with the error of their read and
    // the content stamp they were read under: told while it holds.
    struct Unreadable {
        Error error;
        std::optional<ConnectionImpl::ContentStamp> stamp;
    };
    QHash<qint64, Unreadable> unreadable;

    // The error of the row of key when it was found unreadable under stamp.
    std::optional<Error> unreadableUnder(qint64 key, const std::optional<ConnectionImpl::ContentStamp>& stamp) const
    {
        if (unreadable.isEmpty() || !stamp)
            return std::nullopt;
        const auto it = unreadable.constFind(key);
        if (it == unreadable.constEnd() || it->stamp != stamp)
            return std::nullopt;
        return it->error;
    }

    // The rows of wanted just read under stamp: those in failed are unreadable, the others not.
    void noteUnreadable(const std::vector<qint64>& wanted, const QHash<qint64, Error>& failed,
                        const std::optional<ConnectionImpl::ContentStamp>& stamp)
    {
        if (!unreadable.isEmpty())
            for (qint64 k : wanted)
                unreadable.remove(k);
        for (auto it = failed.constBegin(); it != failed.constEnd(); ++it)
            unreadable.insert(it.key(), Unreadable {it.value(), stamp});
    }

    KeyPositions positionOfKey;
    bool positionsValid = false;
    // Up to this many rows found by an indexed find are looked up by a walk
    // over the keys rather than through positionOfKey.
    static constexpr size_t kFewMatches = 1024;

    // positionOfKey for the keys as they stand (kept while they stay).
    void buildPositions()
    {
        if (positionsValid)
            return;
        (void)completeKeys();
        positionOfKey.build(ks.keys);
        positionsValid = true;
    }

    bool rowChecked = false;          // the cached row was checked against the stamp since the last move or read of another row

    void setPos(qint64 p)
    {
        pos = p;
        rowChecked = false;
        shownCheckedKey = 0;
    }

    ConnectionImpl& c() { return *conn.impl(); }
    qint64 count() const { return keyed ? qint64(ks.keys.size()) : qint64(ks.rows.size()); }
    // The key at position (inside count()).
    qint64 keyAt(qint64 position) const { return ks.keys[size_t(position)]; }
    bool onRow() const { return open && pos >= 0 && pos < count() && !currentDeleted; }

    Status checkOpen() const
    {
        if (!open || !conn.isOpen())
            return Status::failure(err::ObjectClosed);
        return {};
    }

    Status checkCurrent() const
    {
        if (auto st = checkOpen(); !st)
            return st;
        if (!onRow())
            return Status::failure(err::NoCurrentRecord);
        return {};
    }

    Status checkUpdatable() const
    {
        if (lock == LockType::ReadOnly || !keyed || conn.readOnly())
            return Error::make(err::NotSupported,
                               QStringLiteral("当前记录集不支持更新。这可能是提供者的限制，也可能是选定锁定类型的限制。"), {});
        return {};
    }

    void invalidate()
    {
        cacheValid = false;
        batch.clear();
        goneKeys.clear();
        unreadable.clear();
        batchStamp.reset();
        shownRows.clear();
        shownStamp.reset();
        shownCheckedKey = 0;
        positionsValid = false;
    }

    int fieldIndex(const QString& name) const
    {
        for (int i = 0; i < tr.columns.size(); ++i)
            if (tr.columns[i].name == name)
                return i;
        const QString stored = storedColumnName(name);
        for (int i = 0; i < tr.columns.size(); ++i)
            if (tr.columns[i].storedName == stored && !stored.isEmpty() && tr.columns[i].name == shownColumnName(stored))
                return i;
        for (int i = 0; i < tr.columns.size(); ++i)
            if (tr.columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    ColumnKind kindOf(int f) const { return tr.columns[f].kind; }

    QVariant shown(int f, const QVariant& stored) const
    {
        return tr.columns[f].known ? value::fromColumn(tr.columns[f].kind, stored) : stored;
    }

    // ----- reading

    // Makes the row at position (a written row, not a new one) the cached one:
    // from the rows read ahead while they still hold, otherwise read with up
    // to kRowBatch rows that follow it in the direction of travel.
    Status loadRow(qint64 position)
    {
        const qint64 key = keyAt(position);
        if (cacheValid && cacheKey == key && rowChecked)
            return {};
        const auto stamp = c().contentStamp();
        if (!stamp || stamp != batchStamp) {
            batch.clear();
            cacheValid = false;
        }
        // Checked until the set moves or another row is read: the fields of
        // one row read one after another (a row of the grid painted) cost one
        // look at the file.
        rowChecked = true;
        if (cacheValid && cacheKey == key)
            return {};
        if (auto it = batch.constFind(key); it != batch.constEnd()) {
            cache = it.value();
        } else if (auto failed = unreadableUnder(key, stamp)) {
            rowChecked = false;
            return *failed;
        } else {
            // Without a stamp nothing read ahead could be trusted: one row.
            if (auto st = readBatch(position, stamp ? jet::kRowBatch : 1, stamp); !st)
                return st;
            batchStamp = stamp;
            if (auto failedNow = unreadable.constFind(key); failedNow != unreadable.constEnd()) {
                rowChecked = false;
                return failedNow->error;
            }
            cache = batch.value(key);
            if (cache.isEmpty()) {
                // Deleted by another connection: the row reads as Null.
                for (int i = 0; i < tr.columns.size(); ++i)
                    cache << QVariant();
            }
        }
        cacheKey = key;
        cacheValid = true;
        lastLoaded = position;
        return {};
    }

    // sql prepared on the connection with values bound as ?1, ?2 ...
    Result<StatementGuard> bound(const QString& sql, const QVariantList& values)
    {
        auto p = c().prepare(sql);
        if (!p)
            return p.error();
        StatementGuard g(p.value());
        for (int i = 0; i < values.size(); ++i)
            bindValue(g.get(), i + 1, values[i]);
        return g;
    }

    // The keys of up to rows written rows from position on, or back from it
    // when the row read before was the one after it.
    std::vector<qint64> keysAround(qint64 position, qint64 before, int rows) const
    {
        const qint64 step = before == position + 1 ? -1 : 1;
        std::vector<qint64> wanted;
        wanted.reserve(size_t(rows));
        for (qint64 at = position; at >= 0 && at < count() && qint64(wanted.size()) < rows && knownAt(at); at += step)
            if (const qint64 k = keyAt(at); !isNew(k))
                wanted.push_back(k);
        return wanted;
    }

    // The rows from position on (see keysAround) into batch, read under
    // stamp: those that could not be read are noted unreadable, the others
    // gone when the database no longer holds them.
    Status readBatch(qint64 position, int rows, const std::optional<ConnectionImpl::ContentStamp>& stamp)
    {
        const std::vector<qint64> wanted = keysAround(position, lastLoaded, rows);
        // A set that goes on reading its rows by key (a walk, a column read
        // row by row) reads its file mapped: the rows of a sort stand on
        // pages far apart, and through the connection's few buffers each
        // page was read again for most rows (a narrow table's walk took
        // 3.5 times the step loop, mapped 1.7).
        rowsReadByKey += qint64(wanted.size());
        if (rowsReadByKey > kMapAfterRows && sqlite3_get_autocommit(c().db()))
            c().mapWhole(true);
        batch.clear();
        batch.reserve(qsizetype(wanted.size()));
        QHash<qint64, Error> failed;
        if (auto st = readRows(wanted, batch, &failed); !st)
            return st;
        noteUnreadable(wanted, failed, stamp);
        for (qint64 k : wanted)
            if (batch.contains(k) || failed.contains(k))
                goneKeys.remove(k);
            else
                goneKeys.insert(k);
        return {};
    }

    // The rows of keys (at most kRowBatch) into into, beside those it holds;
    // for showing, with long texts cut (shownColumnValue) and the long text
    // columns read by their start (shownRead). A row whose values fail to
    // read (a conversion of the query failing on it) fails the statement of
    // all: the rows are then read one by one, and each that fails alone goes
    // to failed with its error instead of into. A locked file fails the call.
    Status readRows(const std::vector<qint64>& wanted, QHash<qint64, QVariantList>& into, QHash<qint64, Error>* failed,
                    bool forShowing = false)
    {
        bool stepFailed = false;
        Status st = readRowsOnce(wanted, into, forShowing, true, &stepFailed);
        if (st || !stepFailed || isBusy(st.error()))
            return st;
        if (wanted.size() > 1)
            st = {};
        for (size_t i = 0; wanted.size() > 1 && i < wanted.size(); ++i) {
            stepFailed = false;
            Status one = readRowsOnce({wanted[i]}, into, forShowing, true, &stepFailed);
            if (!one && (!stepFailed || isBusy(one.error())))
                return one;
            if (!one && failed)
                failed->insert(wanted[i], one.error());
        }
        if (wanted.size() == 1 && failed) {
            failed->insert(wanted[0], st.error());
            return {};
        }
        return st;
    }

    Status readRowsOnce(const std::vector<qint64>& wanted, QHash<qint64, QVariantList>& into, bool forShowing,
                        bool byStarts, bool* stepFailed)
    {
        const ShownRead* plan = forShowing && byStarts ? &shownReadPlan() : nullptr;
        if (plan && plan->longFields.isEmpty())
            plan = nullptr;
        const QString& sql = plan ? plan->sql : tr.rowsSql;
        // A long column holding what its start cannot be read from (a number,
        // a text kept as bytes): the rows are read whole instead.
        bool whole = false;
        {
            auto s = bound(sql, params);
            if (!s) {
                if (!plan)
                    return s.error();
                // Not a statement this connection takes: the rows are read whole from now on.
                (void)takeLastErrorDetail();
                shownRead.longFields.clear();
                return readRowsOnce(wanted, into, forShowing, false, stepFailed);
            }
            StatementGuard& g = s.value();
            for (size_t i = 0; i < wanted.size(); ++i)
                sqlite3_bind_int64(g.get(), tr.parameterCount + 1 + int(i), wanted[i]);
            // The starts are read while the statement stands, in its read of the file.
            TextStarts starts(plan ? int(plan->longFields.size()) : 0);
            const QByteArray table = plan ? tr.singleTable.toUtf8() : QByteArray();
            const int n = sqlite3_column_count(g.get());
            int rc = SQLITE_DONE;
            while (!whole && (rc = sqlite3_step(g.get())) == SQLITE_ROW) {
                const qint64 key = sqlite3_column_int64(g.get(), 0);
                QVariantList row;
                row.reserve(n - 1);
                for (int i = 1; i < n && !whole; ++i) {
                    const qsizetype slot = plan ? plan->longFields.indexOf(i - 1) : -1;
                    if (slot < 0) {
                        row << (forShowing ? shownColumnValue(g.get(), i) : columnValue(g.get(), i));
                        continue;
                    }
                    const char* type = reinterpret_cast<const char*>(sqlite3_column_text(g.get(), i));
                    std::optional<QString> text;
                    if (qstrcmp(type, "null") == 0)
                        row << QVariant();
                    else if (qstrcmp(type, "text") == 0
                             && (text = starts.read(c().db(), int(slot), table, plan->columns[slot], key)))
                        row << QVariant(std::move(*text));
                    else
                        whole = true;
                }
                into.insert(key, std::move(row));
            }
            if (!whole && rc != SQLITE_DONE) {
                for (qint64 k : wanted)
                    into.remove(k);
                *stepFailed = true;
                return c().lastError(rc, sql);
            }
        }
        // The rows read so far are read again, whole, in their places.
        return whole ? readRowsOnce(wanted, into, forShowing, false, stepFailed) : Status();
    }

    const ShownRead& shownReadPlan()
    {
        if (shownRead.made)
            return shownRead;
        shownRead.made = true;
        if (!keyed || tr.selectItemsSql.size() != tr.columns.size() || !textIsUtf8())
            return shownRead;
        QStringList items = tr.selectItemsSql;
        for (int f = 0; f < tr.columns.size(); ++f) {
            const jet::ResultColumn& col = tr.columns[f];
            if (col.kind != ColumnKind::LongText || columnOfField.value(f, -1) < 0 || col.storedName.isEmpty())
                continue;
            // The item is the column, named as the set names it ("t"."c" AS "c").
            const qsizetype as = items[f].lastIndexOf(QLatin1String(" AS \""));
            items[f] = QStringLiteral("typeof(") + (as > 0 ? items[f].left(as) : items[f]) + u')';
            shownRead.longFields << f;
            shownRead.columns << col.storedName.toUtf8();
        }
        const qsizetype at = tr.rowsSql.indexOf(tr.selectListSql);
        if (shownRead.longFields.isEmpty() || at < 0) {
            shownRead.longFields.clear();
            return shownRead;
        }
        shownRead.sql = tr.rowsSql.left(at) + items.join(QStringLiteral(", ")) + tr.rowsSql.mid(at + tr.selectListSql.size());
        return shownRead;
    }

    // Whether the database keeps its texts as UTF-8 (what an incremental
    // read of a text gives as it is).
    bool textIsUtf8()
    {
        return asInternal(c(), [&] {
            auto p = c().prepare(QStringLiteral("PRAGMA encoding"));
            if (!p)
                return false;
            StatementGuard g(p.value());
            return sqlite3_step(g.get()) == SQLITE_ROW
                   && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(g.get(), 0)), "UTF-8") == 0;
        });
    }

    Result<QVariant> valueAt(qint64 position, int f, bool current)
    {
        if (f < 0 || f >= tr.columns.size())
            return Error::make(err::ItemNotFound);
        if (!keyed)
            return ks.rows[size_t(position)][f];
        if (current && edits.contains(f))
            return shown(f, edits.value(f));
        if (auto st = knowKeyAt(position); !st)
            return st.error();
        if (position >= count())
            return QVariant();   // gone from the database when the rest of the keys was read
        const qint64 key = keyAt(position);
        if (auto it = pending.find(key); it != pending.end() && it->second.changes.contains(f))
            return shown(f, it->second.changes.value(f));
        if (isNew(key))
            return QVariant();
        if (auto st = loadRow(position); !st)
            return st.error();
        return shown(f, cache.value(f));
    }

    // valueAt for showing: the same value, but a text of more than
    // kShownTextBytes may come as its first kShownTextChars characters. The
    // current row, a row with a pending change and a new row are valueAt's.
    Result<QVariant> shownAt(qint64 position, int f)
    {
        const bool current = position == pos;
        if (f < 0 || f >= tr.columns.size() || !keyed || current)
            return valueAt(position, f, current);
        if (auto st = knowKeyAt(position); !st)
            return st.error();
        if (position >= count())
            return QVariant();   // gone from the database when the rest of the keys was read
        const qint64 key = keyAt(position);
        if (isNew(key) || pending.find(key) != pending.end())
            return valueAt(position, f, false);
        // The fields of one row shown one after another cost one look at the file.
        if (shownCheckedKey != key) {
            const auto stamp = c().contentStamp();
            // Without a stamp nothing read ahead could be trusted: the row whole.
            if (!stamp)
                return valueAt(position, f, false);
            if (stamp != shownStamp) {
                shownRows.clear();
                shownStamp.reset();
            }
            // A row read whole and still holding serves as it is.
            const bool whole = stamp == batchStamp && ((cacheValid && cacheKey == key) || batch.contains(key));
            if (!whole && !shownRows.contains(key) && !unreadableUnder(key, stamp)) {
                if (auto st = readShownRows(position, stamp); !st)
                    return st.error();
                shownStamp = stamp;
            }
            shownCheckedKey = key;
            shownCheckedWhole = whole;
        }
        if (shownCheckedWhole)
            return valueAt(position, f, false);
        const auto row = shownRows.constFind(key);
        if (row == shownRows.constEnd()) {
            if (auto failed = unreadableUnder(key, shownStamp))
                return *failed;
            return QVariant();
        }
        if (row->isEmpty())
            return QVariant();   // deleted by another connection: the row reads as Null
        return shown(f, row->value(f));
    }

    // The rows from position on (or back from it, as the rows are being
    // shown backwards), up to kRowBatch, read for showing.
    Status readShownRows(qint64 position, const std::optional<ConnectionImpl::ContentStamp>& stamp)
    {
        const std::vector<qint64> wanted = keysAround(position, lastShown, jet::kRowBatch);
        shownRows.clear();
        shownRows.reserve(qsizetype(wanted.size()));
        QHash<qint64, Error> failed;
        if (auto st = readRows(wanted, shownRows, &failed, true); !st)
            return st;
        noteUnreadable(wanted, failed, stamp);
        for (qint64 k : wanted)
            if (shownRows.contains(k) || failed.contains(k)) {
                goneKeys.remove(k);
            } else {
                goneKeys.insert(k);
                shownRows.insert(k, QVariantList());
            }
        lastShown = position;
        return {};
    }

    // Whether the row of key was read for showing and checked against the
    // stamp since the last move: its read tells whether it is gone.
    bool shownTells(qint64 key) const { return shownCheckedKey == key && !shownCheckedWhole && shownRows.contains(key); }

    Result<QVariant> read(int f)
    {
        if (auto st = checkCurrent(); !st)
            return st.error();
        return valueAt(pos, f, true);
    }

    // ----- opening

    // The keys of the set in order into out, at most limit of them (-1: all),
    // read on the connection on; *complete tells whether they are all.
    Status readKeys(ConnectionImpl& on, std::vector<qint64>& out, qint64 limit, bool* complete) const
    {
        return readKeysOf(tr.keySql, params, on, out, limit, complete);
    }

    static Status readKeysOf(const QString& keySql, const Params& params, ConnectionImpl& on, std::vector<qint64>& out,
                             qint64 limit, bool* complete)
    {
        if (limit < 0)
            if (const QString sql = keysInOneStepSql(keySql); !sql.isEmpty()) {
                *complete = true;
                return readKeysInOneStep(on, sql, params, out);
            }
        auto p = on.prepare(keySql);
        if (!p)
            return p.error();
        StatementGuard g(p.value());
        for (int i = 0; i < params.size(); ++i)
            bindValue(g.get(), i + 1, params[i]);
        int rc;
        while ((rc = sqlite3_step(g.get())) == SQLITE_ROW) {
            if (qint64(out.size()) == limit)
                break;
            out.push_back(sqlite3_column_int64(g.get(), 0));
        }
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            out.clear();
            return on.lastError(rc, keySql);
        }
        *complete = rc == SQLITE_DONE;
        return {};
    }

    // The key query as one aggregate that hands every key to the connection
    // in the order the query meets them: only for a query without ORDER BY
    // or LIMIT (an aggregate is fed its rows in the order of the scan, which
    // is the order of such a query; a sort or a limit would not apply).
    // Empty when the query is not of that form.
    static QString keysInOneStepSql(const QString& k)
    {
        const qsizetype at = k.indexOf(QLatin1String(".rowid FROM "));
        if (!k.startsWith(QLatin1String("SELECT ")) || at < 0 || k.contains(QLatin1String(" ORDER BY "), Qt::CaseInsensitive)
            || k.contains(QLatin1String(" LIMIT "), Qt::CaseInsensitive))
            return {};
        return QStringLiteral("SELECT velk_keys(") + k.mid(7, at - 7) + QStringLiteral(".rowid)") + k.mid(at + 6);
    }

    // sql prepared on the connection on with the parameters it takes bound.
    static Result<StatementGuard> preparedWith(ConnectionImpl& on, const QString& sql, const Params& params)
    {
        auto p = on.prepare(sql);
        if (!p)
            return p.error();
        StatementGuard g(p.value());
        for (int i = 0; i < params.size() && i < sqlite3_bind_parameter_count(g.get()); ++i)
            bindValue(g.get(), i + 1, params[i]);
        return g;
    }

    static Status readKeysInOneStep(ConnectionImpl& ci, const QString& sql, const Params& params, std::vector<qint64>& out)
    {
        auto s = preparedWith(ci, sql, params);
        if (!s)
            return s.error();
        StatementGuard& g = s.value();
        // A little more room than the last time, for rows added since.
        if (const qint64 hint = ci.keyCountHint(sql); hint > 0)
            out.reserve(size_t(hint + hint / 16 + 64));
        ci.keySink = &out;
        const int rc = sqlite3_step(g.get());
        ci.keySink = nullptr;
        if (rc != SQLITE_ROW) {
            out.clear();
            return ci.lastError(rc, sql);
        }
        ci.noteKeyCount(sql, qint64(out.size()));
        return {};
    }

    // The keys of a set that reads them on demand: the first kFirstKeys read
    // now, the rest in the background by a reader connection that holds its
    // read transaction from before the first key until the last. Without a
    // reader (a database in memory, a transaction of ours open, which the
    // reader would not see) every key is read now.
    Status loadKeysOnDemand()
    {
        ConnectionImpl& ci = c();
        std::unique_ptr<ConnectionImpl> reader;
        if (sqlite3_get_autocommit(ci.db()))
            reader = ci.takeReader();
        if (!reader)
            return readKeys(ci, ks.keys, -1, &ks.keysComplete);
        // Keys in the table's order are read mapped: the first keys, the
        // count and the rest walk the table's pages in turn. Sorted keys are
        // read in one pass through the reader's few buffers: mapped, each page
        // of a table whose rows stand apart (a long remark after each) cost a
        // fault of its own.
        const bool sorted = !tr.orderSql.isEmpty();
        reader->mapWhole(!sorted);
        if (auto st = asInternal(*reader, [&] { return reader->execInternal(QStringLiteral("BEGIN")); }); !st)
            return readKeys(ci, ks.keys, -1, &ks.keysComplete);
        auto endRead = [](ConnectionImpl& r, bool commit) {
            return asInternal(r, [&] { return r.execInternal(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")); });
        };
        // Sorted keys: the statement that sorted them for the first keys
        // gives the rest, in the background; sorting them again there held
        // the file from writers twice as long as the query run once.
        std::optional<StatementGuard> sortedRest;
        Status st;
        if (sorted) {
            auto s = preparedWith(*reader, tr.keySql, params);
            if (s) {
                sortedRest.emplace(std::move(s.value()));
                int rc = SQLITE_ROW;
                while (qint64(ks.keys.size()) < kFirstKeys && (rc = sqlite3_step(sortedRest->get())) == SQLITE_ROW)
                    ks.keys.push_back(sqlite3_column_int64(sortedRest->get(), 0));
                ks.keysComplete = rc == SQLITE_DONE;
                if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
                    ks.keys.clear();
                    st = reader->lastError(rc, tr.keySql);
                }
            } else {
                st = s.error();
            }
        } else {
            st = readKeys(*reader, ks.keys, kFirstKeys, &ks.keysComplete);
        }
        // More rows than the first keys: counted now, in the same read, so
        // that the set tells its size before the rest of the keys is read.
        if (st && !ks.keysComplete) {
            if (auto n = countRows(*reader); n)
                ks.countAtOpen = n.value();
            else
                st = n.error();
        }
        if (!st || ks.keysComplete) {
            sortedRest.reset();
            ks.keysComplete = true;
            ks.countAtOpen = -1;
            if (endRead(*reader, bool(st)))
                ci.giveBackReader(std::move(reader));
            return st;
        }
        auto read = std::make_shared<KeyRead>(ci, std::move(reader),
                                              [keySql = tr.keySql, params = params](ConnectionImpl& on, std::vector<qint64>& out) {
                                                  bool complete = false;
                                                  return readKeysOf(keySql, params, on, out, -1, &complete);
                                              });
        if (const qint64 hint = ks.countAtOpen; hint > 0)
            read->keys.reserve(size_t(hint));
        ks.firstAtOpen = ks.keys;
        // The reader (and the statement) is the thread's alone until the result is taken.
        read->start(std::move(sortedRest));
        ks.rest = std::move(read);
        return {};
    }

    // The rows of the key query, counted on the connection on.
    Result<qint64> countRows(ConnectionImpl& on) const
    {
        const QString sql = QStringLiteral("SELECT count(*) FROM (") + tr.keySql + u')';
        auto s = preparedWith(on, sql, params);
        if (!s)
            return s.error();
        StatementGuard& g = s.value();
        if (const int rc = sqlite3_step(g.get()); rc != SQLITE_ROW)
            return on.lastError(rc, sql);
        return qint64(sqlite3_column_int64(g.get(), 0));
    }

    // The rows of the set: counted at opening while the rest of the keys is
    // still being read, else those of the keys (which it takes first).
    qint64 rowsOfSet()
    {
        if (!ks.keysComplete && ks.countAtOpen >= 0)
            return ks.countAtOpen - (currentDeleted ? 1 : 0);
        (void)completeKeys();
        return count() - (currentDeleted ? 1 : 0);
    }

    Status load()
    {
        ks = KeyState{};
        invalidate();
        if (keyed) {
            if (keysOnDemand)
                return loadKeysOnDemand();
            return readKeys(c(), ks.keys, -1, &ks.keysComplete);
        }
        auto s = bound(tr.sql, params);
        if (!s)
            return s.error();
        StatementGuard& g = s.value();
        int rc;
        while ((rc = sqlite3_step(g.get())) == SQLITE_ROW) {
            QVariantList row;
            row.reserve(tr.columns.size());
            for (int i = 0; i < tr.columns.size(); ++i)
                row << shown(i, columnValue(g.get(), i));
            ks.rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE)
            return c().lastError(rc, tr.sql);
        return {};
    }

    // The keys after the first ones: those read in the background (the
    // database as it stood at opening), after the first ones less the rows
    // the set deleted since. A read that fails leaves the set as it was and
    // gives the error; the next call reads the keys as they then stand,
    // keeping the first ones (with the rows since deleted) in their places.
    Status completeKeys()
    {
        if (ks.keysComplete)
            return {};
        std::vector<qint64> all;
        if (ks.rest) {
            const std::shared_ptr<KeyRead> read = std::move(ks.rest);
            const Status st = read->done.get();
            if (!st)
                return st;
            // Read from the first key (in the order the first keys were read, as a rule): the first ones are passed over.
            const std::vector<qint64>& first = ks.firstAtOpen;
            const bool fromFirst = !read->follows && read->keys.size() >= first.size()
                                   && std::equal(first.begin(), first.end(), read->keys.begin());
            if (fromFirst && ks.keys == first) {
                all = std::move(read->keys);
            } else {
                all = ks.keys;
                const QSet<qint64> passed = read->follows || fromFirst ? QSet<qint64>() : QSet<qint64>(first.begin(), first.end());
                for (auto k = read->keys.begin() + (fromFirst ? qsizetype(first.size()) : 0); k != read->keys.end(); ++k)
                    if (!passed.contains(*k))
                        all.push_back(*k);
            }
            c().giveBackReader(std::move(read->reader));
        } else {
            bool complete = false;
            if (auto st = readKeys(c(), all, -1, &complete); !st)
                return st;
            // The first keys stay where they stood; the rest follow in the
            // order the query now gives them.
            const QSet<qint64> first(ks.keys.begin(), ks.keys.end());
            std::vector<qint64> merged = ks.keys;
            for (qint64 k : all)
                if (!first.contains(k))
                    merged.push_back(k);
            all = std::move(merged);
        }
        ks.keys = std::move(all);
        ks.keysComplete = true;
        ks.countAtOpen = -1;
        ks.firstAtOpen = {};
        positionsValid = false;
        return {};
    }

    // Whether the key at position (inside count()) is read.
    bool knownAt(qint64 position) const { return ks.keysComplete || position < qint64(ks.keys.size()); }

    // The key at position read (the rest of the keys when it is past those read).
    Status knowKeyAt(qint64 position)
    {
        if (knownAt(position))
            return {};
        return completeKeys();
    }

    // ----- writing

    Result<qint64> insertRow(const QHash<int, QVariant>& changes)
    {
        QStringList cols, marks;
        QVariantList values;
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
            cols << quoteName(tr.columns[it.key()].storedName);
            marks << QStringLiteral("?%1").arg(values.size() + 1);
            values << it.value();
        }
        const QString sql = cols.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(table.name))
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(quoteName(table.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        auto s = bound(sql, values);
        if (!s)
            return s.error();
        StatementGuard& g = s.value();
        const int rc = sqlite3_step(g.get());
        if (rc != SQLITE_DONE)
            return c().lastError(rc, sql);
        return qint64(sqlite3_last_insert_rowid(c().db()));
    }

    Status updateRow(qint64 key, const QHash<int, QVariant>& changes)
    {
        if (changes.isEmpty())
            return {};
        QStringList sets;
        QVariantList values;
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
            values << it.value();
            sets << QStringLiteral("%1 = ?%2").arg(quoteName(tr.columns[it.key()].storedName)).arg(values.size());
        }
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                .arg(quoteName(table.name), sets.join(QStringLiteral(", ")))
                                .arg(values.size() + 1);
        auto s = bound(sql, values);
        if (!s)
            return s.error();
        StatementGuard& g = s.value();
        sqlite3_bind_int64(g.get(), int(values.size()) + 1, key);
        const int rc = sqlite3_step(g.get());
        if (rc != SQLITE_DONE)
            return c().lastError(rc, sql);
        if (sqlite3_changes(c().db()) == 0)
            return Status::failure(err::RowNotFound);
        return {};
    }

    Status deleteRow(qint64 key)
    {
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoteName(table.name));
        auto p = c().prepare(sql);
        if (!p)
            return p.error();
        StatementGuard g(p.value());
        sqlite3_bind_int64(g.get(), 1, key);
        const int rc = sqlite3_step(g.get());
        if (rc != SQLITE_DONE)
            return c().lastError(rc, sql);
        if (sqlite3_changes(c().db()) == 0)
            return Status::failure(err::RowNotFound);
        return {};
    }

    // Writes the current row's edit (optimistic) or files it as pending (batch).
    Status update()
    {
        if (mode == EditMode::None)
            return {};
        const qint64 key = keyAt(pos);
        if (lock == LockType::BatchOptimistic) {
            PendingRow& p = pending[key];
            p.added = p.added || isNew(key);
            for (auto it = edits.constBegin(); it != edits.constEnd(); ++it)
                p.changes.insert(it.key(), it.value());
            edits.clear();
            mode = EditMode::None;
            return {};
        }
        if (isNew(key)) {
            auto r = insertRow(edits);
            if (!r)
                return r.error();
            ks.keys[size_t(pos)] = r.value();
            ks.newKeys.remove(key);
            pending.erase(key);
            edits.clear();
            mode = EditMode::None;
            invalidate();
            return {};
        }
        const OwnWrite write = beforeOwnWrite();
        const Status written = updateRow(key, edits);
        if (!written)
            return written;
        edits.clear();
        mode = EditMode::None;
        if (!keepRowsAfterOwnWrite(write, key))
            invalidate();
        return {};
    }

    // What a write of one row of ours needs to tell afterwards whether the
    // other rows read ahead still hold.
    struct OwnWrite {
        std::optional<ConnectionImpl::ContentStamp> stamp;
        bool autocommit = false;
        qint64 pagesWritten = 0;
    };

    OwnWrite beforeOwnWrite()
    {
        OwnWrite w;
        if (!batchStamp || batch.isEmpty())
            return w;
        w.stamp = c().contentStamp();
        w.autocommit = sqlite3_get_autocommit(c().db()) != 0;
        w.pagesWritten = c().pagesWritten();
        return w;
    }

    // After our own update of the row key committed on its own: when no
    // other connection changed the file since the rows were read ahead (the
    // file's change counter moved by our commit alone, and only when it
    // wrote pages), those rows still hold, and the written row is read again
    // alone. False when the rows read ahead must go.
    bool keepRowsAfterOwnWrite(const OwnWrite& w, qint64 key)
    {
        if (!w.stamp || !w.autocommit || *w.stamp != *batchStamp || !sqlite3_get_autocommit(c().db()))
            return false;
        const auto after = c().contentStamp();
        const quint32 commits = c().pagesWritten() != w.pagesWritten ? 1 : 0;
        if (!after || after->fileCounter != w.stamp->fileCounter + commits || after->rollbacks != w.stamp->rollbacks
            || after->ownChanges != w.stamp->ownChanges + 1)
            return false;
        batch.remove(key);
        if (!readRows({key}, batch, nullptr) || !batch.contains(key))
            return false;
        batchStamp = after;
        cache = batch.value(key);
        cacheKey = key;
        cacheValid = true;
        rowChecked = true;
        return true;
    }

    // Before the current row changes: an edit is written (or filed), a
    // deleted row leaves the set. removed tells whether pos now names the
    // row that followed.
    Status leaveRow(bool* removed)
    {
        *removed = false;
        if (mode != EditMode::None && onRow()) {
            if (auto st = update(); !st)
                return st;
        }
        if (currentDeleted) {
            ks.newKeys.remove(keyAt(pos));
            if (!ks.keysComplete)
                --ks.countAtOpen;
            ks.keys.erase(ks.keys.begin() + pos);
            currentDeleted = false;
            positionsValid = false;
            *removed = true;
        }
        return {};
    }

    // An open set leaving its current row (see leaveRow).
    Status leaveOpenRow(bool* removed)
    {
        *removed = false;
        if (auto st = checkOpen(); !st)
            return st;
        return leaveRow(removed);
    }

    // Every key read when target lies past those read (before the set
    // leaves its row, so that a failure leaves it where it stood).
    Status keysFor(qint64 target)
    {
        return target >= count() ? completeKeys() : Status();
    }

    // The position of the row at bookmark (its key read), or the error.
    Result<qint64> positionOf(double bookmark)
    {
        if (auto st = checkOpen(); !st)
            return st.error();
        const qint64 p = qint64(bookmark) - 1;
        if (auto st = keysFor(p); !st)
            return st.error();
        if (bookmark != double(qint64(bookmark)) || p < 0 || p >= count())
            return Error::make(err::ArgumentWrongType, QStringLiteral("书签 %1").arg(bookmark));
        return p;
    }

    Status moveTo(qint64 target)
    {
        if (auto st = keysFor(target); !st)
            return st;
        const qint64 n = count();
        setPos(n == 0 ? 0 : std::clamp<qint64>(target, -1, n));
        return {};
    }

    // Pending rows are rows whose keys the set has read (a move to a row
    // reads its key first), so a batch writes without the rest of the keys.
    Status writeBatch()
    {
        if (mode != EditMode::None && onRow())
            if (auto st = update(); !st)
                return st;
        if (pending.empty() && deletedKeys.empty())
            return {};
        ConnectionImpl& ci = c();
        const QString sp = QStringLiteral("rs_batch%1").arg(ci.savepointDepth);
        if (auto st = ci.execInternal(QStringLiteral("SAVEPOINT ") + sp); !st)
            return st;
        ++ci.savepointDepth;
        std::map<qint64, qint64> newKeys;
        Status result;
        // Rows in the order of the set, then the deletions.
        for (qint64 key : ks.keys) {
            auto it = pending.find(key);
            if (it == pending.end())
                continue;
            if (isNew(key)) {
                auto r = insertRow(it->second.changes);
                if (!r) {
                    result = r.error();
                    break;
                }
                newKeys[key] = r.value();
            } else if (auto st = updateRow(key, it->second.changes); !st) {
                result = st;
                break;
            }
        }
        if (result) {
            for (qint64 key : deletedKeys) {
                if (isNew(key))
                    continue;
                if (auto st = deleteRow(key); !st) {
                    result = st;
                    break;
                }
            }
        }
        --ci.savepointDepth;
        if (!result) {
            (void)ci.execInternal(QStringLiteral("ROLLBACK TO ") + sp);
            (void)ci.execInternal(QStringLiteral("RELEASE ") + sp);
            return result;
        }
        if (auto st = ci.execInternal(QStringLiteral("RELEASE ") + sp); !st) {
            (void)ci.execInternal(QStringLiteral("ROLLBACK TO ") + sp);
            (void)ci.execInternal(QStringLiteral("RELEASE ") + sp);
            return st;
        }
        for (auto& k : ks.keys)
            if (auto it = newKeys.find(k); it != newKeys.end()) {
                ks.newKeys.remove(k);
                k = it->second;
            }
        pending.clear();
        deletedKeys.clear();
        invalidate();
        return {};
    }

    void reset()
    {
        open = false;
        rowsReadByKey = 0;
        ks = KeyState{};
        pending.clear();
        deletedKeys.clear();
        edits.clear();
        mode = EditMode::None;
        currentDeleted = false;
        setPos(0);
        invalidate();
        cache.clear();
        shownRead = ShownRead{};
    }

    // The positions (from 1, ascending) of the rows whose field index, as
    // text, meets match: the table's rows found by condition (SQL with %1 the
    // column and ?1 the value), met at their positions through positionOfKey;
    // the current row's edit and pending rows as valueAt gives them.
    template <class Match>
    Result<QList<qint64>> positionsMatching(int index, const QString& condition, const QString& value, Match match,
                                            QHash<qint64, QString>* texts)
    {
        if (auto st = checkOpen(); !st)
            return st.error();
        if (index < 0 || index >= tr.columns.size())
            return Error::make(err::ItemNotFound);
        const jet::ResultColumn& column = tr.columns[index];
        const bool text = column.known && (column.kind == ColumnKind::Text || column.kind == ColumnKind::LongText);
        if (!keyed || !text || column.table.isEmpty() || column.storedName.isEmpty())
            return Error::make(err::NotSupported);
        QList<qint64> out;
        if (value.isEmpty())
            return out;
        if (auto st = completeKeys(); !st)
            return st.error();
        const QString name = quoteName(column.storedName);
        const QString sql = QStringLiteral("SELECT rowid, ") + name + QStringLiteral(" FROM ") + quoteName(column.table)
                            + QStringLiteral(" WHERE ") + condition.arg(name);
        auto p = c().prepare(sql);
        if (!p)
            return p.error();
        StatementGuard g(p.value());
        bindValue(g.get(), 1, value);
        buildPositions();
        auto plain = [&](qint64 position, qint64 key) {
            return !isNew(key) && !(position == pos && edits.contains(index)) && !pending.count(key);
        };
        std::vector<qint64> found;
        int rc;
        while ((rc = sqlite3_step(g.get())) == SQLITE_ROW) {
            const qint64 key = sqlite3_column_int64(g.get(), 0);
            const qint64 at = positionOfKey.find(key);
            if (at < 0 || !plain(at, key))
                continue;
            found.push_back(at);
            if (texts)
                texts->insert(at + 1, value::vbText(shown(index, columnValue(g.get(), 1))));
        }
        if (rc != SQLITE_DONE)
            return c().lastError(rc, sql);
        // The rows this set holds changes of: the current row and the pending ones.
        std::vector<qint64> held;
        if (onRow())
            held.push_back(pos);
        for (const auto& [key, row] : pending)
            if (const qint64 at = positionOfKey.find(key); at >= 0)
                held.push_back(at);
        for (qint64 position : held) {
            if (plain(position, keyAt(position)))
                continue;
            if (auto v = valueAt(position, index, position == pos); v) {
                const QString text = value::vbText(v.value());
                if (match(text)) {
                    found.push_back(position);
                    if (texts)
                        texts->insert(position + 1, text);
                }
            }
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        out.reserve(qsizetype(found.size()));
        for (qint64 position : found)
            out << position + 1;
        return out;
    }

    // ----- find

    // The position of the first of the sorted keys found from start in the
    // direction (-1: none), when the keys read so far tell it: start lies
    // among them and one of them is found from it in the direction (the
    // keys not read yet all stand after them). Otherwise nothing.
    std::optional<qint64> findAmongKnownKeys(const std::vector<qint64>& found, qint64 start, SearchDirection dir) const
    {
        const qint64 known = count();
        if (start < 0 || start >= known)
            return std::nullopt;
        const qint64 step = dir == SearchDirection::Forward ? 1 : -1;
        for (qint64 at = start; at >= 0 && at < known; at += step)
            if (std::binary_search(found.begin(), found.end(), keyAt(at)))
                return at;
        if (dir == SearchDirection::Backward)
            return qint64(-1);
        return std::nullopt;
    }

    // Whether the column of field f holds text only (a declared type naming
    // CHAR, CLOB or TEXT: every value written is stored as text or Null) and
    // orders it by its bytes: false, BINARY; true, NOCASE (the letters A-Z
    // as a-z). Nothing for another column.
    std::optional<bool> textOrderIgnoresCase(int f)
    {
        const char* declared = nullptr;
        const char* collation = nullptr;
        const QByteArray tableName = table.name.toUtf8(), columnName = tr.columns[f].storedName.toUtf8();
        if (sqlite3_table_column_metadata(c().db(), "main", tableName.constData(), columnName.constData(), &declared,
                                          &collation, nullptr, nullptr, nullptr)
                != SQLITE_OK
            || !collation)
            return std::nullopt;
        const QByteArray type = QByteArray(declared ? declared : "").toUpper();
        if (type.contains("INT") || !(type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT")))
            return std::nullopt;
        if (qstricmp(collation, "BINARY") == 0)
            return false;
        if (qstricmp(collation, "NOCASE") == 0)
            return true;
        return std::nullopt;
    }

    // The range of the column's index holding the texts an SQL LIKE pattern
    // finds, when the pattern is a start (not empty) and one % and the start
    // holds only caseless characters (so that LIKE, the column's order and
    // the row-by-row find all take its characters as they stand): from the
    // start up to, not including, the start with its last byte one higher.
    // Under NOCASE that end, an @ raised to A, is taken as a and would also
    // hold the starts going on with [ \ ] ^ _ `: it is [ there, which lies
    // next to @ once A-Z are read as a-z. Otherwise nothing.
    static std::optional<std::pair<QByteArray, QByteArray>> prefixRange(bool nocase, const QString& pattern)
    {
        if (pattern.size() < 2 || !pattern.endsWith(u'%'))
            return std::nullopt;
        const QString lead = pattern.chopped(1);
        if (!value::storableText(lead))
            return std::nullopt;
        for (char32_t ch : lead.toUcs4())
            if (ch == u'%' || ch == u'_' || !value::caseless(ch))
                return std::nullopt;
        const QByteArray from = lead.toUtf8();
        QByteArray past = from;
        past.back() = char(quint8(past.back()) + 1);   // never 0xFF in UTF-8
        if (nocase && past.back() >= 'A' && past.back() <= 'Z')
            past.back() = '[';
        return std::pair(from, past);
    }

    // Whether the column's own comparison (= under its order, or LIKE, which
    // ignores the case of A-Z alone) finds for text v what the row-by-row
    // find finds, which ignores the case of every letter: each character of
    // v is caseless, or under NOCASE and LIKE a letter A-Z or a-z with no
    // other case. A LIKE pattern holds no _: SQLite counts it as one
    // character, the row-by-row find as one UTF-16 unit.
    static bool columnCompareAgrees(const QString& op, bool nocase, const QString& v)
    {
        // (A text no file holds as written is sought as its bytes.)
        if (!value::storableText(v))
            return false;
        const bool like = op == QLatin1String("like");
        for (char32_t ch : v.toUcs4()) {
            if (like && ch == u'_')
                return false;
            if (!((like || nocase) ? value::asciiCaseAlike(ch) : value::caseless(ch)))
                return false;
        }
        return true;
    }

    // The position found through the table's index (-1: none); nothing when
    // the index cannot tell. *failed: the rest of the keys could not be read.
    std::optional<qint64> fastFind(const jet::Criterion& cr, int f, qint64 start, SearchDirection dir, Status* failed)
    {
        // Through the index of the table: only for a plain text or date
        // column with no pending change, and a text or date value.
        if (!keyed || !pending.empty() || mode != EditMode::None || columnOfField[f] < 0)
            return std::nullopt;
        const ColumnKind k = kindOf(f);
        QVariant v = cr.value;
        QString op = cr.op;
        std::optional<std::pair<QByteArray, QByteArray>> range;
        if (k == ColumnKind::Text || k == ColumnKind::LongText) {
            if (v.typeId() != QMetaType::QString || (op != QLatin1String("=") && op != QLatin1String("like")))
                return std::nullopt;
            const std::optional<bool> nocase = textOrderIgnoresCase(f);
            if (!nocase)
                return std::nullopt;
            if (op == QLatin1String("like")) {
                // Jet's wildcards * and ? as SQLite writes them, as the row-by-row path reads them.
                QString pattern = v.toString();
                pattern.replace(u'*', u'%').replace(u'?', u'_');
                v = pattern;
                // A text that begins with a given start: read as a range of
                // the column's index, where LIKE walks the whole table.
                range = prefixRange(*nocase, pattern);
            }
            if (!range && !columnCompareAgrees(op, *nocase, v.toString()))
                return std::nullopt;
        } else if (k == ColumnKind::DateText || k == ColumnKind::DateTime) {
            auto d = value::toDate(v);
            if (!d || op == QLatin1String("like") || op == QLatin1String("not like"))
                return std::nullopt;
            v = value::isoText(*d);
        } else {
            return std::nullopt;
        }
        const QString column = quoteName(tr.columns[f].storedName);
        const QString sql = range ? QStringLiteral("SELECT rowid FROM %1 WHERE %2 >= ?1 AND %2 < ?2").arg(quoteName(table.name), column)
                                  : QStringLiteral("SELECT rowid FROM %1 WHERE %2 %3 ?1").arg(quoteName(table.name), column, op.toUpper());
        auto p = c().prepare(sql);
        if (!p)
            return std::nullopt;
        StatementGuard g(p.value());
        if (range) {
            sqlite3_bind_text(g.get(), 1, range->first.constData(), int(range->first.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(g.get(), 2, range->second.constData(), int(range->second.size()), SQLITE_TRANSIENT);
        } else {
            bindValue(g.get(), 1, v);
        }
        std::vector<qint64> found;
        int rc;
        while ((rc = sqlite3_step(g.get())) == SQLITE_ROW)
            found.push_back(sqlite3_column_int64(g.get(), 0));
        if (rc != SQLITE_DONE) {
            // A look-up that failed (a lock) finds nothing: it is an error.
            *failed = c().lastError(rc, sql);
            return std::nullopt;
        }
        if (found.empty())
            return qint64(-1);
        // A few matching rows are met by walking the keys from the start in
        // the direction of the search; many, through the map of positions
        // (built once and kept while the keys stay).
        if (!positionsValid && found.size() <= kFewMatches) {
            std::sort(found.begin(), found.end());
            if (!ks.keysComplete)
                if (const auto at = findAmongKnownKeys(found, start, dir))
                    return *at;
            if (auto st = completeKeys(); !st) {
                *failed = st;
                return std::nullopt;
            }
            const qint64 step = dir == SearchDirection::Forward ? 1 : -1;
            for (qint64 at = start; at >= 0 && at < count(); at += step)
                if (std::binary_search(found.begin(), found.end(), keyAt(at)))
                    return at;
            return qint64(-1);
        }
        if (auto st = completeKeys(); !st) {
            *failed = st;
            return std::nullopt;
        }
        buildPositions();
        qint64 best = -1;
        for (qint64 key : found) {
            const qint64 at = positionOfKey.find(key);
            if (at < 0)
                continue;
            if (dir == SearchDirection::Forward ? at >= start && (best < 0 || at < best)
                                                : at <= start && (best < 0 || at > best))
                best = at;
        }
        return best;
    }
};

// ---------------------------------------------------------------- Field

QString Field::name() const { return isValid() && m_rs->d->open ? m_rs->d->tr.columns[m_index].name : QString(); }
int Field::type() const { return isValid() && m_rs->d->open ? adoType(m_rs->d->tr.columns[m_index].kind) : 0; }
ColumnKind Field::kind() const { return isValid() && m_rs->d->open ? m_rs->d->tr.columns[m_index].kind : ColumnKind::Text; }

int Field::definedSize() const
{
    if (!isValid() || !m_rs->d->open)
        return 0;
    const auto& c = m_rs->d->tr.columns[m_index];
    const int s = c.known ? c.size : 255;
    return s > 0 ? s : 255;
}

Result<QVariant> Field::read() const
{
    if (!m_rs)
        return Error::make(err::ItemNotFound);
    if (auto st = m_rs->d->checkOpen(); !st)
        return st.error();
    if (m_index < 0)
        return Error::make(err::ItemNotFound);
    return m_rs->d->read(m_index);
}

QVariant Field::value() const
{
    auto r = read();
    return r ? r.value() : QVariant();
}

QString Field::text() const { return value::vbText(value()); }

Status Field::setValue(const QVariant& v)
{
    if (!m_rs)
        return Status::failure(err::ItemNotFound);
    return m_rs->setValue(m_index, v);
}

// ---------------------------------------------------------------- Recordset

Recordset::Recordset() : d(std::make_unique<RecordsetImpl>()) {}
Recordset::Recordset(const Connection& conn) : Recordset() { setConnection(conn); }
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

void Recordset::setConnection(const Connection& conn)
{
    close();
    d->conn = conn;
    d->hasConnection = true;
}

Connection Recordset::connection() const { return d->conn; }

Status Recordset::open(const QString& sql, CursorType cursor, LockType lock) { return open(sql, Params{}, cursor, lock); }

Status Recordset::open(const Connection& conn, const QString& sql, const Params& params, CursorType cursor, LockType lock)
{
    setConnection(conn);
    return open(sql, params, cursor, lock);
}

Status Recordset::open(const QString& sql, const Params& params, CursorType cursor, LockType lock)
{
    if (d->open)
        return Status::failure(err::ObjectOpen);
    if (!d->hasConnection || !d->conn.isOpen())
        return Status::failure(err::ObjectClosed);
    ConnectionImpl& ci = d->c();
    QString text = sql.trimmed();
    // A bare table name opens the whole table.
    if (!text.contains(u' ') && !text.isEmpty()) {
        QString name = text;
        if (name.startsWith(u'[') && name.endsWith(u']'))
            name = name.mid(1, name.size() - 2);
        if (ci.catalog().find(name))
            text = QStringLiteral("SELECT * FROM [%1]").arg(name);
    }
    auto tr = ci.translate(text);
    if (!tr)
        return tr.error();
    if (params.size() < tr->parameterCount)
        return Error::make(err::MissingParameter);
    if (tr->kind != jet::StatementKind::Select) {
        // As ADO does: a statement that returns no rows runs and the set stays closed.
        auto n = ci.run(tr.value(), params);
        return n ? Status() : Status(n.error());
    }
    d->reset();
    d->tr = tr.value();
    d->source = sql;
    d->params = params;
    d->cursor = cursor;
    d->lock = lock;
    d->keyed = !d->tr.singleTable.isEmpty();
    d->columnOfField.clear();
    if (d->keyed) {
        d->table = *ci.catalog().find(d->tr.singleTable);
        for (const auto& c : d->tr.columns)
            d->columnOfField << (c.table.isEmpty() ? -1 : d->table.indexOf(c.storedName));
    } else {
        d->table = {};
        for (int i = 0; i < d->tr.columns.size(); ++i)
            d->columnOfField << -1;
    }
    if (auto st = d->load(); !st) {
        d->reset();
        return st;
    }
    d->open = true;
    d->setPos(0);
    return {};
}

void Recordset::close() { d->reset(); }
void Recordset::setKeysOnDemand(bool on) { d->keysOnDemand = on; }
qint64 Recordset::knownRecordCount() const { return d->open ? d->count() - (d->currentDeleted ? 1 : 0) : -1; }
bool Recordset::allRowsKnown() const { return !d->open || d->ks.keysComplete; }
int Recordset::state() const { return d->open ? 1 : 0; }
QString Recordset::source() const { return d->source; }
CursorType Recordset::cursorType() const { return d->cursor; }
LockType Recordset::lockType() const { return d->lock; }

Status Recordset::setLockType(LockType lock)
{
    if (d->open && d->lock == LockType::BatchOptimistic && lock != LockType::BatchOptimistic) {
        if (auto st = d->writeBatch(); !st)
            return st;
    }
    d->lock = lock;
    return {};
}

Status Recordset::requery()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    if (auto st = d->writeBatch(); !st)
        return st;
    if (d->mode != EditMode::None && d->onRow())
        if (auto st = d->update(); !st)
            return st;
    // A failed query keeps the rows (and the keys read of them) as they
    // were, a row deleted still current.
    RecordsetImpl::KeyState before = std::move(d->ks);
    if (auto st = d->load(); !st) {
        d->ks = std::move(before);
        return st;
    }
    d->currentDeleted = false;
    d->setPos(0);
    return {};
}

bool Recordset::bof() const { return !d->open || d->count() == 0 || d->pos < 0; }
bool Recordset::eof() const
{
    if (d->open && d->pos >= d->count())
        (void)d->completeKeys();
    return !d->open || d->count() == 0 || d->pos >= d->count();
}

qint64 Recordset::recordCount() const
{
    if (!d->open)
        return -1;
    return d->rowsOfSet();
}

Status Recordset::moveFirst()
{
    bool removed;
    if (auto st = d->leaveOpenRow(&removed); !st)
        return st;
    return d->moveTo(0);
}

Status Recordset::moveLast()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    if (auto st = d->completeKeys(); !st)
        return st;
    bool removed;
    if (auto st = d->leaveOpenRow(&removed); !st)
        return st;
    return d->moveTo(d->count() - 1);
}

Status Recordset::moveNext()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    if (eof())
        return Status::failure(err::NoCurrentRecord);
    if (auto st = d->keysFor(d->pos + 1); !st)
        return st;
    bool removed;
    if (auto st = d->leaveRow(&removed); !st)
        return st;
    return d->moveTo(removed ? d->pos : d->pos + 1);
}

Status Recordset::movePrevious()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    if (bof())
        return Status::failure(err::NoCurrentRecord);
    bool removed;
    if (auto st = d->leaveRow(&removed); !st)
        return st;
    return d->moveTo(d->pos - 1);
}

Status Recordset::move(qint64 n)
{
    if (auto st = d->checkOpen(); !st)
        return st;
    if (n == 0) {
        if (!d->onRow())
            return Status::failure(err::NoCurrentRecord);
        d->invalidate();
        return {};
    }
    if ((n > 0 && eof()) || (n < 0 && bof()))
        return Status::failure(err::NoCurrentRecord);
    if (auto st = d->keysFor(d->pos + n); !st)
        return st;
    bool removed;
    if (auto st = d->leaveRow(&removed); !st)
        return st;
    const qint64 from = removed && n > 0 ? d->pos - 1 : d->pos;
    return d->moveTo(from + n);
}

double Recordset::bookmark() const
{
    if (!d->onRow())
        return 0;
    return double(d->pos + 1);
}

Status Recordset::setBookmark(double bm)
{
    if (auto st = d->checkOpen(); !st)
        return st;
    const qint64 p = qint64(bm) - 1;
    if (auto st = d->keysFor(p); !st)
        return st;
    bool removed;
    if (auto st = d->leaveOpenRow(&removed); !st)
        return st;
    if (bm != double(qint64(bm)) || p < 0 || p >= d->count())
        return Status::failure(err::ArgumentWrongType, QStringLiteral("书签 %1").arg(bm));
    d->setPos(p);
    return {};
}

Status Recordset::find(const QString& criteria, qint64 skipRows, SearchDirection dir)
{
    if (auto st = d->checkOpen(); !st)
        return st;
    auto cr = jet::parseCriterion(criteria);
    if (!cr)
        return cr.error();
    const int f = d->fieldIndex(cr->field);
    if (f < 0)
        return Error::make(err::ArgumentWrongType, QStringLiteral("参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。"),
                           cr->field);
    bool removed;
    if (auto st = d->leaveRow(&removed); !st)
        return st;
    qint64 n = d->count();
    qint64 start = dir == SearchDirection::Forward ? std::max<qint64>(d->pos, 0) + skipRows
                                                   : std::min<qint64>(d->pos, n - 1) - skipRows;
    if (removed && dir == SearchDirection::Backward)
        --start;
    Status failed;
    const auto fast = d->fastFind(cr.value(), f, start, dir, &failed);
    if (!failed)
        return failed;
    if (fast) {
        // None found forward: the set stands past its last row, all of them.
        if (*fast < 0 && dir == SearchDirection::Forward)
            if (auto st = d->completeKeys(); !st)
                return st;
        if (*fast >= 0)
            d->setPos(*fast);
        else
            d->setPos(dir == SearchDirection::Forward ? d->count() : -1);
        return {};
    }
    const ColumnKind kind = d->kindOf(f);
    // Row by row: every key read first (the database may have changed
    // since the rows were counted).
    if (auto st = d->completeKeys(); !st)
        return st;
    n = d->count();
    for (qint64 p = start; p >= 0 && p < n; p += (dir == SearchDirection::Forward ? 1 : -1)) {
        auto v = d->valueAt(p, f, p == d->pos);
        if (!v)
            return v.error();
        if (value::criterionMatches(v.value(), kind, cr->op, cr->value)) {
            d->setPos(p);
            return {};
        }
    }
    d->setPos(dir == SearchDirection::Forward ? n : -1);
    return {};
}

int Recordset::fieldCount() const { return d->open ? int(d->tr.columns.size()) : 0; }

QStringList Recordset::fieldNames() const
{
    QStringList out;
    if (d->open)
        for (const auto& c : d->tr.columns)
            out << c.name;
    return out;
}

Field Recordset::field(int index)
{
    if (!d->open || index < 0 || index >= d->tr.columns.size())
        return Field(this, -1);
    return Field(this, index);
}

Field Recordset::field(const QString& name)
{
    if (!d->open)
        return Field(this, -1);
    return Field(this, d->fieldIndex(name));
}

QVariant Recordset::value(const QString& name) const
{
    const int f = d->open ? d->fieldIndex(name) : -1;
    return value(f);
}

QVariant Recordset::value(int index) const
{
    if (index < 0 || !d->open)
        return {};
    auto r = d->read(index);
    return r ? r.value() : QVariant();
}

namespace {
// Sets larger than this are totalled in one scan of their table.
constexpr qint64 kScanFrom = 4096;
} // namespace

Status Recordset::forEachRow(const QList<int>& fields,
                             const std::function<void(qint64 bookmark, const QVariantList& values)>& visit)
{
    if (auto st = d->checkOpen(); !st)
        return st;
    for (int f : fields)
        if (f < 0 || f >= d->tr.columns.size())
            return Error::make(err::ItemNotFound);
    if (auto st = d->completeKeys(); !st)
        return st;
    const qint64 n = d->count();
    QVariantList values;
    values.reserve(fields.size());
    // The rows as valueAt gives them: the current row's edit, pending batch
    // changes, then the stored values, read kRowBatch rows a statement.
    auto shownRow = [&](qint64 position, const QVariantList* stored) {
        values.clear();
        const qint64 key = d->keyed ? d->keyAt(position) : 0;
        const auto pending = d->keyed ? d->pending.find(key) : d->pending.end();
        for (int f : fields) {
            if (!d->keyed) {
                values << d->ks.rows[size_t(position)][f];
            } else if (position == d->pos && d->edits.contains(f)) {
                values << d->shown(f, d->edits.value(f));
            } else if (pending != d->pending.end() && pending->second.changes.contains(f)) {
                values << d->shown(f, pending->second.changes.value(f));
            } else {
                values << (stored && f < stored->size() ? d->shown(f, stored->at(f)) : QVariant());
            }
        }
        visit(position + 1, values);
    };
    if (!d->keyed) {
        for (qint64 p = 0; p < n; ++p)
            shownRow(p, nullptr);
        return {};
    }
    // The scan reads the key and the fields asked for, nothing else: the
    // stored row holds them at their own places and Null elsewhere.
    auto readRows = [&](const QString& scanSql, auto&& row) -> Status {
        QList<int> wanted;
        for (int f : fields)
            if (!wanted.contains(f))
                wanted << f;
        QString sql = scanSql;
        const QString list = QStringLiteral(", ") + d->tr.selectListSql + QStringLiteral(" FROM ");
        const qsizetype listAt = scanSql.indexOf(list);
        const bool narrow = listAt > 0 && d->tr.selectItemsSql.size() == d->tr.columns.size();
        if (narrow) {
            QStringList items;
            for (int f : wanted)
                items << d->tr.selectItemsSql[f];
            sql = scanSql.left(listAt) + QStringLiteral(", ") + items.join(QStringLiteral(", "))
                  + QStringLiteral(" FROM ") + scanSql.mid(listAt + list.size());
        }
        auto prepared = d->c().prepare(sql);
        if (!prepared)
            return prepared.error();
        StatementGuard g(prepared.value());
        const int parameters = sqlite3_bind_parameter_count(g.get());
        for (int i = 0; i < d->params.size() && i < parameters; ++i)
            bindValue(g.get(), i + 1, d->params[i]);
        QVariantList stored(d->tr.columns.size());
        int rc;
        while ((rc = sqlite3_step(g.get())) == SQLITE_ROW) {
            for (int j = 0; j < wanted.size(); ++j)
                stored[wanted[j]] = columnValue(g.get(), narrow ? j + 1 : wanted[j] + 1);
            row(sqlite3_column_int64(g.get(), 0), stored);
        }
        return rc == SQLITE_DONE ? Status() : d->c().lastError(rc, sql);
    };
    // A large set is read in one scan of its table, each row of the table
    // matched to its position; a small one by its keys, kRowBatch a statement.
    // A row no statement returns (new, or deleted by another connection)
    // reads as Null, as valueAt gives it. A row whose values cannot be read
    // (a conversion of the query failing on it) fails the scan: the rows
    // not visited yet are then read by their keys, where it fails alone.
    std::vector<bool> seen(size_t(n), false);
    const qsizetype whereAt = d->tr.rowsSql.lastIndexOf(QLatin1String(" WHERE "));
    bool byKeys = true;
    if (n > kScanFrom && whereAt > 0) {
        d->buildPositions();
        const Status st = readRows(d->tr.rowsSql.left(whereAt), [&](qint64 key, const QVariantList& stored) {
            if (const qint64 at = d->positionOfKey.find(key); at >= 0 && !d->isNew(key)) {
                seen[size_t(at)] = true;
                shownRow(at, &stored);
            }
        });
        if (!st && isBusy(st.error()))
            return st;
        byKeys = !st;
    }
    std::optional<Error> unreadable;
    if (byKeys) {
        // The read-ahead rows serve as the chunk; they hold fresh values.
        const auto stamp = d->c().contentStamp();
        for (qint64 from = 0; from < n; from += jet::kRowBatch) {
            const qint64 to = std::min<qint64>(n, from + jet::kRowBatch);
            if (std::all_of(seen.begin() + from, seen.begin() + to, [](bool b) { return b; }))
                continue;
            d->lastLoaded = -1;
            if (auto st = d->readBatch(from, jet::kRowBatch, stamp); !st)
                return st;
            for (qint64 p = from; p < to; ++p) {
                if (seen[size_t(p)])
                    continue;
                if (const auto it = d->batch.constFind(d->keyAt(p)); it != d->batch.constEnd()) {
                    seen[size_t(p)] = true;
                    shownRow(p, &it.value());
                } else if (auto failed = d->unreadableUnder(d->keyAt(p), stamp)) {
                    seen[size_t(p)] = true;
                    if (!unreadable)
                        unreadable = *failed;
                }
            }
        }
        d->batch.clear();
        d->cacheValid = false;
    }
    for (qint64 p = 0; p < n; ++p)
        if (!seen[size_t(p)])
            shownRow(p, nullptr);
    if (unreadable)
        return *unreadable;
    return {};
}

Result<QVariant> Recordset::valueAt(double bookmark, int index)
{
    auto p = d->positionOf(bookmark);
    if (!p)
        return p.error();
    return d->valueAt(*p, index, *p == d->pos);
}

Result<QVariant> Recordset::shownAt(double bookmark, int index)
{
    auto p = d->positionOf(bookmark);
    if (!p)
        return p.error();
    return d->shownAt(*p, index);
}

namespace {

// The connection waits at most ms for a locked file while it stands (never
// longer than its own busy timeout), then as before.
class ShortBusyWait {
public:
    ShortBusyWait(ConnectionImpl& c, int ms) : m_c(c) { m_c.limitWait(std::max(ms, 0)); }
    ~ShortBusyWait() { m_c.limitWait(-1); }
    ShortBusyWait(const ShortBusyWait&) = delete;
    ShortBusyWait& operator=(const ShortBusyWait&) = delete;

private:
    ConnectionImpl& m_c;
};

} // namespace

std::optional<DataVersion> dataVersion(const Recordset& rs) { return dataVersion(rs.connection()); }

ShownRow showRow(Recordset& rs, double bookmark, int waitMs)
{
    ShownRow out;
    auto failed = [&out](const Error& e) {
        out.state = isBusy(e) ? RowState::Busy : RowState::Unreadable;
        out.error = e;
        out.values.clear();
        return out;
    };
    const std::shared_ptr<ConnectionImpl> c = rs.connection().impl();
    if (!rs.isOpen() || !c || !c->isOpen())
        return failed(Error::make(err::ObjectClosed));
    const ShortBusyWait wait(*c, waitMs);
    const int fields = rs.fieldCount();
    out.values.reserve(fields);
    for (int f = 0; f < fields; ++f) {
        auto v = rs.shownAt(bookmark, f);
        if (!v)
            return failed(v.error());
        out.values << v.value();
    }
    if (rs.editMode() == EditMode::Add && rs.bookmark() == bookmark) {
        out.state = RowState::New;
        return out;
    }
    auto gone = rs.isGoneAt(bookmark);
    if (!gone)
        return failed(gone.error());
    out.state = *gone ? RowState::Gone : RowState::Present;
    if (*gone)
        out.values.clear();
    return out;
}

Result<bool> Recordset::isGoneAt(double bookmark)
{
    auto p = d->positionOf(bookmark);
    if (!p)
        return p.error();
    const qint64 key = d->keyed ? d->keyAt(*p) : 0;
    if (!d->keyed || d->isNew(key))
        return false;
    if (*p != d->pos && d->pending.find(key) == d->pending.end() && d->shownTells(key))
        return d->goneKeys.contains(key);
    if (auto st = d->loadRow(*p); !st)
        return st.error();
    return d->goneKeys.contains(key);
}

Result<QVariantList> Recordset::valuesAt(const QList<double>& bookmarks, int index)
{
    if (auto st = d->checkOpen(); !st)
        return st.error();
    if (index < 0 || index >= d->tr.columns.size())
        return Error::make(err::ItemNotFound);
    std::vector<qint64> positions;
    positions.reserve(size_t(bookmarks.size()));
    for (double bm : bookmarks) {
        const qint64 p = qint64(bm) - 1;
        if (auto st = d->keysFor(p); !st)
            return st.error();
        const bool valid = bm == double(qint64(bm)) && p >= 0 && p < d->count();
        if (valid)
            if (auto st = d->knowKeyAt(p); !st)
                return st.error();
        positions.push_back(valid ? p : -1);
    }
    // Reading the keys may have found fewer rows than were counted.
    for (qint64& p : positions)
        if (p >= d->count())
            p = -1;
    // The stored rows of the plain ones (no edit of the current row, no
    // pending change), read by their keys kRowBatch a statement.
    auto plain = [&](qint64 p) {
        if (p < 0 || !d->keyed)
            return false;
        const qint64 key = d->keyAt(p);
        return !d->isNew(key) && !(p == d->pos && d->edits.contains(index)) && !d->pending.count(key);
    };
    QHash<qint64, QVariantList> stored;
    std::vector<qint64> wanted;
    auto readWanted = [&]() -> Status {
        if (wanted.empty())
            return {};
        // A row that cannot be read gives Null here, as one gone.
        const Status st = d->readRows(wanted, stored, nullptr);
        wanted.clear();
        return st;
    };
    for (qint64 p : positions) {
        if (!plain(p))
            continue;
        const qint64 key = d->keyAt(p);
        if (stored.contains(key) || std::find(wanted.begin(), wanted.end(), key) != wanted.end())
            continue;
        wanted.push_back(key);
        if (qsizetype(wanted.size()) == jet::kRowBatch)
            if (auto st = readWanted(); !st)
                return st.error();
    }
    if (auto st = readWanted(); !st)
        return st.error();
    QVariantList out;
    out.reserve(bookmarks.size());
    for (qint64 p : positions) {
        if (p < 0) {
            out << QVariant();
        } else if (plain(p)) {
            // A row no statement returned (deleted by another connection) reads as Null.
            const auto it = stored.constFind(d->keyAt(p));
            out << (it != stored.constEnd() && index < it->size() ? d->shown(index, it->at(index)) : QVariant());
        } else {
            auto v = d->valueAt(p, index, p == d->pos);
            out << (v ? v.value() : QVariant());
        }
    }
    return out;
}

Result<QVariantList> Recordset::columnValues(int index)
{
    if (auto st = d->checkOpen(); !st)
        return st.error();
    if (index < 0 || index >= d->tr.columns.size())
        return Error::make(err::ItemNotFound);
    if (auto st = d->completeKeys(); !st)
        return st.error();
    const qint64 n = d->count();
    QVariantList out;
    out.reserve(n);
    // A keyed set's own rows, read by its key query with the column added:
    // they come in the set's order, each met at its position; a row the
    // query gives elsewhere (the database changed since the keys were read)
    // is found by its key. A row the query no longer gives reads as valueAt
    // gives it.
    const qsizetype keyListEnd = d->tr.keySql.indexOf(QLatin1String(".rowid")) + 6;
    const bool bulk = d->keyed && d->tr.selectItemsSql.size() == d->tr.columns.size() && keyListEnd > 6;
    std::vector<QVariant> stored;
    std::vector<bool> found;
    if (bulk) {
        const QString sql = d->tr.keySql.left(keyListEnd) + QStringLiteral(", ") + d->tr.selectItemsSql[index]
                            + d->tr.keySql.mid(keyListEnd);
        auto p = d->c().prepare(sql);
        if (!p)
            return p.error();
        StatementGuard g(p.value());
        for (int i = 0; i < d->params.size() && i < sqlite3_bind_parameter_count(g.get()); ++i)
            bindValue(g.get(), i + 1, d->params[i]);
        stored.resize(size_t(n));
        found.assign(size_t(n), false);
        size_t next = 0;
        bool inOrder = true;
        int rc;
        while ((rc = sqlite3_step(g.get())) == SQLITE_ROW) {
            const qint64 key = sqlite3_column_int64(g.get(), 0);
            size_t at = next;
            if (!inOrder || at >= d->ks.keys.size() || d->ks.keys[at] != key) {
                if (inOrder) {
                    inOrder = false;
                    d->buildPositions();
                }
                const qint64 found = d->positionOfKey.find(key);
                if (found < 0)
                    continue;
                at = size_t(found);
            } else {
                ++next;
            }
            stored[at] = columnValue(g.get(), 1);
            found[at] = true;
        }
        if (rc != SQLITE_DONE)
            return d->c().lastError(rc, sql);
    }
    for (qint64 p = 0; p < n; ++p) {
        const qint64 key = d->keyed ? d->keyAt(p) : 0;
        const bool plain = bulk && !d->isNew(key) && found[size_t(p)] && !(p == d->pos && d->edits.contains(index))
                           && !d->pending.count(key);
        if (plain) {
            out << d->shown(index, stored[size_t(p)]);
        } else {
            auto v = d->valueAt(p, index, p == d->pos);
            out << (v ? v.value() : QVariant());
        }
    }
    return out;
}

Result<QList<qint64>> Recordset::positionsStartingWith(int index, const QString& prefix, QHash<qint64, QString>* texts)
{
    return d->positionsMatching(index, QStringLiteral("substr(%1, 1, length(?1)) = ?1 COLLATE BINARY"), prefix,
                                [&prefix](const QString& shown) { return shown.startsWith(prefix); }, texts);
}

Result<QList<qint64>> Recordset::positionsContaining(int index, const QString& part)
{
    return d->positionsMatching(index, QStringLiteral("instr(%1, ?1) > 0"), part,
                                [&part](const QString& shown) { return shown.contains(part); }, nullptr);
}

QString Recordset::text(const QString& name) const { return value::vbText(value(name)); }
QString Recordset::text(int index) const { return value::vbText(value(index)); }

Status Recordset::setValue(const QString& name, const QVariant& v)
{
    if (auto st = d->checkOpen(); !st)
        return st;
    return setValue(d->fieldIndex(name), v);
}

Status Recordset::setValue(int index, const QVariant& v)
{
    if (auto st = d->checkCurrent(); !st)
        return st;
    if (index < 0 || index >= d->tr.columns.size())
        return Status::failure(err::ItemNotFound);
    if (auto st = d->checkUpdatable(); !st)
        return st;
    const int col = d->columnOfField[index];
    if (col < 0 || d->table.columns[col].primaryKey)
        return Error::make(err::NotSupported, QStringLiteral("字段“%1”不能更新。").arg(d->tr.columns[index].name), {});
    auto stored = value::forColumn(d->table.columns[col], v);
    if (!stored)
        return stored.error();
    d->edits.insert(index, stored.value());
    if (d->mode == EditMode::None)
        d->mode = EditMode::InProgress;
    return {};
}

Status Recordset::addNew()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    if (auto st = d->checkUpdatable(); !st)
        return st;
    if (auto st = d->completeKeys(); !st)
        return st;
    bool removed;
    if (auto st = d->leaveRow(&removed); !st)
        return st;
    d->posBeforeAdd = d->pos;
    d->ks.keys.push_back(d->newKey());
    d->positionsValid = false;
    d->setPos(d->count() - 1);
    d->mode = EditMode::Add;
    return {};
}

Status Recordset::update()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    if (d->mode == EditMode::None)
        return {};
    if (auto st = d->checkCurrent(); !st)
        return st;
    return d->update();
}

Status Recordset::cancelUpdate()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    const bool adding = d->mode == EditMode::Add && d->onRow() && d->isNew(d->keyAt(d->pos))
                        && !d->pending.count(d->keyAt(d->pos));
    d->edits.clear();
    d->mode = EditMode::None;
    if (adding) {
        d->ks.newKeys.remove(d->keyAt(d->pos));
        d->ks.keys.erase(d->ks.keys.begin() + d->pos);
        d->positionsValid = false;
        d->moveTo(d->posBeforeAdd).ok();
    }
    return {};
}

Status Recordset::deleteRecord()
{
    if (auto st = d->checkCurrent(); !st)
        return st;
    if (auto st = d->checkUpdatable(); !st)
        return st;
    // The current row's key is read: the rest of the keys is not needed.
    const qint64 key = d->keyAt(d->pos);
    d->edits.clear();
    d->mode = EditMode::None;
    if (d->isNew(key)) {
        d->pending.erase(key);
    } else if (d->lock == LockType::BatchOptimistic) {
        d->pending.erase(key);
        d->deletedKeys.push_back(key);
    } else {
        const Status deleted = d->deleteRow(key);
        if (!deleted)
            return deleted;
    }
    d->invalidate();
    d->currentDeleted = true;
    return {};
}

EditMode Recordset::editMode() const { return d->mode; }

Status Recordset::updateBatch()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    return d->writeBatch();
}

Status Recordset::cancelBatch()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    const bool hadDeletes = !d->deletedKeys.empty();
    d->edits.clear();
    d->mode = EditMode::None;
    // New rows that were never written leave the set.
    for (auto it = d->ks.keys.begin(); it != d->ks.keys.end();)
        it = d->isNew(*it) ? d->ks.keys.erase(it) : it + 1;
    d->ks.newKeys.clear();
    d->pending.clear();
    d->deletedKeys.clear();
    d->invalidate();
    if (hadDeletes)
        return requery();
    d->moveTo(std::min(d->pos, d->count())).ok();
    return {};
}

int Recordset::pendingCount() const
{
    return int(d->pending.size() + d->deletedKeys.size()) + (d->mode != EditMode::None ? 1 : 0);
}

qint64 Recordset::currentKey() const
{
    if (!d->onRow() || !d->keyed || !d->knowKeyAt(d->pos) || !d->onRow())
        return 0;
    const qint64 k = d->keyAt(d->pos);
    return d->isNew(k) ? 0 : k;
}

} // namespace db
