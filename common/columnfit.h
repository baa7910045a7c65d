#pragma once
// The width in pixels a grid column needs to show its caption and the texts
// of its first rows whole.
#include <QFontMetrics>

class QAbstractItemModel;

namespace common {

// Caption in heads (plus room for the header's margins and sort mark), each
// display text of rows first to first + rows - 1 in cells (plus the cell
// margins).
int columnContentWidth(const QAbstractItemModel& model, int column, int rows, const QFontMetrics& heads,
                       const QFontMetrics& cells, int first = 0);

} // namespace common
