#include "velk6/tablewindow/gridstats.h"

#include "platform/text/vbconv.h"

namespace tablewindow {

void ColumnStats::add(const QString& text)
{
    if (text.isEmpty())
        return;
    ++nonEmpty;
    if (!text::isNumeric(text))
        return;
    const double v = text::val(text);
    if (v > maximum)
        maximum = v;
    if (v < minimum)
        minimum = v;
    sum += v;
    ++numbers;
}

QString columnStatsText(const ColumnStats& stats)
{
    const QChar lf(10);
    QString out = QString::number(stats.nonEmpty) + QStringLiteral("个数据中有") + QString::number(stats.numbers)
                  + QStringLiteral("个数值") + lf + QStringLiteral(" 求和=") + text::numberText(stats.sum) + lf;
    if (stats.numbers > 0)
        out += QStringLiteral(" 平均=") + text::numberText(stats.sum / double(stats.numbers)) + lf;
    out += QStringLiteral(" 最大=") + text::numberText(stats.maximum) + lf + QStringLiteral(" 最小=")
           + text::numberText(stats.minimum);
    return out;
}

} // namespace tablewindow
