#pragma once
// Dates as VB keeps them. A date is an OLE date serial (days since 1899-12-30,
// time as the fraction); QDateTime is used at the edges.
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace text {

double toOleDate(const QDateTime& dt);
QDateTime fromOleDate(double serial);

// Recognition for CDate, IsDate, field assignment and #...# literals: the
// forms the system accepts, e.g. "2007-1-2 3:05:00", "2007-01-02 03:05",
// "2007/1/2", "2007-1-2 3.5" (3:05), "1-2 3:05" (current year), a date alone,
// a time alone, trailing blanks, and a plain number as an OLE serial.
// `today` supplies the current year for month-day forms (default: clock::now()).
std::optional<QDateTime> parseDate(QStringView s);
std::optional<QDateTime> parseDate(QStringView s, const QDate& today);
bool isDate(QStringView s);

// The general date text (CStr of a date in the Chinese locale): "yyyy-m-d h:mm:ss",
// the time left out at midnight, the date left out for a time alone (a date of
// 1899-12-30).
QString generalDateText(const QDateTime& dt);
QString generalDateText(double serial);

// Format(dt, "yyyy-m-d h:n:s"): no leading zeros anywhere.
QString plainDateTimeText(const QDateTime& dt);
// "yyyy-mm-dd hh:nn:ss", the form times are written into files and databases.
QString isoDateTimeText(const QDateTime& dt);

} // namespace text
