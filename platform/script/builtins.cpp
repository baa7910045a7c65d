#include "platform/script/builtins.h"

#include "platform/script/convert.h"
#include "platform/script/dateparts.h"
#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"
#include "platform/text/vbformat.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace script::detail {

namespace {

// ---- argument helpers ----

struct Args {
    const Value* v;
    int n;
    bool has(int i) const { return i < n && !v[i].isMissing(); }
    const Value& operator[](int i) const { return v[i]; }
};

bool anyNull(const Args& a, int upTo)
{
    for (int i = 0; i < std::min(upTo, a.n); ++i)
        if (a[i].isNull())
            return true;
    return false;
}

// A Single's value as its 7-digit decimal text reads (CSng(1.1) is 1.1, not 1.10000002).
double singleDecimal(float f)
{
    return text::parseNumber(text::singleText(f)).value_or(double(f));
}

QString textOf(const Value& v)
{
    return cstr(v);   // Null raises 94
}

int32_t longOf(const Value& v)
{
    if (v.isNull())
        raise(err::InvalidUseOfNull);
    return toLong(v);
}

// The compare argument of InStr, InStrRev, Replace, StrComp: 0 binary, 1 text.
Qt::CaseSensitivity compareMode(const Args& a, int i)
{
    if (!a.has(i))
        return Qt::CaseSensitive;
    const int32_t c = longOf(a[i]);
    if (c == 0 || c == -1)
        return Qt::CaseSensitive;
    if (c == 1)
        return Qt::CaseInsensitive;
    raise(err::InvalidCall);
}

// ---- math ----

// Abs, Fix, Int, Round keep the type of their argument (Boolean and Empty
// become Integer, a text a Double) and pass Null through.
template <class F>
Value keepType(const Value& x, F f)
{
    switch (x.type()) {
    case VarType::Null: return Value::null();
    case VarType::Empty: return Value::integer(0);
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long: {
        const double r = f(toDouble(x));
        if (x.type() == VarType::Byte && r >= 0 && r <= 255)
            return Value::byte(uint8_t(r));
        if (x.type() != VarType::Long && r >= -32768 && r <= 32767)
            return Value::integer(int16_t(r));
        if (r >= -2147483648.0 && r <= 2147483647.0)
            return Value::longValue(int32_t(r));
        return Value::number(r);
    }
    case VarType::Single: return Value::single(float(f(double(x.asSingle()))));
    case VarType::Currency: return Value::currencyScaled(currencyFromDouble(f(currencyToDouble(x.asCurrencyScaled()))));
    case VarType::Date: return Value::date(f(x.asDouble()));
    default: return Value::number(f(toDouble(x)));
    }
}

// Currency in ten-thousandths rounded to a multiple of `unit` without leaving
// the integers: toward zero (Fix), down (Int) or ties to even (Round).
enum class CyRound { TowardZero, Down, HalfEven };
Value currencyRounded(int64_t c, int64_t unit, CyRound how)
{
    int64_t q = c / unit, r = c % unit;
    if (r < 0) {
        r += unit;
        --q;
    }
    if (r != 0) {
        if (how == CyRound::TowardZero && c < 0)
            ++q;
        else if (how == CyRound::HalfEven && (2 * r > unit || (2 * r == unit && (q & 1) != 0)))
            ++q;
    }
    const Wide scaled = static_cast<Wide>(q) * unit;
    if (scaled > INT64_MAX || scaled < INT64_MIN)
        raise(err::Overflow);
    return Value::currencyScaled(int64_t(scaled));
}

Value fnAbs(const Value* v, int)
{
    if (v[0].type() == VarType::Currency) {
        if (v[0].asCurrencyScaled() == INT64_MIN)
            raise(err::Overflow);
        return Value::currencyScaled(std::abs(v[0].asCurrencyScaled()));
    }
    return keepType(v[0], [](double d) { return std::fabs(d); });
}

Value fnFix(const Value* v, int)
{
    if (v[0].type() == VarType::Currency)
        return currencyRounded(v[0].asCurrencyScaled(), 10000, CyRound::TowardZero);
    return keepType(v[0], text::vbFix);
}

Value fnInt(const Value* v, int)
{
    if (v[0].type() == VarType::Currency)
        return currencyRounded(v[0].asCurrencyScaled(), 10000, CyRound::Down);
    return keepType(v[0], text::vbInt);
}

Value fnRound(const Value* v, int n)
{
    if (v[0].isNull())
        return Value::null();
    const int digits = Args{v, n}.has(1) ? longOf(v[1]) : 0;
    if (digits < 0)
        raise(err::InvalidCall);
    if (v[0].type() == VarType::Currency) {
        if (digits >= 4)
            return v[0];
        static constexpr int64_t units[] = {10000, 1000, 100, 10};
        return currencyRounded(v[0].asCurrencyScaled(), units[digits], CyRound::HalfEven);
    }
    if (v[0].type() == VarType::Single)   // rounded on its own decimal value
        return Value::single(float(text::roundEven(singleDecimal(v[0].asSingle()), digits)));
    return keepType(v[0], [digits](double d) { return text::roundEven(d, digits); });
}

Value fnSgn(const Value* v, int)
{
    const double d = toDouble(v[0]);
    return Value::integer(d < 0 ? -1 : d > 0 ? 1 : 0);
}

Value mathResult(double r)
{
    if (std::isnan(r))
        raise(err::InvalidCall);
    if (std::isinf(r))
        raise(err::Overflow);
    return Value::number(r);
}

Value fnAtn(const Value* v, int) { return mathResult(std::atan(toDouble(v[0]))); }
Value fnCos(const Value* v, int) { return mathResult(std::cos(toDouble(v[0]))); }
Value fnSin(const Value* v, int) { return mathResult(std::sin(toDouble(v[0]))); }
Value fnTan(const Value* v, int) { return mathResult(std::tan(toDouble(v[0]))); }
Value fnExp(const Value* v, int) { return mathResult(std::exp(toDouble(v[0]))); }

Value fnLog(const Value* v, int)
{
    const double d = toDouble(v[0]);
    if (d <= 0)
        raise(err::InvalidCall);
    return mathResult(std::log(d));
}

Value fnSqr(const Value* v, int)
{
    const double d = toDouble(v[0]);
    if (d < 0)
        raise(err::InvalidCall);
    return mathResult(std::sqrt(d));
}

// ---- conversions ----

Value fnCBool(const Value* v, int) { return Value::boolean(toBool(v[0])); }
Value fnCByte(const Value* v, int) { return Value::byte(toByte(v[0])); }
Value fnCInt(const Value* v, int) { return Value::integer(toInteger(v[0])); }
Value fnCLng(const Value* v, int) { return Value::longValue(toLong(v[0])); }
Value fnCSng(const Value* v, int) { return Value::single(toSingle(v[0])); }
Value fnCStr(const Value* v, int) { return Value::string(textOf(v[0])); }
Value fnCDate(const Value* v, int) { return Value::date(toDateSerial(v[0])); }

Value fnCDbl(const Value* v, int)
{
    const double d = toDouble(v[0]);
    return Value::number(d);
}

Value fnCCur(const Value* v, int)
{
    if (v[0].type() == VarType::Currency)
        return v[0];
    // A text keeps every one of its four decimals, beyond what a Double holds.
    if (v[0].type() == VarType::String)
        if (auto c = text::currencyFromDecimal(v[0].asString()))
            return Value::currencyScaled(*c);
    return Value::currencyScaled(currencyFromDouble(toDouble(v[0])));
}

// Hex and Oct: a negative Integer shows its 16 bits, anything else wider its 32.
Value radixText(const Value& x, int base)
{
    if (x.isNull())
        return Value::null();
    const int32_t l = toLong(x);
    const bool narrow = x.type() == VarType::Integer || x.type() == VarType::Byte || x.type() == VarType::Boolean
        || x.isEmpty();
    const uint32_t bits = narrow ? uint32_t(uint16_t(int16_t(l))) : uint32_t(l);
    return Value::string(QString::number(bits, base).toUpper());
}

Value fnHex(const Value* v, int) { return radixText(v[0], 16); }
Value fnOct(const Value* v, int) { return radixText(v[0], 8); }

// Val and Str are VBA's, offered by the report designer's content picker.
Value fnVal(const Value* v, int)
{
    return Value::number(text::val(textOf(v[0])));
}

Value fnStr(const Value* v, int)
{
    const Value& x = v[0];
    switch (x.type()) {
    case VarType::Null: return Value::null();
    case VarType::Boolean:
    case VarType::Date: return Value::string(textOf(x));
    case VarType::Single: return Value::string(text::strText(singleDecimal(x.asSingle())));
    default: return Value::string(text::strText(toDouble(x)));
    }
}

// ---- texts ----

Value fnAsc(const Value* v, int)
{
    return Value::integer(int16_t(text::asc(textOf(v[0]))));
}

Value fnAscW(const Value* v, int)
{
    const QString s = textOf(v[0]);
    if (s.isEmpty())
        raise(err::InvalidCall);
    return Value::integer(int16_t(s.at(0).unicode()));
}

Value fnChr(const Value* v, int)
{
    return Value::string(text::chr(longOf(v[0])));
}

Value fnChrW(const Value* v, int)
{
    const int32_t c = longOf(v[0]);
    if (c < -32768 || c > 65535)
        raise(err::InvalidCall);
    return Value::string(QString(QChar(char16_t(uint16_t(c)))));
}

Value fnInStr(const Value* v, int n)
{
    const Args a{v, n};
    int32_t start = 1;
    int i = 0;
    if (n >= 3) {
        start = longOf(a[0]);
        i = 1;
    }
    const Qt::CaseSensitivity cs = compareMode(a, i + 2);
    if (a[i].isNull() || a[i + 1].isNull())
        return Value::null();
    if (start < 1)
        raise(err::InvalidCall);
    const QString s1 = textOf(a[i]), s2 = textOf(a[i + 1]);
    if (s1.isEmpty() || start > s1.size())
        return Value::longValue(0);
    if (s2.isEmpty())
        return Value::longValue(start);
    return Value::longValue(int32_t(s1.indexOf(s2, start - 1, cs) + 1));
}

Value fnInStrRev(const Value* v, int n)
{
    const Args a{v, n};
    const int32_t start = a.has(2) ? longOf(a[2]) : -1;
    const Qt::CaseSensitivity cs = compareMode(a, 3);
    if (a[0].isNull() || a[1].isNull())
        return Value::null();
    if (start == 0 || start < -1)
        raise(err::InvalidCall);
    const QString s1 = textOf(a[0]), s2 = textOf(a[1]);
    const qsizetype end = start == -1 ? s1.size() : start;
    if (s1.isEmpty() || end > s1.size())
        return Value::longValue(0);
    if (s2.isEmpty())
        return Value::longValue(int32_t(end));
    const qsizetype from = end - s2.size();
    if (from < 0)
        return Value::longValue(0);
    return Value::longValue(int32_t(s1.lastIndexOf(s2, from, cs) + 1));
}

Value fnLCase(const Value* v, int)
{
    return v[0].isNull() ? Value::null() : Value::string(text::lowerCase(textOf(v[0])));
}

Value fnUCase(const Value* v, int)
{
    return v[0].isNull() ? Value::null() : Value::string(text::upperCase(textOf(v[0])));
}

int32_t lengthArg(const Value& v)
{
    const int32_t n = longOf(v);
    if (n < 0)
        raise(err::InvalidCall);
    return n;
}

Value fnLeft(const Value* v, int)
{
    const int32_t len = lengthArg(v[1]);
    return v[0].isNull() ? Value::null() : Value::string(textOf(v[0]).left(len));
}

Value fnRight(const Value* v, int)
{
    const int32_t len = lengthArg(v[1]);
    return v[0].isNull() ? Value::null() : Value::string(textOf(v[0]).right(len));
}

Value fnMid(const Value* v, int n)
{
    const int32_t start = longOf(v[1]);
    if (start < 1)
        raise(err::InvalidCall);
    const int32_t len = Args{v, n}.has(2) ? lengthArg(v[2]) : -1;
    if (v[0].isNull())
        return Value::null();
    const QString s = textOf(v[0]);
    if (start > s.size())
        return Value::string(QString());
    return Value::string(s.mid(start - 1, len));
}

Value fnLen(const Value* v, int)
{
    return v[0].isNull() ? Value::null() : Value::longValue(int32_t(textOf(v[0]).size()));
}

Value trimmed(const Value& x, bool left, bool right)
{
    if (x.isNull())
        return Value::null();
    const QString s = textOf(x);
    qsizetype b = 0, e = s.size();
    while (left && b < e && s[b] == u' ')
        ++b;
    while (right && e > b && s[e - 1] == u' ')
        --e;
    return Value::string(s.mid(b, e - b));
}

Value fnLTrim(const Value* v, int) { return trimmed(v[0], true, false); }
Value fnRTrim(const Value* v, int) { return trimmed(v[0], false, true); }
Value fnTrim(const Value* v, int) { return trimmed(v[0], true, true); }

Value fnReplace(const Value* v, int n)
{
    const Args a{v, n};
    if (anyNull(a, n))
        raise(err::InvalidUseOfNull);
    const QString s = textOf(a[0]), find = textOf(a[1]), repl = textOf(a[2]);
    const int32_t start = a.has(3) ? longOf(a[3]) : 1;
    const int32_t count = a.has(4) ? longOf(a[4]) : -1;
    const Qt::CaseSensitivity cs = compareMode(a, 5);
    if (start < 1 || count < -1)
        raise(err::InvalidCall);
    if (start > s.size())
        return Value::string(QString());
    const QStringView rest = QStringView(s).sliced(start - 1);
    if (find.isEmpty() || count == 0)
        return Value::string(rest.toString());
    // Find the matches first, so that the result's size is known before it is built.
    std::vector<qsizetype> at;
    for (qsizetype p = rest.indexOf(find, 0, cs); p >= 0; p = rest.indexOf(find, p + find.size(), cs)) {
        at.push_back(p);
        if (count > 0 && qsizetype(at.size()) == count)
            break;
    }
    checkTextLength(rest.size() + qsizetype(at.size()) * (repl.size() - find.size()));
    QString out;
    out.reserve(rest.size() + qsizetype(at.size()) * (repl.size() - find.size()));
    qsizetype from = 0;
    for (qsizetype p : at) {
        out += rest.sliced(from, p - from);
        out += repl;
        from = p + find.size();
    }
    out += rest.sliced(from);
    return Value::string(out);
}

Value fnSpace(const Value* v, int)
{
    const int32_t len = lengthArg(v[0]);
    checkTextLength(len);
    return Value::string(QString(len, u' '));
}

Value fnString(const Value* v, int)
{
    if (v[0].isNull() || v[1].isNull())
        return Value::null();
    const int32_t len = lengthArg(v[0]);
    QChar c;
    if (v[1].isString()) {
        if (v[1].asString().isEmpty())
            raise(err::InvalidCall);
        c = v[1].asString().at(0);
    } else {
        const QString one = text::chr(((toLong(v[1]) % 256) + 256) % 256);
        c = one.isEmpty() ? QChar(u'\0') : one.at(0);
    }
    checkTextLength(len);
    return Value::string(QString(len, c));
}

Value fnStrComp(const Value* v, int n)
{
    const Args a{v, n};
    const Qt::CaseSensitivity cs = compareMode(a, 2);
    if (a[0].isNull() || a[1].isNull())
        return Value::null();
    const int c = QString::compare(textOf(a[0]), textOf(a[1]), cs);
    return Value::integer(int16_t(c < 0 ? -1 : c > 0 ? 1 : 0));
}

Value fnStrReverse(const Value* v, int)
{
    QString s = textOf(v[0]);
    std::reverse(s.begin(), s.end());
    return Value::string(s);
}

// ---- dates ----

Value dateResult(double serial)
{
    if (!inDateRange(serial))
        raise(err::InvalidCall);
    return Value::date(serial);
}

Value fnNow(const Value*, int)
{
    const QDateTime now = text::clock::now();
    return Value::date(makeSerial(now.date(), now.time().msecsSinceStartOfDay() / 1000));
}

Value fnDate(const Value*, int)
{
    return Value::date(makeSerial(text::clock::now().date(), 0));
}

Value fnTime(const Value*, int)
{
    return Value::date(makeSerial(kSerialEpoch, text::clock::now().time().msecsSinceStartOfDay() / 1000));
}

// The parts of a date argument; Null is passed through by the callers.
DateParts partsOf(const Value& v)
{
    return splitSerial(toDateSerial(v));
}

template <class F>
Value datePart(const Value& x, F f)
{
    if (x.isNull())
        return Value::null();
    return Value::integer(int16_t(f(partsOf(x))));
}

Value fnYear(const Value* v, int) { return datePart(v[0], [](const DateParts& p) { return p.date.year(); }); }
Value fnMonth(const Value* v, int) { return datePart(v[0], [](const DateParts& p) { return p.date.month(); }); }
Value fnDay(const Value* v, int) { return datePart(v[0], [](const DateParts& p) { return p.date.day(); }); }
Value fnHour(const Value* v, int) { return datePart(v[0], [](const DateParts& p) { return p.seconds / 3600; }); }
Value fnMinute(const Value* v, int) { return datePart(v[0], [](const DateParts& p) { return p.seconds / 60 % 60; }); }
Value fnSecond(const Value* v, int) { return datePart(v[0], [](const DateParts& p) { return p.seconds % 60; }); }

// The first day of the week argument: 1 Sunday .. 7 Saturday; 0 is the
// system's, Sunday.
int firstDayOf(const Args& a, int i)
{
    if (!a.has(i))
        return 1;
    const int32_t d = longOf(a[i]);
    if (d < 0 || d > 7)
        raise(err::InvalidCall);
    return d == 0 ? 1 : d;
}

// 1 .. 7 counted from the first day of the week.
int weekdayOf(const QDate& d, int firstDay)
{
    const int sundayBased = d.dayOfWeek() % 7 + 1;   // Sunday 1 .. Saturday 7
    return (sundayBased - firstDay + 7) % 7 + 1;
}

Value fnWeekday(const Value* v, int n)
{
    const Args a{v, n};
    const int first = firstDayOf(a, 1);
    if (a[0].isNull())
        return Value::null();
    return Value::integer(int16_t(weekdayOf(partsOf(a[0]).date, first)));
}

// Week of the year: week 1 holds January 1 (rule 1), is the first with at
// least four days (rule 2) or the first full week (rule 3).
int weekOfYear(const QDate& d, int firstDay, int rule)
{
    auto weekStart = [firstDay](const QDate& x) { return x.addDays(-(weekdayOf(x, firstDay) - 1)); };
    auto firstWeekStart = [&](int year) {
        const QDate jan1(year, 1, 1);
        const QDate s = weekStart(jan1);
        const qint64 daysInYear = 7 - s.daysTo(jan1);   // days of that week within the year
        if (rule == 1 || (rule == 2 && daysInYear >= 4) || (rule == 3 && daysInYear == 7))
            return s;
        return s.addDays(7);
    };
    QDate start = firstWeekStart(d.year());
    if (d < start)
        start = firstWeekStart(d.year() - 1);
    return int(start.daysTo(d) / 7) + 1;
}

int weekRule(const Args& a, int i)
{
    if (!a.has(i))
        return 1;
    const int32_t r = longOf(a[i]);
    if (r < 0 || r > 3)
        raise(err::InvalidCall);
    return r == 0 ? 1 : r;
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Interval intervalOf(const Value& v)
{
    const QString s = textOf(v).toLower();
    static const std::pair<const char16_t*, Interval> kIntervals[] = {
        {u"yyyy", Interval::Year}, {u"q", Interval::Quarter}, {u"m", Interval::Month},
        {u"y", Interval::DayOfYear}, {u"d", Interval::Day}, {u"w", Interval::Weekday},
        {u"ww", Interval::Week}, {u"h", Interval::Hour}, {u"n", Interval::Minute}, {u"s", Interval::Second}};
    for (const auto& [name, interval] : kIntervals)
        if (s == QStringView(name))
            return interval;
    raise(err::InvalidCall);
}

Value fnDateAdd(const Value* v, int)
{
    const Interval interval = intervalOf(v[0]);
    const int32_t number = longOf(v[1]);
    if (v[2].isNull())
        return Value::null();
    DateParts p = partsOf(v[2]);
    // Beyond these counts every result leaves the date range.
    if ((interval == Interval::Year && std::abs(number) > 10000)
        || ((interval == Interval::Quarter || interval == Interval::Month) && std::abs(number) > 120000))
        raise(err::InvalidCall);
    qint64 seconds = 0;
    switch (interval) {
    case Interval::Year: p.date = p.date.addYears(number); break;
    case Interval::Quarter: p.date = p.date.addMonths(number * 3); break;
    case Interval::Month: p.date = p.date.addMonths(number); break;
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday: seconds = qint64(number) * 86400; break;
    case Interval::Week: seconds = qint64(number) * 7 * 86400; break;
    case Interval::Hour: seconds = qint64(number) * 3600; break;
    case Interval::Minute: seconds = qint64(number) * 60; break;
    case Interval::Second: seconds = number; break;
    }
    if (!p.date.isValid())
        raise(err::InvalidCall);
    const qint64 total = qint64(p.seconds) + seconds;
    const qint64 days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    if (std::llabs(days) > 4000000)
        raise(err::InvalidCall);
    return dateResult(makeSerial(p.date.addDays(days), int(total - days * 86400)));
}

// Counts of interval boundaries between two dates, as DateDiff gives them.
Value fnDateDiff(const Value* v, int n)
{
    const Args a{v, n};
    const Interval interval = intervalOf(a[0]);
    const int first = firstDayOf(a, 3);
    weekRule(a, 4);
    if (a[1].isNull() || a[2].isNull())
        return Value::null();
    const DateParts p1 = partsOf(a[1]), p2 = partsOf(a[2]);
    const qint64 days = p1.date.daysTo(p2.date);
    qint64 r = 0;
    switch (interval) {
    case Interval::Year: r = p2.date.year() - p1.date.year(); break;
    case Interval::Quarter:
        r = (p2.date.year() * 4 + (p2.date.month() - 1) / 3) - (p1.date.year() * 4 + (p1.date.month() - 1) / 3);
        break;
    case Interval::Month: r = (p2.date.year() * 12 + p2.date.month()) - (p1.date.year() * 12 + p1.date.month()); break;
    case Interval::DayOfYear:
    case Interval::Day: r = days; break;
    case Interval::Weekday: r = days / 7; break;
    case Interval::Week: {
        const QDate s1 = p1.date.addDays(-(weekdayOf(p1.date, first) - 1));
        const QDate s2 = p2.date.addDays(-(weekdayOf(p2.date, first) - 1));
        r = s1.daysTo(s2) / 7;
        break;
    }
    case Interval::Hour: r = days * 24 + p2.seconds / 3600 - p1.seconds / 3600; break;
    case Interval::Minute: r = days * 1440 + p2.seconds / 60 - p1.seconds / 60; break;
    case Interval::Second: r = days * 86400 + p2.seconds - p1.seconds; break;
    }
    if (r < INT32_MIN || r > INT32_MAX)
        raise(err::Overflow);
    return Value::longValue(int32_t(r));
}

Value fnDatePart(const Value* v, int n)
{
    const Args a{v, n};
    const Interval interval = intervalOf(a[0]);
    const int first = firstDayOf(a, 2);
    const int rule = weekRule(a, 3);
    if (a[1].isNull())
        return Value::null();
    const DateParts p = partsOf(a[1]);
    int r = 0;
    switch (interval) {
    case Interval::Year: r = p.date.year(); break;
    case Interval::Quarter: r = (p.date.month() - 1) / 3 + 1; break;
    case Interval::Month: r = p.date.month(); break;
    case Interval::DayOfYear: r = p.date.dayOfYear(); break;
    case Interval::Day: r = p.date.day(); break;
    case Interval::Weekday: r = weekdayOf(p.date, first); break;
    case Interval::Week: r = weekOfYear(p.date, first, rule); break;
    case Interval::Hour: r = p.seconds / 3600; break;
    case Interval::Minute: r = p.seconds / 60 % 60; break;
    case Interval::Second: r = p.seconds % 60; break;
    }
    return Value::integer(int16_t(r));
}

Value fnDateSerial(const Value* v, int)
{
    int y = toInteger(v[0]);
    const int m = toInteger(v[1]);
    const int d = toInteger(v[2]);
    if (y >= 0 && y < 30)
        y += 2000;
    else if (y >= 30 && y < 100)
        y += 1900;
    // Months and days beyond their range carry into the year and the month.
    const int months = y * 12 + (m - 1);
    const int year = months >= 0 ? months / 12 : -((-months + 11) / 12);
    const int month = months - year * 12 + 1;
    if (year < 100 || year > 9999)
        raise(err::InvalidCall);
    const QDate date = QDate(year, month, 1).addDays(d - 1);
    return dateResult(makeSerial(date, 0));
}

Value fnTimeSerial(const Value* v, int)
{
    const qint64 total = qint64(toInteger(v[0])) * 3600 + qint64(toInteger(v[1])) * 60 + toInteger(v[2]);
    const qint64 days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    return dateResult(makeSerial(kSerialEpoch.addDays(days), int(total - days * 86400)));
}

Value fnDateValue(const Value* v, int)
{
    if (v[0].isNull())
        return Value::null();
    return Value::date(makeSerial(partsOf(v[0]).date, 0));
}

Value fnTimeValue(const Value* v, int)
{
    if (v[0].isNull())
        return Value::null();
    return Value::date(makeSerial(kSerialEpoch, partsOf(v[0]).seconds));
}

Value fnMonthName(const Value* v, int n)
{
    const int32_t m = longOf(v[0]);
    const bool abbreviate = Args{v, n}.has(1) && toBool(v[1]);
    if (m < 1 || m > 12)
        raise(err::InvalidCall);
    return Value::string(text::formatDate(QDateTime(QDate(2001, m, 1), QTime(0, 0)),
                                          abbreviate ? u"mmm" : u"mmmm"));
}

Value fnWeekdayName(const Value* v, int n)
{
    const Args a{v, n};
    const int32_t w = longOf(a[0]);
    const bool abbreviate = a.has(1) && toBool(a[1]);
    const int first = firstDayOf(a, 2);
    if (w < 1 || w > 7)
        raise(err::InvalidCall);
    // 2006-1-1 was a Sunday.
    const QDate day = QDate(2006, 1, 1).addDays((w - 1 + first - 1) % 7);
    return Value::string(text::formatDate(QDateTime(day, QTime(0, 0)), abbreviate ? u"ddd" : u"dddd"));
}

// ---- tests of values ----

Value fnIsDate(const Value* v, int)
{
    if (v[0].type() == VarType::Date)
        return Value::boolean(true);
    return Value::boolean(v[0].isString() && text::isDate(v[0].asString()));
}

Value fnIsEmpty(const Value* v, int) { return Value::boolean(v[0].isEmpty()); }
Value fnIsNull(const Value* v, int) { return Value::boolean(v[0].isNull()); }

Value fnIsNumeric(const Value* v, int)
{
    switch (v[0].type()) {
    case VarType::Null:
    case VarType::Date: return Value::boolean(false);
    case VarType::String: return Value::boolean(text::isNumeric(v[0].asString()));
    default: return Value::boolean(true);
    }
}

Value fnVarType(const Value* v, int) { return Value::integer(int16_t(v[0].type())); }
Value fnTypeName(const Value* v, int) { return Value::string(typeName(v[0].type())); }

// ---- formatting ----

// The tristate arguments: -1 True, 0 False, -2 the locale's default.
bool tristate(const Args& a, int i, bool byDefault)
{
    if (!a.has(i))
        return byDefault;
    const int32_t t = longOf(a[i]);
    if (t == -2)
        return byDefault;
    return t != 0;
}

// FormatNumber and FormatPercent: the Chinese locale's defaults are two
// decimals, a leading zero, a minus sign and grouping by thousands.
QString numberPattern(const Args& a)
{
    const int32_t digits = a.has(1) ? longOf(a[1]) : -1;
    if (digits < -1 || digits > 255)
        raise(err::InvalidCall);
    const int decimals = digits == -1 ? 2 : digits;
    const bool leadingZero = tristate(a, 2, true);
    const bool parens = tristate(a, 3, false);
    const bool group = tristate(a, 4, true);
    QString p = group ? QStringLiteral("#,##") : QString();
    p += leadingZero ? u'0' : u'#';
    if (decimals > 0)
        p += u'.' + QString(decimals, u'0');
    if (parens)
        p += u';' + (u'(' + p + u')');
    return p;
}

Value formatted(const Value* v, int n, bool percent)
{
    const Args a{v, n};
    const double d = toDouble(a[0]);
    QString p = numberPattern(a);
    if (percent) {
        const qsizetype semi = p.indexOf(u';');
        if (semi < 0)
            p += u'%';
        else
            p = p.left(semi) + QStringLiteral("%;") + p.mid(semi + 1).chopped(1) + QStringLiteral("%)");
    }
    return Value::string(text::formatNumber(d, p));
}

Value fnFormatNumber(const Value* v, int n) { return formatted(v, n, false); }
Value fnFormatPercent(const Value* v, int n) { return formatted(v, n, true); }

Value fnFormatDateTime(const Value* v, int n)
{
    const double serial = toDateSerial(v[0]);
    const int32_t kind = Args{v, n}.has(1) ? longOf(v[1]) : 0;
    const DateParts p = splitSerial(serial);
    const QDateTime dt(p.date, QTime::fromMSecsSinceStartOfDay(p.seconds * 1000));
    switch (kind) {
    case 0: return Value::string(text::generalDateText(serial));
    case 1: return Value::string(text::formatDate(dt, u"Long Date"));
    case 2: return Value::string(text::formatDate(dt, u"Short Date"));
    case 3: return Value::string(text::formatDate(dt, u"Long Time"));
    case 4: return Value::string(text::formatDate(dt, u"Short Time"));
    default: raise(err::InvalidCall);
    }
}

// ---- the tables ----

const Builtin kBuiltins[] = {
    {"Abs", 1, 1, fnAbs}, {"Atn", 1, 1, fnAtn}, {"Cos", 1, 1, fnCos}, {"Exp", 1, 1, fnExp},
    {"Fix", 1, 1, fnFix}, {"Int", 1, 1, fnInt}, {"Log", 1, 1, fnLog}, {"Round", 1, 2, fnRound},
    {"Sgn", 1, 1, fnSgn}, {"Sin", 1, 1, fnSin}, {"Sqr", 1, 1, fnSqr}, {"Tan", 1, 1, fnTan},
    {"CBool", 1, 1, fnCBool}, {"CByte", 1, 1, fnCByte}, {"CCur", 1, 1, fnCCur}, {"CDate", 1, 1, fnCDate},
    {"CDbl", 1, 1, fnCDbl}, {"CInt", 1, 1, fnCInt}, {"CLng", 1, 1, fnCLng}, {"CSng", 1, 1, fnCSng},
    {"CStr", 1, 1, fnCStr}, {"Hex", 1, 1, fnHex}, {"Oct", 1, 1, fnOct},
    {"Val", 1, 1, fnVal}, {"Str", 1, 1, fnStr},
    {"Asc", 1, 1, fnAsc}, {"AscW", 1, 1, fnAscW}, {"Chr", 1, 1, fnChr}, {"ChrW", 1, 1, fnChrW},
    {"InStr", 2, 4, fnInStr}, {"InStrRev", 2, 4, fnInStrRev}, {"LCase", 1, 1, fnLCase},
    {"Left", 2, 2, fnLeft}, {"Len", 1, 1, fnLen}, {"LTrim", 1, 1, fnLTrim}, {"Mid", 2, 3, fnMid},
    {"Replace", 3, 6, fnReplace}, {"Right", 2, 2, fnRight}, {"RTrim", 1, 1, fnRTrim},
    {"Space", 1, 1, fnSpace}, {"StrComp", 2, 3, fnStrComp}, {"String", 2, 2, fnString},
    {"StrReverse", 1, 1, fnStrReverse}, {"Trim", 1, 1, fnTrim}, {"UCase", 1, 1, fnUCase},
    {"Date", 0, 0, fnDate}, {"DateAdd", 3, 3, fnDateAdd}, {"DateDiff", 3, 5, fnDateDiff},
    {"DatePart", 2, 4, fnDatePart}, {"DateSerial", 3, 3, fnDateSerial}, {"DateValue", 1, 1, fnDateValue},
    {"Day", 1, 1, fnDay}, {"Hour", 1, 1, fnHour}, {"Minute", 1, 1, fnMinute}, {"Month", 1, 1, fnMonth},
    {"MonthName", 1, 2, fnMonthName}, {"Now", 0, 0, fnNow}, {"Second", 1, 1, fnSecond},
    {"Time", 0, 0, fnTime}, {"TimeSerial", 3, 3, fnTimeSerial}, {"TimeValue", 1, 1, fnTimeValue},
    {"Weekday", 1, 2, fnWeekday}, {"WeekdayName", 1, 3, fnWeekdayName}, {"Year", 1, 1, fnYear},
    {"IsDate", 1, 1, fnIsDate}, {"IsEmpty", 1, 1, fnIsEmpty}, {"IsNull", 1, 1, fnIsNull},
    {"IsNumeric", 1, 1, fnIsNumeric}, {"FormatNumber", 1, 5, fnFormatNumber},
    {"FormatPercent", 1, 5, fnFormatPercent}, {"FormatDateTime", 1, 2, fnFormatDateTime},
    {"VarType", 1, 1, fnVarType}, {"TypeName", 1, 1, fnTypeName},
};

struct NamedConstant {
    const char* name;
    Value value;
};

std::vector<NamedConstant> makeConstants()
{
    std::vector<NamedConstant> c = {
        // Literals first (lookupName's Literal kind).
        {"True", Value::boolean(true)}, {"False", Value::boolean(false)}, {"Empty", Value()},
        {"Null", Value::null()},
        {"vbCrLf", Value::string(QStringLiteral("\r\n"))}, {"vbNewLine", Value::string(QStringLiteral("\r\n"))},
        {"vbCr", Value::string(QStringLiteral("\r"))}, {"vbLf", Value::string(QStringLiteral("\n"))},
        {"vbTab", Value::string(QStringLiteral("\t"))}, {"vbFormFeed", Value::string(QStringLiteral("\f"))},
        {"vbVerticalTab", Value::string(QStringLiteral("\v"))},
        {"vbNullChar", Value::string(QString(QChar(u'\0')))}, {"vbNullString", Value::string(QString())},
        {"vbTrue", Value::integer(-1)}, {"vbFalse", Value::integer(0)}, {"vbUseDefault", Value::integer(-2)},
        {"vbBinaryCompare", Value::integer(0)}, {"vbTextCompare", Value::integer(1)},
        {"vbUseSystemDayOfWeek", Value::integer(0)}, {"vbSunday", Value::integer(1)},
        {"vbMonday", Value::integer(2)}, {"vbTuesday", Value::integer(3)}, {"vbWednesday", Value::integer(4)},
        {"vbThursday", Value::integer(5)}, {"vbFriday", Value::integer(6)}, {"vbSaturday", Value::integer(7)},
        {"vbUseSystem", Value::integer(0)}, {"vbFirstJan1", Value::integer(1)},
        {"vbFirstFourDays", Value::integer(2)}, {"vbFirstFullWeek", Value::integer(3)},
        {"vbGeneralDate", Value::integer(0)}, {"vbLongDate", Value::integer(1)},
        {"vbShortDate", Value::integer(2)}, {"vbLongTime", Value::integer(3)}, {"vbShortTime", Value::integer(4)},
        {"vbEmpty", Value::integer(0)}, {"vbNull", Value::integer(1)}, {"vbInteger", Value::integer(2)},
        {"vbLong", Value::integer(3)}, {"vbSingle", Value::integer(4)}, {"vbDouble", Value::integer(5)},
        {"vbCurrency", Value::integer(6)}, {"vbDate", Value::integer(7)}, {"vbString", Value::integer(8)},
        {"vbObject", Value::integer(9)}, {"vbError", Value::integer(10)}, {"vbBoolean", Value::integer(11)},
        {"vbVariant", Value::integer(12)}, {"vbDataObject", Value::integer(13)}, {"vbDecimal", Value::integer(14)},
        {"vbByte", Value::integer(17)}, {"vbArray", Value::integer(8192)},
        {"vbBlack", Value::longValue(0x0)}, {"vbRed", Value::longValue(0xFF)}, {"vbGreen", Value::longValue(0xFF00)},
        {"vbYellow", Value::longValue(0xFFFF)}, {"vbBlue", Value::longValue(0xFF0000)},
        {"vbMagenta", Value::longValue(0xFF00FF)}, {"vbCyan", Value::longValue(0xFFFF00)},
        {"vbWhite", Value::longValue(0xFFFFFF)}, {"vbObjectError", Value::longValue(int32_t(0x80040000u))},
    };
    for (auto& k : c)
        k.value.setLiteral(true);
    return c;
}

const std::vector<NamedConstant>& constants()
{
    static const std::vector<NamedConstant> c = makeConstants();
    return c;
}

std::string lower(std::string_view s)
{
    std::string r(s);
    for (char& ch : r)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return r;
}

std::unordered_map<std::string, NameInfo> makeNames()
{
    std::unordered_map<std::string, NameInfo> m;
    for (int i = 0; i < int(std::size(kBuiltins)); ++i)
        m[lower(kBuiltins[i].name)] = {NameKind::Function, i};
    const auto& c = constants();
    for (int i = 0; i < int(c.size()); ++i)
        m[lower(c[i].name)] = {i < 4 ? NameKind::Literal : NameKind::Constant, i};
    // And, Or, Xor, Eqv, Imp, Mod, Is, Not: the parser's operator codes.
    const char* ops[] = {"and", "or", "xor", "eqv", "imp", "mod", "is", "not"};
    for (int i = 0; i < 8; ++i)
        m[ops[i]] = {NameKind::Operator, i};
    // Names that reach objects, files, processes or run code: never run.
    for (const char* n : {"createobject", "getobject"})
        m[n] = {NameKind::Blocked, err::CannotCreateObject};
    for (const char* n : {"eval", "execute", "executeglobal", "getref", "loadpicture", "inputbox", "msgbox",
                          "setlocale"})
        m[n] = {NameKind::Blocked, err::PermissionDenied};
    for (const char* n : {"call", "case", "class", "const", "dim", "do", "each", "else", "elseif", "end", "erase",
                          "error", "exit", "explicit", "for", "function", "get", "goto", "if", "in", "let", "loop",
                          "new", "next", "on", "option", "preserve", "private", "property", "public", "redim",
                          "rem", "resume", "select", "set", "step", "stop", "sub", "then", "to", "until", "wend",
                          "while", "with"})
        m[n] = {NameKind::Statement, 0};
    return m;
}

} // namespace

NameInfo lookupName(std::string_view name)
{
    static const std::unordered_map<std::string, NameInfo> names = makeNames();
    if (name.size() > 24)
        return {};
    char buf[24];
    for (size_t i = 0; i < name.size(); ++i)
        buf[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
    const auto it = names.find(std::string(buf, name.size()));
    return it == names.end() ? NameInfo{} : it->second;
}

const Builtin& builtin(int index)
{
    return kBuiltins[index];
}

const Value& namedConstant(int index)
{
    return constants()[size_t(index)].value;
}

} // namespace script::detail
