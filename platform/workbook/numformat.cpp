#include "platform/workbook/numformat.h"

#include "platform/workbook/style.h"

#include "platform/text/vbdate.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <cmath>
#include <unordered_map>

namespace workbook {

namespace {

struct Tok {
    enum Kind { Lit, Digit, Point, Comma, Percent, Exp, Text, Date, General, Fill, Skip, Slash, AmPm };
    Kind kind;
    QString s;        // literal text, date token ("yyyy", "mm", "M" = minute, "[h]" ...), digit char
};

struct Cond {
    QString op;
    double value = 0;
    bool test(double v) const
    {
        if (op == QLatin1String("<")) return v < value;
        if (op == QLatin1String("<=")) return v <= value;
        if (op == QLatin1String(">")) return v > value;
        if (op == QLatin1String(">=")) return v >= value;
        if (op == QLatin1String("=")) return v == value;
        if (op == QLatin1String("<>")) return v != value;
        return false;
    }
};

struct Section {
    QList<Tok> toks;
    std::optional<Cond> cond;
    std::optional<QColor> color;
    enum Kind { Literal, Number, DateTime, TextSec, GeneralSec } kind = Literal;
    // number sections
    bool grouping = false;
    int scale = 0;            // trailing commas: divide by 1000 each
    int percent = 0;
    int decimals = 0;
    bool exponent = false;
    bool fraction = false;
    int denominator = 0;      // a fixed denominator ("?/4"); 0 = the nearest fraction
    int dbnum = 0;            // [DBNum1] 一百二十三, [DBNum2] 壹佰贰拾叁, [DBNum3] １２３
    // date sections
    bool ampm = false;
    int fracSeconds = 0;
};

struct ColorName { const char16_t* en; const char16_t* zh; int index; };
constexpr ColorName kColors[] = {
    {u"Black", u"黑色", 1}, {u"White", u"白色", 2}, {u"Red", u"红色", 3}, {u"Green", u"绿色", 4},
    {u"Blue", u"蓝色", 5}, {u"Yellow", u"黄色", 6}, {u"Magenta", u"洋红", 7}, {u"Cyan", u"青色", 8},
};

bool isLiteralChar(QChar c)
{
    if (c.unicode() > 127)
        return true;
    return QStringView(u"$-+():!^&'~{}<>= ").contains(c);
}

} // namespace

struct NumberFormat::Data {
    QString code;
    QList<Section> sections;
    bool general = false;
    bool date = false;
    bool text = false;
};

namespace {

bool parseSection(QStringView s, Section& sec, QString& file, QString* why)
{
    auto fail = [&](const QString& m) {
        if (why)
            *why = m;
        return false;
    };
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        QChar c = s[i];
        char16_t u = c.unicode();
        if (u == u'"') {
            qsizetype e = s.indexOf(u'"', i + 1);
            if (e < 0)
                return fail(QStringLiteral("引号不成对"));
            sec.toks.append({Tok::Lit, s.mid(i + 1, e - i - 1).toString()});
            file += s.mid(i, e - i + 1);
            i = e + 1;
        } else if (u == u'\\' || u == u'_' || u == u'*') {
            if (i + 1 >= n)
                return fail(QStringLiteral("格式以 %1 结尾").arg(c));
            Tok::Kind k = u == u'\\' ? Tok::Lit : u == u'_' ? Tok::Skip : Tok::Fill;
            sec.toks.append({k, QString(s[i + 1])});
            file += s.mid(i, 2);
            i += 2;
        } else if (u == u'[') {
            qsizetype e = s.indexOf(u']', i + 1);
            if (e < 0)
                return fail(QStringLiteral("方括号不成对"));
            QString in = s.mid(i + 1, e - i - 1).toString();
            QString out = s.mid(i, e - i + 1).toString();
            bool done = false;
            for (const auto& cn : kColors) {
                if (in.compare(QString::fromUtf16(cn.en), Qt::CaseInsensitive) == 0 || in == QString::fromUtf16(cn.zh)) {
                    sec.color = QColor::fromRgb(colorIndexRgb(cn.index));
                    out = u'[' + QString::fromUtf16(cn.en) + u']';
                    done = true;
                }
            }
            static const QRegularExpression colorN(QStringLiteral("^(?:[Cc]olor|颜色) ?(\\d+)$"));
            static const QRegularExpression condRe(QStringLiteral("^(<=|>=|<>|<|>|=)\\s*([-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?)$"));
            static const QRegularExpression elapsed(QStringLiteral("^(h+|m+|s+)$"), QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression ignored(QStringLiteral("^(DBNum|NatNum)(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
            if (done) {
            } else if (auto m = colorN.match(in); m.hasMatch()) {
                int k = m.captured(1).toInt();
                if (k < 1 || k > 56)
                    return fail(QStringLiteral("颜色编号 %1 超出 1 到 56").arg(k));
                sec.color = QColor::fromRgb(colorIndexRgb(k));
                out = QStringLiteral("[Color%1]").arg(k);
            } else if (auto m = condRe.match(in); m.hasMatch()) {
                sec.cond = Cond{m.captured(1), m.captured(2).toDouble()};
            } else if (in.startsWith(u'$')) {
                qsizetype dash = in.indexOf(u'-');
                QString sym = in.mid(1, dash < 0 ? -1 : dash - 1);
                if (!sym.isEmpty())
                    sec.toks.append({Tok::Lit, sym});
            } else if (elapsed.match(in).hasMatch()) {
                sec.toks.append({Tok::Date, u'[' + in.toLower() + u']'});
            } else if (auto m = ignored.match(in); m.hasMatch()) {
                if (m.captured(1).compare(QLatin1String("DBNum"), Qt::CaseInsensitive) == 0
                    && m.captured(2).size() == 1 && m.captured(2) >= QLatin1String("1") && m.captured(2) <= QLatin1String("3"))
                    sec.dbnum = m.captured(2).toInt();
            } else {
                return fail(QStringLiteral("无法识别的 [%1]").arg(in));
            }
            file += out;
            i = e + 1;
        } else if (s.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            sec.toks.append(Tok{Tok::General, {}});
            file += QLatin1String("General");
            i += 7;
        } else if (s.mid(i).startsWith(u"G/通用格式")) {
            sec.toks.append(Tok{Tok::General, {}});
            file += QLatin1String("General");
            i += 6;
        } else if (u == u'0' || u == u'#' || u == u'?') {
            sec.toks.append({Tok::Digit, QString(c)});
            file += c;
            ++i;
        } else if (u == u'.') {
            sec.toks.append(Tok{Tok::Point, {}});
            file += c;
            ++i;
        } else if (u == u',') {
            sec.toks.append(Tok{Tok::Comma, {}});
            file += c;
            ++i;
        } else if (u == u'%') {
            sec.toks.append(Tok{Tok::Percent, {}});
            file += c;
            ++i;
        } else if ((u == u'E' || u == u'e') && i + 1 < n && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            sec.toks.append({Tok::Exp, s.mid(i + 1, 1).toString()});
            file += s.mid(i, 2);
            i += 2;
        } else if (u == u'@') {
            sec.toks.append(Tok{Tok::Text, {}});
            file += c;
            ++i;
        } else if (s.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            sec.toks.append({Tok::AmPm, s.mid(i, 5).toString()});
            file += s.mid(i, 5);
            i += 5;
        } else if (s.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            sec.toks.append({Tok::AmPm, s.mid(i, 3).toString()});
            file += s.mid(i, 3);
            i += 3;
        } else if (s.mid(i).startsWith(u"上午/下午")) {
            sec.toks.append({Tok::AmPm, QStringLiteral("上午/下午")});
            file += s.mid(i, 5);
            i += 5;
        } else if (QStringView(u"yYmMdDhHsSaAeE").contains(c)) {
            char16_t lower = c.toLower().unicode();
            qsizetype j = i;
            while (j < n && s[j].toLower().unicode() == lower)
                ++j;
            QString run = s.mid(i, j - i).toString().toLower();
            if (lower == u'a' && run.size() < 3)
                return fail(QStringLiteral("无法识别的 %1").arg(run));
            if (lower == u'e')
                run = QStringLiteral("yyyy");
            sec.toks.append({Tok::Date, run});
            file += s.mid(i, j - i);
            i = j;
        } else if (u == u'/') {
            // A fixed denominator ("# ?/4", "# ??/100") follows the slash as digits.
            qsizetype j = i + 1;
            while (j < n && s[j].unicode() >= u'0' && s[j].unicode() <= u'9')
                ++j;
            if (j > i + 1 && s[i + 1] == u'0')
                return fail(QStringLiteral("分母不能以 0 开头"));
            sec.toks.append({Tok::Slash, s.mid(i, j - i).toString()});
            file += s.mid(i, j - i);
            i = j;
        } else if (isLiteralChar(c)) {
            sec.toks.append({Tok::Lit, QString(c)});
            file += c;
            ++i;
        } else if (u == u'B' && i + 1 < n && (s[i + 1] == u'1' || s[i + 1] == u'2')) {
            file += s.mid(i, 2);
            i += 2;
        } else {
            return fail(QStringLiteral("无法识别的字符 %1").arg(c));
        }
    }
    // "[DBNum2]" alone shows the number as General does, in numerals.
    if (sec.dbnum && sec.toks.isEmpty())
        sec.toks.append(Tok{Tok::General, {}});

    bool hasDate = false, hasDigit = false, hasText = false, hasGeneral = false;
    for (const Tok& t : sec.toks) {
        hasDate |= t.kind == Tok::Date || t.kind == Tok::AmPm;
        hasDigit |= t.kind == Tok::Digit;
        hasText |= t.kind == Tok::Text;
        hasGeneral |= t.kind == Tok::General;
    }
    if (hasDate) {
        sec.kind = Section::DateTime;
        // m after an hour or before seconds means minutes; .0 after seconds are fractions of a second.
        for (qsizetype k = 0; k < sec.toks.size(); ++k) {
            Tok& t = sec.toks[k];
            if (t.kind == Tok::AmPm)
                sec.ampm = true;
            if (t.kind == Tok::Date && (t.s == QLatin1String("m") || t.s == QLatin1String("mm"))) {
                bool minute = false;
                for (qsizetype b = k - 1; b >= 0; --b) {
                    if (sec.toks[b].kind == Tok::Date) {
                        minute = sec.toks[b].s.startsWith(u'h') || sec.toks[b].s == QLatin1String("[h]");
                        break;
                    }
                }
                for (qsizetype f = k + 1; f < sec.toks.size() && !minute; ++f) {
                    if (sec.toks[f].kind == Tok::Date) {
                        minute = sec.toks[f].s.startsWith(u's') || sec.toks[f].s == QLatin1String("[s]");
                        break;
                    }
                }
                if (minute)
                    t.s = t.s == QLatin1String("m") ? QStringLiteral("M") : QStringLiteral("MM");
            }
            if (t.kind == Tok::Point && k + 1 < sec.toks.size() && sec.toks[k + 1].kind == Tok::Digit) {
                int digits = 0;
                qsizetype f = k + 1;
                while (f < sec.toks.size() && sec.toks[f].kind == Tok::Digit && sec.toks[f].s == QLatin1String("0")) {
                    ++digits;
                    ++f;
                }
                sec.toks[k] = {Tok::Date, QStringLiteral(".") + QString(digits, u'0')};
                sec.toks.remove(k + 1, f - k - 1);
                sec.fracSeconds = std::max(sec.fracSeconds, digits);
            } else if (t.kind == Tok::Digit || t.kind == Tok::Comma || t.kind == Tok::Point
                       || t.kind == Tok::Percent || t.kind == Tok::Slash) {
                t.kind = Tok::Lit;
                if (t.s.isEmpty())
                    t.s = QStringLiteral(".");
            }
        }
    } else if (hasDigit) {
        sec.kind = Section::Number;
        bool afterPoint = false, afterExp = false;
        int lastDigit = -1, firstDigit = -1;
        for (qsizetype k = 0; k < sec.toks.size(); ++k) {
            if (sec.toks[k].kind == Tok::Digit) {
                lastDigit = int(k);
                if (firstDigit < 0)
                    firstDigit = int(k);
            }
        }
        for (qsizetype k = 0; k < sec.toks.size(); ++k) {
            Tok& t = sec.toks[k];
            switch (t.kind) {
            case Tok::Point:
                if (afterPoint || afterExp)
                    t = {Tok::Lit, QStringLiteral(".")};
                afterPoint = true;
                break;
            case Tok::Exp:
                sec.exponent = true;
                afterExp = true;
                break;
            case Tok::Percent:
                ++sec.percent;
                break;
            case Tok::Digit:
                if (afterPoint && !afterExp)
                    ++sec.decimals;
                break;
            case Tok::Slash:
                if (t.s.size() > 1 && k > firstDigit && firstDigit >= 0 && !afterPoint) {
                    sec.fraction = true;
                    sec.denominator = t.s.mid(1).toInt();
                    if (sec.denominator <= 0)
                        return fail(QStringLiteral("分母 %1 无效").arg(t.s.mid(1)));
                } else if (t.s.size() > 1) {
                    return fail(QStringLiteral("分母 %1 前没有分子").arg(t.s.mid(1)));
                } else if (k > firstDigit && k < lastDigit && !afterPoint)
                    sec.fraction = true;
                else
                    t.kind = Tok::Lit;
                break;
            case Tok::Comma: {
                // Between digit placeholders of the whole part: thousands; after the last: scaling.
                bool digitBefore = false, digitAfterInWhole = false;
                for (qsizetype b = k - 1; b >= 0; --b)
                    if (sec.toks[b].kind == Tok::Digit) { digitBefore = true; break; }
                for (qsizetype f = k + 1; f < sec.toks.size(); ++f) {
                    if (sec.toks[f].kind == Tok::Point || sec.toks[f].kind == Tok::Exp)
                        break;
                    if (sec.toks[f].kind == Tok::Digit) { digitAfterInWhole = true; break; }
                }
                if (digitBefore && digitAfterInWhole && !afterPoint)
                    sec.grouping = true;
                else if (digitBefore && !afterExp)
                    ++sec.scale;
                else
                    t = {Tok::Lit, QStringLiteral(",")};
                if (t.kind == Tok::Comma)
                    t.s = QStringLiteral("#skip");
                break;
            }
            default:
                break;
            }
        }
    } else if (hasText) {
        sec.kind = Section::TextSec;
    } else if (hasGeneral) {
        sec.kind = Section::GeneralSec;
    } else {
        sec.kind = Section::Literal;
        for (Tok& t : sec.toks)
            if (t.kind == Tok::Comma || t.kind == Tok::Point || t.kind == Tok::Percent || t.kind == Tok::Slash)
                t = {Tok::Lit, t.kind == Tok::Comma ? QStringLiteral(",") : t.kind == Tok::Point ? QStringLiteral(".")
                                 : t.kind == Tok::Percent ? QStringLiteral("%") : QStringLiteral("/")};
    }
    if (hasText && (hasDigit || hasDate))
        return fail(QStringLiteral("@ 不能与数字或日期占位符用在同一节中"));
    return true;
}

// Decimal digits of |v| rounded half away from zero to `decimals` places,
// after Excel's 15 significant digits. Answers the whole and the fraction digits.
void roundedDigits(double v, int decimals, QString& whole, QString& frac)
{
    v = std::fabs(v);
    QString s = QString::number(v, 'e', 14);     // 15 significant digits
    qsizetype e = s.indexOf(u'e');
    int exp10 = s.mid(e + 1).toInt();
    QString mant = s.left(e).remove(u'.');       // 15 digits
    // value = 0.mant * 10^(exp10+1)
    int pointPos = exp10 + 1;                    // digits before the point
    QString digits = mant;
    if (pointPos < 0) {
        digits = QString(-pointPos, u'0') + digits;
        pointPos = 0;
    }
    if (digits.size() < pointPos + decimals + 1)
        digits += QString(pointPos + decimals + 1 - digits.size(), u'0');
    QString keep = digits.left(pointPos + decimals);
    bool up = digits[pointPos + decimals] >= u'5';
    if (up) {
        qsizetype k = keep.size() - 1;
        while (k >= 0) {
            if (keep[k] == u'9') {
                keep[k] = u'0';
                --k;
            } else {
                keep[k] = QChar(keep[k].unicode() + 1);
                break;
            }
        }
        if (k < 0) {
            keep.prepend(u'1');
            ++pointPos;
        }
    }
    whole = keep.left(pointPos);
    frac = keep.mid(pointPos);
    while (whole.size() > 1 && whole[0] == u'0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
}

QString applyWhole(const QList<Tok>& toks, const QString& digitsIn, bool grouping)
{
    // The placeholders of the whole part take the digits from the right; the first one takes the rest.
    QString digits = digitsIn == QLatin1String("0") ? QString() : digitsIn;
    int placeholders = 0;
    for (const Tok& t : toks)
        placeholders += t.kind == Tok::Digit;
    struct Piece { QString text; bool digit; };
    QList<Piece> pieces;
    int p = 0;
    for (const Tok& t : toks) {
        if (t.kind == Tok::Digit) {
            int pos = int(digits.size()) - placeholders + p;
            QString out;
            if (p == 0 && pos > 0)
                out = digits.left(pos);
            if (pos >= 0)
                out += digits[pos];
            else if (t.s == QLatin1String("0"))
                out = QStringLiteral("0");
            else if (t.s == QLatin1String("?"))
                out = QStringLiteral(" ");
            pieces.append({out, true});
            ++p;
        } else if (t.kind == Tok::Lit) {
            pieces.append({t.s, false});
        } else if (t.kind == Tok::Skip) {
            pieces.append({QStringLiteral(" "), false});
        }
    }
    if (!grouping) {
        QString out;
        for (const auto& pc : pieces)
            out += pc.text;
        return out;
    }
    int total = 0;
    for (const auto& pc : pieces)
        if (pc.digit)
            for (QChar ch : pc.text)
                total += ch.isDigit();
    QString out;
    int seen = 0;
    for (const auto& pc : pieces) {
        if (!pc.digit) {
            out += pc.text;
            continue;
        }
        for (QChar ch : pc.text) {
            out += ch;
            if (ch.isDigit()) {
                ++seen;
                int right = total - seen;
                if (right > 0 && right % 3 == 0)
                    out += u',';
            }
        }
    }
    return out;
}

QString applyFraction(const QList<Tok>& toks, const QString& fracDigits)
{
    // Trailing '#' placeholders drop their zeros, '?' become blanks.
    QString f = fracDigits;
    QList<const Tok*> ph;
    for (const Tok& t : toks)
        if (t.kind == Tok::Digit)
            ph.append(&t);
    QList<QString> outDigits;
    for (qsizetype k = 0; k < ph.size(); ++k)
        outDigits.append(k < f.size() ? QString(f[k]) : QStringLiteral("0"));
    for (qsizetype k = ph.size() - 1; k >= 0; --k) {
        if (outDigits[k] != QLatin1String("0"))
            break;
        if (ph[k]->s == QLatin1String("#"))
            outDigits[k].clear();
        else if (ph[k]->s == QLatin1String("?"))
            outDigits[k] = QStringLiteral(" ");
        else
            break;
    }
    QString out;
    int p = 0;
    for (const Tok& t : toks) {
        if (t.kind == Tok::Digit)
            out += outDigits[p++];
        else if (t.kind == Tok::Lit)
            out += t.s;
        else if (t.kind == Tok::Skip)
            out += u' ';
    }
    return out;
}

QString formatNumberSection(const Section& sec, double v, bool showMinus)
{
    double x = std::fabs(v);
    x *= std::pow(100.0, sec.percent);
    x /= std::pow(1000.0, sec.scale);
    if (!std::isfinite(x))          // scaled past what a number holds
        return QString(11, u'#');
    // Split the tokens into whole part, fraction part and exponent part.
    QList<Tok> whole, frac, expo;
    QList<Tok>* cur = &whole;
    QString expSign;
    QString prefixLits;
    for (const Tok& t : sec.toks) {
        if (t.kind == Tok::Point) {
            cur = &frac;
            continue;
        }
        if (t.kind == Tok::Exp) {
            cur = &expo;
            expSign = t.s;
            continue;
        }
        if (t.kind == Tok::Percent) {
            cur->append({Tok::Lit, QStringLiteral("%")});
            continue;
        }
        if (t.kind == Tok::Comma || t.kind == Tok::Fill || t.kind == Tok::General)
            continue;
        cur->append(t);
    }
    int exponent = 0;
    if (sec.exponent) {
        int wholePh = 0;
        for (const Tok& t : whole)
            wholePh += t.kind == Tok::Digit;
        wholePh = std::max(wholePh, 1);
        if (x != 0) {
            exponent = int(std::floor(std::log10(x)));
            // Engineering-style codes (##0.0E+0) keep the exponent a multiple of the whole digits.
            if (wholePh > 1) {
                exponent = int(std::floor(double(exponent) / wholePh)) * wholePh;
            }
            x /= std::pow(10.0, exponent);
            QString w, f;
            roundedDigits(x, sec.decimals, w, f);
            if (w.size() > (wholePh > 1 ? wholePh : 1)) {   // 9.99 -> 10.0: carry into the exponent
                exponent += wholePh > 1 ? wholePh : 1;
                x /= std::pow(10.0, wholePh > 1 ? wholePh : 1);
            }
        }
    }
    QString wd, fd;
    roundedDigits(x, sec.decimals, wd, fd);
    bool zero = wd == QLatin1String("0") && !fd.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString out = applyWhole(whole, wd, sec.grouping);
    bool hasPoint = false;
    for (const Tok& t : sec.toks)
        hasPoint |= t.kind == Tok::Point;
    if (hasPoint)
        out += u'.' + applyFraction(frac, fd);
    if (sec.exponent) {
        QString e = QString::number(std::abs(exponent));
        int minDigits = 0;
        for (const Tok& t : expo)
            minDigits += t.kind == Tok::Digit && t.s == QLatin1String("0");
        if (e.size() < minDigits)
            e = QString(minDigits - e.size(), u'0') + e;
        QString sign = exponent < 0 ? QStringLiteral("-") : (expSign == QLatin1String("+") ? QStringLiteral("+") : QString());
        out += QStringLiteral("E") + sign + e;
        for (const Tok& t : expo)
            if (t.kind == Tok::Lit)
                out += t.s;
    }
    if (showMinus && v < 0 && !zero)
        out.prepend(u'-');
    return out;
}

// A run of digits through its placeholders, as a fraction shows it: "?"
// pads with a blank, "0" with a zero, "#" not at all. The numerator is
// padded on the left, the denominator on the right.
QString paddedDigits(const QString& digits, const QList<Tok>& toks, qsizetype from, qsizetype to, bool left)
{
    const qsizetype places = to - from;
    if (digits.size() >= places)
        return digits;
    QString pad;
    const qsizetype missing = places - digits.size();
    for (qsizetype k = 0; k < missing; ++k) {
        const QString& p = toks[left ? from + k : to - missing + k].s;
        if (p == u"?")
            pad += u' ';
        else if (p == u"0")
            pad += u'0';
    }
    return left ? pad + digits : digits + pad;
}

QString fractionSection(const Section& sec, double v, bool showMinus)
{
    // "# ?/?": the whole number, then the nearest fraction with as many
    // denominator digits as placeholders; the literals of the format stay
    // where they stand and the placeholders keep their width.
    const QList<Tok>& toks = sec.toks;
    qsizetype slash = 0;
    while (slash < toks.size() && toks[slash].kind != Tok::Slash)
        ++slash;
    qsizetype numFrom = slash;
    while (numFrom > 0 && toks[numFrom - 1].kind == Tok::Digit)
        --numFrom;
    qsizetype denTo = slash + 1;
    while (sec.denominator == 0 && denTo < toks.size() && toks[denTo].kind == Tok::Digit)
        ++denTo;
    bool hasWhole = false;
    for (qsizetype k = 0; k < numFrom && !hasWhole; ++k)
        hasWhole = toks[k].kind == Tok::Digit;

    // At most five denominator digits count, as in the spreadsheet.
    int maxDen = int(std::pow(10, std::clamp(int(denTo - slash - 1), 1, 5))) - 1;
    double x = std::fabs(v);
    double whole = std::floor(x);
    double f = x - whole;
    int bestN = 0, bestD = 1;
    double bestErr = f;
    if (sec.denominator > 0) {
        bestD = sec.denominator;
        bestN = int(std::lround(f * bestD));
        maxDen = 0;
    }
    for (int d = 1; d <= maxDen; ++d) {
        int n = int(std::lround(f * d));
        double err = std::fabs(f - double(n) / d);
        if (err < bestErr - 1e-12) {
            bestErr = err;
            bestN = n;
            bestD = d;
        }
    }
    if (bestN == bestD) {
        whole += 1;
        bestN = 0;
    }
    // Without a whole-number part ("?/4") the whole number goes into the numerator.
    double numerator = bestN;
    if (!hasWhole && whole > 0) {
        numerator += whole * bestD;
        whole = 0;
    }
    auto literal = [](const Tok& t) {
        return t.kind == Tok::Lit ? t.s : t.kind == Tok::Skip ? QStringLiteral(" ") : QString();
    };
    QString out = (showMinus && v < 0 ? QStringLiteral("-") : QString());
    bool wholeShown = false;
    for (qsizetype k = 0; k < numFrom; ++k) {
        if (toks[k].kind != Tok::Digit) {
            out += literal(toks[k]);
        } else if (!wholeShown) {
            wholeShown = true;
            // A zero whole number shows only through a "0", or when nothing else does.
            bool zeroPlace = false;
            for (qsizetype j = k; j < numFrom; ++j)
                zeroPlace |= toks[j].kind == Tok::Digit && toks[j].s == u"0";
            if (whole > 0 || numerator == 0 || zeroPlace)
                out += QString::number(whole, 'f', 0);
        }
    }
    if (hasWhole && numerator == 0) {
        // A whole number: blanks where the fraction would stand.
        out += QString(int(slash - numFrom) + 1 + (sec.denominator > 0 ? 0 : int(denTo - slash - 1)), u' ');
    } else {
        out += paddedDigits(QString::number(numerator, 'f', 0), toks, numFrom, slash, true) + u'/';
        out += sec.denominator > 0 ? QString::number(bestD) : paddedDigits(QString::number(bestD), toks, slash + 1, denTo, false);
    }
    for (qsizetype k = denTo; k < toks.size(); ++k)
        out += literal(toks[k]);
    return out;
}

// [DBNum3]: the digits of a number in full width, and with them its point,
// its thousands separators and its minus; a date keeps its other characters.
QString fullWidthNumerals(const QString& text, bool dateSection)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            c = QChar(char16_t(u - u'0' + 0xFF10));
        else if (!dateSection && u == u'.')
            c = QChar(0xFF0E);
        else if (!dateSection && u == u',')
            c = QChar(0xFF0C);
        else if (!dateSection && u == u'-')
            c = QChar(0xFF0D);
    }
    return out;
}

// A whole number in Chinese numerals: [DBNum1] 一百二十三, [DBNum2] 壹佰贰拾叁.
QString chineseInteger(QStringView digits, bool capital)
{
    static const char16_t* lower = u"〇一二三四五六七八九";
    static const char16_t* upper = u"零壹贰叁肆伍陆柒捌玖";
    static const char16_t* lowerUnits = u"千百十";
    static const char16_t* upperUnits = u"仟佰拾";
    const char16_t* d = capital ? upper : lower;
    const char16_t* units = capital ? upperUnits : lowerUnits;
    qsizetype start = 0;
    while (start + 1 < digits.size() && digits[start] == u'0')
        ++start;
    digits = digits.mid(start);
    if (digits.size() > 16)   // beyond 万亿: digit by digit
        return {};
    if (digits == u"0")
        return QString(QChar(d[0]));
    static const char16_t* big[] = {u"", u"万", u"亿", u"万亿"};
    QString out;
    bool zero = false;
    qsizetype n = digits.size();
    int groups = int((n + 3) / 4);
    for (int g = groups - 1; g >= 0; --g) {
        bool any = false;
        for (int p = 3; p >= 0; --p) {
            qsizetype idx = n - 1 - (qsizetype(g) * 4 + p);
            if (idx < 0)
                continue;
            int v = digits[idx].unicode() - u'0';
            if (v == 0) {
                zero = !out.isEmpty();
                continue;
            }
            if (zero)
                out += QChar(d[0]);
            zero = false;
            out += QChar(d[v]);
            if (p > 0)
                out += QChar(units[3 - p]);
            any = true;
        }
        if (any)
            out += QString::fromUtf16(big[g]);
    }
    // 十五 rather than 一十五 in the lower-case numerals.
    if (!capital && out.startsWith(QStringLiteral("一十")))
        out.remove(0, 1);
    return out;
}

// Digits of a shown text in Chinese numerals: whole numbers with their units, the
// decimals and four-digit years digit by digit.
QString chineseNumerals(const QString& text, int dbnum, bool dateSection)
{
    bool capital = dbnum == 2;
    const char16_t* d = capital ? u"零壹贰叁肆伍陆柒捌玖" : u"〇一二三四五六七八九";
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!(text[i].unicode() >= u'0' && text[i].unicode() <= u'9')) {
            out += text[i++];
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && text[j].unicode() >= u'0' && text[j].unicode() <= u'9')
            ++j;
        QStringView run = QStringView(text).mid(i, j - i);
        bool decimals = i > 0 && text[i - 1] == u'.' && !dateSection;
        QString whole = decimals || (dateSection && run.size() == 4) ? QString() : chineseInteger(run, capital);
        if (whole.isEmpty())
            for (QChar c : run)
                whole += QChar(d[c.unicode() - u'0']);
        out += whole;
        i = j;
    }
    return out;
}

const char16_t* kDayShort[] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
const char16_t* kDayLong[] = {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"};
const char16_t* kDayZh[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
const char16_t* kMonthLong[] = {u"January", u"February", u"March", u"April", u"May", u"June", u"July",
                                u"August", u"September", u"October", u"November", u"December"};

QString formatDateSection(const Section& sec, double serial, bool date1904)
{
    if (serial < 0 || serial > (date1904 ? 2957003.99999 : 2958465.99999))
        return QString(11, u'#');
    double unit = std::pow(10.0, sec.fracSeconds) * 86400.0;
    double rounded = std::round(serial * unit) / unit;
    double days = std::floor(rounded);
    double dayFrac = rounded - days;
    qint64 totalMs = qint64(std::llround(dayFrac * 86400000.0));
    int hour = int(totalMs / 3600000), minute = int(totalMs / 60000 % 60), second = int(totalMs / 1000 % 60);
    int ms = int(totalMs % 1000);
    // Excel's day 60 is 1900-02-29, a day that did not exist; the days before it are one off from OLE dates.
    int year, month, day, dow;
    if (date1904) {
        QDate d = text::fromOleDate(days + 1462).date();
        year = d.year(), month = d.month(), day = d.day(), dow = d.dayOfWeek();
    } else if (days == 60) {
        year = 1900, month = 2, day = 29, dow = 3;
    } else if (days == 0) {
        year = 1900, month = 1, day = 0, dow = 6;
    } else {
        QDate d = text::fromOleDate(days < 60 ? days + 1 : days).date();
        year = d.year(), month = d.month(), day = d.day(), dow = d.dayOfWeek();
    }
    QString out;
    for (const Tok& t : sec.toks) {
        if (t.kind == Tok::Lit) {
            out += t.s;
            continue;
        }
        if (t.kind == Tok::Skip) {
            out += u' ';
            continue;
        }
        if (t.kind == Tok::AmPm) {
            bool pm = hour >= 12;
            if (t.s == QStringLiteral("上午/下午"))
                out += pm ? QStringLiteral("下午") : QStringLiteral("上午");
            else if (t.s.size() == 3)
                out += pm ? t.s.mid(2, 1) : t.s.left(1);
            else
                out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
            continue;
        }
        if (t.kind != Tok::Date)
            continue;
        const QString& s = t.s;
        int h12 = sec.ampm ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        if (s == QLatin1String("yy"))
            out += two(year % 100);
        else if (s.startsWith(u'y'))
            out += s.size() <= 2 ? two(year % 100) : QString::number(year);
        else if (s == QLatin1String("m"))
            out += QString::number(month);
        else if (s == QLatin1String("mm"))
            out += two(month);
        else if (s == QLatin1String("mmm"))
            out += QString::fromUtf16(kMonthLong[month - 1]).left(3);
        else if (s == QLatin1String("mmmmm"))
            out += QString::fromUtf16(kMonthLong[month - 1]).left(1);
        else if (s.startsWith(QLatin1String("mmmm")))
            out += QString::fromUtf16(kMonthLong[month - 1]);
        else if (s == QLatin1String("d"))
            out += QString::number(day);
        else if (s == QLatin1String("dd"))
            out += two(day);
        else if (s == QLatin1String("ddd"))
            out += QString::fromUtf16(kDayShort[dow - 1]);
        else if (s.startsWith(QLatin1String("dddd")))
            out += QString::fromUtf16(kDayLong[dow - 1]);
        else if (s == QLatin1String("aaa"))
            out += QString::fromUtf16(kDayZh[dow - 1]);
        else if (s.startsWith(QLatin1String("aaaa")))
            out += QStringLiteral("星期") + QString::fromUtf16(kDayZh[dow - 1]);
        else if (s == QLatin1String("h"))
            out += QString::number(h12);
        else if (s.startsWith(u'h'))
            out += two(h12);
        else if (s == QLatin1String("M"))
            out += QString::number(minute);
        else if (s == QLatin1String("MM"))
            out += two(minute);
        else if (s == QLatin1String("s"))
            out += QString::number(second);
        else if (s.startsWith(u's'))
            out += two(second);
        else if (s.startsWith(u'.'))
            out += u'.' + QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0')).left(s.size() - 1);
        else if (s.startsWith(QLatin1String("[h")))
            out += QStringLiteral("%1").arg(qint64(days) * 24 + hour, int(s.size()) - 2, 10, QLatin1Char('0'));
        else if (s.startsWith(QLatin1String("[m")))
            out += QStringLiteral("%1").arg((qint64(days) * 24 + hour) * 60 + minute, int(s.size()) - 2, 10, QLatin1Char('0'));
        else if (s.startsWith(QLatin1String("[s")))
            out += QStringLiteral("%1").arg(((qint64(days) * 24 + hour) * 60 + minute) * 60 + second, int(s.size()) - 2, 10, QLatin1Char('0'));
        else if (s.startsWith(u'm'))   // long runs of m in an hour context
            out += two(minute);
    }
    return out;
}

QString literalSection(const Section& sec, const QString& textValue)
{
    QString out;
    for (const Tok& t : sec.toks) {
        if (t.kind == Tok::Lit)
            out += t.s;
        else if (t.kind == Tok::Skip)
            out += u' ';
        else if (t.kind == Tok::Text)
            out += textValue;
    }
    return out;
}

} // namespace

QString generalNumberText(double v, int width)
{
    if (v == 0)
        return QStringLiteral("0");
    double a = std::fabs(v);
    auto scientific = [&](int decimals) {
        QString s = QString::number(v, 'E', std::max(0, decimals));
        qsizetype e = s.indexOf(u'E');
        QString mant = s.left(e), ex = s.mid(e + 1);
        if (mant.contains(u'.')) {
            while (mant.endsWith(u'0'))
                mant.chop(1);
            if (mant.endsWith(u'.'))
                mant.chop(1);
        }
        int expv = ex.toInt();
        return mant + (expv < 0 ? QStringLiteral("E-") : QStringLiteral("E+"))
               + QStringLiteral("%1").arg(std::abs(expv), 2, 10, QLatin1Char('0'));
    };
    int room = width - (v < 0 ? 1 : 0);
    int intDigits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 1;
    bool plain = a < 1e11 && a >= 1e-9 && intDigits <= room;
    if (plain) {
        // As many decimals as fit, never more than 10 significant digits.
        int decimals = std::max(0, room - intDigits - 1);
        if (a >= 1)
            decimals = std::min(decimals, std::max(0, 10 - intDigits));
        else
            decimals = std::min(decimals, -int(std::floor(std::log10(a))) - 1 + 10);
        QString w, f;
        roundedDigits(a, decimals, w, f);
        while (f.endsWith(u'0'))
            f.chop(1);
        QString out = f.isEmpty() ? w : w + u'.' + f;
        // Rounding may carry into a digit more than fits (99999999999.5): then the exponent form.
        if (w.size() > room)
            plain = false;
        else if (a >= 1 || f.contains(QRegularExpression(QStringLiteral("[1-9]"))))
            return v < 0 ? u'-' + out : out;
    }
    // 1.23457E+11: the mantissa's decimals shrink with the room.
    int decimals = std::min(5, room - 6);
    return scientific(decimals);
}

std::optional<NumberFormat> NumberFormat::parse(QStringView code, QString* why)
{
    auto data = std::make_shared<Data>();
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        QChar c = code[i];
        if (c == u'"') {
            qsizetype e = code.indexOf(u'"', i + 1);
            if (e < 0) {
                if (why)
                    *why = QStringLiteral("引号不成对");
                return std::nullopt;
            }
            i = e;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            qsizetype e = code.indexOf(u']', i + 1);
            if (e < 0) {
                if (why)
                    *why = QStringLiteral("方括号不成对");
                return std::nullopt;
            }
            i = e;
        } else if (c == u';') {
            parts.append(code.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(code.mid(start));
    if (parts.size() > 4) {
        if (why)
            *why = QStringLiteral("节数多于 4");
        return std::nullopt;
    }
    QString file;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (k)
            file += u';';
        Section sec;
        if (!parseSection(parts[k], sec, file, why))
            return std::nullopt;
        data->sections.append(sec);
    }
    if (code.trimmed().isEmpty())
        file = QStringLiteral("General");
    data->code = file;
    const Section& first = data->sections[0];
    data->general = (first.kind == Section::GeneralSec || code.trimmed().isEmpty()) && data->sections.size() == 1;
    data->date = first.kind == Section::DateTime;
    data->text = first.kind == Section::TextSec && data->sections.size() == 1;
    NumberFormat f;
    f.d = data;
    return f;
}

const NumberFormat& NumberFormat::general()
{
    static const NumberFormat g = *parse(u"General");
    return g;
}

const QString& NumberFormat::code() const { return d->code; }
bool NumberFormat::isGeneral() const { return d->general; }
bool NumberFormat::isDate() const { return d->date; }
bool NumberFormat::isText() const { return d->text; }

NumberFormat::Shown NumberFormat::formatNumber(double v, bool date1904) const
{
    const auto& secs = d->sections;
    // Sections that format numbers: all but a fourth (text) one.
    int numeric = int(std::min<qsizetype>(secs.size(), 3));
    if (secs.size() == 2 && secs[1].kind == Section::TextSec)
        numeric = 1;
    const Section* chosen = nullptr;
    bool minus = true;
    bool anyCond = false;
    for (int k = 0; k < numeric; ++k)
        anyCond |= secs[k].cond.has_value();
    if (anyCond) {
        for (int k = 0; k < numeric && !chosen; ++k)
            if (secs[k].cond && secs[k].cond->test(v))
                chosen = &secs[k];
        if (!chosen) {
            for (int k = 0; k < numeric && !chosen; ++k)
                if (!secs[k].cond)
                    chosen = &secs[k];
        }
        if (!chosen)
            return {QString(11, u'#'), std::nullopt};
        // A section for the values below a bound of zero or less shows them without the sign.
        if (chosen->cond && (chosen->cond->op.startsWith(u'<')) && chosen->cond->value <= 0 && chosen != &secs[0])
            minus = false;
    } else if (numeric == 1 || v > 0 || (v == 0 && numeric == 2)) {
        chosen = &secs[0];
    } else if (v < 0) {
        chosen = &secs[1];
        minus = false;
    } else {
        chosen = &secs[numeric >= 3 ? 2 : 0];
    }
    Shown out;
    out.color = chosen->color;
    switch (chosen->kind) {
    case Section::GeneralSec: {
        QString body = generalNumberText(minus ? v : std::fabs(v));
        QString t;
        for (const Tok& tk : chosen->toks)
            t += tk.kind == Tok::General ? body : tk.kind == Tok::Lit ? tk.s : tk.kind == Tok::Skip ? QStringLiteral(" ") : QString();
        out.text = t;
        break;
    }
    case Section::Number:
        out.text = chosen->fraction ? fractionSection(*chosen, v, minus) : formatNumberSection(*chosen, v, minus);
        break;
    case Section::DateTime:
        out.text = formatDateSection(*chosen, v, date1904);
        break;
    case Section::TextSec:
        out.text = generalNumberText(v);
        break;
    case Section::Literal:
        out.text = (minus && v < 0 ? QStringLiteral("-") : QString()) + literalSection(*chosen, {});
        break;
    }
    if (chosen->dbnum == 3 && !out.text.contains(u'E'))
        out.text = fullWidthNumerals(out.text, chosen->kind == Section::DateTime);
    else if (chosen->dbnum && !out.text.contains(u'E'))
        out.text = chineseNumerals(out.text, chosen->dbnum, chosen->kind == Section::DateTime);
    return out;
}

NumberFormat::Shown NumberFormat::format(const Value& v, bool date1904) const
{
    if (const double* x = std::get_if<double>(&v))
        return formatNumber(*x, date1904);
    if (const QString* s = std::get_if<QString>(&v)) {
        const Section* textSec = nullptr;
        if (d->sections.size() == 4)
            textSec = &d->sections[3];
        else
            for (const Section& sec : d->sections)
                if (sec.kind == Section::TextSec)
                    textSec = &sec;
        if (!textSec)
            return {*s, std::nullopt};
        return {literalSection(*textSec, *s), textSec->color};
    }
    if (const bool* b = std::get_if<bool>(&v))
        return {*b ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), std::nullopt};
    if (const ErrorValue* e = std::get_if<ErrorValue>(&v))
        return {errorText(*e), std::nullopt};
    return {};
}

const NumberFormat& numberFormatFor(const QString& code)
{
    // Node-based, so the references handed out stay valid; a workbook has few distinct codes.
    // The code asked for last on this thread is answered without the lock:
    // cells are mostly written in runs of one format.
    thread_local QString lastCode;
    thread_local const NumberFormat* last = nullptr;
    if (last && code == lastCode)
        return *last;
    static QMutex mutex;
    static std::unordered_map<QString, NumberFormat> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.find(code);
    if (it == cache.end()) {
        auto f = NumberFormat::parse(code);
        it = cache.emplace(code, f ? *f : NumberFormat::general()).first;
    }
    lastCode = code;
    last = &it->second;
    return it->second;
}

} // namespace workbook
