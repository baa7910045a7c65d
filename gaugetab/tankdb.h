#pragma once
// tkdt6.tkb, the tank capacity-table database in the program folder, and its
// table tk: one row per tank and calibration period.
//
//   pos  column        kind
//   0    tkname        text (compared without regard to case)
//   1    msg           text
//   2,3  dateA, dateZ  date-time: calibration date, last day of validity
//   4-14 Vmax Hmax CZGD FD FHmin FHmax Pin sfHmin sfHmax HΔp VΔp
//                      numbers kept as typed text (Pin a product name)
//   15   Vb1Mod        1 packed table in Vb1, 0 summary
//   16   Vb2Mod        1 hydrostatic table in Vb2, 0 single point HΔp/VΔp
//   17   Vb1           capacity table (tankpack.h); may hold NUL characters
//   18,19 Hb1Step, Vb1Step   mm and L per unit of Vb1
//   20   Vb2           hydrostatic table
//   21,22 Hb2Step, Vb2Step   mm and L per unit of Vb2
//   -    BaoWen        yes/no: insulated shell
//   -    enable        yes/no: valid row (a void row is read by nobody)
//   -    id            autonumber
//
// SQLite has no database password; the file is opened without one.
#include "platform/db/connection.h"
#include "gaugetab/tankselect.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class Recordset;
}

namespace gaugetab {

inline constexpr char kTankDatabaseFile[] = "tkdt6.tkb";

// Creates table tk in an open database.
db::Status createTankTable(db::Connection& conn);

// A row to write into tk; Null (QVariant()) where a field has no value.
struct TankRow {
    QVariant tkname, msg, dateA, dateZ;
    QVariant Vmax, Hmax, CZGD, FD, FHmin, FHmax, Pin, sfHmin, sfHmax, HdP, VdP;
    QVariant Vb1Mod = 1, Vb2Mod = 0, Vb1;
    QVariant Hb1Step = 1, Vb1Step = 1;
    QVariant Vb2, Hb2Step = 1, Vb2Step = 1;
    QVariant BaoWen = false, enable = true;
};

// Appends a row; the result is its id.
db::Result<qint64> insertTankRow(db::Connection& conn, const TankRow& row);

// The enabled rows of one tank, in order of dateA. The name is compared
// without regard to case and only ever reaches SQL as a bound value.
db::Result<std::vector<TankRecord>> enabledTankRecords(db::Connection& conn, const QString& name);

// tkname and Pin of every enabled row, in the database's order of the names.
db::Result<std::vector<std::pair<QString, QVariant>>> enabledTankNames(db::Connection& conn);

// ---- the equipment editor's tank list --------------------------------------
// Names and dates only ever reach SQL as bound values. A row is picked by its
// state (valid or void), its name and, where the tank has several rows of
// that state, its calibration date.

// The distinct names of the rows of one state, in order of their first row.
db::Result<QStringList> tankNamesOfState(db::Connection& conn, bool enabled);

// Whether a tank name can travel in the tank list of getAllTanksName, which
// parts the names with ",": an empty name or one holding "," cannot.
bool listableTankName(const QString& name);
// The distinct names of every row (valid or void) that the list cannot carry.
db::Result<QStringList> unlistableTankNames(db::Connection& conn);
// The box that names them, one a line, ending with `mend` (where the user
// changes them), for the equipment editor and velk6 alike.
QString unlistableTankNamesText(const QStringList& names, const QString& mend);
// dateA of every row of one tank and state, in row order (a date twice is listed twice).
db::Result<std::vector<QDateTime>> tankDatesOf(db::Connection& conn, const QString& name, bool enabled);
// Opens rs (keyset, optimistic) over every field of the rows of one state,
// narrowed to one tank and, when given, one calibration date.
db::Status openTankRows(db::Recordset& rs, db::Connection& conn, bool enabled,
                        const std::optional<QString>& name = {},
                        const std::optional<QDateTime>& dateA = {});
// Deletes the rows of one tank and state (and date, when given); the number deleted.
db::Result<qint64> deleteTankRows(db::Connection& conn, bool enabled, const QString& name,
                                  const std::optional<QDateTime>& dateA);
// Adds a valid row named "new" + its id, calibrated and expiring on `today`,
// with empty tables, in one transaction; the result is its id.
db::Result<qint64> addNewTankRow(db::Connection& conn, const QDate& today);
// Deletes every void row; the number deleted.
db::Result<qint64> deleteVoidTankRows(db::Connection& conn);

// The tank list's export: the 23 titled fields of every row, valid and void.
struct TankExport {
    QStringList columns;
    std::vector<QVariantList> rows;
};
db::Result<TankExport> tankExport(db::Connection& conn);

} // namespace gaugetab
