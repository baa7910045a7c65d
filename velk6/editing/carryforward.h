#pragma once
// The searches of 沿袭前期 and of the automatic fill of an entry cell: the
// earlier, non-void records of the same vessel, read through a read-only
// connection. Every value a user typed (vessel, compartment, time, batch)
// goes into the SQL as a bound parameter.
//
//   vessel column   汇总 船名; a detail table its name with 明细 -> 号
//                   (罐号, 管线号, 流量计号, 车船号); 车船明细 adds 表号／舱号
//   time column     汇总 结束时间, detail tables 时间
//   void records    a ★ holding 作废 (or Null) is never found
//   batch only      明细号 beginning with the main batch's key
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QString>

namespace editing {

QString vesselColumn(const QString& tableName);
QString timeColumn(int currentTable);
inline bool isShipTable(const QString& tableName) { return tableName == QStringLiteral("车船明细"); }

// The ship name of a batch summary text: after " 船名:" up to " 品名:",
// without CR and LF, trimmed; "" when " 品名:" does not follow.
QString batchShipName(const QString& batchSummaryText);

// What a search is about: the current record's table, time, vessel and (车船明细)
// compartment, and the batch when the search stays in it.
struct CarryQuery {
    QString tableName;
    int currentTable = 0;
    QString time;             // "yyyy-m-d h:n:s"
    QString vessel;
    QString compartment;      // 车船明细 only; "" = missing
    QString batch;            // "" = every batch

    bool compartmentMissing() const { return isShipTable(tableName) && compartment.isEmpty(); }
    // The compartment clause as the messages show it (车船明细 only).
    QString compartmentClause() const;
};

// The main search: the rows of the same vessel whose time is before (op
// "<") or not after ("<=") the current time, in time order; the latest is
// the last row.
db::Status openEarlierRecords(db::Recordset& rs, const db::Connection& conn, const CarryQuery& q, const QString& op);

// The vessel of a new detail record taken from earlier records: for flow
// meters the latest meter whose latest record has its 末次读数_m3, for the
// other tables the latest operation still open (a 首次 not yet followed by
// a 末次 of the same vessel). Fills q.vessel (and in 车船明细 q.compartment);
// leaves them as they were when none is found.
db::Status findOpenVessel(const db::Connection& conn, CarryQuery& q);

// The value the automatic fill gives field F from the found record (the
// current row of rs): reading partners for the flow-meter readings, the
// alternation of 首／末, the batch's ship name for ★ and 车船号.
QString autoFillValue(const QString& field, db::Recordset& found, bool summary, const QString& batchSummaryText);

// The field an interactive carry reads for field F (the reading partner for
// 首次读数_m3 and 末次读数_m3) and the comparison it uses.
QString carriedFrom(const QString& field);
QString carryOperator(const QString& field);

// Whether the automatic fill leaves the cell of field F alone.
bool skippedByAutoFill(const QString& field);

} // namespace editing
