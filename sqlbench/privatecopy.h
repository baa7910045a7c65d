#pragma once
// sqlbench's two private databases, made at its start and deleted at its
// close: a copy of the open document's working copy, on which every query
// runs, and its own copy of the template rcdf.modl for the column lists.
#include "platform/db/dberror.h"

#include <QString>

struct sqlite3;

namespace sqlbench {

// The first free folder/<prefix><n><suffix> (n = 1, 2, ... without limit),
// taken by creating it empty and exclusively, so that another program (or
// another sqlbench) choosing a number at the same moment never gets the same
// one. "" with *error set when the folder takes no new file.
QString claimNumberedFile(const QString& folder, const QString& prefix, const QString& suffix, QString* error);

// The first free programFolder/<n>.tmp: never a number velk6 uses for a
// working copy.
QString claimPrivateCopy(const QString& programFolder, QString* error);

// Copies the database at source into target (an existing, empty file) under
// one read transaction of the source: the copy is one committed state of the
// source even while another process writes it. A database with a rollback
// journal is copied as its file, a WAL database by SQLite's online backup. A
// source that is not a database fails with 3343; the target is then left as
// it was. The bytes go through a descriptor of its own, closed at the end:
// this process must hold no other connection to source (closing a descriptor
// drops every lock of the process on the file), as sqlbench holds none.
db::Status backupDatabase(const QString& source, const QString& target);

// backupDatabase in two halves, so that the copy can be made on another
// thread while it is still of the source as it stood when begin ran: begin
// opens the source and takes the read transaction (a source that is not a
// database, or one its writer keeps locked, fails here), copyTo copies the
// pages into target and ends the transaction. The two may run on different
// threads, one after the other; the destructor ends what is still open.
class SnapshotCopy {
public:
    SnapshotCopy() = default;
    SnapshotCopy(const SnapshotCopy&) = delete;
    SnapshotCopy& operator=(const SnapshotCopy&) = delete;
    ~SnapshotCopy();

    db::Status begin(const QString& source);
    db::Status copyTo(const QString& target);

private:
    void end();

    QString m_source;
    int m_own = -1;
    sqlite3* m_db = nullptr;
    bool m_wal = false;
};

// programFolder + "/rcdf.modl." + this process's id + ".tmp": the template
// unwrapped for this sqlbench alone.
QString templateCopyPathFor(const QString& programFolder);

} // namespace sqlbench
