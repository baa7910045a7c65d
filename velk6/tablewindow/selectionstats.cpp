/*
 * Gathers figures over the cells of a range and words them for display. The caller passes each
 * cell's text to addRangeCell with one CellStats, then hands that to statsText; the cells "12",
 * "", "abc" and "3" give 3 non-empty, 2 numeric, sum 15.
 */
#include "velk6/tablewindow/selectionstats.h"

#include "platform/text/vbconv.h"

namespace tablewindow {

void addRangeCell(CellStats& stats, const QString& shownText)
{
    if (shownText.isEmpty())
        return;
    ++stats.nonEmpty;
    const std::optional<double> v = text::parseNumber(shownText);
    if (!v)
        return;
    // The first number replaces the starting extremes; otherwise a lone 200000 would leave the
    // minimum at 99999.
    if (stats.numeric == 0) {
        stats.maximum = stats.minimum = *v;
    } else {
        stats.maximum = std::max(stats.maximum, *v);
        stats.minimum = std::min(stats.minimum, *v);
    }
    stats.sum += *v;
    ++stats.numeric;
}

QString statsText(const CellStats& s)
{
    const QChar lf(10);
    QString out = QString::number(s.nonEmpty) + QStringLiteral("个数据中有") + QString::number(s.numeric)
                  + QStringLiteral("个数值") + lf + QStringLiteral(" 求和=") + text::numberText(s.sum) + lf;
    if (s.numeric > 0)
        out += QStringLiteral(" 平均=") + text::numberText(s.sum / double(s.numeric)) + lf;
    return out + QStringLiteral(" 最大=") + text::numberText(s.maximum) + lf + QStringLiteral(" 最小=")
           + text::numberText(s.minimum);
}

QString rowsSelectionText(const QList<double>& ascending)
{
    if (ascending.isEmpty())
        return {};
    // Only the two ends are read, so the list must be sorted; gaps don't show: 5, 6, 9 gives 3 and
    // 5-9.
    return QString::number(ascending.size()) + QStringLiteral("条记录（") + QString::number(qint64(ascending.first()))
           + u'-' + QString::number(qint64(ascending.last())) + QStringLiteral("）");
}

QString rangeSelectionText(qint64 cells)
{
    return QStringLiteral("选择") + QString::number(cells) + QStringLiteral("个单元格 ");
}

} // namespace tablewindow
