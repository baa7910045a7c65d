/*
 * Collects field changes and writes them to the table, at once or as a batch. setValue() puts
 * values into edits; update() then writes them or, under BatchOptimistic, merges them into pending
 * by row key. writeBatch() writes pending rows and deletions inside one savepoint and touches the
 * in-memory state after that has succeeded. A row from addNew() carries a provisional key in
 * ks.keys until its insert yields the real rowid. Moves in the record set also end up in update(),
 * through leaveRow().
 */
#include "platform/db/recordsetchanges.h"

#include "platform/db/recordsetimpl.h"

#include <algorithm>

namespace db {

void RecordsetChanges::clear()
{
    pending.clear();
    deletedKeys.clear();
    dropEdit();
}

// Names just the assigned columns, so the table's defaults fill the others. Returns the rowid,
// which the caller must put in place of the provisional key.
Result<qint64> RecordsetChanges::insertRow(const QHash<int, QVariant>& changes)
{
    QStringList cols, marks;
    QVariantList values;
    // The hash has no fixed order; name, mark and value are added in the same turn so that ?1
    // belongs to the first name, ?2 to the second and so on.
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        cols << quoteName(m_set.tr.columns[it.key()].storedName);
        marks << QStringLiteral("?%1").arg(values.size() + 1);
        values << it.value();
    }
    // SQLite has no INSERT with an empty column list, so a row without assigned values needs
    // DEFAULT VALUES.
    const QString sql = cols.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(m_set.table.name))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quoteName(m_set.table.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    auto s = m_set.bound(sql, values);
    if (!s)
        return s.error();
    StatementGuard& g = s.value();
    const int rc = sqlite3_step(g.get());
    if (rc != SQLITE_DONE)
        return m_set.c().lastError(rc, sql);
    // Must be read before another insert runs on this connection, which would replace the value.
    return qint64(sqlite3_last_insert_rowid(m_set.c().db()));
}

// Writes the changed columns of one row found by rowid. Empty changes succeed without looking
// whether the row still exists.
Status RecordsetChanges::updateRow(qint64 key, const QHash<int, QVariant>& changes)
{
    if (changes.isEmpty())
        return {};
    QStringList sets;
    QVariantList values;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        // Appended before the mark is built, so size() is already this value's number. Two changes
        // take ?1 and ?2, and the key becomes ?3.
        values << it.value();
        sets << QStringLiteral("%1 = ?%2").arg(quoteName(m_set.tr.columns[it.key()].storedName)).arg(values.size());
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                            .arg(quoteName(m_set.table.name), sets.join(QStringLiteral(", ")))
                            .arg(values.size() + 1);
    auto s = m_set.bound(sql, values);
    if (!s)
        return s.error();
    StatementGuard& g = s.value();
    sqlite3_bind_int64(g.get(), int(values.size()) + 1, key);
    const int rc = sqlite3_step(g.get());
    if (rc != SQLITE_DONE)
        return m_set.c().lastError(rc, sql);
    // SQLite counts a matched row even if its values stay the same, so 0 means the row is gone.
    if (sqlite3_changes(m_set.c().db()) == 0)
        return Status::failure(err::RowNotFound);
    return {};
}

Status RecordsetChanges::deleteRow(qint64 key)
{
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoteName(m_set.table.name));
    auto p = m_set.c().prepare(sql);
    if (!p)
        return p.error();
    StatementGuard g(p.value());
    sqlite3_bind_int64(g.get(), 1, key);
    const int rc = sqlite3_step(g.get());
    if (rc != SQLITE_DONE)
        return m_set.c().lastError(rc, sql);
    if (sqlite3_changes(m_set.c().db()) == 0)
        return Status::failure(err::RowNotFound);
    return {};
}

// Requires pos to be on a row. A failed write returns before dropEdit(), so the edit stays and can
// be corrected or cancelled.
Status RecordsetChanges::update()
{
    if (mode == EditMode::None)
        return {};
    const qint64 key = m_set.keyAt(m_set.pos);
    if (m_set.lock == LockType::BatchOptimistic) {
        // Creates the entry even when edits is empty; without it a new row with no assigned fields
        // would be passed over by writeBatch(). Later edits of the same field replace earlier
        // ones.
        PendingRow& p = pending[key];
        p.added = p.added || m_set.keys.isNew(key);
        for (auto it = edits.constBegin(); it != edits.constEnd(); ++it)
            p.changes.insert(it.key(), it.value());
        dropEdit();
        return {};
    }
    if (m_set.keys.isNew(key)) {
        auto r = insertRow(edits);
        if (!r)
            return r.error();
        // Replaced in place, so the row keeps its position and bookmark and later updates find it
        // by its real rowid.
        m_set.ks.keys[size_t(m_set.pos)] = r.value();
        m_set.ks.newKeys.remove(key);
        pending.erase(key);
        dropEdit();
        m_set.invalidate();
        return {};
    }
    // Has to be taken before the write, as keepRowsAfterOwnWrite() uses it to tell whether rows
    // already read may stay. If not, they are invalidated.
    const RecordsetRows::OwnWrite write = m_set.rows.beforeOwnWrite();
    const Status written = updateRow(key, edits);
    if (!written)
        return written;
    dropEdit();
    if (!m_set.rows.keepRowsAfterOwnWrite(write, key))
        m_set.invalidate();
    return {};
}

// Pending rows are rows whose keys the set has read (a move to a row
// reads its key first), so a batch writes without the rest of the keys.
Status RecordsetChanges::writeBatch()
{
    // Brings the edit of the current row in first: under BatchOptimistic it joins pending,
    // otherwise it is written at once and there may be nothing left to do.
    if (mode != EditMode::None && m_set.onRow())
        if (auto st = update(); !st)
            return st;
    if (pending.empty() && deletedKeys.empty())
        return {};
    ConnectionImpl& ci = m_set.c();
    // The depth in the name keeps nested savepoints apart.
    const QString sp = QStringLiteral("rs_batch%1").arg(ci.savepointDepth);
    if (auto st = ci.execInternal(QStringLiteral("SAVEPOINT ") + sp); !st)
        return st;
    ++ci.savepointDepth;
    // Real rowids wait here until the savepoint is released. A failed batch thus leaves
    // provisional keys and pending rows as they were, ready for another try.
    std::map<qint64, qint64> newKeys;
    Status result;
    // Rows in the order of the set, then the deletions.
    for (qint64 key : m_set.ks.keys) {
        auto it = pending.find(key);
        if (it == pending.end())
            continue;
        if (m_set.keys.isNew(key)) {
            auto r = insertRow(it->second.changes);
            if (!r) {
                result = r.error();
                // Leaves the loop instead of returning, so that savepointDepth is lowered and the
                // rollback below runs.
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
            // A new row has nothing in the table to delete.
            if (m_set.keys.isNew(key))
                continue;
            if (auto st = deleteRow(key); !st) {
                result = st;
                break;
            }
        }
    }
    --ci.savepointDepth;
    // ROLLBACK TO undoes the writes but keeps the savepoint open; the RELEASE after it is what
    // ends it.
    if (!result) {
        (void)ci.execInternal(QStringLiteral("ROLLBACK TO ") + sp);
        (void)ci.execInternal(QStringLiteral("RELEASE ") + sp);
        return result;
    }
    // Releasing the outermost savepoint commits and can fail like a commit, so pending is kept
    // until this has worked.
    if (auto st = ci.execInternal(QStringLiteral("RELEASE ") + sp); !st) {
        (void)ci.execInternal(QStringLiteral("ROLLBACK TO ") + sp);
        (void)ci.execInternal(QStringLiteral("RELEASE ") + sp);
        return st;
    }
    for (auto& k : m_set.ks.keys)
        if (auto it = newKeys.find(k); it != newKeys.end()) {
            m_set.ks.newKeys.remove(k);
            k = it->second;
        }
    pending.clear();
    deletedKeys.clear();
    m_set.invalidate();
    return {};
}

// ---------------------------------------------------------------- Recordset

Status Recordset::setLockType(LockType lock)
{
    // Written while the old lock type still holds: update() looks at it, and under the new one the
    // current edit would be written outside the batch's savepoint.
    if (d->open && d->lock == LockType::BatchOptimistic && lock != LockType::BatchOptimistic) {
        if (auto st = d->changes.writeBatch(); !st)
            return st;
    }
    d->lock = lock;
    return {};
}

Status Recordset::setValue(const QString& name, const QVariant& v)
{
    if (auto st = d->checkOpen(); !st)
        return st;
    return setValue(d->fieldIndex(name), v);
}

// Stores the converted value in edits; nothing reaches the table here. An unknown name arrives as
// index -1 and gives ItemNotFound.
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
    // Reached after the conversion succeeded, so a refused value neither replaces an earlier one
    // nor starts an edit. An Add mode is kept as it is.
    d->changes.edits.insert(index, stored.value());
    if (d->changes.mode == EditMode::None)
        d->changes.mode = EditMode::InProgress;
    return {};
}

Status Recordset::addNew()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    if (auto st = d->checkUpdatable(); !st)
        return st;
    // The new row goes behind the last one, so the remaining keys must be in the list first. With
    // 10 rows it gets position 10, bookmark 11.
    if (auto st = d->keys.complete(); !st)
        return st;
    bool removed;
    if (auto st = d->leaveRow(&removed); !st)
        return st;
    // Noted after leaveRow(), which may have removed a row; cancelUpdate() returns to this
    // position.
    d->changes.posBeforeAdd = d->pos;
    d->ks.keys.push_back(d->keys.newKey());
    d->keys.forgetPositions();
    d->setPos(d->count() - 1);
    d->changes.mode = EditMode::Add;
    return {};
}

Status Recordset::update()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    if (d->changes.mode == EditMode::None)
        return {};
    if (auto st = d->checkCurrent(); !st)
        return st;
    return d->changes.update();
}

Status Recordset::cancelUpdate()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    // True for a new row that no update() has put into pending. If it is pending, the row stays
    // and loses just its latest edit. Worked out before dropEdit(), because it depends on the
    // mode.
    const bool adding = d->changes.mode == EditMode::Add && d->onRow() && d->keys.isNew(d->keyAt(d->pos))
                        && !d->changes.pending.count(d->keyAt(d->pos));
    d->changes.dropEdit();
    if (adding) {
        d->ks.newKeys.remove(d->keyAt(d->pos));
        d->ks.keys.erase(d->ks.keys.begin() + d->pos);
        d->keys.forgetPositions();
        d->moveTo(d->changes.posBeforeAdd).ok();
    }
    return {};
}

// Leaves the key in the list and sets currentDeleted, so the position holds until leaveRow() takes
// the row out. An edit in progress is dropped even if the delete then fails.
Status Recordset::deleteRecord()
{
    if (auto st = d->checkCurrent(); !st)
        return st;
    if (auto st = d->checkUpdatable(); !st)
        return st;
    // The current row's key is read: the rest of the keys is not needed.
    const qint64 key = d->keyAt(d->pos);
    d->changes.dropEdit();
    if (d->keys.isNew(key)) {
        d->changes.pending.erase(key);
    } else if (d->lock == LockType::BatchOptimistic) {
        // Pending changes of a row to be deleted need no writing; its key moves from pending to
        // deletedKeys.
        d->changes.pending.erase(key);
        d->changes.deletedKeys.push_back(key);
    } else {
        const Status deleted = d->changes.deleteRow(key);
        if (!deleted)
            return deleted;
    }
    d->invalidate();
    d->currentDeleted = true;
    return {};
}

EditMode Recordset::editMode() const { return d->changes.mode; }

Status Recordset::updateBatch()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    return d->changes.writeBatch();
}

Status Recordset::cancelBatch()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    // Remembered before the list is cleared. Rows deleted in the batch may already have left
    // ks.keys, and running the query again is how they come back.
    const bool hadDeletes = !d->changes.deletedKeys.empty();
    d->changes.dropEdit();
    // New rows that were never written leave the set.
    for (auto it = d->ks.keys.begin(); it != d->ks.keys.end();)
        it = d->keys.isNew(*it) ? d->ks.keys.erase(it) : it + 1;
    d->ks.newKeys.clear();
    // Must be emptied before requery(), which starts by writing whatever is still pending.
    d->changes.pending.clear();
    d->changes.deletedKeys.clear();
    d->invalidate();
    if (hadDeletes)
        return requery();
    // Removing new rows can shorten the list, so a position beyond the new end becomes EOF.
    d->moveTo(std::min(d->pos, d->count())).ok();
    return {};
}

int Recordset::pendingCount() const
{
    return int(d->changes.pending.size() + d->changes.deletedKeys.size()) + (d->changes.mode != EditMode::None ? 1 : 0);
}

} // namespace db
