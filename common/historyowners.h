#pragma once
// The history caches of flist.dat's table 历史, as velk6 and the document
// manager read them. A row is one opening of a document; its cache is the
// pair <缓存号>.tmp / .top in the program folder, which stays after the
// opening closed. An opening takes the lowest number whose .tmp does not
// exist, so the rows of one number are the opening that made its files (the
// newest row of the number, by open time) and earlier openings whose cache
// went (pruned, deleted) before that one took the number: theirs is gone.
#include "platform/db/connection.h"

#include <QDateTime>
#include <QHash>

namespace common {

// The open time of the newest row of each number.
db::Result<QHash<qint64, QDateTime>> newestOpenings(db::Connection& list);
// Whether the cache files of the number are those of the row opened at openTime.
bool ownsCache(const QHash<qint64, QDateTime>& newest, qint64 cacheNo, const QDateTime& openTime);

} // namespace common
