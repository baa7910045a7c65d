#pragma once
// The time a detail record's time field receives (detailTime):
//   - Ctrl+T switches the time: an empty time or any other time gives the
//     batch's start, the start gives its end, the end gives the present
//     (times compared as date-time values);
//   - leaving a typed time that another record of the table already has
//     moves it on by whole seconds until no other record has it.
// Times are written "yyyy-m-d h:n:s".
#include "platform/db/connection.h"

#include <QDateTime>
#include <QString>

namespace editing {

// The start (" 开始:") and end (" 结束:") times of the batch summary text,
// each up to its line feed.
struct BatchTimes {
    QDateTime start, end;
};
// 13 (类型不匹配) when either is missing or no date.
db::Result<BatchTimes> batchTimes(const QString& batchSummaryText);

// The switched time; 13 when timeText is neither empty nor a date, or the
// batch has no readable times.
db::Result<QString> switchedTime(const QString& timeText, const QString& batchSummaryText, const QDateTime& now);

struct UniqueTime {
    QString text;           // timeText itself when no second was added
    int secondsAdded = 0;
};
// The first time from timeText on, by whole seconds, that no record of
// `table` other than the one keyed `key` has; one bound query per second
// tried. 13 when timeText is no date; a failing query is returned.
db::Result<UniqueTime> uniqueTime(db::Connection& conn, const QString& table, const QString& timeText,
                                  const QString& key);

// The warning after a moved time.
QString movedTimeMessage(int seconds);

} // namespace editing
