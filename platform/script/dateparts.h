#pragma once
// A Date serial taken apart into its day and its second of the day, and put
// together again. The whole part of a serial counts days from 1899-12-30; the
// fraction is the time of day, also below zero (-1.25 is 1899-12-29 6:00).
#include <QDate>

namespace script::detail {

inline const QDate kSerialEpoch{1899, 12, 30};

struct DateParts {
    QDate date;
    int seconds = 0;   // 0 .. 86399, rounded to the nearest second
};

DateParts splitSerial(double serial);
double makeSerial(const QDate& date, int seconds);

} // namespace script::detail
