#pragma once
// The entry bar's lock to one record: its fixed statement texts, the
// connection to the locked document's working copy and the write-through of
// typed values into the locked record.
#include "platform/db/connection.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velk6::entrybar {

inline constexpr int kLockSqlHeadLength = 17;
inline constexpr int kLockSqlWhereLength = 40;

// The cell style of a layout string as the lock reads it: the digit behind
// the first "y", 1 when there is none.
int layoutStyleDigit(const QString& s);

class EntryBarLock {
public:
    // The record to lock: the slot whose window is active, its table kind
    // (currentTable), table, key (column 0) and working copy; itemFields is
    // the binding shown at lock time, kept for the whole lock.
    struct Target {
        int slot = 0;
        int currentTable = 0;
        QString tableName;
        QString key;
        QString workPath;
        QStringList itemFields;
        QString listingLayout;   // of the locked table kind
    };
    // Sets the lock; the statement texts are set even when the working copy
    // cannot be opened (then nothing is written through).
    db::Status lock(const Target& target);
    void unlock();
    // Closing a document ends a lock held on it.
    void documentClosing(int slot);

    bool isLocked() const { return !m_head.trimmed().isEmpty(); }
    const QString& lockSqlHead() const { return m_head; }     // 17 characters
    const QString& lockSqlWhere() const { return m_where; }   // 40 characters
    int lockedSlot() const { return m_slot; }
    int lockMarkStyle() const { return m_markStyle; }
    bool connectionOpen() const { return m_connection.isOpen(); }

    // Whether the record under the grid cursor is the locked one.
    bool isLockedRecord(const QString& tableName, const QString& key) const;

    enum class Write { Written, NotLocked, NotBound, NoSuchColumn, TooLong, NotADate, Failed };
    // Writes the text typed into item `item` into the locked record, through
    // a prepared statement on the lock's own connection; the field is the
    // one the item showed when the lock was set.
    Write writeThrough(int item, const QString& text);
    // The same for a field by name; an empty text empties a time (Null).
    Write writeField(const QString& field, const QString& text);
    QString lockedField(int item) const;
    // A field of the locked record as text; nullopt when Null, unknown or
    // not readable.
    std::optional<QString> value(const QString& field);
    // The locked record: its table, key and the working copy it lives in.
    const QString& table() const { return m_table; }
    const QString& key() const { return m_key; }
    const QString& workPath() const { return m_workPath; }

private:
    QString m_head = QString(kLockSqlHeadLength, u' ');
    QString m_where = QString(kLockSqlWhereLength, u' ');
    int m_slot = 0;
    int m_markStyle = 1;
    QString m_table;
    QString m_keyColumn;
    QString m_key;
    QString m_workPath;
    QStringList m_fields;
    db::Connection m_connection;
};

} // namespace velk6::entrybar
