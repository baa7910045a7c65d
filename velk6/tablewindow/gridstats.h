#pragma once
// Statistics of the texts of whole selected columns, as status panel 6 shows
// them: the non-empty texts, the numbers among them, their sum, average,
// maximum and minimum. The extremes start at -99999 and 99999, not at the
// first value, so a column without numbers shows them unchanged. A text
// counts as a number when the whole of it is one (IsNumeric); its value is
// the number read from its start (Val). The counters are 64-bit: a column of
// any length is counted whole.
#include <QString>

namespace tablewindow {

struct ColumnStats {
    qint64 nonEmpty = 0;
    qint64 numbers = 0;
    double sum = 0;
    double maximum = -99999;
    double minimum = 99999;

    void add(const QString& text);
};

// Panel 6: "3个数据中有2个数值" LF " 求和=3.5" LF " 平均=1.75" LF " 最大=2.5" LF
// " 最小=1"; the average only when there are numbers.
QString columnStatsText(const ColumnStats& stats);

} // namespace tablewindow
