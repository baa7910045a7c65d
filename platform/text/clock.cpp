#include "platform/text/clock.h"

#include <QMutex>
#include <QMutexLocker>

namespace text::clock {

namespace {

struct FixedClock {
    QMutex mutex;
    QDateTime fixed;   // invalid = the real clock
};

FixedClock& state()
{
    static FixedClock s;
    return s;
}

} // namespace

QDateTime now()
{
    {
        FixedClock& s = state();
        QMutexLocker lock(&s.mutex);
        if (s.fixed.isValid())
            return s.fixed;
    }
    return QDateTime::currentDateTime();
}

void setFixed(const QDateTime& dt)
{
    FixedClock& s = state();
    QMutexLocker lock(&s.mutex);
    s.fixed = dt;
}

void clearFixed()
{
    setFixed(QDateTime());
}

} // namespace text::clock
