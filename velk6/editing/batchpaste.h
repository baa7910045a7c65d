#pragma once
// Batch paste at the level of the two databases: the batches of a source
// document's working copy go into a target document under new batch keys.
//
// New keys: a summary row gets the paste stamp ("yymmdd" + "hhmmss") and the
// batch's letter code (AAA, AAB ... ZZZ by its index in the source list); a
// detail row the same 15 characters and its source key from the 16th
// character on. Each row is one positional INSERT with its values bound, so
// apostrophes and Null stay as they are. A batch is written in one
// transaction; a failing insert is undone alone and stops the paste, keeping
// the tables and rows written before it.
//
// An early-format source (format version 4 or below) has detail tables
// without 首／末 and 保温 (流量计明细 without 首／末), whose ★ carried the
// movement, the insulation and the shipment number: its rows are rebuilt to
// fit the current tables.
#include "platform/db/connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

namespace editing {

inline constexpr int kMaxBatchSources = 17576;   // AAA to ZZZ

// The record tables in the order a batch is pasted.
const QStringList& batchTables();

// The letter code of source batch i (0 = AAA, 25 = AAZ, 26 = ABA, 17575 = ZZZ).
QString letterCode(int i);

// Early formats: the movement (收, 发, 存) a summary ★ names, and a detail
// ★ without its mark words.
QString movementWord(const QString& mark);
QString markRemainder(const QString& mark);

// The values written for one source row of table, under newKey.
QVariantList pastedRow(const QString& table, const QVariantList& sourceRow, const QString& newKey, int sourceVersion);

struct PasteFailure {
    int number = 0;
    QString description;
    QString table;   // where it arose
};

class BatchPaster {
public:
    // source: opened read-only on the source's working copy; target: the
    // target's working copy. They may be the same file.
    BatchPaster(db::Connection& source, db::Connection& target, QString stamp, int sourceVersion);

    // Source batch index with its summary key; nullopt when it went in whole.
    std::optional<PasteFailure> pasteBatch(int index, const QString& key);
    qint64 rowsWritten() const { return m_rows; }

private:
    db::Connection& m_source;
    db::Connection& m_target;
    QString m_stamp;
    int m_version;
    qint64 m_rows = 0;
};

// Deleting one batch: every detail table is tested for rows signed by an
// administrator other than adminLetter (A may delete all; a digit in the
// 17th key character signs nobody), and only then are the batch's details
// and its summary row deleted, in one transaction.
struct BatchDelete {
    enum Outcome { Deleted, Refused, Failed } outcome = Deleted;
    QString table;          // Refused: the first table holding others' rows
    qint64 others = 0;      // their count
    db::Error error;        // Failed: the error
};
BatchDelete deleteBatchRows(db::Connection& conn, const QString& batchKey, QChar adminLetter);

// A paste stamp no summary key of the target begins with: the clock's
// "yymmdd" + "hhmmss", taken again (a later second) while one does.
// nullopt with the error when the target cannot be read.
db::Result<QString> pasteStamp(db::Connection& target, const std::function<QDateTime()>& clock);

} // namespace editing
