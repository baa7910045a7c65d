#pragma once
// The clock every layer reads for Now, Date and Time; tests can fix it.
#include <QDateTime>

namespace text::clock {

QDateTime now();                        // local time, millisecond precision
void setFixed(const QDateTime& dt);     // tests: now() returns dt from here on
void clearFixed();

} // namespace text::clock
