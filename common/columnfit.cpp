#include "common/columnfit.h"

#include <QAbstractItemModel>

#include <algorithm>

namespace common {

int columnContentWidth(const QAbstractItemModel& model, int column, int rows, const QFontMetrics& heads,
                       const QFontMetrics& cells)
{
    int w = heads.horizontalAdvance(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()) + 16;
    rows = std::min(rows, model.rowCount());
    // A text is measured by its first kMeasured characters: wider already
    // than any column is made, and a remark of 100 KB measured whole cost
    // more than opening its document.
    constexpr qsizetype kMeasured = 4096;
    for (int r = 0; r < rows; ++r) {
        const QString text = model.data(model.index(r, column), Qt::DisplayRole).toString();
        const qsizetype n = text.size() > kMeasured && text.at(kMeasured - 1).isHighSurrogate() ? kMeasured - 1 : kMeasured;
        w = std::max(w, cells.horizontalAdvance(QStringView(text).left(n).toString()) + 10);
    }
    return w;
}

} // namespace common
