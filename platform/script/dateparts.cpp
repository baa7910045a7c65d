#include "platform/script/dateparts.h"

#include <cmath>

namespace script::detail {

DateParts splitSerial(double serial)
{
    qint64 days = qint64(std::trunc(serial));
    qint64 seconds = std::llround(std::fabs(serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += serial < 0 ? -1 : 1;
    }
    return {kSerialEpoch.addDays(days), int(seconds)};
}

double makeSerial(const QDate& date, int seconds)
{
    const qint64 days = kSerialEpoch.daysTo(date);
    const double time = double(seconds) / 86400.0;
    return days >= 0 ? double(days) + time : double(days) - time;
}

} // namespace script::detail
