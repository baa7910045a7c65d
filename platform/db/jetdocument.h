#pragma once
// What the Windows system's Jet files become here. A record document's or a
// template's Jet image turns into a working copy of this system's shape; the
// document list flist.dat and the tank database tkdt6.tkb, found as Jet files
// in the program folder, are converted once in place with the original kept
// beside them. Nothing writes Jet: the originals stay as they were.
#include "platform/db/dberror.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace db {

namespace err {
inline constexpr int JetNoRecordTables = 1005;   // a Jet image without any of the five record tables
}

// What of a Windows record table the template's table cannot take, one kind
// of loss at a time: rows without a usable key (none at all when the table
// has no key column; the columns are then all of the table's), the values
// of a column that cannot become its text (binary data), or the values of
// columns the template lacks. rows counts the rows that lose something.
struct LeftOut {
    enum Kind { RowsWithoutKey, RefusedValues, UnknownColumns } kind = RowsWithoutKey;
    QString table;
    QStringList columns;
    qint64 rows = 0;
};

// The step after the reader, in place: a database in the reader's shape (the
// record tables under their own names, with Jet's column types) gets the five
// record tables exactly as the template defines them, filled from the tables
// it held (columns matched by name; numbers and dates as the record tables
// keep them); every other table stays as it is. What a record table held
// that the template's cannot take is listed in *leftOut, never dropped
// unsaid. A database holding none of the record tables is refused with
// err::JetNoRecordTables and left alone. An early-format document (version
// 4 and below) keeps its record tables as they stand (asStored): batch
// paste converts their rows by position. A stop asked for through stop
// interrupts the filling (an error; the database is then half shaped).
Status shapeRecordDocument(const QString& path, bool asStored = false, QList<LeftOut>* leftOut = nullptr,
                           std::stop_token stop = {});

// A container's Jet image (bytes from offset to the end of the file at
// containerPath) read into a working copy at target: the reader, then
// shapeRecordDocument (as stored for a container of an early format). On a
// failure target is removed; a stop asked for through stop ends the reading
// (err::JetReadCancelled).
Status jetImageToWorkingCopy(const QString& containerPath, qint64 offset, const QString& target,
                             QList<LeftOut>* leftOut = nullptr, std::stop_token stop = {});

// True when the file at path is a record-document container whose image is
// a Jet database (a document made by the Windows system).
bool jetContainer(const QString& path);

// ---- program-folder databases ----------------------------------------------

// What a Windows-system database in the program folder must hold to be the
// file of that name: flist.dat 列表 and 历史, tkdt6.tkb tk.
QStringList requiredTables(const QString& fileName);

// The name the Jet original is kept under beside its converted file:
// "(旧版原件)" + file name.
QString keptOriginalPath(const QString& path);

struct JetConversion {
    enum Outcome { NotJet, Converted, Refused } outcome = NotJet;
    QString keptAs;      // Converted: where the original now stands
    Error error;         // Refused: why (the file is unchanged)
};

// Converts the Jet file at path in place, once: the reader writes a scratch
// database, which is flushed beside path; the original gets a second name
// (keptOriginalPath, or one numbered after it when that name holds another
// file), and the new file is renamed over path. A kill at any point leaves
// path either the old Jet file or the whole new one. The file must hold the
// tables requiredTables names for its file name; the tank table gets its
// index. Two programs converting at once: one converts, the other finds the
// new file and does nothing. A stop asked for through stop ends the reading:
// Refused with err::JetReadCancelled, the file unchanged.
JetConversion convertJetFileInPlace(const QString& path, std::stop_token stop = {});

} // namespace db
