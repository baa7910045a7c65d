#include "velk6/tablewindow/gridstats.h"

#include "platform/text/vbconv.h"

namespace tablewindow {

void ColumnStats::add(const QString& text)
{
    if (text.isEmpty())
        return;
    ++nonEmpty;
    // The form nearly every number of the record tables takes is read at
    // once: a plain decimal of up to 30 characters is numeric, and Val reads
    // it as the same number (never as minus zero). Any other text goes
    // through IsNumeric and Val.
    double v = 0;
    std::optional<double> plain;
    if (text.size() <= 30)
        plain = text::plainDecimal(text);
    if (plain) {
        v = *plain == 0 ? 0.0 : *plain;
    } else {
        if (!text::isNumeric(text))
            return;
        v = text::val(text);
    }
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
