#include "platform/script/value.h"

#include "platform/script/convert.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"
#include "platform/text/vberror.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace script {

Error Error::make(int number, const QString& name)
{
    QString d = text::errorDescription(number);
    if (!name.isEmpty())
        d += QStringLiteral(": '") + name + u'\'';
    return Error{number, d};
}

QString Error::errText() const
{
    return QStringLiteral("Err") + QString::number(number) + u':' + description;
}

std::ostream& operator<<(std::ostream& os, const Error& e)
{
    return os << e.errText().toStdString();
}

Value Value::null() { return Value(VarType::Null); }

Value Value::boolean(bool b) { Value v(VarType::Boolean); v.m_u.b = b; return v; }
Value Value::byte(uint8_t b) { Value v(VarType::Byte); v.m_u.by = b; return v; }
Value Value::integer(int16_t i) { Value v(VarType::Integer); v.m_u.i = i; return v; }
Value Value::longValue(int32_t l) { Value v(VarType::Long); v.m_u.l = l; return v; }
// The type stays Empty and only the mark differs, so code that looks at the type alone takes a
// left-out argument for Empty.
Value Value::missing() { Value v; v.m_missing = true; return v; }
Value Value::currencyScaled(int64_t c) { Value v(VarType::Currency); v.m_u.cy = c; return v; }
// No negative zero: CStr would show it as "-0".
Value Value::single(float f) { Value v(VarType::Single); v.m_u.f = f == 0 ? 0.0f : f; return v; }
// -0.0 == 0 holds, so negative zero is replaced by plain 0.0 here too, as in date().
Value Value::number(double d) { Value v(VarType::Double); v.m_u.d = d == 0 ? 0.0 : d; return v; }
Value Value::date(double serial) { Value v(VarType::Date); v.m_u.d = serial == 0 ? 0.0 : serial; return v; }
Value Value::string(QString s) { Value v(VarType::String); v.m_s = std::move(s); return v; }

// Boolean and Date count as numbers; Empty, Null and String do not, even when the text holds
// digits.
bool Value::isNumberLike() const
{
    switch (m_type) {
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
        return true;
    default:
        return false;
    }
}

// Compares type and content without any conversion: Integer 1 and Double 1 differ, and Null equals
// Null, unlike with VBScript's = operator. The literal and missing marks are not compared.
bool operator==(const Value& a, const Value& b)
{
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case VarType::Empty:
    case VarType::Null:
        return true;
    case VarType::Boolean:
        return a.m_u.b == b.m_u.b;
    case VarType::Byte:
        return a.m_u.by == b.m_u.by;
    case VarType::Integer:
        return a.m_u.i == b.m_u.i;
    case VarType::Long:
        return a.m_u.l == b.m_u.l;
    case VarType::Single:
        return a.m_u.f == b.m_u.f;
    case VarType::Double:
    case VarType::Date:
        return a.m_u.d == b.m_u.d;
    case VarType::Currency:
        return a.m_u.cy == b.m_u.cy;
    case VarType::String:
        return a.m_s == b.m_s;
    }
    return false;
}

QString typeName(VarType t)
{
    switch (t) {
    case VarType::Empty: return QStringLiteral("Empty");
    case VarType::Null: return QStringLiteral("Null");
    case VarType::Integer: return QStringLiteral("Integer");
    case VarType::Long: return QStringLiteral("Long");
    case VarType::Single: return QStringLiteral("Single");
    case VarType::Double: return QStringLiteral("Double");
    case VarType::Currency: return QStringLiteral("Currency");
    case VarType::Date: return QStringLiteral("Date");
    case VarType::String: return QStringLiteral("String");
    case VarType::Boolean: return QStringLiteral("Boolean");
    case VarType::Byte: return QStringLiteral("Byte");
    }
    return {};
}

Result<QString> toText(const Value& v)
{
    try {
        return detail::cstr(v);
    } catch (const detail::Raise& r) {
        return Error::make(r.number, r.name);
    } catch (const text::VbError& e) {
        return Error::make(e.number());
    }
}

Result<bool> toCondition(const Value& v)
{
    // Null counts as false and has to be caught before toBool(), which raises 94 for it.
    if (v.isNull())
        return false;
    try {
        return detail::toBool(v);
    } catch (const detail::Raise& r) {
        return Error::make(r.number, r.name);
    } catch (const text::VbError& e) {
        return Error::make(e.number());
    }
}

namespace detail {

// Does not return, so the switch cases that call it need no break.
void raise(int number, QString name)
{
    throw Raise{number, std::move(name)};
}

// The text travels as the error's name, so for abc the description ends in : '[string: "abc"]'.
void raiseTextMismatch(const QString& s)
{
    raise(err::TypeMismatch, QStringLiteral("[string: \"") + s + QStringLiteral("\"]"));
}

// For a text that parseNumber() has refused. cdbl() runs only for its error number; even if it
// succeeded, the mismatch would follow, so this never returns.
void raiseNotANumber(const QString& s)
{
    // A number too large for a Double overflows; anything else is no number.
    try {
        (void)text::cdbl(s);
    } catch (const text::VbError& e) {
        if (e.number() == err::Overflow)
            raise(err::Overflow);
    }
    raiseTextMismatch(s);
}

void checkTextLength(qsizetype length)
{
    if (length > kMaxTextLength)
        raise(err::OutOfStringSpace);
}

bool inDateRange(double serial)
{
    // The whole part counts days (the fraction is the time also below zero),
    // so -657434.5 is still 100-1-1 12:00.
    return serial > kMinDateSerial - 1 && serial < kMaxDateSerial + 1;
}

int64_t currencyFromDouble(double v)
{
    // Written as a negated < so that NaN, which fails every comparison, raises as well. This bound
    // is coarse: 922337203685477.75 passes it and is stopped after scaling, where
    // 9223372036854777500 exceeds 2^63. There the lower bound itself is allowed, as int64_t holds
    // -2^63 but not +2^63.
    if (!(std::fabs(v) < 922337203685478.0))
        raise(err::Overflow);
    // Scaled in extended precision and rounded ties to even, as VBScript's
    // conversion does on the x87 unit: the product keeps the bits of the
    // double that decide a half (0.00005 is a little above its half and
    // becomes 0.0001).
    const long double scaled = std::nearbyint(static_cast<long double>(v) * 10000.0L);
    if (scaled >= 9223372036854775808.0L || scaled < -9223372036854775808.0L)
        raise(err::Overflow);
    return int64_t(scaled);
}

// c counts ten-thousandths: -12500 has whole part 1 and rest 2500, which loses its zeros and gives
// -1.25. The padding keeps the places of a small rest: 5 becomes 0005 and gives 0.0005.
QString currencyText(int64_t c)
{
    const bool negative = c < 0;
    // Negated as unsigned, because the smallest int64_t has no positive counterpart.
    const uint64_t m = negative ? uint64_t(0) - uint64_t(c) : uint64_t(c);
    QString t = QString::number(m / 10000);
    uint64_t frac = m % 10000;
    if (frac != 0) {
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        t += u'.' + f;
    }
    return negative ? u'-' + t : t;
}

QString cstr(const Value& v)
{
    switch (v.type()) {
    case VarType::Empty: return {};
    case VarType::Null: raise(err::InvalidUseOfNull);
    case VarType::Boolean: return v.asBool() ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Byte: return QString::number(v.asByte());
    case VarType::Integer: return QString::number(v.asInteger());
    case VarType::Long: return QString::number(v.asLong());
    case VarType::Single: return text::singleText(v.asSingle());
    case VarType::Double: return text::numberText(v.asDouble());
    case VarType::Currency: return currencyText(v.asCurrencyScaled());
    case VarType::Date:
        // Value::date() accepts any serial, so the range is tested here, before the text is made.
        if (!inDateRange(v.asDouble()))
            raise(err::Overflow);
        return text::generalDateText(v.asDouble());
    case VarType::String: return v.asString();
    }
    return {};
}

// True is -1, Empty is 0 and a Date gives its serial. A text has to be a number as a whole for
// parseNumber(), otherwise 13 is raised, or 6 when it is too large.
double toDouble(const Value& v)
{
    switch (v.type()) {
    case VarType::Empty: return 0;
    case VarType::Null: raise(err::InvalidUseOfNull);
    case VarType::Boolean: return v.asBool() ? -1 : 0;
    case VarType::Byte: return v.asByte();
    case VarType::Integer: return v.asInteger();
    case VarType::Long: return v.asLong();
    case VarType::Single: return v.asSingle();
    case VarType::Double:
    case VarType::Date: return v.asDouble();
    case VarType::Currency: return currencyToDouble(v.asCurrencyScaled());
    case VarType::String:
        if (const auto d = text::parseNumber(v.asString()))
            return *d;
        raiseNotANumber(v.asString());
    }
    return 0;
}

// Accepts the two words in any case and with blanks around them, or a number, of which only zero
// is False: "0.5" gives True. On failure *out keeps its old value.
bool textToBoolean(QStringView s, bool* out)
{
    const QStringView t = s.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0) {
        *out = true;
        return true;
    }
    if (t.compare(u"False", Qt::CaseInsensitive) == 0) {
        *out = false;
        return true;
    }
    if (const auto d = text::parseNumber(s)) {
        *out = *d != 0;
        return true;
    }
    return false;
}

bool toBool(const Value& v)
{
    switch (v.type()) {
    case VarType::Empty: return false;
    case VarType::Null: raise(err::InvalidUseOfNull);
    case VarType::Boolean: return v.asBool();
    case VarType::String: {
        bool b = false;
        if (!textToBoolean(v.asString(), &b))
            raiseTextMismatch(v.asString());
        return b;
    }
    // The scaled integer is tested directly, so even 0.0001, stored as 1, is true.
    case VarType::Currency: return v.asCurrencyScaled() != 0;
    default: return toDouble(v) != 0;
    }
}

// A text returns straight from parseDate() and does not pass the range test at the end, which is
// for dates and numbers.
double toDateSerial(const Value& v)
{
    double serial = 0;
    switch (v.type()) {
    case VarType::Null: raise(err::InvalidUseOfNull);
    case VarType::Date: serial = v.asDouble(); break;
    case VarType::String: {
        const auto dt = text::parseDate(v.asString());
        if (!dt)
            raise(err::TypeMismatch);
        return text::toOleDate(*dt);
    }
    default: serial = toDouble(v); break;
    }
    if (!inDateRange(serial))
        raise(err::Overflow);
    return serial;
}

int32_t toLong(const Value& v)
{
    switch (v.type()) {
    case VarType::Boolean: return v.asBool() ? -1 : 0;
    case VarType::Byte: return v.asByte();
    case VarType::Integer: return v.asInteger();
    case VarType::Long: return v.asLong();
    default: return text::clng(toDouble(v));
    }
}

// A Long takes the way through Double and cint(), since it may not fit 16 bits; the types listed
// here fit without a check.
int16_t toInteger(const Value& v)
{
    switch (v.type()) {
    case VarType::Boolean: return v.asBool() ? -1 : 0;
    case VarType::Byte: return v.asByte();
    case VarType::Integer: return v.asInteger();
    default: return text::cint(toDouble(v));
    }
}

// Rounds before testing: 255.4 becomes 255 and passes, 255.5 goes to the even 256 and raises 6,
// -0.5 becomes 0. True is -1 and raises 6 too.
uint8_t toByte(const Value& v)
{
    const double r = text::roundEven(toDouble(v));
    if (!(r >= 0 && r <= 255))
        raise(err::Overflow);
    return uint8_t(r);
}

float toSingle(const Value& v)
{
    if (v.type() == VarType::Single)
        return v.asSingle();
    const double d = toDouble(v);
    // Must come before the cast, because converting a double beyond float's range is undefined in
    // C++.
    if (std::fabs(d) > double(FLT_MAX))
        raise(err::Overflow);
    return float(d);
}

// Picks the smallest of Integer, Long and Double that holds v: 32767 is an Integer, 32768 a Long,
// 2147483648 a Double. v must be whole, as the casts would cut off a fraction.
Value wholeNumber(double v)
{
    if (v >= -32768 && v <= 32767)
        return Value::integer(int16_t(v));
    if (v >= -2147483648.0 && v <= 2147483647.0)
        return Value::longValue(int32_t(v));
    return Value::number(v);
}

} // namespace detail

} // namespace script
