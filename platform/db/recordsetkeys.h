#pragma once
// The keys of a record set over one table: which rows the set holds and in
// what order, read at opening whole or, on demand, the first of them at
// opening and the rest in the background (KeyRead, recordsetkeys.cpp).
// Inside of a Recordset (recordsetimpl.h); every call comes on the set's thread.
#include "platform/db/connectionimpl.h"

#include <QHash>
#include <QSet>
#include <QVariant>
#include <limits>
#include <memory>
#include <vector>

namespace db {

class RecordsetImpl;
class KeyRead;

// Where each key stands in the set. Rowids are mostly dense from 1, so the
// usual set is a plain array indexed by key (built in one pass, looked up
// without hashing); keys outside that range (zero, negative or far off, and
// the stand-in keys of new rows) go to a hash beside it.
class KeyPositions {
public:
    void build(const std::vector<qint64>& keys);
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

// What the last query read: a requery that fails puts it back whole.
struct KeyState {
    std::vector<qint64> keys;         // keyed: rowids in order; a new row not yet written stands in by a key of newKeys
    // The stand-ins of the new rows among keys: keys no row of the set
    // has, marked here (any rowid, zero and negative ones too, is a row's).
    QSet<qint64> newKeys;
    // Keys on demand: keys holds the first kFirstKeys of them while the
    // rest is read in the background (rest); RecordsetKeys::complete() takes
    // them when a call first needs a row past those (while the position
    // stays inside keys).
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

// Reads the keys into the set's KeyState (RecordsetImpl::ks) and keeps the
// map from key to position; hands out the stand-in keys of new rows.
class RecordsetKeys {
public:
    explicit RecordsetKeys(RecordsetImpl& set) : m_set(set) {}
    RecordsetKeys(const RecordsetKeys&) = delete;
    RecordsetKeys& operator=(const RecordsetKeys&) = delete;

    static constexpr qint64 kFirstKeys = 2048;
    // Keys on demand (Recordset::setKeysOnDemand); kept for later opens.
    bool onDemand = false;

    // The keys of the query: every one now, or on demand the first ones now
    // and the rest in the background.
    Status load();

    // The keys after the first ones: those read in the background (the
    // database as it stood at opening), after the first ones less the rows
    // the set deleted since. A read that fails leaves the set as it was and
    // gives the error; the next call reads the keys as they then stand,
    // keeping the first ones (with the rows since deleted) in their places.
    Status complete();
    // Whether the key at position (inside the set's count) is read.
    bool knownAt(qint64 position) const;
    // The key at position read (the rest of the keys when it is past those read).
    Status knowKeyAt(qint64 position)
    {
        if (knownAt(position))
            return {};
        return complete();
    }
    // Every key read when target lies past those read (before the set
    // leaves its row, so that a failure leaves it where it stood).
    Status keysFor(qint64 target);

    // Whether key is the stand-in of a new row not yet written.
    bool isNew(qint64 key) const;
    // A stand-in key for a new row: one that no row of the set has (every key read).
    qint64 newKey();

    // The map of positions for the keys as they stand (kept while they stay;
    // every key read first).
    void buildPositions();
    bool positionsBuilt() const { return m_positionsValid; }
    // The keys changed: the map is built again when next needed.
    void forgetPositions() { m_positionsValid = false; }
    // The position of key in the map last built, -1 when the set does not hold it.
    qint64 positionOfKey(qint64 key) const { return m_positions.find(key); }

private:
    // sql prepared on the connection on with the parameters it takes bound.
    static Result<StatementGuard> preparedWith(ConnectionImpl& on, const QString& sql, const Params& params);
    Status readKeys(ConnectionImpl& on, std::vector<qint64>& out, qint64 limit, bool* complete) const;
    static Status readKeysOf(const QString& keySql, const Params& params, ConnectionImpl& on, std::vector<qint64>& out,
                             qint64 limit, bool* complete);
    static QString keysInOneStepSql(const QString& k);
    static Status readKeysInOneStep(ConnectionImpl& ci, const QString& sql, const Params& params, std::vector<qint64>& out);
    Status loadOnDemand();
    Result<qint64> countRows(ConnectionImpl& on) const;

    RecordsetImpl& m_set;
    KeyPositions m_positions;
    bool m_positionsValid = false;
    qint64 m_nextNewKey = std::numeric_limits<qint64>::min();
};

} // namespace db
