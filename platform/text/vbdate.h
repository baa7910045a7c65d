#pragma once
// Dates as VB keeps them. A date is an OLE date serial (days since 1899-12-30,
// time as the fraction); QDateTime is used at the edges.
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace text {

double toOleDate(const QDateTime& dt);
// Rounded to the millisecond; invalid outside 100-1-1 .. 9999-12-31.
QDateTime fromOleDate(double serial);

// Recognition for CDate, IsDate, field assignment and #...# literals: the
// forms the system accepts, e.g. "2007-1-2 3:05:00", "2007-01-02 03:05",
// "2007/1/2", "2007-1-2 3.5" (3:05; "3.50" is 3:50), "1-2 3:05" (current
// year), "07-1-2" (00..29 -> 20xx, 30..99 -> 19xx), "1-2-2007", "2007年1月2日",
// a date alone, a time alone ("3:05", on 1899-12-30), AM/PM or 上午/下午 with
// the time, blanks around, and a plain number as an OLE serial. Dates run
// from 100-1-1 to 9999-12-31. `today` supplies the current year for
// month-day forms (default: clock::now(), read only when needed).
std::optional<QDateTime> parseDate(QStringView s);
std::optional<QDateTime> parseDate(QStringView s, const QDate& today);
bool isDate(QStringView s);

// The general date text (CStr of a date in the Chinese locale): "yyyy-m-d h:mm:ss",
// the time left out at midnight, the date left out for a time alone (a date of
// 1899-12-30). The texts below drop milliseconds (never rounding up).
QString generalDateText(const QDateTime& dt);
QString generalDateText(double serial);

// Format(dt, "yyyy-m-d h:n:s"): no leading zeros anywhere.
QString plainDateTimeText(const QDateTime& dt);
// "yyyy-mm-dd hh:nn:ss", the form times are written into files and databases.
QString isoDateTimeText(const QDateTime& dt);

} // namespace text
