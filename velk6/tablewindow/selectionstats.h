#pragma once
// What is selected in a document window's grid, as texts and numbers: the
// count, sum, average and extremes of the values of a cell range, and the selection texts of status panel 4. Pure functions; the
// window reads the cells and shows the texts (GridSelection::selectionStats).
//
// The counters are 64-bit, so a range of any size is counted whole.
#include <QList>
#include <QString>

namespace tablewindow {

struct CellStats {
    qint64 nonEmpty = 0;
    qint64 numeric = 0;
    double sum = 0;
    double maximum = -99999;
    double minimum = 99999;
};

// A cell range: the whole text must be a number (blanks around, sign,
// thousands separators, exponent); the first number sets both extremes.
void addRangeCell(CellStats& stats, const QString& shownText);

// Status panel 6: "n个数据中有m个数值", then " 求和=", " 平均=" (only with
// numbers), " 最大=", " 最小=", each line after a line feed.
QString statsText(const CellStats& stats);

// "3条记录（5-9）" for the rows ascending.
QString rowsSelectionText(const QList<double>& ascending);
// "选择6个单元格 ".
QString rangeSelectionText(qint64 cells);

} // namespace tablewindow
