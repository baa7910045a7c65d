#include "platform/db/recordsetrows.h"

#include "platform/db/errordetail.h"
#include "platform/db/recordsetimpl.h"
#include "platform/db/shortbusywait.h"
#include "platform/db/textstarts.h"

#include <algorithm>
#include <functional>

namespace db {

void RecordsetRows::invalidate()
{
    cacheValid = false;
    batch.clear();
    goneKeys.clear();
    m_unreadable.clear();
    batchStamp.reset();
    m_shownRows.clear();
    m_shownStamp.reset();
    m_shownCheckedKey = 0;
}

void RecordsetRows::reset()
{
    rowsReadByKey = 0;
    invalidate();
    cache.clear();
    m_shownRead = ShownRead{};
}

// The rows of wanted just read under stamp: those in failed are unreadable, the others not.
void RecordsetRows::noteUnreadable(const std::vector<qint64>& wanted, const QHash<qint64, Error>& failed, const Stamp& stamp)
{
    if (!m_unreadable.isEmpty())
        for (qint64 k : wanted)
            m_unreadable.remove(k);
    for (auto it = failed.constBegin(); it != failed.constEnd(); ++it)
        m_unreadable.insert(it.key(), Unreadable {it.value(), stamp});
}

Status RecordsetRows::loadRow(qint64 position)
{
    const qint64 key = m_set.keyAt(position);
    if (cacheValid && cacheKey == key && rowChecked)
        return {};
    const auto stamp = m_set.c().contentStamp();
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
        if (auto failedNow = m_unreadable.constFind(key); failedNow != m_unreadable.constEnd()) {
            rowChecked = false;
            return failedNow->error;
        }
        cache = batch.value(key);
        if (cache.isEmpty()) {
            // Deleted by another connection: the row reads as Null.
            for (int i = 0; i < m_set.tr.columns.size(); ++i)
                cache << QVariant();
        }
    }
    cacheKey = key;
    cacheValid = true;
    lastLoaded = position;
    return {};
}

// The keys of up to rows written rows from position on, or back from it
// when the row read before was the one after it.
std::vector<qint64> RecordsetRows::keysAround(qint64 position, qint64 before, int rows) const
{
    const qint64 step = before == position + 1 ? -1 : 1;
    std::vector<qint64> wanted;
    wanted.reserve(size_t(rows));
    for (qint64 at = position; at >= 0 && at < m_set.count() && qint64(wanted.size()) < rows && m_set.keys.knownAt(at); at += step)
        if (const qint64 k = m_set.keyAt(at); !m_set.keys.isNew(k))
            wanted.push_back(k);
    return wanted;
}

Status RecordsetRows::readBatch(qint64 position, int rows, const Stamp& stamp)
{
    const std::vector<qint64> wanted = keysAround(position, lastLoaded, rows);
    // A set that goes on reading its rows by key (a walk, a column read
    // row by row) reads its file mapped: the rows of a sort stand on
    // pages far apart, and through the connection's few buffers each
    // page was read again for most rows (a narrow table's walk took
    // 3.5 times the step loop, mapped 1.7).
    rowsReadByKey += qint64(wanted.size());
    if (rowsReadByKey > kMapAfterRows && sqlite3_get_autocommit(m_set.c().db()))
        m_set.c().mapWhole(true);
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

Status RecordsetRows::readRows(const std::vector<qint64>& wanted, QHash<qint64, QVariantList>& into,
                               QHash<qint64, Error>* failed, bool forShowing)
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

Status RecordsetRows::readRowsOnce(const std::vector<qint64>& wanted, QHash<qint64, QVariantList>& into, bool forShowing,
                                   bool byStarts, bool* stepFailed)
{
    const ShownRead* plan = forShowing && byStarts ? &shownReadPlan() : nullptr;
    if (plan && plan->longFields.isEmpty())
        plan = nullptr;
    const QString& sql = plan ? plan->sql : m_set.tr.rowsSql;
    // A long column holding what its start cannot be read from (a number,
    // a text kept as bytes): the rows are read whole instead.
    bool whole = false;
    {
        auto s = m_set.bound(sql, m_set.params);
        if (!s) {
            if (!plan)
                return s.error();
            // Not a statement this connection takes: the rows are read whole from now on.
            (void)takeLastErrorDetail();
            m_shownRead.longFields.clear();
            return readRowsOnce(wanted, into, forShowing, false, stepFailed);
        }
        StatementGuard& g = s.value();
        for (size_t i = 0; i < wanted.size(); ++i)
            sqlite3_bind_int64(g.get(), m_set.tr.parameterCount + 1 + int(i), wanted[i]);
        // The starts are read while the statement stands, in its read of the file.
        TextStarts starts(plan ? int(plan->longFields.size()) : 0);
        const QByteArray table = plan ? m_set.tr.singleTable.toUtf8() : QByteArray();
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
                         && (text = starts.read(m_set.c().db(), int(slot), table, plan->columns[slot], key)))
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
            return m_set.c().lastError(rc, sql);
        }
    }
    // The rows read so far are read again, whole, in their places.
    return whole ? readRowsOnce(wanted, into, forShowing, false, stepFailed) : Status();
}

const RecordsetRows::ShownRead& RecordsetRows::shownReadPlan()
{
    if (m_shownRead.made)
        return m_shownRead;
    m_shownRead.made = true;
    if (!m_set.keyed || m_set.tr.selectItemsSql.size() != m_set.tr.columns.size() || !textIsUtf8())
        return m_shownRead;
    QStringList items = m_set.tr.selectItemsSql;
    for (int f = 0; f < m_set.tr.columns.size(); ++f) {
        const jet::ResultColumn& col = m_set.tr.columns[f];
        if (col.kind != ColumnKind::LongText || m_set.columnOfField.value(f, -1) < 0 || col.storedName.isEmpty())
            continue;
        // The item is the column, named as the set names it ("t"."c" AS "c").
        const qsizetype as = items[f].lastIndexOf(QLatin1String(" AS \""));
        items[f] = QStringLiteral("typeof(") + (as > 0 ? items[f].left(as) : items[f]) + u')';
        m_shownRead.longFields << f;
        m_shownRead.columns << col.storedName.toUtf8();
    }
    const qsizetype at = m_set.tr.rowsSql.indexOf(m_set.tr.selectListSql);
    if (m_shownRead.longFields.isEmpty() || at < 0) {
        m_shownRead.longFields.clear();
        return m_shownRead;
    }
    const jet::Translation& tr = m_set.tr;
    m_shownRead.sql = tr.rowsSql.left(at) + items.join(QStringLiteral(", ")) + tr.rowsSql.mid(at + tr.selectListSql.size());
    return m_shownRead;
}

// Whether the database keeps its texts as UTF-8 (what an incremental
// read of a text gives as it is).
bool RecordsetRows::textIsUtf8()
{
    return asInternal(m_set.c(), [&] {
        auto p = m_set.c().prepare(QStringLiteral("PRAGMA encoding"));
        if (!p)
            return false;
        StatementGuard g(p.value());
        return sqlite3_step(g.get()) == SQLITE_ROW
               && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(g.get(), 0)), "UTF-8") == 0;
    });
}

Result<QVariant> RecordsetRows::shownAt(qint64 position, int f)
{
    const bool current = position == m_set.pos;
    if (f < 0 || f >= m_set.tr.columns.size() || !m_set.keyed || current)
        return m_set.valueAt(position, f, current);
    if (auto st = m_set.keys.knowKeyAt(position); !st)
        return st.error();
    if (position >= m_set.count())
        return QVariant();   // gone from the database when the rest of the keys was read
    const qint64 key = m_set.keyAt(position);
    if (m_set.keys.isNew(key) || m_set.changes.pending.find(key) != m_set.changes.pending.end())
        return m_set.valueAt(position, f, false);
    // The fields of one row shown one after another cost one look at the file.
    if (m_shownCheckedKey != key) {
        const auto stamp = m_set.c().contentStamp();
        // Without a stamp nothing read ahead could be trusted: the row whole.
        if (!stamp)
            return m_set.valueAt(position, f, false);
        if (stamp != m_shownStamp) {
            m_shownRows.clear();
            m_shownStamp.reset();
        }
        // A row read whole and still holding serves as it is.
        const bool whole = stamp == batchStamp && ((cacheValid && cacheKey == key) || batch.contains(key));
        if (!whole && !m_shownRows.contains(key) && !unreadableUnder(key, stamp)) {
            if (auto st = readShownRows(position, stamp); !st)
                return st.error();
            m_shownStamp = stamp;
        }
        m_shownCheckedKey = key;
        m_shownCheckedWhole = whole;
    }
    if (m_shownCheckedWhole)
        return m_set.valueAt(position, f, false);
    const auto row = m_shownRows.constFind(key);
    if (row == m_shownRows.constEnd()) {
        if (auto failed = unreadableUnder(key, m_shownStamp))
            return *failed;
        return QVariant();
    }
    if (row->isEmpty())
        return QVariant();   // deleted by another connection: the row reads as Null
    return m_set.shown(f, row->value(f));
}

// The rows from position on (or back from it, as the rows are being
// shown backwards), up to kRowBatch, read for showing.
Status RecordsetRows::readShownRows(qint64 position, const Stamp& stamp)
{
    const std::vector<qint64> wanted = keysAround(position, m_lastShown, jet::kRowBatch);
    m_shownRows.clear();
    m_shownRows.reserve(qsizetype(wanted.size()));
    QHash<qint64, Error> failed;
    if (auto st = readRows(wanted, m_shownRows, &failed, true); !st)
        return st;
    noteUnreadable(wanted, failed, stamp);
    for (qint64 k : wanted)
        if (m_shownRows.contains(k) || failed.contains(k)) {
            goneKeys.remove(k);
        } else {
            goneKeys.insert(k);
            m_shownRows.insert(k, QVariantList());
        }
    m_lastShown = position;
    return {};
}

RecordsetRows::OwnWrite RecordsetRows::beforeOwnWrite()
{
    OwnWrite w;
    if (!batchStamp || batch.isEmpty())
        return w;
    w.stamp = m_set.c().contentStamp();
    w.autocommit = sqlite3_get_autocommit(m_set.c().db()) != 0;
    w.pagesWritten = m_set.c().pagesWritten();
    return w;
}

bool RecordsetRows::keepRowsAfterOwnWrite(const OwnWrite& w, qint64 key)
{
    if (!w.stamp || !w.autocommit || *w.stamp != *batchStamp || !sqlite3_get_autocommit(m_set.c().db()))
        return false;
    const auto after = m_set.c().contentStamp();
    const quint32 commits = m_set.c().pagesWritten() != w.pagesWritten ? 1 : 0;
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

// ---------------------------------------------------------------- Recordset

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
    if (auto st = d->keys.complete(); !st)
        return st;
    const qint64 n = d->count();
    QVariantList values;
    values.reserve(fields.size());
    // The rows as valueAt gives them: the current row's edit, pending batch
    // changes, then the stored values, read kRowBatch rows a statement.
    auto shownRow = [&](qint64 position, const QVariantList* stored) {
        values.clear();
        const qint64 key = d->keyed ? d->keyAt(position) : 0;
        const auto pending = d->keyed ? d->changes.pending.find(key) : d->changes.pending.end();
        for (int f : fields) {
            if (!d->keyed) {
                values << d->ks.rows[size_t(position)][f];
            } else if (position == d->pos && d->changes.edits.contains(f)) {
                values << d->shown(f, d->changes.edits.value(f));
            } else if (pending != d->changes.pending.end() && pending->second.changes.contains(f)) {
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
        d->keys.buildPositions();
        const Status st = readRows(d->tr.rowsSql.left(whereAt), [&](qint64 key, const QVariantList& stored) {
            if (const qint64 at = d->keys.positionOfKey(key); at >= 0 && !d->keys.isNew(key)) {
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
            d->rows.lastLoaded = -1;
            if (auto st = d->rows.readBatch(from, jet::kRowBatch, stamp); !st)
                return st;
            for (qint64 p = from; p < to; ++p) {
                if (seen[size_t(p)])
                    continue;
                if (const auto it = d->rows.batch.constFind(d->keyAt(p)); it != d->rows.batch.constEnd()) {
                    seen[size_t(p)] = true;
                    shownRow(p, &it.value());
                } else if (auto failed = d->rows.unreadableUnder(d->keyAt(p), stamp)) {
                    seen[size_t(p)] = true;
                    if (!unreadable)
                        unreadable = *failed;
                }
            }
        }
        d->rows.batch.clear();
        d->rows.cacheValid = false;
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
    return d->rows.shownAt(*p, index);
}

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
    if (!d->keyed || d->keys.isNew(key))
        return false;
    if (*p != d->pos && d->changes.pending.find(key) == d->changes.pending.end() && d->rows.shownTells(key))
        return d->rows.goneKeys.contains(key);
    if (auto st = d->rows.loadRow(*p); !st)
        return st.error();
    return d->rows.goneKeys.contains(key);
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
        if (auto st = d->keys.keysFor(p); !st)
            return st.error();
        const bool valid = bm == double(qint64(bm)) && p >= 0 && p < d->count();
        if (valid)
            if (auto st = d->keys.knowKeyAt(p); !st)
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
        return !d->keys.isNew(key) && !(p == d->pos && d->changes.edits.contains(index)) && !d->changes.pending.count(key);
    };
    QHash<qint64, QVariantList> stored;
    std::vector<qint64> wanted;
    auto readWanted = [&]() -> Status {
        if (wanted.empty())
            return {};
        // A row that cannot be read gives Null here, as one gone.
        const Status st = d->rows.readRows(wanted, stored, nullptr);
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
    if (auto st = d->keys.complete(); !st)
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
                    d->keys.buildPositions();
                }
                const qint64 found = d->keys.positionOfKey(key);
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
        const bool plain = bulk && !d->keys.isNew(key) && found[size_t(p)] && !(p == d->pos && d->changes.edits.contains(index))
                           && !d->changes.pending.count(key);
        if (plain) {
            out << d->shown(index, stored[size_t(p)]);
        } else {
            auto v = d->valueAt(p, index, p == d->pos);
            out << (v ? v.value() : QVariant());
        }
    }
    return out;
}

} // namespace db
