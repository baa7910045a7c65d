#include "platform/script/operators.h"

#include "platform/script/convert.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

namespace script::detail {

namespace {

// Precision order of + - *: Byte, Integer, Long, Single, Currency, Double.
// Empty takes the other side's type; Boolean counts as Integer; a text is read
// as a Double, a Date counts as a Double where it is not kept as a Date.
enum Rank : int { RankNone = 0, RankByte, RankInteger, RankLong, RankSingle, RankCurrency, RankDouble };

Rank rankOf(VarType t)
{
    switch (t) {
    case VarType::Empty: return RankNone;
    case VarType::Byte: return RankByte;
    case VarType::Boolean:
    case VarType::Integer: return RankInteger;
    case VarType::Long: return RankLong;
    case VarType::Single: return RankSingle;
    case VarType::Currency: return RankCurrency;
    default: return RankDouble;
    }
}

Rank resultRank(const Value& a, const Value& b)
{
    const Rank ra = rankOf(a.type()), rb = rankOf(b.type());
    if ((ra == RankSingle && rb == RankLong) || (ra == RankLong && rb == RankSingle))
        return RankDouble;
    const Rank r = std::max(ra, rb);
    return r == RankNone ? RankInteger : r;
}

// Byte, Integer, Long, Boolean and Empty as a whole number.
int64_t wholeOf(const Value& v)
{
    return toLong(v);
}

int64_t currencyOf(const Value& v)
{
    if (v.type() == VarType::Currency)
        return v.asCurrencyScaled();
    return currencyFromDouble(toDouble(v));
}

// A whole result in the narrowest type from `rank` upwards that holds it.
Value promoted(Rank rank, int64_t r)
{
    if (rank == RankByte && r >= 0 && r <= 255)
        return Value::byte(uint8_t(r));
    if (rank <= RankInteger && r >= -32768 && r <= 32767)
        return Value::integer(int16_t(r));
    if (r >= INT32_MIN && r <= INT32_MAX)
        return Value::longValue(int32_t(r));
    return Value::number(double(r));
}

Value checkedDouble(double r)
{
    if (!std::isfinite(r))
        raise(err::Overflow);
    return Value::number(r);
}

Value singleOrDouble(double r)
{
    if (std::fabs(r) <= double(FLT_MAX))
        return Value::single(float(r));
    return checkedDouble(r);
}

Value checkedDate(double serial)
{
    if (!inDateRange(serial))
        raise(err::Overflow);
    return Value::date(serial);
}

Value currencyResult(Wide scaled)
{
    if (scaled > INT64_MAX || scaled < INT64_MIN)
        raise(err::Overflow);
    return Value::currencyScaled(int64_t(scaled));
}

// x * y of two amounts in ten-thousandths, back in ten-thousandths, ties to
// even, without passing through a floating type.
Wide scaledProduct(Wide x, Wide y)
{
    const Wide p = x * y;
    Wide q = p / 10000, r = p % 10000;
    if (r < 0) {
        r += 10000;
        --q;
    }
    if (r > 5000 || (r == 5000 && (q & 1) != 0))
        ++q;
    return q;
}

// A number in a date sum: a text is read as a number or else as a date.
double dateOperand(const Value& v)
{
    if (v.type() == VarType::String) {
        if (const auto d = text::parseNumber(v.asString()))
            return *d;
        if (const auto dt = text::parseDate(v.asString()))
            return text::toOleDate(*dt);
        raiseTextMismatch(v.asString());
    }
    return toDouble(v);
}

enum class Arith { Add, Subtract, Multiply };

Value arithmetic(Arith op, const Value& a, const Value& b)
{
    Rank rank = resultRank(a, b);
    // A sum or difference with a Currency side is Currency, a text or a
    // Double on the other side included; a product of those, or of a
    // Currency and a Single, is a Double.
    const bool currencySide = a.type() == VarType::Currency || b.type() == VarType::Currency;
    if (op != Arith::Multiply && currencySide)
        rank = RankCurrency;
    else if (currencySide && (a.type() == VarType::Single || b.type() == VarType::Single))
        rank = RankDouble;
    switch (rank) {
    case RankByte:
    case RankInteger:
    case RankLong: {
        const int64_t x = wholeOf(a), y = wholeOf(b);
        const int64_t r = op == Arith::Add ? x + y : op == Arith::Subtract ? x - y : x * y;
        return promoted(rank, r);
    }
    case RankSingle: {
        const double x = toDouble(a), y = toDouble(b);
        return singleOrDouble(op == Arith::Add ? x + y : op == Arith::Subtract ? x - y : x * y);
    }
    case RankCurrency: {
        const Wide x = currencyOf(a), y = currencyOf(b);
        if (op == Arith::Multiply)
            return currencyResult(scaledProduct(x, y));
        return currencyResult(op == Arith::Add ? x + y : x - y);
    }
    default: {
        const double x = toDouble(a), y = toDouble(b);
        return checkedDouble(op == Arith::Add ? x + y : op == Arith::Subtract ? x - y : x * y);
    }
    }
}

Value concatTexts(const QString& a, const QString& b)
{
    checkTextLength(a.size() + b.size());
    return Value::string(a + b);
}

Value add(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    // A text joined with a text or with Empty; a text and a number add.
    if ((a.isString() && (b.isString() || b.isEmpty())) || (b.isString() && a.isEmpty()))
        return concatTexts(a.asString(), b.asString());
    if (a.type() == VarType::Date || b.type() == VarType::Date)
        return checkedDate(dateOperand(a) + dateOperand(b));
    return arithmetic(Arith::Add, a, b);
}

Value subtract(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    const bool da = a.type() == VarType::Date, db = b.type() == VarType::Date;
    if (da && db)
        return checkedDouble(a.asDouble() - b.asDouble());
    if (da || db)
        return checkedDate(dateOperand(a) - dateOperand(b));
    return arithmetic(Arith::Subtract, a, b);
}

Value divide(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    const double x = toDouble(a), y = toDouble(b);
    if (y == 0)
        raise(x == 0 ? err::Overflow : err::DivisionByZero);
    // Single stays Single when the other side is no wider than an Integer.
    auto narrow = [](VarType t) {
        return t == VarType::Single || t == VarType::Integer || t == VarType::Byte || t == VarType::Boolean
            || t == VarType::Empty;
    };
    if ((a.type() == VarType::Single || b.type() == VarType::Single) && narrow(a.type()) && narrow(b.type()))
        return singleOrDouble(x / y);
    return checkedDouble(x / y);
}

// \ and Mod: both sides rounded to whole numbers (ties to even).
Value integerDivision(bool modulo, const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    auto small = [](VarType t) {
        return t == VarType::Byte || t == VarType::Integer || t == VarType::Boolean || t == VarType::Empty;
    };
    Rank rank = RankLong;
    if (small(a.type()) && small(b.type()))
        rank = (a.type() == VarType::Byte || a.isEmpty()) && (b.type() == VarType::Byte || b.isEmpty())
                   && !(a.isEmpty() && b.isEmpty())
            ? RankByte
            : RankInteger;
    const int64_t x = toLong(a), y = toLong(b);
    if (y == 0)
        raise(err::DivisionByZero);
    const int64_t r = modulo ? x % y : x / y;
    if (rank == RankLong && (r < INT32_MIN || r > INT32_MAX))
        raise(err::Overflow);
    return promoted(rank, r);
}

Value power(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    const double x = toDouble(a), y = toDouble(b);
    if (x == 0 && y < 0)
        raise(err::DivisionByZero);
    const double r = std::pow(x, y);
    if (std::isnan(r))
        raise(err::InvalidCall);
    return checkedDouble(r);
}

Value concat(const Value& a, const Value& b)
{
    if (a.isNull() && b.isNull())
        return Value::null();
    const QString x = a.isNull() ? QString() : cstr(a);
    const QString y = b.isNull() ? QString() : cstr(b);
    return concatTexts(x, y);
}

// ---- comparison ----

int sign(double d)
{
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int compareNumbers(const Value& a, const Value& b)
{
    auto whole = [](VarType t) {
        return t == VarType::Boolean || t == VarType::Byte || t == VarType::Integer || t == VarType::Long
            || t == VarType::Empty;
    };
    if (whole(a.type()) && whole(b.type())) {
        const int64_t x = wholeOf(a), y = wholeOf(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.type() == VarType::Currency && b.type() == VarType::Currency) {
        const int64_t x = a.asCurrencyScaled(), y = b.asCurrencyScaled();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return sign(toDouble(a) - toDouble(b)) ;
}

int compareTexts(const QString& a, const QString& b)
{
    const int c = QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The text `s` taken as the type of the number `n` it is compared with.
int compareTextAsNumber(const Value& n, const QString& s)
{
    if (n.type() == VarType::Date) {
        const auto dt = text::parseDate(s);
        if (!dt)
            raiseTextMismatch(s);
        return sign(n.asDouble() - text::toOleDate(*dt));
    }
    if (n.type() == VarType::Boolean) {
        bool b = false;
        if (!textToBoolean(s, &b))
            raiseTextMismatch(s);
        return compareNumbers(n, Value::boolean(b));
    }
    const auto d = text::parseNumber(s);
    if (!d)
        raiseTextMismatch(s);
    return compareNumbers(n, Value::number(*d));
}

// -1, 0, 1; nullopt when either side is Null.
std::optional<int> compare(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return std::nullopt;
    if (a.isEmpty() && b.isEmpty())
        return 0;
    if (a.isString() && b.isString())
        return compareTexts(a.asString(), b.asString());
    if (a.isEmpty() || b.isEmpty()) {
        // Empty is "" against a text, 0 against a number.
        if (a.isString() || b.isString())
            return compareTexts(a.asString(), b.asString());
        return compareNumbers(a, b);
    }
    if (!a.isString() && !b.isString())
        return compareNumbers(a, b);
    // A number against a text. A literal keeps its type and the other side is
    // converted to it; two values that are no literals order every number
    // before every text.
    const bool textFirst = a.isString();
    const Value& s = textFirst ? a : b;
    const Value& n = textFirst ? b : a;
    int c;   // number against text
    if (n.isLiteral())
        c = compareTextAsNumber(n, s.asString());
    else if (s.isLiteral())
        c = compareTexts(cstr(n), s.asString());
    else
        c = -1;
    return textFirst ? -c : c;
}

Value comparison(BinaryOp op, const Value& a, const Value& b)
{
    const auto c = compare(a, b);
    if (!c)
        return Value::null();
    switch (op) {
    case BinaryOp::Equal: return Value::boolean(*c == 0);
    case BinaryOp::NotEqual: return Value::boolean(*c != 0);
    case BinaryOp::Less: return Value::boolean(*c < 0);
    case BinaryOp::Greater: return Value::boolean(*c > 0);
    case BinaryOp::LessEqual: return Value::boolean(*c <= 0);
    default: return Value::boolean(*c >= 0);
    }
}

// ---- logical (bitwise) ----

enum class LogicKind { Boolean, Byte, Integer, Long };

struct LogicOperand {
    bool null = false;
    LogicKind kind = LogicKind::Integer;
    int32_t value = 0;
};

LogicOperand logicOperand(const Value& v)
{
    LogicOperand o;
    switch (v.type()) {
    case VarType::Null: o.null = true; break;
    case VarType::Empty: break;
    case VarType::Boolean: o.kind = LogicKind::Boolean; o.value = v.asBool() ? -1 : 0; break;
    case VarType::Byte: o.kind = LogicKind::Byte; o.value = v.asByte(); break;
    case VarType::Integer: o.value = v.asInteger(); break;
    case VarType::String: {
        const QStringView t = QStringView(v.asString()).trimmed();
        if (t.compare(u"True", Qt::CaseInsensitive) == 0 || t.compare(u"False", Qt::CaseInsensitive) == 0) {
            o.kind = LogicKind::Boolean;
            o.value = t.size() == 4 ? -1 : 0;
            break;
        }
        o.kind = LogicKind::Long;
        o.value = text::clng(toDouble(v));
        break;
    }
    default: o.kind = LogicKind::Long; o.value = toLong(v); break;
    }
    return o;
}

LogicKind logicKind(const LogicOperand& a, const LogicOperand& b)
{
    if (a.null)
        return b.kind;
    if (b.null)
        return a.kind;
    if (a.kind == b.kind)
        return a.kind;
    if (a.kind == LogicKind::Long || b.kind == LogicKind::Long)
        return LogicKind::Long;
    return LogicKind::Integer;
}

int32_t allBits(LogicKind k)
{
    return k == LogicKind::Byte ? 0xFF : -1;
}

Value logicValue(LogicKind k, int32_t v)
{
    switch (k) {
    case LogicKind::Boolean: return Value::boolean(v != 0);
    case LogicKind::Byte: return Value::byte(uint8_t(v & 0xFF));
    case LogicKind::Integer: return Value::integer(int16_t(v));
    case LogicKind::Long: return Value::longValue(v);
    }
    return {};
}

Value logical(BinaryOp op, const Value& va, const Value& vb)
{
    const LogicOperand a = logicOperand(va), b = logicOperand(vb);
    const LogicKind k = logicKind(a, b);
    if (a.null || b.null) {
        // Null is an unknown bit pattern: the result is known only where the
        // other side decides it alone.
        if (a.null && b.null)
            return Value::null();
        const LogicOperand& x = a.null ? b : a;
        switch (op) {
        case BinaryOp::And:
            return x.value == 0 ? logicValue(k, 0) : Value::null();
        case BinaryOp::Or:
            return x.value == allBits(k) ? logicValue(k, x.value) : Value::null();
        case BinaryOp::Imp:
            if (a.null)   // Null Imp b
                return b.value == allBits(k) ? logicValue(k, b.value) : Value::null();
            return a.value == 0 ? logicValue(k, allBits(k)) : Value::null();
        default:
            return Value::null();
        }
    }
    int32_t r = 0;
    switch (op) {
    case BinaryOp::And: r = a.value & b.value; break;
    case BinaryOp::Or: r = a.value | b.value; break;
    case BinaryOp::Xor: r = a.value ^ b.value; break;
    case BinaryOp::Eqv: r = ~(a.value ^ b.value); break;
    default: r = ~a.value | b.value; break;   // Imp
    }
    return logicValue(k, r);
}

Value negate(const Value& a)
{
    switch (a.type()) {
    case VarType::Null: return Value::null();
    case VarType::Empty: return Value::integer(0);
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer: return promoted(RankInteger, -wholeOf(a));
    case VarType::Long: return promoted(RankLong, -int64_t(a.asLong()));
    case VarType::Single: return Value::single(-a.asSingle());
    case VarType::Currency:
        if (a.asCurrencyScaled() == INT64_MIN)
            raise(err::Overflow);
        return Value::currencyScaled(-a.asCurrencyScaled());
    case VarType::Date: return checkedDate(-a.asDouble());
    default: return Value::number(-toDouble(a));
    }
}

Value logicalNot(const Value& a)
{
    const LogicOperand o = logicOperand(a);
    if (o.null)
        return Value::null();
    return logicValue(o.kind, ~o.value);
}

} // namespace

Value binary(BinaryOp op, const Value& a, const Value& b)
{
    switch (op) {
    case BinaryOp::Power: return power(a, b);
    case BinaryOp::Multiply:
        if (a.isNull() || b.isNull())
            return Value::null();
        return arithmetic(Arith::Multiply, a, b);
    case BinaryOp::Divide: return divide(a, b);
    case BinaryOp::IntDivide: return integerDivision(false, a, b);
    case BinaryOp::Mod: return integerDivision(true, a, b);
    case BinaryOp::Add: return add(a, b);
    case BinaryOp::Subtract: return subtract(a, b);
    case BinaryOp::Concat: return concat(a, b);
    case BinaryOp::Equal:
    case BinaryOp::NotEqual:
    case BinaryOp::Less:
    case BinaryOp::Greater:
    case BinaryOp::LessEqual:
    case BinaryOp::GreaterEqual: return comparison(op, a, b);
    case BinaryOp::Is: raise(err::ObjectRequired);
    case BinaryOp::And:
    case BinaryOp::Or:
    case BinaryOp::Xor:
    case BinaryOp::Eqv:
    case BinaryOp::Imp: return logical(op, a, b);
    }
    return {};
}

Value unary(UnaryOp op, const Value& a)
{
    switch (op) {
    case UnaryOp::Negate: return negate(a);
    case UnaryOp::Plus: return a;
    case UnaryOp::Not: return logicalNot(a);
    }
    return {};
}

} // namespace script::detail
