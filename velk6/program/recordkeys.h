#pragma once
// The keys of new records, unique in the whole table they go into:
//   汇总号  "yymmdd" + "hhmmss" of the moment + a counter "000".."999"
//           (15 characters). The counter starts at the moment's millisecond
//           and runs on, from 999 to 000; when all thousand are taken the
//           next second is tried the same way.
//   明细号  the batch's 汇总号 + "-" + four characters (20 characters):
//           without an administrator the counter "0000".."9999", with
//           administrator X the letter and a triple "Xaaa".."Xzzz" (the last
//           letter running fastest). The first free one in that order.
// Each search reads the keys already taken with one bound query on the
// table (rows every view hides included); a query that fails is an error,
// never a free key.
#include "platform/db/connection.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace velk6 {

// The n-th detail suffix after the "-": "0000".. without an administrator
// (letter blank), "Caaa".. with administrator C.
QString detailSuffix(QChar adminLetter, int n);
// How many suffixes one batch has: 10,000, or 17,576 per letter.
int detailSuffixCount(QChar adminLetter);

db::Result<QString> newSummaryKey(db::Connection& conn, const QDateTime& now);

// nullopt: every key of the batch is taken. batch is the 15-character
// 汇总号 (padded with blanks when shorter).
db::Result<std::optional<QString>> newDetailKey(db::Connection& conn, const QString& table, const QString& batch,
                                                QChar adminLetter);

} // namespace velk6
