#include "velk6/tablewindow/gridstats.h"

#include "platform/text/vbconv.h"

#include <charconv>

namespace tablewindow {

namespace {

// A text of a sign, digits and at most one decimal point (at least one
// digit), the form nearly every number of the record tables takes: whole
// text and leading number are the same number, read here at once. False for
// any other text, which goes through IsNumeric and Val.
bool plainDecimal(const QString& text, double* out)
{
    const qsizetype n = text.size();
    if (n > 30)
        return false;
    char buf[32];
    qsizetype i = 0, len = 0;
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    bool negative = false;
    if (s[0] == u'-' || s[0] == u'+') {
        negative = s[0] == u'-';
        ++i;
    }
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
        buf[len++] = char(c);
    }
    if (!digits)
        return false;
    double v = 0;
    const auto read = std::from_chars(buf, buf + len, v);
    if (read.ec != std::errc() || read.ptr != buf + len)
        return false;
    *out = v == 0 ? 0.0 : (negative ? -v : v);
    return true;
}

} // namespace

void ColumnStats::add(const QString& text)
{
    if (text.isEmpty())
        return;
    ++nonEmpty;
    double v = 0;
    if (!plainDecimal(text, &v)) {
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
