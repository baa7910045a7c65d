/*
 * Opens a SELECT, keeps the position of the current row and reads field values through it. open()
 * translates the SQL, then load() fills ks with the row keys of a single table or, for other
 * queries, with the whole rows. valueAt() lays the edit in progress and pending batch changes over
 * the stored row. A move forward fetches the keys it needs, lets leaveRow() write the edit and
 * take out a deleted row, and ends in moveTo(). Position -1 is BOF and count() is EOF; a bookmark
 * is the position plus one.
 */
#include "platform/db/recordset.h"

#include "platform/db/errordetail.h"
#include "platform/db/recordsetimpl.h"

#include <algorithm>

namespace db {

// Doubles inner quotes so that a name stays one SQL identifier: a"b becomes "a""b".
QString quoteName(const QString& n)
{
    QString q = n;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// ---------------------------------------------------------------- RecordsetImpl

Status RecordsetImpl::checkCurrent() const
{
    if (auto st = checkOpen(); !st)
        return st;
    // Asked after checkOpen, so a closed set reports that it is closed and not that it lacks a
    // current record.
    if (!onRow())
        return Status::failure(err::NoCurrentRecord);
    return {};
}

// Refuses a change for the whole set: read-only lock, rows without keys to write them by, or a
// read-only connection. Single columns are refused later, in setValue.
Status RecordsetImpl::checkUpdatable() const
{
    if (lock == LockType::ReadOnly || !keyed || conn.readOnly())
        return Error::make(err::NotSupported,
                           QStringLiteral("当前记录集不支持更新。这可能是提供者的限制，也可能是选定锁定类型的限制。"), {});
    return {};
}

// Three full passes from strict to loose, so an exact match in a later column wins over a
// case-insensitive one in an earlier column: with fields "Ab" and "AB", asking for "AB" gives
// index 1. Returns -1 when no pass matches.
int RecordsetImpl::fieldIndex(const QString& name) const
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

// The guard owns the prepared statement from here on and is handed to the caller. SQLite numbers
// parameters from 1, hence i + 1. A statement may have more parameters than values; updateRow uses
// this to bind its key itself.
Result<StatementGuard> RecordsetImpl::bound(const QString& sql, const QVariantList& values)
{
    auto p = c().prepare(sql);
    if (!p)
        return p.error();
    StatementGuard g(p.value());
    for (int i = 0; i < values.size(); ++i)
        bindValue(g.get(), i + 1, values[i]);
    return g;
}

// Looks for the value from the newest source to the oldest: the edit in progress (when current is
// set), pending batch changes, then the row in the database. A set without keys answers straight
// from its loaded rows, so position must already be known to lie within them.
Result<QVariant> RecordsetImpl::valueAt(qint64 position, int f, bool current)
{
    if (f < 0 || f >= tr.columns.size())
        return Error::make(err::ItemNotFound);
    if (!keyed)
        return ks.rows[size_t(position)][f];
    if (current && changes.edits.contains(f))
        return shown(f, changes.edits.value(f));
    if (auto st = keys.knowKeyAt(position); !st)
        return st.error();
    if (position >= count())
        return QVariant();   // gone from the database when the rest of the keys was read
    const qint64 key = keyAt(position);
    if (auto it = changes.pending.find(key); it != changes.pending.end() && it->second.changes.contains(f))
        return shown(f, it->second.changes.value(f));
    // A new row has nothing in the table to load, so a field not yet assigned reads as Null.
    if (keys.isNew(key))
        return QVariant();
    if (auto st = rows.loadRow(position); !st)
        return st.error();
    return shown(f, rows.cache.value(f));
}

// Starts from an empty KeyState, so a failure can leave ks partly filled: open() answers that with
// reset(), requery() by putting the former state back.
Status RecordsetImpl::load()
{
    ks = KeyState{};
    invalidate();
    if (keyed)
        return keys.load();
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
    // The loop ends on whatever is not a row; without this check a query that broke off halfway
    // would pass for a complete, shorter set.
    if (rc != SQLITE_DONE)
        return c().lastError(rc, tr.sql);
    return {};
}

// Drops edits and pending rows without writing them. The connection, SQL, parameters and lock type
// are left alone.
void RecordsetImpl::reset()
{
    open = false;
    ks = KeyState{};
    changes.clear();
    currentDeleted = false;
    setPos(0);
    invalidate();
    rows.reset();
}

// A deleted row stays in the key list while it is current, so it is subtracted here. While keys
// are still being read, the count taken at open answers without waiting for them: 500 at open with
// the current row deleted gives 499.
qint64 RecordsetImpl::rowsOfSet()
{
    if (!ks.keysComplete && ks.countAtOpen >= 0)
        return ks.countAtOpen - (currentDeleted ? 1 : 0);
    (void)keys.complete();
    return count() - (currentDeleted ? 1 : 0);
}

// Has to run before the position changes, because it writes the edit and removes the deleted row
// at pos. If the write fails, the set stays on the row with its edit. After a removal pos already
// names the following row, which is why callers need to know about it through removed.
Status RecordsetImpl::leaveRow(bool* removed)
{
    *removed = false;
    if (changes.mode != EditMode::None && onRow()) {
        if (auto st = changes.update(); !st)
            return st;
    }
    if (currentDeleted) {
        ks.newKeys.remove(keyAt(pos));
        // Keeps rowsOfSet() steady: 500 less the deleted current row is 499, and once
        // currentDeleted is cleared the stored count itself must be 499.
        if (!ks.keysComplete)
            --ks.countAtOpen;
        ks.keys.erase(ks.keys.begin() + pos);
        currentDeleted = false;
        keys.forgetPositions();
        *removed = true;
    }
    return {};
}

// Clamps to BOF or EOF after fetching the keys for target, as count() covers just the keys known
// so far. With 10 rows, 15 gives 10 (EOF) and -3 gives -1 (BOF). An empty set stays at 0, where
// bof() and eof() both hold.
Status RecordsetImpl::moveTo(qint64 target)
{
    if (auto st = keys.keysFor(target); !st)
        return st;
    const qint64 n = count();
    setPos(n == 0 ? 0 : std::clamp<qint64>(target, -1, n));
    return {};
}

// Turns a bookmark into a position: 3 gives 2. A fractional one such as 2.5 fails, because cutting
// it to 2 changes its value.
Result<qint64> RecordsetImpl::positionOf(double bookmark)
{
    if (auto st = checkOpen(); !st)
        return st.error();
    const qint64 p = qint64(bookmark) - 1;
    if (auto st = keys.keysFor(p); !st)
        return st.error();
    if (bookmark != double(qint64(bookmark)) || p < 0 || p >= count())
        return Error::make(err::ArgumentWrongType, QStringLiteral("书签 %1").arg(bookmark));
    return p;
}

// ---------------------------------------------------------------- Field

QString Field::name() const { return isValid() && m_rs->d->open ? m_rs->d->tr.columns[m_index].name : QString(); }
int Field::type() const { return isValid() && m_rs->d->open ? adoType(m_rs->d->tr.columns[m_index].kind) : 0; }
ColumnKind Field::kind() const { return isValid() && m_rs->d->open ? m_rs->d->tr.columns[m_index].kind : ColumnKind::Text; }

// Columns of unknown or non-positive size report 255, so callers can rely on a positive size.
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
    // Tested before the index: field() on a closed set hands out index -1, and the caller should
    // learn that the set is closed, not that the field is missing.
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
// Defined here, where RecordsetImpl is a complete type, as the unique_ptr needs to delete it.
Recordset::~Recordset() = default;
// A move passes on the pointer alone; the RecordsetImpl keeps its address, so the m_set its parts
// hold still refers to it. A Field, however, points at the Recordset object and must not be used
// once that has been moved from.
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

// setConnection closes the set first, so this form can reopen an open set, where the others fail
// with ObjectOpen.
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
        // The text is replaced just when the catalog knows the name; otherwise it goes to the
        // translator as given. Both T and [T] become SELECT * FROM [T].
        if (ci.catalog().find(name))
            text = QStringLiteral("SELECT * FROM [%1]").arg(name);
    }
    auto tr = ci.translate(text);
    if (!tr)
        return tr.error();
    // Surplus parameters are accepted, missing ones are not. The check also covers statements that
    // return no rows.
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
    // Decides how the set works from here on: with a single table it keeps keys and can be
    // updated, otherwise it holds whole rows and is read-only.
    d->keyed = !d->tr.singleTable.isEmpty();
    d->columnOfField.clear();
    if (d->keyed) {
        d->table = *ci.catalog().find(d->tr.singleTable);
        // Maps a field to its column in the table; -1 marks a field that comes from no table
        // column, which setValue refuses.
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
void Recordset::setKeysOnDemand(bool on) { d->keys.onDemand = on; }
qint64 Recordset::knownRecordCount() const { return d->open ? d->count() - (d->currentDeleted ? 1 : 0) : -1; }
bool Recordset::allRowsKnown() const { return !d->open || d->ks.keysComplete; }
int Recordset::state() const { return d->open ? 1 : 0; }
QString Recordset::source() const { return d->source; }
CursorType Recordset::cursorType() const { return d->cursor; }
LockType Recordset::lockType() const { return d->lock; }

Status Recordset::requery()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    if (auto st = d->changes.writeBatch(); !st)
        return st;
    if (d->changes.mode != EditMode::None && d->onRow())
        if (auto st = d->changes.update(); !st)
            return st;
    // A failed query keeps the rows (and the keys read of them) as they
    // were, a row deleted still current.
    KeyState before = std::move(d->ks);
    if (auto st = d->load(); !st) {
        d->ks = std::move(before);
        return st;
    }
    // Cleared once the load has succeeded, since the new key list was read without the old deleted
    // row.
    d->currentDeleted = false;
    d->setPos(0);
    return {};
}

bool Recordset::bof() const { return !d->open || d->count() == 0 || d->pos < 0; }
bool Recordset::eof() const
{
    // Being past the known keys need not mean the end while keys are still being read, so the rest
    // is taken before answering.
    if (d->open && d->pos >= d->count())
        (void)d->keys.complete();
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
    if (auto st = d->keys.complete(); !st)
        return st;
    bool removed;
    if (auto st = d->leaveOpenRow(&removed); !st)
        return st;
    // count() is read after the row is left: with 10 rows and the current one deleted, it is 9 and
    // the target is 8.
    return d->moveTo(d->count() - 1);
}

Status Recordset::moveNext()
{
    if (auto st = d->checkOpen(); !st)
        return st;
    if (eof())
        return Status::failure(err::NoCurrentRecord);
    // Keys are fetched before the row is left, so a failure here leaves the edit and the position
    // untouched.
    if (auto st = d->keys.keysFor(d->pos + 1); !st)
        return st;
    bool removed;
    if (auto st = d->leaveRow(&removed); !st)
        return st;
    // After a removal the next row has slid into pos, so adding one would skip it.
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
    // Stays on the row without writing its edit; invalidate() makes the next read fetch the row
    // again.
    if (n == 0) {
        if (!d->onRow())
            return Status::failure(err::NoCurrentRecord);
        d->invalidate();
        return {};
    }
    if ((n > 0 && eof()) || (n < 0 && bof()))
        return Status::failure(err::NoCurrentRecord);
    if (auto st = d->keys.keysFor(d->pos + n); !st)
        return st;
    bool removed;
    if (auto st = d->leaveRow(&removed); !st)
        return st;
    // Going forward, a removed row has already brought the following ones one step closer: from
    // position 3 with n = 2, the former row 5 is now at 4, which is 3 - 1 + 2. Going backward the
    // earlier rows have not shifted.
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
    if (auto st = d->keys.keysFor(p); !st)
        return st;
    bool removed;
    if (auto st = d->leaveOpenRow(&removed); !st)
        return st;
    // Checked after leaving the row, against the shortened list: with 10 rows and the current one
    // deleted, bookmark 10 gives p = 9, equal to the new count, and fails.
    if (bm != double(qint64(bm)) || p < 0 || p >= d->count())
        return Status::failure(err::ArgumentWrongType, QStringLiteral("书签 %1").arg(bm));
    d->setPos(p);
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
    // The invalid Field still carries its set, so read() can return a fitting error.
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

QString Recordset::text(const QString& name) const { return value::vbText(value(name)); }
QString Recordset::text(int index) const { return value::vbText(value(index)); }

qint64 Recordset::currentKey() const
{
    // onRow() is asked again because reading the key may complete the key list and leave fewer
    // rows than pos.
    if (!d->onRow() || !d->keyed || !d->keys.knowKeyAt(d->pos) || !d->onRow())
        return 0;
    const qint64 k = d->keyAt(d->pos);
    return d->keys.isNew(k) ? 0 : k;
}

} // namespace db
