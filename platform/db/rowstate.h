#pragma once
// What a window that paints the rows of a record set needs of a file that
// other writers change or hold locked: the file's version, to tell that
// painted rows may have changed, and a row read for showing with a short
// wait of its own, told Present, New, Gone, Unreadable or Busy instead of
// empty values.
//
//   const auto painted = db::dataVersion(rs);        // kept with the painted rows
//   ...
//   if (db::dataVersion(rs) != painted)              // another writer committed
//       for (double bm : paintedBookmarks) {
//           const db::ShownRow row = db::showRow(rs, bm);
//           if (row.state == db::RowState::Busy) ...  // a mark; read again later
//       }
//
// Every row of a set fails alone: a row whose values cannot be read (a
// conversion of the query failing on it, as CInt of a date of 2024) gives
// its error to valueAt, shownAt, read() and showRow (Unreadable), the rows
// read with it read as they are; forEachRow visits the others and then
// gives that error. Rows keyed zero or below are rows like any other.
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QString>
#include <QVariantList>
#include <optional>

namespace db {

// What a database file holds at one moment: two versions are equal when
// nothing changed the file's rows between them. A commit of any other
// connection or process moves it (the file's change counter, which SQLite's
// PRAGMA data_version follows), and so does every change and rollback of
// the connection's own.
struct DataVersion {
    quint32 fileCounter = 0;   // the file's change counter (header offset 24)
    qint64 ownChanges = 0;     // rows the connection changed so far
    quint64 rollbacks = 0;     // rollbacks of the connection so far
    bool operator==(const DataVersion&) const = default;
};

// The version of the file's content now. Read without taking a lock, it
// never waits, also while another process holds the file under BEGIN
// EXCLUSIVE. nullopt when it cannot be read (closed): then nothing read
// earlier can be trusted.
std::optional<DataVersion> dataVersion(const Connection& conn);
// The same for the connection of a set; nullopt while the set has none.
std::optional<DataVersion> dataVersion(const Recordset& rs);

// Whether the error is the file locked by another writer (SQLite's busy or
// locked): nothing is wrong with what was asked, it can be asked again later.
bool isBusy(const Error& e);
// What such an error says ("无法更新；当前被锁定。").
QString lockedDescription();

// How a row of a set stands when it is read for showing.
enum class RowState {
    Present,      // read: the stored values (with the set's own edit or pending change)
    New,          // the row the set is adding, not written yet
    Gone,         // deleted from the database since the set read its keys
    Unreadable,   // its values cannot be read: error says why
    Busy,         // another writer holds the file: nothing read, read it again later
};

// One row read for showing.
struct ShownRow {
    RowState state = RowState::Busy;
    QVariantList values;   // Present, New: every field as shownAt gives it; otherwise empty
    Error error;           // Unreadable, Busy: the failure of the read
};

// How long a read for showing waits for a file another writer holds.
inline constexpr int kShowingWaitMs = 100;

// The row at bookmark of rs read for showing (the values as shownAt gives
// them) and how it stands. A file another writer holds is waited for at
// most waitMs (the connection's busy timeout stays as it is for every other
// call) and then the row comes back Busy, never as empty values. Rows read
// ahead are kept only while the file's version holds: after another
// writer's commit a painted row read again here shows its new values, or
// Gone. An invalid bookmark, or a closed set, is Unreadable with its error.
ShownRow showRow(Recordset& rs, double bookmark, int waitMs = kShowingWaitMs);

} // namespace db
