#pragma once
// Inside of a Recordset: the query it is open on, its position, and the
// parts it owns, each in files of its own:
//   keys     which rows the set holds, in order (recordsetkeys.*)
//   rows     the rows read by their keys, and those that failed (recordsetrows.*)
//   changes  the edit, the pending rows and their writes (recordsetchanges.*)
// The finds (recordsetfind.cpp) read through these. Every call comes on the
// set's thread.
#include "platform/db/connectionimpl.h"
#include "platform/db/jetvalue.h"
#include "platform/db/recordset.h"
#include "platform/db/recordsetchanges.h"
#include "platform/db/recordsetkeys.h"
#include "platform/db/recordsetrows.h"

#include <QString>
#include <QVector>

namespace db {

// A name for SQL, in double quotes.
QString quoteName(const QString& n);

class RecordsetImpl {
public:
    RecordsetImpl() = default;
    RecordsetImpl(const RecordsetImpl&) = delete;
    RecordsetImpl& operator=(const RecordsetImpl&) = delete;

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
    KeyState ks;
    qint64 pos = 0;                   // 0-based; -1 BOF; count() EOF
    bool currentDeleted = false;      // the current row was deleted; it leaves on the next move

    RecordsetKeys keys {*this};
    RecordsetRows rows {*this};
    RecordsetChanges changes {*this};

    ConnectionImpl& c() { return *conn.impl(); }
    qint64 count() const { return keyed ? qint64(ks.keys.size()) : qint64(ks.rows.size()); }
    // The key at position (inside count()).
    qint64 keyAt(qint64 position) const { return ks.keys[size_t(position)]; }
    bool onRow() const { return open && pos >= 0 && pos < count() && !currentDeleted; }

    void setPos(qint64 p)
    {
        pos = p;
        rows.moved();
    }

    Status checkOpen() const
    {
        if (!open || !conn.isOpen())
            return Status::failure(err::ObjectClosed);
        return {};
    }
    Status checkCurrent() const;
    Status checkUpdatable() const;

    // What was read is forgotten: the rows, and where each key stands.
    void invalidate()
    {
        rows.invalidate();
        keys.forgetPositions();
    }

    int fieldIndex(const QString& name) const;
    ColumnKind kindOf(int f) const { return tr.columns[f].kind; }
    QVariant shown(int f, const QVariant& stored) const
    {
        return tr.columns[f].known ? value::fromColumn(tr.columns[f].kind, stored) : stored;
    }

    // sql prepared on the connection with values bound as ?1, ?2 ...
    Result<StatementGuard> bound(const QString& sql, const QVariantList& values);

    // The value of field f of the row at position as the set holds it: the
    // current row's edit (current), a pending change, Null for a new row,
    // else the stored value.
    Result<QVariant> valueAt(qint64 position, int f, bool current);
    Result<QVariant> read(int f)
    {
        if (auto st = checkCurrent(); !st)
            return st.error();
        return valueAt(pos, f, true);
    }

    // Runs the query: the keys of a keyed set, every row of another.
    Status load();
    void reset();
    // The rows of the set: counted at opening while the rest of the keys is
    // still being read, else those of the keys (which it takes first).
    qint64 rowsOfSet();

    // Before the current row changes: an edit is written (or filed), a
    // deleted row leaves the set. removed tells whether pos now names the
    // row that followed.
    Status leaveRow(bool* removed);
    // An open set leaving its current row (see leaveRow).
    Status leaveOpenRow(bool* removed)
    {
        *removed = false;
        if (auto st = checkOpen(); !st)
            return st;
        return leaveRow(removed);
    }
    Status moveTo(qint64 target);
    // The position of the row at bookmark (its key read), or the error.
    Result<qint64> positionOf(double bookmark);
};

inline bool RecordsetKeys::knownAt(qint64 position) const
{
    return m_set.ks.keysComplete || position < qint64(m_set.ks.keys.size());
}

inline bool RecordsetKeys::isNew(qint64 key) const
{
    return !m_set.ks.newKeys.isEmpty() && m_set.ks.newKeys.contains(key);
}

} // namespace db
