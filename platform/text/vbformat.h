#pragma once
// VB's Format function with its grammar: up to four sections separated by ";"
// (positive; negative; zero; the negative and zero sections fall back to the
// first when empty), literals ("..." and \x), digit tokens 0 # . , % E+ E-
// (a comma between digits groups thousands, one before the point or at the
// end scales by 1000), text tokens @ & < > !, date and time tokens (d dd ddd
// dddd ddddd dddddd aaa aaaa w ww m mm mmm mmmm q y yy yyyy h hh n nn s ss
// ttttt c AM/PM am/pm A/P a/p AMPM), "mm"/"m" after an hour meaning minutes,
// "/" giving the date separator "-", the Chinese day names of "dddd"/"aaaa"
// (星期二; "ddd" gives 周二), month names 一月.., AMPM 上午/下午, and the named
// formats (General Number, Currency, Fixed, Standard, Percent, Scientific,
// Yes/No, True/False, On/Off, General Date, Long Date, Medium Date, Short
// Date, Long Time, Medium Time, Short Time). Digit patterns round half away
// from zero on the value's 15-digit decimal form (2.675 -> "2.68"); a value
// that rounds to zero shows no minus sign. A section with digit placeholders
// formats a number; one with date tokens and no digit placeholders a date,
// also for a number (as an OLE date serial); letters in a number section are
// shown as they stand. An empty pattern gives numberText / generalDateText.
#include <QDateTime>
#include <QString>
#include <QStringView>

namespace text {

QString formatNumber(double v, QStringView pattern);
QString formatDate(const QDateTime& dt, QStringView pattern);
// Format applied to a text value as VB does it for a String argument: a text
// that reads as a number is formatted as that number, one that reads as a date
// as that date; any other text passes through the text tokens, or unchanged.
QString formatText(QStringView value, QStringView pattern);

} // namespace text
