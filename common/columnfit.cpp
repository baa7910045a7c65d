#include "common/columnfit.h"

#include <QAbstractItemModel>

#include <algorithm>

namespace common {

int columnContentWidth(const QAbstractItemModel& model, int column, int rows, const QFontMetrics& heads,
                       const QFontMetrics& cells)
{
    int w = heads.horizontalAdvance(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()) + 16;
    rows = std::min(rows, model.rowCount());
    for (int r = 0; r < rows; ++r)
        w = std::max(w, cells.horizontalAdvance(model.data(model.index(r, column), Qt::DisplayRole).toString()) + 10);
    return w;
}

} // namespace common
