#pragma once
// A connection to one SQLite database file, in place of an ADO connection with
// the Jet provider. Every statement given to it is Jet SQL, translated before
// it runs (jetsql.h). Values the program puts into SQL go in as bound
// parameters: write "?" in the SQL and pass the values:
//
//   db::Connection conn;
//   if (auto st = conn.open(path); !st) return st;
//   auto n = conn.execute("update 历史 set 文件关闭时间 = ? where 缓存号 = ?", {now, cacheNo});
//
// A connection is a shared handle: copies refer to the same open database,
// which closes when close() is called or the last copy goes away. Record sets
// keep their connection's database alive while open.
//
// Files are kept in rollback-journal mode (never WAL): whenever no
// transaction is open the file is a whole database image. Several programs
// open the same files; a locked database is waited for up to busyTimeout().
// ATTACH, extension loading and PRAGMA are refused for every statement that
// comes through execute() or a record set, so SQL (also SQL a user typed) can
// only reach this one file. A connection opened ReadOnly cannot write at all.
#include "platform/db/dberror.h"
#include "platform/db/schema.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>

struct sqlite3;

namespace db {

using Params = QVariantList;     // values for the "?" markers, in order; QVariant() is Null

class ConnectionImpl;

class Connection {
public:
    enum class Mode { ReadWrite, ReadOnly, Create };   // Create: read-write, made when missing

    Connection();
    ~Connection();
    Connection(const Connection&);
    Connection& operator=(const Connection&);
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;

    // Opens path. A file that is not an SQLite database fails with 3343;
    // a missing file fails unless mode is Create.
    Status open(const QString& path, Mode mode = Mode::ReadWrite);
    void close();                               // closes every copy's use of the file
    bool isOpen() const;
    int state() const { return isOpen() ? 1 : 0; }    // ADO State: 0 closed, 1 open
    QString path() const;
    bool readOnly() const;
    // A connection that reads much of its file (counts whole tables, shows
    // rows that stand after long texts) reads it mapped into memory: its
    // pages come straight from the system's cache instead of a copy each.
    // What it writes still goes through the file.
    void mapForScanning();

    // Runs one Jet SQL statement (a trailing ";" is allowed, a second
    // statement is refused). Result: the number of rows it changed.
    Result<qint64> execute(const QString& jetSql, const Params& params = {});
    // Runs one statement and returns the first column of its first row (Null when no row).
    Result<QVariant> scalar(const QString& jetSql, const Params& params = {});

    // BeginTrans / CommitTrans / RollbackTrans.
    Status beginTransaction();
    Status commit();
    Status rollback();
    bool inTransaction() const;

    // Compaction (VACUUM). Fails inside a transaction.
    Status compact();
    // A quick check that the file is a sound database ("ok" from SQLite's integrity check).
    Status checkIntegrity();

    // Schema of a table as the translator sees it; nullopt when there is no such table.
    std::optional<TableInfo> table(const QString& name) const;
    QStringList tableNames() const;

    // The translation of one Jet SQL statement for this database (what the
    // probe prints); fails as execute() would on a statement it refuses.
    Result<QString> translate(const QString& jetSql) const;

    void setBusyTimeout(int ms);               // default 5000
    int busyTimeout() const;

    // The raw handle, for the layer's own use and for benchmarks.
    sqlite3* handle() const;
    std::shared_ptr<ConnectionImpl> impl() const { return m_impl; }

private:
    std::shared_ptr<ConnectionImpl> m_impl;
};

// Compacts the database at source into a new file target (VACUUM INTO);
// 3343 when source is not a database. target must not exist. Without
// flushTarget the new file is not flushed to the disk: for a target that is
// only a step on the way and gets written out, flushed, elsewhere.
Status compactDatabase(const QString& source, const QString& target, bool flushTarget = true);
// Rolls back the journal a writer killed mid-transaction left beside the
// database at path (a short read-write open under SQLite's own locks); ok
// when there is none or its writer still runs. HotJournal when the journal
// cannot be rolled back (the folder or file is not writable).
Status rollBackHotJournal(const QString& path);
// Whether the last statement of a read-only connection failed on such a
// journal (rollBackHotJournal, then the statement again).
bool hotJournalLeft(const Connection& conn);
// Checks the database at path and rebuilds it in place (VACUUM); 3343 when
// the file is not a database.
Status repairDatabase(const QString& path);

// Rolls back in its destructor unless commit() ran.
class Transaction {
public:
    explicit Transaction(Connection& conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    const Status& status() const { return m_status; }   // of the BEGIN
    Status commit();
private:
    Connection& m_conn;
    Status m_status;
    bool m_done = false;
};

} // namespace db
