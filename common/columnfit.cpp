#include "common/columnfit.h"

#include <QAbstractItemModel>
#include <QSet>

#include <algorithm>

namespace common {

namespace {

// The advance of text, or some value of at least enough when it is wider.
// A text is measured by its first 4,096 characters at most: wider already
// than any column is made, and a remark of 100 KB measured whole cost more
// than opening its document. Longer texts are measured from a short start
// first, which for a remark is already wider than a column may grow.
int textAdvance(const QString& text, const QFontMetrics& cells, int enough)
{
    constexpr qsizetype kMeasured = 4096;
    int w = 0;
    for (qsizetype n = 256;; n *= 4) {
        n = std::min(n, kMeasured);
        const bool whole = text.size() <= n;
        // A surrogate pair stays whole.
        const qsizetype cut = whole ? text.size() : text.at(n - 1).isHighSurrogate() ? n - 1 : n;
        w = cells.horizontalAdvance(whole ? text : QStringView(text).left(cut).toString());
        if (whole || n == kMeasured || w >= enough)
            return w;
    }
}

} // namespace

int columnContentWidth(const QAbstractItemModel& model, int column, int rows, const QFontMetrics& heads,
                       const QFontMetrics& cells, int first, int widest)
{
    int w = heads.horizontalAdvance(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()) + 16;
    first = std::max(0, first);
    const int end = std::min(first + std::max(0, rows), model.rowCount());
    // A column repeats its texts (a product, a time, a tank): each is
    // measured once.
    QSet<QString> measured;
    for (int r = first; r < end && w < widest; ++r) {
        const QString text = model.data(model.index(r, column), Qt::DisplayRole).toString();
        if (text.isEmpty() || measured.contains(text))
            continue;
        measured.insert(text);
        w = std::max(w, textAdvance(text, cells, widest - 10) + 10);
    }
    return std::min(w, widest);
}

} // namespace common
