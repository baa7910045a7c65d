#pragma once
// The record computation: one detail record loaded, completed by the rules
// of the current scheme, given its receipts, written back and committed.
#include "velk6/computation/recordhost.h"
#include "platform/db/dberror.h"

#include <QStringList>

namespace computation {

// computeRecord(schemeName, schemeIndex): the current record of the active
// document window, with the current scheme's rules and scheme schemeIndex's
// function texts.
void computeRecord(RecordHost& host, const QString& schemeName, int schemeIndex);

// The passes of the rule groups over loaded working values, with the check
// of a floating roof at a computed level (which may run them once more).
Flow computePasses(RecordHost& host, EngineContext& ctx);

// batchProduct: the product a batch's status text names, the item after
// " 品名:" up to " 货主:" or the end of its line, without surrounding blanks;
// empty when the text names none.
QString batchProduct(const QString& batchSummaryText);

// loadRecordValues: the working values of the current record, rounded with
// the decimals of scheme schemeIndex; selects the vessel on the way. Returns
// the columns of the measured values the scheme has entered that the record
// leaves empty (they are computed as 0).
QStringList loadRecordValues(RecordHost& host, int schemeIndex);

// computeReceipts: working values 27 to 30 against the batch's latest earlier
// first measurement of the same vessel. False when the record closes no
// measurement.
bool computeReceipts(RecordHost& host, const QString& gross, const QString& net, const QString& grossBarrels,
                     const QString& netBarrels);

// writeBackRecord: the working values, the record's scheme copy and its
// remarks into the record, committed when waitForUpdate is set. A failed
// commit keeps the changes pending and is returned.
db::Status writeBackRecord(RecordHost& host, bool waitForUpdate, bool schemeOnly);

// waitingForRsUpdate: commits the record set's pending changes at once (with
// batch-optimistic locking every pending row in one transaction, otherwise the
// current row), within the record-set layer's bounded wait for a locked file.
db::Status waitingForRsUpdate(RecordHost& host, db::Recordset& rs, const QString& status);

// The record kind of a currentTable (its absolute value), tank when out of range.
RecordKind recordKind(int currentTable);

} // namespace computation
