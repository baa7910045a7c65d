#pragma once
// VB's Format function with its grammar: up to four sections separated by ";",
// literals ("..." and \x), digit tokens 0 # . , % E+ E-, text tokens @ & < >,
// date and time tokens (d dd ddd dddd aaaa w ww m mm mmm mmmm q y yy yyyy h hh
// n nn s ss ttttt AM/PM am/pm A/P a/p AMPM), "mm"/"m" after an hour meaning
// minutes, the Chinese day names of "dddd"/"aaaa", and the named formats
// (General Number, Currency, Fixed, Standard, Percent, Scientific, Yes/No,
// True/False, On/Off, General Date, Long Date, Medium Date, Short Date, Long
// Time, Medium Time, Short Time). Digit patterns round half away from zero.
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
