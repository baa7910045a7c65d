#include "platform/text/vbdate.h"

#include "platform/text/clock.h"
#include "platform/text/vbconv.h"

#include <cmath>
#include <vector>

namespace text {

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
// The range of a VB date: 100-1-1 to 9999-12-31.
constexpr double kMinSerial = -657434.0;
constexpr double kMaxSerial = 2958466.0;

inline bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
inline bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }

struct Num {
    int value = 0;
    int digits = 0;
};

// Reads numbers separated by single characters from `seps`; false when the
// text holds anything else, a number is missing or a number is too long.
bool splitNumbers(QStringView s, QStringView seps, std::vector<Num>* nums, std::vector<QChar>* used)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (true) {
        Num num;
        while (i < n && isDigit(s[i])) {
            if (++num.digits > 4)
                return false;
            num.value = num.value * 10 + (s[i].unicode() - '0');
            ++i;
        }
        if (num.digits == 0)
            return false;
        nums->push_back(num);
        if (i == n)
            return true;
        if (!seps.contains(s[i]))
            return false;
        used->push_back(s[i]);
        ++i;
    }
}

int fullYear(const Num& y)
{
    if (y.digits <= 2)
        return y.value < 30 ? 2000 + y.value : 1900 + y.value;
    return y.value;
}

QDate makeDate(int y, int m, int d)
{
    if (y < 100 || y > 9999)
        return {};
    return QDate(y, m, d);   // invalid when m or d is out of range
}

// Date forms: y-m-d, y/m/d, m-d (the current year), y年m月d日, m月d日.
QDate parseDatePart(QStringView s, const QDate* today)
{
    QString t = s.toString();
    if (t.endsWith(u'日')) {
        t.chop(1);
        t.replace(u'年', u'-').replace(u'月', u'-');
        if (t.contains(u'/'))
            return {};
    }
    std::vector<Num> nums;
    std::vector<QChar> seps;
    if (!splitNumbers(t, u"-/", &nums, &seps))
        return {};
    for (QChar c : seps)
        if (c != seps.front())
            return {};
    if (nums.size() == 3) {
        QDate d = makeDate(fullYear(nums[0]), nums[1].value, nums[2].value);
        if (!d.isValid() && nums[2].digits >= 3)   // m-d-y
            d = makeDate(nums[2].value, nums[0].value, nums[1].value);
        return d;
    }
    if (nums.size() == 2) {
        const int year = today ? today->year() : clock::now().date().year();
        QDate d = makeDate(year, nums[0].value, nums[1].value);
        if (!d.isValid() && nums[0].digits >= 3)   // y-m
            d = makeDate(nums[0].value, nums[1].value, 1);
        return d;
    }
    return {};
}

// Time forms: h:m, h:m:s, and the same with points ("3.5" is 3:05), with an
// optional AM/PM (上午/下午) before or after.
std::optional<QTime> parseTimePart(QStringView s)
{
    QString t = s.trimmed().toString();
    int half = 0;   // 1 = AM, 2 = PM
    static const struct { const char16_t* word; int half; } kMarks[] = {
        {u"AM", 1}, {u"PM", 2}, {u"上午", 1}, {u"下午", 2}};
    for (const auto& m : kMarks) {
        const QString w = QString::fromUtf16(m.word);
        if (t.endsWith(w, Qt::CaseInsensitive)) {
            t.chop(w.size());
            half = m.half;
            break;
        }
        if (t.startsWith(w, Qt::CaseInsensitive)) {
            t.remove(0, w.size());
            half = m.half;
            break;
        }
    }
    t = t.trimmed();
    std::vector<Num> nums;
    std::vector<QChar> seps;
    if (!splitNumbers(t, u":.", &nums, &seps))
        return std::nullopt;
    if (nums.size() > 3 || (nums.size() == 1 && half == 0))
        return std::nullopt;
    int h = nums[0].value;
    const int m = nums.size() > 1 ? nums[1].value : 0;
    const int sec = nums.size() > 2 ? nums[2].value : 0;
    if (nums[0].digits > 2 || (nums.size() > 1 && nums[1].digits > 2) || (nums.size() > 2 && nums[2].digits > 2))
        return std::nullopt;
    const bool pmOn24Hour = half == 2 && h >= 13 && h <= 23;   // "15:05 PM" is 15:05
    if (half != 0 && !pmOn24Hour) {
        if (h < 1 || h > 12)
            return std::nullopt;
        h = h % 12 + (half == 2 ? 12 : 0);
    }
    if (h > 23 || m > 59 || sec > 59)
        return std::nullopt;
    return QTime(h, m, sec);
}

// The date and time of dt with the milliseconds dropped.
QDateTime toSeconds(const QDateTime& dt)
{
    const QTime t = dt.time();
    return QDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second()));
}

QString two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

std::optional<QDateTime> parseDateImpl(QStringView s, const QDate* today);

} // namespace

double toOleDate(const QDateTime& dt)
{
    const qint64 days = kEpoch.daysTo(dt.date());
    const double time = double(dt.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    return days >= 0 ? double(days) + time : double(days) - time;
}

QDateTime fromOleDate(double serial)
{
    if (!std::isfinite(serial) || serial < kMinSerial || serial >= kMaxSerial)
        return {};
    // The whole part counts days; the fraction is the time of day, also for
    // dates before 1899-12-30 (-1.25 is 1899-12-29 6:00).
    qint64 days = qint64(std::trunc(serial));
    qint64 ms = std::llround(std::fabs(serial - double(days)) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += serial < 0 ? -1 : 1;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

std::optional<QDateTime> parseDate(QStringView s)
{
    return parseDateImpl(s, nullptr);   // the clock is read only for a month-day form
}

std::optional<QDateTime> parseDate(QStringView s, const QDate& today)
{
    return parseDateImpl(s, &today);
}

namespace {

std::optional<QDateTime> parseDateImpl(QStringView s, const QDate* today)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    s = s.sliced(b, e - b);
    if (s.isEmpty())
        return std::nullopt;

    if (const auto number = parseNumber(s)) {
        QDateTime dt = fromOleDate(*number);
        if (!dt.isValid())
            return std::nullopt;
        return dt;
    }

    // The date part ends at the first blank; what follows is the time.
    qsizetype blank = 0;
    while (blank < s.size() && !isBlank(s[blank]))
        ++blank;
    const QStringView first = s.first(blank);
    const QStringView rest = s.sliced(blank).trimmed();

    const QDate date = parseDatePart(first, today);
    if (date.isValid()) {
        if (rest.isEmpty())
            return QDateTime(date, QTime(0, 0));
        if (const auto time = parseTimePart(rest))
            return QDateTime(date, *time);
        return std::nullopt;
    }
    if (const auto time = parseTimePart(s))   // a time alone
        return QDateTime(kEpoch, *time);
    return std::nullopt;
}

} // namespace

bool isDate(QStringView s)
{
    return parseDate(s).has_value();
}

QString generalDateText(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    const QDateTime t = toSeconds(dt);
    const QDate d = t.date();
    const QTime tm = t.time();
    const QString dateText = QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
    const QString timeText = QStringLiteral("%1:%2:%3").arg(tm.hour()).arg(two(tm.minute()), two(tm.second()));
    if (d == kEpoch)
        return timeText;
    if (tm == QTime(0, 0))
        return dateText;
    return dateText + u' ' + timeText;
}

QString generalDateText(double serial)
{
    return generalDateText(fromOleDate(serial));
}

QString plainDateTimeText(const QDateTime& dt)
{
    return dt.isValid() ? toSeconds(dt).toString(QStringLiteral("yyyy-M-d H:m:s")) : QString();
}

QString isoDateTimeText(const QDateTime& dt)
{
    return dt.isValid() ? toSeconds(dt).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace text
