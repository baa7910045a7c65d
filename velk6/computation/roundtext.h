#pragma once
// Rounding of value texts: every quantity of a record is held and stored as
// text with exactly the decimals of its scheme.
#include <QString>
#include <QStringView>

namespace computation {

// The number of text × 10^n written with at most 15 significant digits (so a
// representation error cannot hide a decimal tie), taken to the nearest whole
// number with ties to even, divided by 10^n and written with exactly n decimals
// ("0.000" for n = 3; never "-0.000"). A text that is not a number, the empty
// text included, gives the empty text.
QString roundText(QStringView text, int n);

} // namespace computation
