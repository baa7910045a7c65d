/*
 * Converts values between the QVariant a caller holds, the form a column stores, and the text or
 * comparison a user sees. forColumn turns a value into its stored form and fromColumn turns it
 * back, both by the column's kind. forColumn rests on toDate, toNumber and vbText, which
 * criterionMatches also uses, so Find reads values by the same rules. A failed reading comes back
 * as an empty optional, and forColumn makes it a TypeMismatch error. Apart from the case-folding
 * table, built once on first use, nothing is kept between calls.
 */
#include "platform/db/jetvalue.h"

#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"

#include <QHash>

#include <cmath>

namespace db::value {

namespace {

// Bool is not counted as a number: toNumber turns it into -1 or 0 before asking here, and toDate
// gives no date for it.
bool isNumberVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char: case QMetaType::UChar:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

// The caller must have checked that s holds at least at + n characters. A sign or blank gives -1,
// so a result of 0 or more is a real reading.
int digits(QStringView s, qsizetype at, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = s[at + i];
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

Error mismatch(const QVariant& v)
{
    return Error::make(err::TypeMismatch, QStringLiteral("值“%1”").arg(vbText(v)));
}

} // namespace

QString isoText(const QDateTime& dt)
{
    return text::isoDateTimeText(dt);
}

namespace {

// The parts of a stored date "YYYY-MM-DD[ HH:MM[:SS]]".
bool isoParts(QStringView s, QDate* date, QTime* time)
{
    // Three lengths can pass: 10 (date), 16 (with minutes) and 19 (with seconds). Each length is
    // tested before the characters it covers are read, and a date alone gets the time 00:00:00. A
    // day outside the calendar, such as 2024-02-30, fails on isValid.
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return false;
    const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 0 || mo < 0 || d < 0)
        return false;
    *date = QDate(y, mo, d);
    if (!date->isValid())
        return false;
    int h = 0, mi = 0, se = 0;
    if (s.size() > 10) {
        if (s.size() < 16 || s[10] != u' ' || s[13] != u':')
            return false;
        h = digits(s, 11, 2);
        mi = digits(s, 14, 2);
        if (s.size() >= 19) {
            if (s[16] != u':' || s.size() != 19)
                return false;
            se = digits(s, 17, 2);
        } else if (s.size() != 16) {
            return false;
        }
        if (h < 0 || mi < 0 || se < 0)
            return false;
    }
    *time = QTime(h, mi, se);
    return time->isValid();
}

// A number of one or two digits at s[*at], up to the character `end`
// (or the end of s when end is 0); -1 when there is none.
int shortNumber(QStringView s, qsizetype* at, char16_t end)
{
    // On success *at stands just past the separator, ready for the next call. "12" gives 12, "123"
    // gives -1 at the third digit, and a separator that never comes also gives -1.
    int v = 0, n = 0;
    for (; *at < s.size() && s[*at] != QChar(end); ++*at, ++n) {
        const QChar c = s[*at];
        if (n == 2 || c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    if (n == 0 || (end && *at >= s.size()))
        return -1;
    ++*at;
    return v;
}

// The stored form of the plain text "yyyy-m-d h:n:s" (the form the record
// tables' times are written and read in) without going through the local
// clock: nullopt for any other form, which takes the general path.
std::optional<QString> plainToIso(QStringView s)
{
    if (s.size() < 14 || s.size() > 19 || s[4] != u'-')
        return std::nullopt;
    const int y = digits(s, 0, 4);
    // Catches the -1 for a non-digit too. The year is written back unpadded, so one below 1000
    // would not come out as four digits.
    if (y < 1000)
        return std::nullopt;
    qsizetype at = 5;
    // The order matters: the declarators are evaluated left to right and each call moves at along.
    // 2024-3-5 8:05:9 gives 3, 5, 8, 5 and 9, and so 2024-03-05 08:05:09. After a failed part the
    // later calls still run, within the bounds of s, and the test below drops the result.
    const int mo = shortNumber(s, &at, u'-'), d = shortNumber(s, &at, u' '), h = shortNumber(s, &at, u':'),
              mi = shortNumber(s, &at, u':'), se = shortNumber(s, &at, 0);
    if (mo < 0 || d < 0 || h < 0 || mi < 0 || se < 0 || !QDate::isValid(y, mo, d) || !QTime::isValid(h, mi, se))
        return std::nullopt;
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(y)
        .arg(mo, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(mi, 2, 10, QLatin1Char('0'))
        .arg(se, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QDateTime> fromIso(QStringView s)
{
    QDate date;
    QTime time;
    if (!isoParts(s, &date, &time))
        return std::nullopt;
    return QDateTime(date, time);
}

std::optional<QDateTime> toDate(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (isNumberVariant(v))
        return text::fromOleDate(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (auto iso = fromIso(s))
            return iso;
        return text::parseDate(s);
    }
    return std::nullopt;
}

std::optional<double> toNumber(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    if (isNumberVariant(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString)
        return text::parseNumber(v.toString());
    if (v.typeId() == QMetaType::QDateTime)
        return text::toOleDate(v.toDateTime());
    return std::nullopt;
}

QString vbText(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: return text::numberText(v.toDouble());
    case QMetaType::Float: return text::singleText(v.toFloat());
    case QMetaType::QDateTime: return text::generalDateText(v.toDateTime());
    case QMetaType::QDate: return text::generalDateText(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray());
    default:
        if (isNumberVariant(v))
            return QString::number(v.toLongLong());
        return v.toString();
    }
}

Status storableText(const QVariant& v)
{
    if (v.isNull() || (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QChar))
        return {};
    const QString s = v.toString();
    for (qsizetype k = 0; k < s.size(); ++k) {
        const char16_t u = s[k].unicode();
        bool kept = u < 0xFFFE;
        // A valid pair is accepted whole: ++k steps over its low half, which would otherwise be
        // refused as a lone one on the next turn. When the pair is incomplete k does not move, so
        // "a" followed by a lone U+D800 is reported as character 2.
        if (QChar::isHighSurrogate(u))
            kept = k + 1 < s.size() && QChar::isLowSurrogate(s[k + 1].unicode()) && (++k, true);
        else if (QChar::isLowSurrogate(u))
            kept = false;
        if (!kept)
            return Error::make(err::UnspecifiedError,
                               QStringLiteral("文本中有数据库不能照原样保存的字符（U+%1，第 %2 个字符），没有写入。")
                                   .arg(QString::number(uint(u), 16).toUpper())
                                   .arg(k + 1),
                               s.left(64));
    }
    return {};
}

Error textTooLong(const QString& columnName, int size)
{
    return Error::make(err::UnspecifiedError,
                       QStringLiteral("字段太小而不能接受所要添加的数据的数量。试着插入或粘贴较少的数据。"),
                       QStringLiteral("字段 '%1' 最多 %2 个字符").arg(columnName).arg(size));
}

Result<QVariant> forColumn(const ColumnInfo& column, const QVariant& v)
{
    // The length is measured after conversion, so a number counts by its text: 12345 is refused by
    // a Text column of size 4. LongText has no limit here, and Null reads as an empty text, which
    // passes.
    auto stored = forColumn(column.kind, v);
    if (stored && column.kind == ColumnKind::Text && stored.value().toString().size() > column.size)
        return textTooLong(column.name, column.size);
    return stored;
}

Result<QVariant> forColumn(ColumnKind kind, const QVariant& v)
{
    if (v.isNull())
        return QVariant();
    switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::LongText:
        if (auto st = storableText(v); !st)
            return st.error();
        return QVariant(vbText(v));
    case ColumnKind::DateText:
    case ColumnKind::DateTime: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        // Must be tried before toDate: a QDateTime is tied to the local clock, where an hour
        // skipped by daylight saving does not exist, while this path only pads the digits.
        if (v.typeId() == QMetaType::QString)
            if (auto iso = plainToIso(v.toString()))
                return QVariant(*iso);
        if (auto d = toDate(v))
            return QVariant(isoText(*d));
        return mismatch(v);
    }
    case ColumnKind::Double:
    case ColumnKind::Integer: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        auto n = toNumber(v);
        if (!n)
            return mismatch(v);
        if (kind == ColumnKind::Double)
            return QVariant(*n);
        const double r = text::roundEven(*n);
        // The bound lies just under 2^63 (about 9.223e18), so the cast to qint64 is defined for
        // each value that passes; infinity and NaN are refused first.
        if (!std::isfinite(r) || std::fabs(r) > 9.2e18)
            return mismatch(v);
        return QVariant(static_cast<qint64>(r));
    }
    case ColumnKind::YesNo: {
        if (v.typeId() == QMetaType::Bool)
            return QVariant(qint64(v.toBool() ? -1 : 0));
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QStringLiteral("真"))
                return QVariant(qint64(-1));
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QStringLiteral("假"))
                return QVariant(qint64(0));
        }
        // Other input keeps its number: 5 is stored as 5, not as -1, and fromColumn still reads it
        // as True because it only asks for non-zero.
        auto n = toNumber(v);
        if (!n)
            return mismatch(v);
        return QVariant(static_cast<qint64>(*n));
    }
    case ColumnKind::Binary:
        if (v.typeId() == QMetaType::QByteArray)
            return v;
        return QVariant(vbText(v));
    }
    return v;
}

QVariant fromColumn(ColumnKind kind, const QVariant& stored)
{
    if (stored.isNull())
        return stored;
    switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::LongText:
        // A text SQLite could not keep as text was stored as UTF-16LE bytes.
        if (stored.typeId() == QMetaType::QByteArray) {
            const QByteArray b = stored.toByteArray();
            return QVariant(QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2));
        }
        return stored;
    case ColumnKind::DateText:
        if (stored.typeId() == QMetaType::QString) {
            // Read as the wall-clock text it is, without the local clock's rules.
            QDate d;
            QTime t;
            // Months, days and times lose their leading zeros: 2024-03-05 08:05:09 is shown as
            // 2024-3-5 8:5:9, a form plainToIso turns back into the same stored text. A text that
            // is not ISO is passed on as it is.
            if (isoParts(stored.toString(), &d, &t))
                return QVariant(QStringLiteral("%1-%2-%3 %4:%5:%6")
                                    .arg(d.year(), 4, 10, QLatin1Char('0'))
                                    .arg(d.month())
                                    .arg(d.day())
                                    .arg(t.hour())
                                    .arg(t.minute())
                                    .arg(t.second()));
        }
        return stored;
    case ColumnKind::DateTime:
        if (stored.typeId() == QMetaType::QString) {
            if (auto d = fromIso(stored.toString()))
                return QVariant(*d);
        } else if (isNumberVariant(stored)) {
            return QVariant(text::fromOleDate(stored.toDouble()));
        }
        return stored;
    case ColumnKind::YesNo:
        if (auto n = toNumber(stored))
            return QVariant(*n != 0);
        return stored;
    default:
        return stored;
    }
}

namespace {

// The number of characters that fold to the same character as c (itself
// included): 1 for a character without other cases.
int foldClassSize(char32_t c)
{
    // For each character some other character folds to: how many fold to it.
    static const QHash<char32_t, int> others = [] {
        QHash<char32_t, int> n;
        for (char32_t ch = 0; ch <= QChar::LastValidCodePoint; ++ch)
            if (const char32_t f = QChar::toCaseFolded(ch); f != ch)
                ++n[f];
        return n;
    }();
    const char32_t f = QChar::toCaseFolded(c);
    // The table skips characters that fold to themselves, hence the added 1 for f. For A, f is a,
    // one other character folds to it, and the result is 2; the digit 5 gives 0 + 1.
    return others.value(f) + (QChar::toCaseFolded(f) == f ? 1 : 0);
}

} // namespace

bool caseless(char32_t c) { return foldClassSize(c) == 1; }

bool asciiCaseAlike(char32_t c)
{
    const bool asciiLetter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    // K and S fail here in either case: the Kelvin sign U+212A folds to k and the long s U+017F to
    // s, so their classes have 3 members, not 2.
    return foldClassSize(c) == (asciiLetter ? 2 : 1);
}

bool likeMatch(QStringView text, QStringView pattern)
{
    // Iterative wildcard match with back-tracking to the last run wildcard.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    auto eq = [](QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); };
    // Going back to the last wildcard is enough, since earlier ones already took the shortest run
    // that fits and leave the most text. With abcb against a%b, the % first takes nothing and b
    // matches, but text is left over, so the run grows to b, then bc, and the last b matches.
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'%' || pattern[p] == u'*')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == u'_' || pattern[p] == u'?' || eq(pattern[p], text[t]))) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Wildcards left over can stand for an empty run; anything else left in the pattern means no
    // match.
    while (p < pattern.size() && (pattern[p] == u'%' || pattern[p] == u'*'))
        ++p;
    return p == pattern.size();
}

bool criterionMatches(const QVariant& fieldValue, ColumnKind kind, const QString& op,
                      const QVariant& criterionValue)
{
    // Null must be settled before the conversions below. = holds for two Nulls, <> when just one
    // side is Null, and the other operators, not like included, give false.
    if (criterionValue.isNull() || fieldValue.isNull()) {
        const bool bothNull = criterionValue.isNull() && fieldValue.isNull();
        if (op == QLatin1String("="))
            return bothNull;
        if (op == QLatin1String("<>"))
            return criterionValue.isNull() != fieldValue.isNull();
        return false;
    }
    if (op == QLatin1String("like") || op == QLatin1String("not like")) {
        const bool m = likeMatch(vbText(fieldValue), vbText(criterionValue));
        return op == QLatin1String("like") ? m : !m;
    }
    int c = 0;
    const bool dateField = kind == ColumnKind::DateText || kind == ColumnKind::DateTime
                           || fieldValue.typeId() == QMetaType::QDateTime;
    // One date side is enough to compare both as dates. If either cannot be read as one, the
    // answer is false even for <>.
    if (dateField || criterionValue.typeId() == QMetaType::QDateTime) {
        auto a = toDate(fieldValue), b = toDate(criterionValue);
        if (!a || !b)
            return false;
        c = *a < *b ? -1 : (*b < *a ? 1 : 0);
    } else if (isNumberVariant(criterionValue) || isNumberVariant(fieldValue)
               || fieldValue.typeId() == QMetaType::Bool) {
        // A text field against a number compares as numbers, so "10" is greater than 9, though as
        // text it would sort before it. A Bool field reads as -1 or 0, so True equals -1 and not
        // 1.
        auto a = toNumber(fieldValue), b = toNumber(criterionValue);
        if (!a || !b)
            return false;
        c = *a < *b ? -1 : (*b < *a ? 1 : 0);
    } else {
        c = vbText(fieldValue).compare(vbText(criterionValue), Qt::CaseInsensitive);
        c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (op == QLatin1String("="))
        return c == 0;
    if (op == QLatin1String("<>"))
        return c != 0;
    if (op == QLatin1String("<"))
        return c < 0;
    if (op == QLatin1String(">"))
        return c > 0;
    if (op == QLatin1String("<="))
        return c <= 0;
    if (op == QLatin1String(">="))
        return c >= 0;
    return false;
}

} // namespace db::value
