#pragma once
// The width in pixels a grid column needs to show its caption and the texts
// of its first rows whole.
#include <QFontMetrics>

#include <limits>

class QAbstractItemModel;

namespace common {

// Caption in heads (plus room for the header's margins and sort mark), each
// display text of rows first to first + rows - 1 in cells (plus the cell
// margins). A column is never made wider than widest: once the width
// reaches it, the rest is not measured and widest is the answer.
int columnContentWidth(const QAbstractItemModel& model, int column, int rows, const QFontMetrics& heads,
                       const QFontMetrics& cells, int first = 0, int widest = std::numeric_limits<int>::max());

} // namespace common
