#include "platform/text/vbformat.h"

#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace text {

namespace {

// ---------------------------------------------------------------------------
// Sections and literals

// Splits a pattern at ";" outside quotes and after-backslash characters.
std::vector<QStringView> splitSections(QStringView p)
{
    std::vector<QStringView> out;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u';') {
            out.push_back(p.sliced(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(p.sliced(start));
    return out;
}

// Calls f(index, char) for every character of s outside quotes and escapes.
template <class F>
void forEachToken(QStringView s, F f)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            const qsizetype end = s.indexOf(u'"', i + 1);
            i = end < 0 ? s.size() : end;
        } else if (c == u'\\') {
            ++i;
        } else {
            f(i, c);
        }
    }
}

// A quoted text or a backslash-escaped character at s[i]: appends it to *out,
// leaves i on its last character and returns true.
bool takeLiteral(QStringView s, qsizetype& i, QString* out)
{
    if (s[i] == u'"') {
        qsizetype end = s.indexOf(u'"', i + 1);
        if (end < 0)
            end = s.size();
        *out += s.sliced(i + 1, end - i - 1);
        i = end;
        return true;
    }
    if (s[i] == u'\\') {
        if (i + 1 < s.size())
            *out += s[++i];
        return true;
    }
    return false;
}

enum class Kind { Number, Date, Text };

bool isDateLetter(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'd': case 'w': case 'm': case 'q': case 'y': case 'h': case 'n': case 's':
    case 't': case 'c': case 'a':
        return true;
    default:
        return false;
    }
}

// A section with @ or & formats text; one with 0 or # a number; one with date
// letters (and no digit placeholders) a date; one with only < > ! text; anything
// else is literal text shown as a number section without digits.
Kind kindOf(QStringView section)
{
    bool text = false, digits = false, date = false, textOnly = false;
    forEachToken(section, [&](qsizetype, QChar c) {
        if (c == u'@' || c == u'&')
            text = true;
        else if (c == u'0' || c == u'#')
            digits = true;
        else if (isDateLetter(c))
            date = true;
        else if (c == u'<' || c == u'>' || c == u'!')
            textOnly = true;
    });
    if (text)
        return Kind::Text;
    if (digits)
        return Kind::Number;
    if (date)
        return Kind::Date;
    return textOnly ? Kind::Text : Kind::Number;
}

// ---------------------------------------------------------------------------
// Decimal digits, rounded half away from zero

struct Digits {
    std::string digits;   // significant digits, the first not 0 (empty for zero)
    int exp = 0;          // value = 0.d1d2... * 10^(exp + 1), i.e. d1 has weight 10^exp
};

// |v| to 15 significant digits, so that 2.675 is the decimal 2.675 it was
// typed as, not the binary value just below it.
Digits decimalOf(double v)
{
    Digits d;
    v = std::fabs(v);
    if (v == 0 || !std::isfinite(v))
        return d;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits += *p;
    int e = 0;
    if (p < res.ptr)
        std::from_chars(p + 1 + (p[1] == '+'), res.ptr, e);
    d.exp = e;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps `keep` significant digits, rounding half away from zero; a carry
// may add a digit in front (the exponent then grows).
void roundDigits(Digits& d, int keep)
{
    if (keep < 0) {
        d = {};
        return;
    }
    if (int(d.digits.size()) <= keep)
        return;
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9')
            d.digits[size_t(i--)] = '0';
        if (i >= 0) {
            ++d.digits[size_t(i)];
        } else {   // all nines: 0.999 becomes 1.000
            d.digits.assign(1, '1');
            ++d.exp;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exp = 0;
}

// Integer digits (no leading zeros, empty below 1) and exactly `decimals`
// fraction digits of |v| rounded half away from zero.
void fixedDigits(double v, int decimals, std::string* intPart, std::string* fracPart)
{
    Digits d = decimalOf(v);
    if (!d.digits.empty())
        roundDigits(d, d.exp + 1 + decimals);
    intPart->clear();
    fracPart->assign(size_t(decimals), '0');
    for (size_t k = 0; k < d.digits.size(); ++k) {
        const int weight = d.exp - int(k);   // power of ten of this digit
        if (weight >= 0) {
            if (intPart->empty())
                intPart->assign(size_t(weight) + 1, '0');
            (*intPart)[intPart->size() - 1 - size_t(weight)] = d.digits[k];
        } else if (-weight <= decimals) {
            (*fracPart)[size_t(-weight - 1)] = d.digits[k];
        }
    }
    if (intPart->empty() && !d.digits.empty() && d.exp >= 0)
        intPart->assign(size_t(d.exp) + 1, '0');
}

// ---------------------------------------------------------------------------
// Number sections

struct NumToken {
    enum Type { Literal, Digit, Point, Percent, Exponent } type;
    QString text;          // Literal: its text; Digit: "0" or "#"; Exponent: "E+", "e-" ...
    bool afterPoint = false;
    bool inExponent = false;
};

struct NumSection {
    std::vector<NumToken> tokens;
    bool grouping = false;
    int scale = 0;         // number of thousands-scaling commas
    int percents = 0;
    bool scientific = false;
};

NumSection parseNumSection(QStringView s)
{
    NumSection sec;
    bool point = false, exponent = false;
    int pendingCommas = 0;   // commas seen since the last integer digit placeholder
    auto literal = [&](const QString& t) {
        if (!sec.tokens.empty() && sec.tokens.back().type == NumToken::Literal)
            sec.tokens.back().text += t;
        else
            sec.tokens.push_back({NumToken::Literal, t});
    };
    auto endIntegerPart = [&] {
        sec.scale += pendingCommas;
        pendingCommas = 0;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        QString lit;
        if (takeLiteral(s, i, &lit)) {
            literal(lit);
        } else if (c == u'0' || c == u'#') {
            if (!point && !exponent && pendingCommas > 0) {
                sec.grouping = true;
                pendingCommas = 0;
            }
            sec.tokens.push_back({NumToken::Digit, QString(c), point, exponent});
        } else if (c == u'.' && !point && !exponent) {
            endIntegerPart();
            point = true;
            sec.tokens.push_back({NumToken::Point, QStringLiteral(".")});
        } else if (c == u',') {
            if (!point && !exponent) {
                bool anyDigit = false;
                for (const auto& t : sec.tokens)
                    anyDigit |= t.type == NumToken::Digit;
                if (anyDigit)
                    ++pendingCommas;
            }
        } else if (c == u'%') {
            ++sec.percents;
            sec.tokens.push_back({NumToken::Percent, QStringLiteral("%")});
        } else if ((c == u'E' || c == u'e') && !exponent && i + 1 < s.size()
                   && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            endIntegerPart();
            exponent = true;
            sec.scientific = true;
            sec.tokens.push_back({NumToken::Exponent, s.sliced(i, 2).toString(), point});
            ++i;
        } else {
            literal(QString(c));
        }
    }
    endIntegerPart();
    return sec;
}

// Places the digits into the placeholders and literals of a number section.
QString renderNumber(double v, const NumSection& sec, bool minus)
{
    // Placeholders of the three parts.
    std::vector<const NumToken*> intPh, fracPh, expPh;
    for (const auto& t : sec.tokens) {
        if (t.type != NumToken::Digit)
            continue;
        (t.inExponent ? expPh : t.afterPoint ? fracPh : intPh).push_back(&t);
    }
    v = std::fabs(v) * std::pow(100.0, sec.percents) / std::pow(1000.0, sec.scale);

    std::string intDigits, fracDigits;
    int exponent = 0;
    if (sec.scientific) {
        const int n = int(intPh.size());
        const int decimals = int(fracPh.size());
        Digits d = decimalOf(v);
        if (!d.digits.empty()) {
            roundDigits(d, std::max(n, 1) + decimals - (n == 0 ? 1 : 0));
            exponent = n == 0 ? d.exp + 1 : d.exp - (n - 1);
        }
        std::string all = d.digits;
        const size_t want = size_t(std::max(n, 0) + decimals);
        if (all.size() < want)
            all.append(want - all.size(), '0');
        intDigits = all.substr(0, size_t(n));
        fracDigits = all.substr(size_t(n), size_t(decimals));
        while (!intDigits.empty() && intDigits.front() == '0')
            intDigits.erase(intDigits.begin());
    } else {
        fixedDigits(v, int(fracPh.size()), &intDigits, &fracDigits);
    }

    // A value that rounds to nothing shows no minus sign.
    if (minus && intDigits.find_first_not_of('0') == std::string::npos
        && fracDigits.find_first_not_of('0') == std::string::npos
        && (!sec.scientific || exponent == 0))
        minus = false;

    // Integer part: digits right-aligned on the placeholders; the digits
    // beyond them all go to the first one; zeros fill from the first "0".
    size_t minDigits = 0;
    for (size_t i = 0; i < intPh.size(); ++i)
        if (intPh[i]->text == u"0") {
            minDigits = intPh.size() - i;
            break;
        }
    if (intDigits.size() < minDigits)
        intDigits.insert(0, minDigits - intDigits.size(), '0');
    auto digitText = [&](size_t from, size_t to) {   // digits [from, to) of intDigits, grouped
        QString out;
        for (size_t k = from; k < to; ++k) {
            out += QChar(intDigits[k]);
            const size_t fromRight = intDigits.size() - 1 - k;
            if (sec.grouping && fromRight > 0 && fromRight % 3 == 0)
                out += u',';
        }
        return out;
    };
    std::vector<QString> intText(intPh.size());
    const size_t nd = intDigits.size(), np = intPh.size();
    for (size_t i = 0; i < np; ++i) {
        const size_t fromRight = np - 1 - i;   // placeholder position counted from the right
        if (fromRight < nd) {
            const size_t k = nd - 1 - fromRight;
            intText[i] = digitText(i == 0 ? 0 : k, k + 1);
        }
    }
    QString leftover;   // digits with no placeholder at all ("." or ".00" patterns)
    if (np == 0)
        leftover = digitText(0, nd);

    // Fraction part: trailing zeros under "#" are dropped.
    size_t fracShown = fracDigits.size();
    while (fracShown > 0 && fracPh[fracShown - 1]->text == u"#" && fracDigits[fracShown - 1] == '0')
        --fracShown;

    QString exponentText;
    {
        size_t zeros = 0;
        for (const auto* t : expPh)
            zeros += t->text == u"0";
        std::string e = exponent == 0 ? std::string() : std::to_string(std::abs(exponent));
        if (e.size() < zeros)
            e.insert(0, zeros - e.size(), '0');
        exponentText = QString::fromLatin1(e.data(), qsizetype(e.size()));
    }

    QString out;
    if (minus)
        out += u'-';
    size_t ii = 0, fi = 0;
    bool expDone = false;
    for (const auto& t : sec.tokens) {
        switch (t.type) {
        case NumToken::Literal:
        case NumToken::Percent:
            out += t.text;
            break;
        case NumToken::Point:
            out += leftover;
            leftover.clear();
            out += u'.';
            break;
        case NumToken::Digit:
            if (t.inExponent) {
                if (!expDone)
                    out += exponentText;
                expDone = true;
            } else if (t.afterPoint) {
                if (fi < fracShown)
                    out += QChar(fracDigits[fi]);
                ++fi;
            } else {
                out += intText[ii++];
            }
            break;
        case NumToken::Exponent:
            out += leftover;
            leftover.clear();
            out += t.text.front();
            if (exponent < 0)
                out += u'-';
            else if (t.text[1] == u'+')
                out += u'+';
            break;
        }
    }
    return out + leftover;
}

// ---------------------------------------------------------------------------
// Date sections

const char16_t* const kDayNames[] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
const char16_t* const kDayShort[] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};
const char16_t* const kMonthNames[] = {u"一月", u"二月", u"三月", u"四月", u"五月", u"六月",
                                       u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};

QString two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

int runLength(QStringView s, qsizetype i, char16_t letter)
{
    int n = 0;
    while (i + n < s.size() && s[i + n].toLower() == QChar(letter))
        ++n;
    return n;
}

bool startsWithCi(QStringView s, qsizetype i, QStringView word)
{
    return s.sliced(i).startsWith(word, Qt::CaseInsensitive);
}

bool hasAmPm(QStringView s)
{
    bool found = false;
    forEachToken(s, [&](qsizetype i, QChar) {
        found = found || startsWithCi(s, i, u"AM/PM") || startsWithCi(s, i, u"A/P") || startsWithCi(s, i, u"AMPM");
    });
    return found;
}

QString renderDate(const QDate& d, const QTime& time, QStringView s)
{
    // The time to the second, as VB's dates hold it.
    const QTime t(time.hour(), time.minute(), time.second());
    const bool twelve = hasAmPm(s);
    const int hour = twelve ? (t.hour() % 12 == 0 ? 12 : t.hour() % 12) : t.hour();
    const bool pm = t.hour() >= 12;
    const int weekday = d.dayOfWeek() % 7;   // 0 = Sunday
    bool afterHour = false;                  // the last date token was an hour
    QString out;
    out.reserve(s.size() + 16);
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        const char16_t lc = c.toLower().unicode();
        if (takeLiteral(s, i, &out)) {
            ++i;
            continue;
        }
        if (startsWithCi(s, i, u"AM/PM")) {
            const bool upper = s[i].isUpper();
            out += QString::fromLatin1(pm ? (upper ? "PM" : "pm") : (upper ? "AM" : "am"));
            i += 5;
            afterHour = false;
            continue;
        }
        if (startsWithCi(s, i, u"A/P")) {
            out += QChar(pm ? (s[i].isUpper() ? u'P' : u'p') : (s[i].isUpper() ? u'A' : u'a'));
            i += 3;
            afterHour = false;
            continue;
        }
        if (startsWithCi(s, i, u"AMPM")) {
            out += pm ? u"下午" : u"上午";
            i += 4;
            afterHour = false;
            continue;
        }
        int n = 0;
        bool hourToken = false;
        switch (lc) {
        case 'd':
            n = std::min(runLength(s, i, 'd'), 6);
            if (n == 1) out += QString::number(d.day());
            else if (n == 2) out += two(d.day());
            else if (n == 3) out += QString::fromUtf16(kDayShort[weekday]);
            else if (n == 4) out += QString::fromUtf16(kDayNames[weekday]);
            else if (n == 5) out += QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
            else out += QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
            break;
        case 'a':
            n = runLength(s, i, 'a');
            if (n >= 4) {
                n = 4;
                out += QString::fromUtf16(kDayNames[weekday]);
            } else if (n == 3) {
                out += QString::fromUtf16(kDayShort[weekday]);
            } else {
                out += s.sliced(i, n);
            }
            break;
        case 'w':
            n = std::min(runLength(s, i, 'w'), 2);
            if (n == 1) {
                out += QString::number(weekday + 1);
            } else {
                const int jan1 = QDate(d.year(), 1, 1).dayOfWeek() % 7;
                out += QString::number((d.dayOfYear() - 1 + jan1) / 7 + 1);
            }
            break;
        case 'm':
            n = std::min(runLength(s, i, 'm'), 4);
            if (n <= 2 && afterHour)
                out += n == 1 ? QString::number(t.minute()) : two(t.minute());
            else if (n == 1) out += QString::number(d.month());
            else if (n == 2) out += two(d.month());
            else out += QString::fromUtf16(kMonthNames[d.month() - 1]);
            break;
        case 'q':
            n = 1;
            out += QString::number((d.month() - 1) / 3 + 1);
            break;
        case 'y': {
            const int run = runLength(s, i, 'y');
            n = run >= 4 ? 4 : run >= 2 ? 2 : 1;
            if (n == 4) out += QString::number(d.year());
            else if (n == 2) out += two(d.year() % 100);
            else out += QString::number(d.dayOfYear());
            break;
        }
        case 'h':
            n = std::min(runLength(s, i, 'h'), 2);
            out += n == 1 ? QString::number(hour) : two(hour);
            hourToken = true;
            break;
        case 'n':
            n = std::min(runLength(s, i, 'n'), 2);
            out += n == 1 ? QString::number(t.minute()) : two(t.minute());
            break;
        case 's':
            n = std::min(runLength(s, i, 's'), 2);
            out += n == 1 ? QString::number(t.second()) : two(t.second());
            break;
        case 't':
            if (runLength(s, i, 't') >= 5) {
                n = 5;
                out += QStringLiteral("%1:%2:%3").arg(t.hour()).arg(two(t.minute()), two(t.second()));
            }
            break;
        case 'c':
            n = 1;
            out += generalDateText(QDateTime(d, t));
            break;
        case '/':
            n = 1;
            out += u'-';   // the date separator of the Chinese locale
            break;
        default:
            break;
        }
        if (n == 0) {   // any other character stands for itself
            out += c;
            ++i;
            continue;
        }
        afterHour = hourToken;
        i += n;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Text sections

QString renderText(QStringView value, QStringView s)
{
    struct Tok { bool placeholder; QChar c; QString literal; };
    std::vector<Tok> toks;
    bool lower = false, upper = false, leftToRight = false;
    int places = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        QString lit;
        if (takeLiteral(s, i, &lit)) {
            toks.push_back({false, {}, lit});
        } else if (c == u'@' || c == u'&') {
            toks.push_back({true, c, {}});
            ++places;
        } else if (c == u'<') {
            lower = true;
            upper = false;
        } else if (c == u'>') {
            upper = true;
            lower = false;
        } else if (c == u'!') {
            leftToRight = true;
        } else {
            toks.push_back({false, {}, QString(c)});
        }
    }
    QString v = value.toString();
    if (lower)
        v = lowerCase(v);
    if (upper)
        v = upperCase(v);
    const qsizetype len = v.size();
    QString out;
    int slot = 0;
    for (const Tok& t : toks) {
        if (!t.placeholder) {
            out += t.literal;
            continue;
        }
        qsizetype k;
        if (leftToRight) {
            k = slot;
        } else {
            k = len - places + slot;
            if (slot == 0 && k > 0)
                out += v.first(k);   // characters beyond the placeholders
        }
        if (k >= 0 && k < len)
            out += v[k];
        else if (t.c == u'@')
            out += u' ';
        ++slot;
        if (leftToRight && slot == places && len > places)
            out += v.sliced(places);
    }
    if (places == 0)
        out += v;
    return out;
}

// ---------------------------------------------------------------------------
// Named formats

QString currencyText(double v)
{
    const QString body = formatNumber(std::fabs(v), u"#,##0.00");
    return QString::fromUtf16(v < 0 && body != u"0.00" ? u"¥-" : u"¥") + body;
}

enum class Named {
    None, GeneralNumber, Currency, Fixed, Standard, Percent, Scientific, YesNo, TrueFalse, OnOff,
    GeneralDate, LongDate, MediumDate, ShortDate, LongTime, MediumTime, ShortTime,
};

Named namedFormat(QStringView pattern)
{
    static const struct { const char16_t* name; Named named; } kNames[] = {
        {u"General Number", Named::GeneralNumber}, {u"Currency", Named::Currency},
        {u"Fixed", Named::Fixed}, {u"Standard", Named::Standard}, {u"Percent", Named::Percent},
        {u"Scientific", Named::Scientific}, {u"Yes/No", Named::YesNo},
        {u"True/False", Named::TrueFalse}, {u"On/Off", Named::OnOff},
        {u"General Date", Named::GeneralDate}, {u"Long Date", Named::LongDate},
        {u"Medium Date", Named::MediumDate}, {u"Short Date", Named::ShortDate},
        {u"Long Time", Named::LongTime}, {u"Medium Time", Named::MediumTime},
        {u"Short Time", Named::ShortTime},
    };
    pattern = pattern.trimmed();
    if (pattern.size() < 5 || pattern.size() > 14 || !pattern.front().isLetter())
        return Named::None;
    for (const auto& n : kNames)
        if (pattern.compare(QStringView(n.name), Qt::CaseInsensitive) == 0)
            return n.named;
    return Named::None;
}

bool isDateName(Named n)
{
    return n >= Named::GeneralDate;
}

QString namedNumber(double v, Named n)
{
    switch (n) {
    case Named::GeneralNumber: return numberText(v);
    case Named::Currency: return currencyText(v);
    case Named::Fixed: return formatNumber(v, u"0.00");
    case Named::Standard: return formatNumber(v, u"#,##0.00");
    case Named::Percent: return formatNumber(v, u"0.00%");
    case Named::Scientific: return formatNumber(v, u"0.00E+00");
    case Named::YesNo: return v != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    case Named::TrueFalse: return v != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case Named::OnOff: return v != 0 ? QStringLiteral("On") : QStringLiteral("Off");
    default: return {};
    }
}

QString namedDate(const QDateTime& dt, Named n)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    switch (n) {
    case Named::GeneralDate: return generalDateText(dt);
    case Named::LongDate: return renderDate(d, t, u"dddddd");
    case Named::MediumDate: return renderDate(d, t, u"yy-mmm-dd");
    case Named::ShortDate: return renderDate(d, t, u"ddddd");
    case Named::LongTime: return renderDate(d, t, u"ttttt");
    case Named::MediumTime: return renderDate(d, t, u"hh:mm AMPM");
    case Named::ShortTime: return renderDate(d, t, u"hh:mm");
    default: return {};
    }
}

} // namespace

namespace {

// A pattern of zeros, a point and zeros ("00000000.0000", the sort key of
// numeric columns): the integer part zero-filled, the fraction rounded. The
// same text as the general rendering, without taking the pattern apart.
bool plainZeroPattern(QStringView pattern, int* decimals)
{
    const qsizetype point = pattern.indexOf(u'.');
    if (point < 1 || point == pattern.size() - 1)
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (i != point && pattern[i] != u'0')
            return false;
    *decimals = int(pattern.size() - point - 1);
    return true;
}

QString plainZeroNumber(double v, int ints, int decimals)
{
    std::string intDigits, fracDigits;
    fixedDigits(std::fabs(v), decimals, &intDigits, &fracDigits);
    const bool minus = v < 0
                       && (intDigits.find_first_not_of('0') != std::string::npos
                           || fracDigits.find_first_not_of('0') != std::string::npos);
    if (intDigits.size() < size_t(ints))
        intDigits.insert(0, size_t(ints) - intDigits.size(), '0');
    std::string out;
    out.reserve(intDigits.size() + fracDigits.size() + 2);
    if (minus)
        out += '-';
    out += intDigits;
    out += '.';
    out += fracDigits;
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace

QString formatNumber(double v, QStringView pattern)
{
    if (pattern.isEmpty())
        return numberText(v);
    if (int decimals = 0; std::isfinite(v) && plainZeroPattern(pattern, &decimals))
        return plainZeroNumber(v, int(pattern.size()) - decimals - 1, decimals);
    if (const Named named = namedFormat(pattern); named != Named::None) {
        if (!isDateName(named))
            return namedNumber(v, named);
        const QDateTime dt = fromOleDate(v);
        return dt.isValid() ? namedDate(dt, named) : numberText(v);
    }

    const std::vector<QStringView> sections = splitSections(pattern);
    QStringView section = sections[0];
    bool minus = v < 0;
    if (v < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        minus = false;
    } else if (v == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    switch (kindOf(section)) {
    case Kind::Text:
        return renderText(numberText(v), section);
    case Kind::Date: {
        const QDateTime dt = fromOleDate(v);
        return dt.isValid() ? renderDate(dt.date(), dt.time(), section) : numberText(v);
    }
    case Kind::Number:
        break;
    }
    return renderNumber(v, parseNumSection(section), minus);
}

QString formatDate(const QDateTime& dt, QStringView pattern)
{
    if (!dt.isValid())
        return {};
    if (pattern.isEmpty())
        return generalDateText(dt);
    if (const Named named = namedFormat(pattern); named != Named::None)
        return isDateName(named) ? namedDate(dt, named) : formatNumber(toOleDate(dt), pattern);
    const QStringView first = splitSections(pattern)[0];
    switch (kindOf(first)) {
    case Kind::Date:
        return renderDate(dt.date(), dt.time(), first);
    case Kind::Text:
        return renderText(generalDateText(dt), first);
    case Kind::Number:
        break;
    }
    return formatNumber(toOleDate(dt), pattern);
}

QString formatText(QStringView value, QStringView pattern)
{
    if (pattern.isEmpty())
        return value.toString();
    if (int decimals = 0; plainZeroPattern(pattern, &decimals)) {
        if (const auto number = parseNumber(value))
            return formatNumber(*number, pattern);
        if (const auto date = parseDate(value))
            return formatDate(*date, pattern);
        return value.toString();
    }
    const std::vector<QStringView> sections = splitSections(pattern);
    if (kindOf(sections[0]) == Kind::Text) {
        if (value.isEmpty() && sections.size() >= 2)
            return renderText(value, sections[1]);
        return renderText(value, sections[0]);
    }
    if (const auto number = parseNumber(value))
        return formatNumber(*number, pattern);
    if (const auto date = parseDate(value))
        return formatDate(*date, pattern);
    return value.toString();
}

} // namespace text
