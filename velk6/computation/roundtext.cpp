#include "velk6/computation/roundtext.h"

#include "platform/text/vbconv.h"

#include <cmath>

namespace computation {

QString roundText(QStringView text, int n)
{
    const auto value = text::parseNumber(text);
    if (!value)
        return {};
    n = std::max(n, 0);
    const auto scaled = text::parseNumber(text::numberText(*value * std::pow(10.0, n)));
    if (!scaled)
        return {};
    const double whole = text::roundEven(*scaled);

    // whole / 10^n with exactly n decimals, from the digits of the whole number.
    QString digits = QString::number(std::fabs(whole), 'f', 0);
    if (n > 0) {
        if (digits.size() <= n)
            digits.prepend(QString(n + 1 - digits.size(), QLatin1Char('0')));
        digits.insert(digits.size() - n, QLatin1Char('.'));
    }
    if (whole < 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

} // namespace computation
