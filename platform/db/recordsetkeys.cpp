#include "platform/db/recordsetkeys.h"

#include "platform/db/recordsetimpl.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>

namespace db {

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


void KeyPositions::build(const std::vector<qint64>& keys)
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

Status RecordsetKeys::load()
{
    if (onDemand)
        return loadOnDemand();
    return readKeys(m_set.c(), m_set.ks.keys, -1, &m_set.ks.keysComplete);
}

// The keys of the set in order into out, at most limit of them (-1: all),
// read on the connection on; *complete tells whether they are all.
Status RecordsetKeys::readKeys(ConnectionImpl& on, std::vector<qint64>& out, qint64 limit, bool* complete) const
{
    return readKeysOf(m_set.tr.keySql, m_set.params, on, out, limit, complete);
}

Status RecordsetKeys::readKeysOf(const QString& keySql, const Params& params, ConnectionImpl& on, std::vector<qint64>& out,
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
QString RecordsetKeys::keysInOneStepSql(const QString& k)
{
    const qsizetype at = k.indexOf(QLatin1String(".rowid FROM "));
    if (!k.startsWith(QLatin1String("SELECT ")) || at < 0 || k.contains(QLatin1String(" ORDER BY "), Qt::CaseInsensitive)
        || k.contains(QLatin1String(" LIMIT "), Qt::CaseInsensitive))
        return {};
    return QStringLiteral("SELECT velk_keys(") + k.mid(7, at - 7) + QStringLiteral(".rowid)") + k.mid(at + 6);
}

Result<StatementGuard> RecordsetKeys::preparedWith(ConnectionImpl& on, const QString& sql, const Params& params)
{
    auto p = on.prepare(sql);
    if (!p)
        return p.error();
    StatementGuard g(p.value());
    for (int i = 0; i < params.size() && i < sqlite3_bind_parameter_count(g.get()); ++i)
        bindValue(g.get(), i + 1, params[i]);
    return g;
}

Status RecordsetKeys::readKeysInOneStep(ConnectionImpl& ci, const QString& sql, const Params& params, std::vector<qint64>& out)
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
Status RecordsetKeys::loadOnDemand()
{
    ConnectionImpl& ci = m_set.c();
    const jet::Translation& tr = m_set.tr;
    const Params& params = m_set.params;
    KeyState& ks = m_set.ks;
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
Result<qint64> RecordsetKeys::countRows(ConnectionImpl& on) const
{
    const QString sql = QStringLiteral("SELECT count(*) FROM (") + m_set.tr.keySql + u')';
    auto s = preparedWith(on, sql, m_set.params);
    if (!s)
        return s.error();
    StatementGuard& g = s.value();
    if (const int rc = sqlite3_step(g.get()); rc != SQLITE_ROW)
        return on.lastError(rc, sql);
    return qint64(sqlite3_column_int64(g.get(), 0));
}

Status RecordsetKeys::complete()
{
    KeyState& ks = m_set.ks;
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
        m_set.c().giveBackReader(std::move(read->reader));
    } else {
        bool complete = false;
        if (auto st = readKeys(m_set.c(), all, -1, &complete); !st)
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
    m_positionsValid = false;
    return {};
}

Status RecordsetKeys::keysFor(qint64 target)
{
    return target >= m_set.count() ? complete() : Status();
}

qint64 RecordsetKeys::newKey()
{
    buildPositions();
    qint64 k = m_nextNewKey++;
    while (m_positions.find(k) >= 0)
        k = m_nextNewKey++;
    m_set.ks.newKeys.insert(k);
    return k;
}

void RecordsetKeys::buildPositions()
{
    if (m_positionsValid)
        return;
    (void)complete();
    m_positions.build(m_set.ks.keys);
    m_positionsValid = true;
}

} // namespace db
