#include "platform/text/vbconv.h"

#include "platform/text/vberror.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace text {

namespace {

inline bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }
inline bool isHexDigit(char16_t c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline int hexValue(char16_t c)
{
    return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

enum class Parse { Ok, NotNumber, Overflow };

// strtod in the C locale, whatever locale the program set.
double cStrtod(const char* text)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(text, nullptr, c);
}

// &H / &O numbers as VB reads them: up to 16 bits they are an Integer, up to
// 32 bits a Long, so "&HFFFF" is -1 and "&H10000" is 65536; the Long suffix
// "&" makes any of them a Long ("&H8000&" is 32768).
Parse radixValue(uint64_t v, bool any, double* out, bool longSuffix = false)
{
    if (!any) {
        *out = 0;
        return Parse::Ok;
    }
    if (v > 0xFFFFFFFFull)
        return Parse::Overflow;
    if (v <= 0xFFFF && !longSuffix)
        *out = int16_t(uint16_t(v));
    else
        *out = int32_t(uint32_t(v));
    return Parse::Ok;
}

// Reads the digits of an &H/&O number from s[i]; returns the index after them.
qsizetype readRadix(const char16_t* s, qsizetype i, qsizetype n, bool hex, uint64_t* v, bool* any,
                    bool skipBlanks)
{
    *v = 0;
    *any = false;
    while (i < n) {
        const char16_t c = s[i];
        if (skipBlanks && (c == ' ' || c == '\t' || c == '\n')) {
            ++i;
            continue;
        }
        const bool ok = hex ? isHexDigit(c) : (c >= '0' && c <= '7');
        if (!ok)
            break;
        if (*v <= 0xFFFFFFFFFull)   // keep growing until plainly too large
            *v = *v * (hex ? 16 : 8) + uint64_t(hex ? hexValue(c) : c - '0');
        *any = true;
        ++i;
    }
    return i;
}

// Converts a plain ASCII number text with strtod; overflow when it is out of range.
Parse decimalValue(const std::string& text, double* out)
{
    if (text.empty() || text == "-" || text == "+") {
        *out = 0;
        return Parse::Ok;
    }
    errno = 0;
    const double v = cStrtod(text.c_str());
    if (errno == ERANGE && std::isinf(v))
        return Parse::Overflow;
    *out = v == 0 ? 0.0 : v;   // no negative zero
    return Parse::Ok;
}

// Val: the leading number, blanks, tabs and line feeds skipped anywhere.
Parse valImpl(QStringView sv, double* out)
{
    const char16_t* s = sv.utf16();
    const qsizetype n = sv.size();
    auto blank = [](char16_t c) { return c == ' ' || c == '\t' || c == '\n'; };
    qsizetype i = 0;
    while (i < n && blank(s[i]))
        ++i;
    if (i < n && s[i] == '&' && i + 1 < n) {
        const char16_t k = s[i + 1] | 0x20;
        if (k == 'h' || k == 'o') {
            uint64_t v;
            bool any;
            const qsizetype end = readRadix(s, i + 2, n, k == 'h', &v, &any, true);
            return radixValue(v, any, out, end < n && s[end] == '&');
        }
        *out = 0;
        return Parse::Ok;
    }
    std::string text;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        text += char(s[i++]);
    bool point = false, digits = false;
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (blank(c))
            continue;
        if (isDigit(c)) {
            text += char(c);
            digits = true;
        } else if (c == '.' && !point) {
            text += '.';
            point = true;
        } else {
            break;
        }
    }
    if (digits && i < n && ((s[i] | 0x20) == 'e' || (s[i] | 0x20) == 'd')) {
        std::string exp = "e";
        qsizetype j = i + 1;
        while (j < n && blank(s[j]))
            ++j;
        if (j < n && (s[j] == '+' || s[j] == '-'))
            exp += char(s[j++]);
        bool expDigits = false;
        for (; j < n; ++j) {
            if (blank(s[j]))
                continue;
            if (!isDigit(s[j]))
                break;
            exp += char(s[j]);
            expDigits = true;
        }
        if (expDigits)
            text += exp;
    }
    if (!digits) {
        *out = 0;
        return Parse::Ok;
    }
    return decimalValue(text, out);
}

// The whole text as a number (CDbl, IsNumeric).
Parse parseImpl(QStringView sv, double* out)
{
    const char16_t* s = sv.utf16();
    qsizetype n = sv.size();
    auto blank = [](char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    qsizetype i = 0;
    while (i < n && blank(s[i]))
        ++i;
    while (n > i && blank(s[n - 1]))
        --n;
    if (i >= n)
        return Parse::NotNumber;
    if (s[i] == '&') {
        if (i + 1 >= n)
            return Parse::NotNumber;
        const char16_t k = s[i + 1] | 0x20;
        if (k != 'h' && k != 'o')
            return Parse::NotNumber;
        uint64_t v;
        bool any;
        const qsizetype end = readRadix(s, i + 2, n, k == 'h', &v, &any, false);
        if (!any || end != n)
            return Parse::NotNumber;
        return radixValue(v, any, out);
    }
    bool negative = false;
    bool parens = false;
    if (s[i] == '(' && s[n - 1] == ')') {
        parens = true;
        negative = true;
        ++i;
        --n;
    }
    std::string text;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        if (parens)
            return Parse::NotNumber;
        negative = s[i] == '-';
        ++i;
    }
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (isDigit(c)) {
            text += char(c);
            digits = true;
        } else if (c == ',' && digits && !point) {
            continue;   // thousands separator
        } else if (c == '.' && !point) {
            text += '.';
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return Parse::NotNumber;
    if (i < n && ((s[i] | 0x20) == 'e' || (s[i] | 0x20) == 'd')) {
        text += 'e';
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            text += char(s[i++]);
        bool expDigits = false;
        while (i < n && isDigit(s[i])) {
            text += char(s[i++]);
            expDigits = true;
        }
        if (!expDigits)
            return Parse::NotNumber;
    }
    if (i != n)
        return Parse::NotNumber;
    if (negative)
        text.insert(text.begin(), '-');
    return decimalValue(text, out);
}

// Digits and decimal exponent of v rounded to `digits` significant digits,
// trailing zeros removed: v = 0.d1d2d3... * 10^(exp + 1).
struct Decimal {
    std::string digits;   // at least one digit, no trailing zeros
    int exp = 0;          // exponent of the first digit
    bool negative = false;
};

Decimal toDecimal(double v, int digits)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, digits - 1);
    *res.ptr = 0;
    Decimal d;
    const char* p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits += *p;
    d.exp = *p == 'e' ? std::atoi(p + 1) : 0;
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits == "0")
        d.negative = false;
    return d;
}

QString numberTextImpl(double v, int digits)
{
    if (std::isnan(v))
        return QStringLiteral("-1.#IND");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("1.#INF") : QStringLiteral("-1.#INF");
    if (v == 0)
        return QStringLiteral("0");
    const Decimal d = toDecimal(v, digits);
    std::string out;
    if (d.negative)
        out += '-';
    if (d.exp < -4 || d.exp >= digits) {
        out += d.digits[0];
        if (d.digits.size() > 1) {
            out += '.';
            out.append(d.digits, 1, std::string::npos);
        }
        char e[16];
        std::snprintf(e, sizeof e, "E%c%02d", d.exp < 0 ? '-' : '+', std::abs(d.exp));
        out += e;
    } else if (d.exp < 0) {
        out += "0.";
        out.append(size_t(-d.exp - 1), '0');
        out += d.digits;
    } else {
        const size_t intLen = size_t(d.exp) + 1;
        if (d.digits.size() <= intLen) {
            out += d.digits;
            out.append(intLen - d.digits.size(), '0');
        } else {
            out.append(d.digits, 0, intLen);
            out += '.';
            out.append(d.digits, intLen, std::string::npos);
        }
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace

std::optional<double> valInRange(QStringView s)
{
    double v = 0;
    if (valImpl(s, &v) == Parse::Overflow)
        return std::nullopt;
    return v;
}

double val(QStringView s)
{
    if (const std::optional<double> v = valInRange(s))
        return *v;
    throw VbError(6);
}

std::optional<double> parseNumber(QStringView s)
{
    double v = 0;
    if (parseImpl(s, &v) != Parse::Ok)
        return std::nullopt;
    return v;
}

bool isNumeric(QStringView s)
{
    return parseNumber(s).has_value();
}

double cdbl(QStringView s)
{
    double v = 0;
    switch (parseImpl(s, &v)) {
    case Parse::Ok:
        return v;
    case Parse::Overflow:
        throw VbError(6);
    case Parse::NotNumber:
        break;
    }
    throw VbError(13);
}

QString numberText(double v)
{
    return numberTextImpl(v, 15);
}

QString singleText(float v)
{
    return numberTextImpl(double(v), 7);
}

QString strText(double v)
{
    QString t = numberText(v);
    // Str drops the zero in front of the decimal point: " .5", "-.5".
    if (t.startsWith(QLatin1String("0.")))
        t.remove(0, 1);
    else if (t.startsWith(QLatin1String("-0.")))
        t.remove(1, 1);
    if (!t.startsWith(QLatin1Char('-')))
        t.prepend(QLatin1Char(' '));
    return t;
}

double roundEven(double v)
{
    if (!std::isfinite(v))
        return v;
    const double r = v - std::floor(v) == 0.5 ? 2 * std::round(v / 2) : std::round(v);
    return r == 0 ? 0.0 : r;
}

double roundEven(double v, int digits)
{
    if (digits < 0)
        throw VbError(5);
    if (!std::isfinite(v))
        return v;
    if (digits > 15)
        return v;
    const double scale = std::pow(10.0, digits);
    const double scaled = v * scale;
    if (std::fabs(scaled) >= 4503599627370496.0)   // 2^52: no fraction left
        return v;
    // Judge the tie on the decimal value (15 significant digits), so that
    // 2.675 counts as a tie even though its binary value lies below it.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, scaled, std::chars_format::general, 15);
    *res.ptr = 0;
    const double r = roundEven(cStrtod(buf)) / scale;
    return r == 0 ? 0.0 : r;
}

int16_t cint(double v)
{
    const double r = roundEven(v);
    if (!(r >= -32768 && r <= 32767))
        throw VbError(6);
    return int16_t(r);
}

int32_t clng(double v)
{
    const double r = roundEven(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw VbError(6);
    return int32_t(r);
}

double vbInt(double v)
{
    const double r = std::floor(v);
    return r == 0 ? 0.0 : r;
}

double vbFix(double v)
{
    const double r = std::trunc(v);
    return r == 0 ? 0.0 : r;
}

std::optional<int64_t> currencyFromDecimal(QStringView s)
{
    s = s.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    uint64_t scaled = 0;
    constexpr uint64_t kLimit = uint64_t(1) << 63;   // |value| in ten-thousandths
    int fractionDigits = 0, digits = 0;
    bool point = false, beyondHalf = false;
    int roundDigit = -1;   // the fifth decimal
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        ++digits;
        const int d = c - u'0';
        if (!point || fractionDigits < 4) {
            if (scaled > kLimit / 10)
                throw VbError(6);
            scaled = scaled * 10 + uint64_t(d);
            if (point)
                ++fractionDigits;
        } else if (roundDigit < 0) {
            roundDigit = d;
        } else if (d != 0) {
            beyondHalf = true;
        }
    }
    if (digits == 0)
        return std::nullopt;
    for (; fractionDigits < 4; ++fractionDigits) {
        if (scaled > kLimit / 10)
            throw VbError(6);
        scaled *= 10;
    }
    if (roundDigit > 5 || (roundDigit == 5 && (beyondHalf || scaled % 2 != 0)))
        ++scaled;
    if (scaled > kLimit || (scaled == kLimit && !negative))
        throw VbError(6);
    return negative ? int64_t(0 - scaled) : int64_t(scaled);
}

namespace {

QString caseMapped(QStringView s, bool upper)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i].unicode(), s[i + 1].unicode());
            ++i;
        }
        const char32_t m = upper ? QChar::toUpper(c) : QChar::toLower(c);
        if (QChar::requiresSurrogates(m)) {
            out += QChar(QChar::highSurrogate(m));
            out += QChar(QChar::lowSurrogate(m));
        } else {
            out += QChar(char16_t(m));
        }
    }
    return out;
}

} // namespace

QString upperCase(QStringView s)
{
    return caseMapped(s, true);
}

QString lowerCase(QStringView s)
{
    return caseMapped(s, false);
}

std::optional<double> plainDecimal(QStringView t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    char buf[64];
    int len = 0, digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && !point)
            point = true;
        else
            return std::nullopt;
        if (len == int(sizeof buf))
            return std::nullopt;
        buf[len++] = char(c);
    }
    if (digits == 0)
        return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(buf, buf + len, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != buf + len || !std::isfinite(v))
        return std::nullopt;
    return negative ? -v : v;
}

} // namespace text
