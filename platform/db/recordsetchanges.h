#pragma once
// The changes of a record set over one table: the current row's edit, the
// rows a batch keeps pending, and their writes into the table (edit, add,
// delete, batch).
// Inside of a Recordset (recordsetimpl.h); every call comes on the set's thread.
#include "platform/db/recordset.h"

#include <QHash>
#include <QVariant>
#include <map>
#include <vector>

namespace db {

class RecordsetImpl;

struct PendingRow {
    bool added = false;
    bool deleted = false;
    QHash<int, QVariant> changes;   // field index -> stored value
};

class RecordsetChanges {
public:
    explicit RecordsetChanges(RecordsetImpl& set) : m_set(set) {}
    RecordsetChanges(const RecordsetChanges&) = delete;
    RecordsetChanges& operator=(const RecordsetChanges&) = delete;

    EditMode mode = EditMode::None;
    QHash<int, QVariant> edits;       // stored values of the current row's edit
    qint64 posBeforeAdd = 0;
    std::map<qint64, PendingRow> pending;   // batch-optimistic changes by key
    std::vector<qint64> deletedKeys;         // batch deletions in order

    // Nothing edited, nothing pending.
    void clear();
    // The current row's edit is dropped.
    void dropEdit()
    {
        edits.clear();
        mode = EditMode::None;
    }

    // Writes the current row's edit (optimistic) or files it as pending (batch).
    Status update();
    // Writes every pending row in one transaction (a savepoint inside one of
    // the connection's own); a failure writes none and keeps them pending.
    Status writeBatch();
    // Deletes the row of key from the table.
    Status deleteRow(qint64 key);

private:
    Result<qint64> insertRow(const QHash<int, QVariant>& changes);
    Status updateRow(qint64 key, const QHash<int, QVariant>& changes);

    RecordsetImpl& m_set;
};

} // namespace db
