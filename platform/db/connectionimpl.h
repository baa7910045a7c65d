#pragma once
// Inside of a Connection, shared with the record sets of this layer.
#include "platform/db/connection.h"
#include "platform/db/jetsql.h"
#include "platform/db/rowstate.h"

#include <QHash>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <sqlite3.h>

namespace db {

// Reads column i of the current row of a statement (text keeps NUL characters).
QVariant columnValue(sqlite3_stmt* st, int i);
// Binds v to parameter i (1-based): bool as -1/0, dates as ISO text.
void bindValue(sqlite3_stmt* st, int i, const QVariant& v);

// A prepared statement from the cache, reset when the guard ends, so no
// statement stays open between calls.
class StatementGuard {
public:
    explicit StatementGuard(sqlite3_stmt* st = nullptr) : m_st(st) {}
    ~StatementGuard() { if (m_st) { sqlite3_reset(m_st); sqlite3_clear_bindings(m_st); } }
    StatementGuard(StatementGuard&& o) noexcept : m_st(o.m_st) { o.m_st = nullptr; }
    StatementGuard(const StatementGuard&) = delete;
    StatementGuard& operator=(const StatementGuard&) = delete;
    sqlite3_stmt* get() const { return m_st; }
private:
    sqlite3_stmt* m_st;
};

struct SharedSchema;

// A read of a record set's keys running in the background on a reader of
// this connection (a read transaction of its own, which keeps writers out
// until it ends). A write of this connection waits for it, whatever the busy
// timeout, as it would have waited for the keys read at opening: the keys
// stay those of the opening. Every call comes on the connection's own thread.
class BackgroundRead {
public:
    virtual ~BackgroundRead() = default;
    // Waits until the read has ended its transaction; whether it still held
    // the file when asked.
    virtual bool waitEnd() = 0;
};

class ConnectionImpl {
public:
    struct KeptTranslation {
        jet::Translation tr;
        int year = 0;             // literalDates: the clock's year it was made in
    };

    ~ConnectionImpl();

    // rolledBack: the journal a killed writer left was rolled back once
    // already for this opening; found again, the opening fails.
    Status open(const QString& path, Connection::Mode mode, bool rolledBack = false);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    sqlite3* db() const { return m_db; }
    const QString& path() const { return m_path; }
    bool readOnly() const { return m_readOnly; }
    int busyTimeout() const { return m_busyMs; }
    void setBusyTimeout(int ms);
    // A wait of the owner's own in place of the busy timeout: each time a
    // statement finds the file locked, wait(tries) waits as it sees fit and
    // says whether to try again (tries counts from 0 for each statement).
    // The readers of the connection's record sets take it too, and may call
    // it from their own thread. Kept across close() and open(); an empty
    // function goes back to busyTimeout().
    using BusyWait = std::function<bool(int tries)>;
    void setBusyWait(BusyWait wait);

    // The schema as the translator sees it (re-read when the schema changed).
    const jet::Catalog& catalog();
    // The translation of one statement, kept by its Jet text while the
    // schema stays (and, for one that read literals as dates, the clock's
    // year, which a date without a year takes).
    Result<jet::Translation> translate(const QString& jetSql);

    // Prepares (or takes from the cache) one statement of our own SQL.
    Result<sqlite3_stmt*> prepare(const QString& sql);
    // Runs our own SQL (PRAGMA and VACUUM allowed) to its end.
    Status execInternal(const QString& sql);
    // Runs a translated statement with its prelude, binding params; the
    // number of changed rows.
    Result<qint64> run(const jet::Translation& tr, const Params& params);

    Error lastError(int rc, const QString& sql) const;

    // What the rows of the database read as, compared to tell whether rows
    // read earlier still hold: the file's change counter (read through
    // SQLite's own handle before the rows are read, so a commit in between
    // only costs a second read), this connection's own changes and its
    // rollbacks. Empty when the counter cannot be read (never trusted).
    using ContentStamp = DataVersion;
    std::optional<ContentStamp> contentStamp() const;
    // Pages this connection has written into its files so far (a commit that
    // changed nothing writes none).
    qint64 pagesWritten() const;

    // Background key reads of this connection's sets (see BackgroundRead).
    void addBackgroundRead(BackgroundRead* r);
    void removeBackgroundRead(BackgroundRead* r);
    Status failIfClosed() const;

    // While set, the aggregate velk_keys(rowid) appends each key it is given
    // here: the keys of a query read in one step of its statement rather
    // than one step a row.
    std::vector<qint64>* keySink = nullptr;
    // How many keys the key query sql gave when it last ran on this
    // connection (0 when unknown): room for them is made at once.
    qint64 keyCountHint(const QString& sql) const { return m_keyCounts.value(sql); }
    void noteKeyCount(const QString& sql, qint64 n);

    // A second connection to the same file for reading the keys of a record
    // set in the background (a read transaction of its own); kept between
    // uses. Empty for a database in memory or when it cannot be opened.
    std::unique_ptr<ConnectionImpl> takeReader();
    // Gives a reader back (outside any transaction) to be used again.
    void giveBackReader(std::unique_ptr<ConnectionImpl> reader);
    // The whole file mapped into memory, or only its head (as opened), for
    // the reads from now on (outside any transaction).
    void mapWhole(bool whole);

    bool internal = false;      // the authorizer lets PRAGMA, ATTACH and VACUUM through
    int savepointDepth = 0;

private:
    struct CatalogRead {
        jet::Catalog catalog;
        std::shared_ptr<SharedSchema> shared;
    };
    void clearCache();
    // The schema's version, or nullopt with m_catalogFailure set.
    std::optional<int> readSchemaVersion();
    // Every table with its columns, or nullopt with m_catalogFailure set.
    std::optional<CatalogRead> readCatalog();

    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_readOnly = false;
    int m_busyMs = 5000;
    BusyWait m_busyWait;
    int m_schemaVersion = -1;
    std::optional<Error> m_catalogFailure;   // the schema could not be read (a lock): why
    quint64 m_rollbacks = 0;
    jet::Catalog m_catalog;
    QHash<QString, sqlite3_stmt*> m_cache;
    QHash<QString, KeptTranslation> m_translations;
    // The catalog and translations of every database of this process whose
    // tables are defined by the same statements (every record document is
    // made from one template): read from the table definitions once.
    std::shared_ptr<SharedSchema> m_shared;
    QHash<QString, qint64> m_keyCounts;
    std::unique_ptr<ConnectionImpl> m_spareReader;
    bool m_mappedWhole = false;

    bool writing() const;
    static int busyHandler(void* self, int count);
    std::vector<BackgroundRead*> m_backgroundReads;
    // The longest wait for a locked file for the statements from now on
    // (never longer than m_busyMs), -1 for m_busyMs; set by ShortBusyWait alone.
    int m_waitLimitMs = -1;
    friend class ShortBusyWait;
    int m_busyCalls = 0;             // retries of the present wait spent on our background reads
};

// Runs f with the authorizer letting our own statements through.
template <class F>
auto asInternal(ConnectionImpl& c, F f)
{
    const bool was = c.internal;
    c.internal = true;
    auto r = f();
    c.internal = was;
    return r;
}

} // namespace db
