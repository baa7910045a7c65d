/*
 * Supplies the SQL functions, the First/Last aggregates and the ZHCN collation that give a SQLite
 * connection Jet/VB behaviour. registerJetFunctions binds them to a connection, and SQLite then
 * enters each scalar function through call, which turns the arguments into QVariants, runs the
 * function found in the user data and hands back its result. Dates travel through SQL as ISO text,
 * so date functions parse on entry and write ISO text on return. VB and database errors become a
 * tagged SQLite message, which parseFunctionError splits back into number and description. The
 * collation compares UTF-8 bytes directly, and zhcnCompare offers the same order to C++ code.
 */
#include "platform/db/jetfunctions.h"

#include "platform/db/dberror.h"
#include "platform/db/jetvalue.h"
#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"
#include "platform/text/vberror.h"
#include "platform/text/vbformat.h"

#include <QLocale>
#include <QVariant>
#include <cmath>
#include <sqlite3.h>

#include <cmath>
#include <vector>

namespace db {

namespace {

// ---------------------------------------------------------------- marshalling

QVariant arg(sqlite3_value* v)
{
    // Numbers reach the functions only as LongLong or Double, which is why isNum and the type
    // checks below test just those two. SQL NULL falls to the default case and becomes an invalid
    // QVariant, for which isNull() is true.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        // The text16 call has to come first: it may convert the value to UTF-16, and bytes16 then
        // gives the length of that form. The count is in bytes, hence the halving to get UTF-16
        // units.
        const auto* p = static_cast<const char16_t*>(sqlite3_value_text16(v));
        const int bytes = sqlite3_value_bytes16(v);
        return QVariant(QString::fromUtf16(p, bytes / 2));
    }
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default: return QVariant();
    }
}

void result(sqlite3_context* ctx, const QVariant& v)
{
    if (v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double: sqlite3_result_double(ctx, v.toDouble()); return;
    case QMetaType::Bool: sqlite3_result_int(ctx, v.toBool() ? 1 : 0); return;
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        sqlite3_result_int64(ctx, v.toLongLong());
        return;
    default: {
        // A QDateTime leaves as ISO text, the form in which the other functions read dates back.
        // SQLITE_TRANSIENT makes SQLite copy the buffer, which is needed because s dies at the end
        // of this block.
        const QString s = v.typeId() == QMetaType::QDateTime ? value::isoText(v.toDateTime()) : v.toString();
        sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

// SQLite carries only a message for a failed function, so number and description are packed into
// one string, such as "VBERR:13:text". The layout must stay in step with parseFunctionError.
void raise(sqlite3_context* ctx, int number, const QString& description)
{
    const QByteArray msg = QStringLiteral("VBERR:%1:%2").arg(number).arg(description).toUtf8();
    sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

using Args = std::vector<QVariant>;
using Fn = QVariant (*)(const Args&);

// One row of the function table. With nArg -1 SQLite checks no argument count: the function looks
// at args.size() for its optional arguments, while the required ones are indexed directly and must
// be present in the SQL.
struct Registered {
    const char* name;
    int nArg;       // -1: any
    Fn fn;
};

// The single callback behind every scalar function; the user data tells which Fn to run. The
// functions report errors by throwing, and the exception has to be caught here because it must not
// unwind through SQLite's C frames.
void call(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto fn = reinterpret_cast<Fn>(sqlite3_user_data(ctx));
    Args args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.push_back(arg(argv[i]));
    try {
        result(ctx, fn(args));
    } catch (const text::VbError& e) {
        raise(ctx, e.number(), e.description());
    } catch (const Error& e) {
        raise(ctx, e.number, e.description);
    }
}

// Marked noreturn so that helpers such as number and date may end in vb(13) without a return
// value.
[[noreturn]] void vb(int number) { throw text::VbError(number); }

bool anyNull(const Args& a)
{
    for (const auto& v : a)
        if (v.isNull())
            return true;
    return false;
}

QString str(const QVariant& v) { return value::vbText(v); }

// Strict conversion: Null raises 94 and a value that toNumber rejects raises 13. Functions that
// should give Null for Null must therefore test for it before they call this, whole or date.
double number(const QVariant& v)
{
    if (v.isNull())
        vb(94);
    if (auto n = value::toNumber(v))
        return *n;
    vb(13);
}

// Rounds ties to even instead of truncating: 2.5 gives 2 and 3.5 gives 4. Counts, positions and
// the operands of integer division and Mod all pass through here.
long long whole(const QVariant& v) { return static_cast<long long>(text::roundEven(number(v))); }

QDateTime date(const QVariant& v)
{
    if (auto d = value::toDate(v))
        return *d;
    vb(13);
}

QVariant isoDate(const QDateTime& d) { return QVariant(value::isoText(d)); }

// ---------------------------------------------------------------- text functions

QVariant fLeft(const Args& a)
{
    if (a[0].isNull())
        return {};
    const long long n = whole(a[1]);
    if (n < 0)
        vb(5);
    return str(a[0]).left(qsizetype(n));
}

QVariant fRight(const Args& a)
{
    if (a[0].isNull())
        return {};
    const long long n = whole(a[1]);
    if (n < 0)
        vb(5);
    return str(a[0]).right(qsizetype(n));
}

QVariant fMid(const Args& a)
{
    if (a[0].isNull())
        return {};
    // VB positions count from 1 and QString's from 0, hence start - 1 below. A start beyond the
    // end is no error and gives an empty text; a Null length counts as left out.
    const long long start = whole(a[1]);
    if (start < 1)
        vb(5);
    const QString s = str(a[0]);
    if (a.size() > 2 && !a[2].isNull()) {
        const long long n = whole(a[2]);
        if (n < 0)
            vb(5);
        return s.mid(qsizetype(start - 1), qsizetype(n));
    }
    return s.mid(qsizetype(start - 1));
}

QVariant fLen(const Args& a)
{
    if (a[0].isNull())
        return {};
    return qint64(str(a[0]).size());
}

QVariant fInstr(const Args& a)
{
    // InStr([start,] s1, s2[, compare])
    size_t i = 0;
    long long start = 1;
    // With three arguments the call is ambiguous: (start, s1, s2) or (s1, s2, compare). The type
    // of the first one decides, so InStr(3, 'abcabc', 'b') has a start and InStr('abc', 'b', 0)
    // has none. With four arguments the first is always the start. From here on, i is the index of
    // s1.
    if (a.size() >= 3 && (a.size() == 4 || a[0].typeId() != QMetaType::QString)) {
        if (a[0].isNull())
            vb(94);
        start = whole(a[0]);
        i = 1;
    }
    if (start < 1)
        vb(5);
    if (a[i].isNull() || a[i + 1].isNull())
        return {};
    // Case is ignored unless compare is given as 0; fReplace has the opposite default.
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    if (a.size() > i + 2 && !a[i + 2].isNull() && whole(a[i + 2]) == 0)
        cs = Qt::CaseSensitive;
    const QString s1 = str(a[i]), s2 = str(a[i + 1]);
    // This test precedes the one for an empty s2, so searching an empty s1 gives 0 even when s2 is
    // empty too.
    if (start > s1.size())
        return qint64(0);
    if (s2.isEmpty())
        return qint64(start);
    // indexOf returns -1 when nothing is found, so adding 1 yields both the 1-based position and
    // the 0 for no match. For (3, 'abcabc', 'b') the search begins at index 2, finds index 4 and
    // returns 5.
    return qint64(s1.indexOf(s2, qsizetype(start - 1), cs) + 1);
}

QVariant fReplace(const Args& a)
{
    if (a[0].isNull() || a[1].isNull() || a[2].isNull())
        vb(94);
    const QString s = str(a[0]), find = str(a[1]), repl = str(a[2]);
    long long start = a.size() > 3 ? whole(a[3]) : 1;
    // A count of -1 means no limit: the loop below never decrements it and ends only when no match
    // is left.
    long long count = a.size() > 4 ? whole(a[4]) : -1;
    const Qt::CaseSensitivity cs = a.size() > 5 && whole(a[5]) == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (start < 1 || count < -1)
        vb(5);
    // The text before start is dropped from the result, not just skipped in the search. Replacing
    // 'b' by 'X' in 'abcabc' from 3 works on 'cabc' and returns 'caXc'.
    QString rest = s.mid(qsizetype(start - 1));
    if (find.isEmpty() || count == 0)
        return rest;
    QString out;
    qsizetype pos = 0;
    while (count != 0) {
        const qsizetype at = rest.indexOf(find, pos, cs);
        if (at < 0)
            break;
        out += rest.mid(pos, at - pos) + repl;
        // The search resumes behind the match in the source text, so a replacement that contains
        // the search text is not replaced again.
        pos = at + find.size();
        if (count > 0)
            --count;
    }
    return out + rest.mid(pos);
}

// Strips only U+0020; tabs, line breaks and full-width spaces stay. The b < e and e > b bounds
// make a text of nothing but spaces come out empty.
QString trimmed(const QString& s, bool left, bool right)
{
    qsizetype b = 0, e = s.size();
    while (left && b < e && s[b] == u' ')
        ++b;
    while (right && e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

QVariant fTrim(const Args& a) { return a[0].isNull() ? QVariant() : QVariant(trimmed(str(a[0]), true, true)); }
QVariant fLTrim(const Args& a) { return a[0].isNull() ? QVariant() : QVariant(trimmed(str(a[0]), true, false)); }
QVariant fRTrim(const Args& a) { return a[0].isNull() ? QVariant() : QVariant(trimmed(str(a[0]), false, true)); }
QVariant fUCase(const Args& a) { return a[0].isNull() ? QVariant() : QVariant(text::upperCase(str(a[0]))); }
QVariant fLCase(const Args& a) { return a[0].isNull() ? QVariant() : QVariant(text::lowerCase(str(a[0]))); }

QVariant fFormat(const Args& a)
{
    if (a[0].isNull())
        return {};
    const QString pattern = a.size() > 1 && !a[1].isNull() ? str(a[1]) : QString();
    // The argument's type picks the formatter. Dates arrive as text, so a text that reads as an
    // ISO date is formatted as a date, and only what remains is treated as plain text.
    if (a[0].typeId() == QMetaType::Double || a[0].typeId() == QMetaType::LongLong)
        return text::formatNumber(a[0].toDouble(), pattern);
    const QString s = str(a[0]);
    if (auto iso = value::fromIso(s))
        return text::formatDate(*iso, pattern);
    return text::formatText(s, pattern);
}

QVariant fVal(const Args& a)
{
    // Val of Null is Null here, so that filters and sums over columns with
    // empty values keep working (VB's Val raises 94 instead).
    if (a[0].isNull())
        return {};
    if (a[0].typeId() == QMetaType::Double || a[0].typeId() == QMetaType::LongLong)
        return a[0].toDouble();
    return text::val(str(a[0]));
}

QVariant fStr(const Args& a)
{
    if (a[0].isNull())
        return {};
    return text::strText(number(a[0]));
}

QVariant fCStr(const Args& a)
{
    if (a[0].isNull())
        vb(94);
    return str(a[0]);
}

QVariant fIsNumeric(const Args& a)
{
    if (a[0].isNull())
        return qint64(0);
    if (a[0].typeId() == QMetaType::Double || a[0].typeId() == QMetaType::LongLong)
        return qint64(1);
    return qint64(text::isNumeric(str(a[0])) ? 1 : 0);
}

// Only text can be a date here: a number gives 0 whatever toDate makes of it, and Null gives 0 as
// well.
QVariant fIsDate(const Args& a) { return qint64(value::toDate(a[0]).has_value() && a[0].typeId() == QMetaType::QString ? 1 : 0); }

QVariant fCDbl(const Args& a)
{
    if (a[0].isNull())
        vb(94);
    if (a[0].typeId() == QMetaType::QString)
        return text::cdbl(str(a[0]));
    return number(a[0]);
}

// CCur: rounded to four decimals (ties to even), a text digit for digit.
QVariant fCCur(const Args& a)
{
    if (a[0].isNull())
        vb(94);
    // A number is written with the fewest digits that read back as the same double, so rounding to
    // four places works on the decimal digits a user sees and not on the binary fraction behind
    // them.
    const QString digits = a[0].typeId() == QMetaType::QString
                               ? str(a[0])
                               : QString::number(number(a[0]), 'g', QLocale::FloatingPointShortest);
    if (auto c = text::currencyFromDecimal(digits))
        return double(*c) / 10000.0;
    // Reached when the digits could not be read as a currency. fCDbl raises the conversion error
    // for unusable text; otherwise the value is scaled by 10000 and must fit a signed 64-bit
    // integer, or 6 is raised. The negated comparison catches NaN too.
    const double scaled = text::roundEven(fCDbl(a).toDouble() * 10000.0);
    if (!(std::fabs(scaled) < 9223372036854775808.0))
        vb(6);
    return scaled / 10000.0;
}

QVariant fCInt(const Args& a) { return qint64(text::cint(fCDbl(a).toDouble())); }
QVariant fCLng(const Args& a) { return qint64(text::clng(fCDbl(a).toDouble())); }

// ---------------------------------------------------------------- dates

QVariant fCDate(const Args& a)
{
    if (a[0].isNull())
        vb(94);
    return isoDate(date(a[0]));
}

QVariant fDateValue(const Args& a)
{
    if (a[0].isNull())
        vb(94);
    return isoDate(QDateTime(date(a[0]).date(), QTime(0, 0)));
}

QVariant fTimeValue(const Args& a)
{
    if (a[0].isNull())
        vb(94);
    // 1899-12-30 is day zero of the OLE date serial, so a time placed on that day has a serial
    // that is only the fraction of a day: 12:00 is 0.5. fTime does the same.
    return isoDate(QDateTime(QDate(1899, 12, 30), date(a[0]).time()));
}

// One body serves six SQL functions; Part is fixed in the function table, from 0 for the year to 5
// for the second.
template <int Part>
QVariant fDatePart(const Args& a)
{
    if (a[0].isNull())
        return {};
    const QDateTime d = date(a[0]);
    switch (Part) {
    case 0: return qint64(d.date().year());
    case 1: return qint64(d.date().month());
    case 2: return qint64(d.date().day());
    case 3: return qint64(d.time().hour());
    case 4: return qint64(d.time().minute());
    default: return qint64(d.time().second());
    }
}

QVariant fWeekday(const Args& a)
{
    if (a[0].isNull())
        return {};
    const int first = a.size() > 1 && !a[1].isNull() ? int(whole(a[1])) : 1;   // 1 = Sunday
    // Qt numbers Monday 1 to Sunday 7, so % 7 + 1 turns Sunday into 1 and Saturday into 7. The
    // next line shifts this to the chosen first day, with 0 treated as Sunday. With first = 2 a
    // Sunday gives (1 - 2 + 7) % 7 + 1 = 7.
    const int dow = date(a[0]).date().dayOfWeek() % 7 + 1;                   // Sunday 1 .. Saturday 7
    return qint64((dow - (first == 0 ? 1 : first) + 7) % 7 + 1);
}

QDateTime now() { return text::clock::now(); }

// Milliseconds are cut off, as in fTime, so the result holds whole seconds.
QVariant fNow(const Args&) { QDateTime n = now(); n.setTime(QTime(n.time().hour(), n.time().minute(), n.time().second())); return isoDate(n); }
QVariant fDate(const Args&) { return isoDate(QDateTime(now().date(), QTime(0, 0))); }
QVariant fTime(const Args&)
{
    const QTime t = now().time();
    return isoDate(QDateTime(QDate(1899, 12, 30), QTime(t.hour(), t.minute(), t.second())));
}

// Adds n units to d; an unknown interval raises 5. Month-based steps keep the day within the
// target month, so 2024-01-31 plus one "m" is 2024-02-29. Here "w" adds single days, although
// fDateDiff counts whole weeks for it.
QDateTime addInterval(const QString& interval, long long n, const QDateTime& d)
{
    const QString i = interval.toLower();
    if (i == QLatin1String("yyyy"))
        return d.addYears(int(n));
    if (i == QLatin1String("q"))
        return d.addMonths(int(n * 3));
    if (i == QLatin1String("m"))
        return d.addMonths(int(n));
    if (i == QLatin1String("y") || i == QLatin1String("d") || i == QLatin1String("w"))
        return d.addDays(n);
    if (i == QLatin1String("ww"))
        return d.addDays(n * 7);
    if (i == QLatin1String("h"))
        return d.addSecs(n * 3600);
    if (i == QLatin1String("n"))
        return d.addSecs(n * 60);
    if (i == QLatin1String("s"))
        return d.addSecs(n);
    vb(5);
}

QVariant fDateAdd(const Args& a)
{
    if (a[0].isNull())
        vb(94);
    if (a[1].isNull() || a[2].isNull())
        return {};
    // The count is cut toward zero, not rounded: 1.9 adds one unit, and -1.9 takes one away.
    return isoDate(addInterval(str(a[0]), static_cast<long long>(text::vbFix(number(a[1]))), date(a[2])));
}

// For most intervals this counts the boundaries crossed between two dates, not the time elapsed:
// from 2023-12-31 to 2024-01-01 is one "yyyy", one "q" and one "m". The exception is "w", which
// divides the day difference by 7 and drops the remainder. The result is negative when the second
// date is earlier.
QVariant fDateDiff(const Args& a)
{
    if (a[0].isNull())
        vb(94);
    if (a[1].isNull() || a[2].isNull())
        return {};
    const QString i = str(a[0]).toLower();
    const QDateTime d1 = date(a[1]), d2 = date(a[2]);
    const QDate base(1899, 12, 30);
    auto days = [&](const QDateTime& d) { return base.daysTo(d.date()); };
    auto secs = [&](const QDateTime& d) { return days(d) * 86400LL + d.time().msecsSinceStartOfDay() / 1000; };
    // Plain integer division truncates toward zero, which would merge the units on both sides of
    // the base date. This rounds down instead: -1 over 7 gives -((1 + 6) / 7) = -1, not 0.
    auto floorDiv = [](long long x, long long y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    if (i == QLatin1String("yyyy"))
        return qint64(d2.date().year() - d1.date().year());
    if (i == QLatin1String("q"))
        return qint64((d2.date().year() * 4 + (d2.date().month() - 1) / 3) - (d1.date().year() * 4 + (d1.date().month() - 1) / 3));
    if (i == QLatin1String("m"))
        return qint64((d2.date().year() * 12 + d2.date().month()) - (d1.date().year() * 12 + d1.date().month()));
    if (i == QLatin1String("y") || i == QLatin1String("d"))
        return qint64(days(d2) - days(d1));
    if (i == QLatin1String("w"))
        return qint64((days(d2) - days(d1)) / 7);
    if (i == QLatin1String("ww")) {
        // Sundays crossed.
        auto week = [&](const QDateTime& d) { return floorDiv(days(d) - 1, 7); };   // 1899-12-31 was a Sunday
        return qint64(week(d2) - week(d1));
    }
    if (i == QLatin1String("h"))
        return qint64(floorDiv(secs(d2), 3600) - floorDiv(secs(d1), 3600));
    if (i == QLatin1String("n"))
        return qint64(floorDiv(secs(d2), 60) - floorDiv(secs(d1), 60));
    if (i == QLatin1String("s"))
        return qint64(secs(d2) - secs(d1));
    vb(5);
}

QVariant fDateSerial(const Args& a)
{
    if (anyNull(a))
        vb(94);
    // Starting from January 1 and adding offsets lets months and days run outside their usual
    // range. (2024, 3, 0) goes to 2024-03-01 and then back one day, to 2024-02-29.
    const QDate d = QDate(int(whole(a[0])), 1, 1).addMonths(int(whole(a[1]) - 1)).addDays(whole(a[2]) - 1);
    if (!d.isValid())
        vb(5);
    return isoDate(QDateTime(d, QTime(0, 0)));
}

// ---------------------------------------------------------------- numbers

QVariant fRound(const Args& a)
{
    if (a[0].isNull())
        return {};
    const int digits = a.size() > 1 && !a[1].isNull() ? int(whole(a[1])) : 0;
    if (digits < 0)
        vb(5);
    return text::roundEven(number(a[0]), digits);
}

QVariant fInt(const Args& a) { return a[0].isNull() ? QVariant() : QVariant(text::vbInt(number(a[0]))); }
QVariant fFix(const Args& a) { return a[0].isNull() ? QVariant() : QVariant(text::vbFix(number(a[0]))); }
QVariant fAbs(const Args& a) { return a[0].isNull() ? QVariant() : QVariant(std::fabs(number(a[0]))); }
QVariant fSgn(const Args& a)
{
    if (a[0].isNull())
        return {};
    const double v = number(a[0]);
    return qint64(v > 0 ? 1 : (v < 0 ? -1 : 0));
}
QVariant fSqr(const Args& a)
{
    // No Null test here, so Null raises 94 through number, whereas fAbs and fSgn return Null for
    // it.
    const double v = number(a[0]);
    if (v < 0)
        vb(5);
    return std::sqrt(v);
}
QVariant fAsc(const Args& a)
{
    if (a[0].isNull())
        vb(94);
    return qint64(text::asc(str(a[0])));
}
QVariant fChr(const Args& a) { return text::chr(int(whole(a[0]))); }
QVariant fSpace(const Args& a)
{
    if (a[0].isNull())
        return {};
    const long long n = whole(a[0]);
    if (n < 0)
        vb(5);
    return QString(qsizetype(n), u' ');
}

// ---------------------------------------------------------------- operators and storage

QVariant fDText(const Args& a)
{
    if (a[0].isNull())
        return {};
    // Only text that reads as an ISO date is turned into display text; anything else passes
    // through unchanged, with its type kept. The second argument "T" selects plainDateTimeText.
    if (auto d = value::fromIso(str(a[0]))) {
        if (str(a[1]) == QLatin1String("T"))
            return text::plainDateTimeText(*d);
        return text::generalDateText(*d);
    }
    return a[0];
}

// Throws the database Error, not a VbError; call has a separate handler for it and sends both to
// raise.
[[noreturn]] void criteriaMismatch()
{
    throw Error::make(err::TypeMismatchCriteria, QStringLiteral("标准表达式中数据类型不匹配。"), {});
}

QVariant fDtNorm(const Args& a)
{
    if (a[0].isNull())
        return {};
    if (auto d = value::toDate(a[0]))
        return isoDate(*d);
    criteriaMismatch();
}

// Converts a value to what a column of this kind holds, through value::forColumn. An empty answer
// from there means the value does not fit and ends the statement with the criteria mismatch error.
QVariant storeAs(ColumnKind kind, const QVariant& v)
{
    auto r = value::forColumn(kind, v);
    if (!r)
        criteriaMismatch();
    return r.value();
}

QVariant fStoreDate(const Args& a) { return storeAs(ColumnKind::DateTime, a[0]); }
QVariant fStoreNumber(const Args& a) { return storeAs(ColumnKind::Double, a[0]); }
QVariant fStoreYesNo(const Args& a) { return storeAs(ColumnKind::YesNo, a[0]); }

// jet_store_text(value, size, column): the text for a column of that defined size.
QVariant fStoreText(const Args& a)
{
    if (a[0].isNull())
        return {};
    const QString text = str(a[0]);
    // The size is compared in UTF-16 units, so a Chinese character of the basic plane counts as
    // one. A longer text is refused and not cut; the third argument only names the column in the
    // error.
    const qsizetype size = qsizetype(a[1].toLongLong());
    if (text.size() > size)
        throw value::textTooLong(a[2].toString(), int(size));
    return text;
}

// Null only if both operands are Null, unlike fPlus, where a single Null is enough.
QVariant fAmp(const Args& a)
{
    if (a[0].isNull() && a[1].isNull())
        return {};
    return str(a[0]) + str(a[1]);
}

bool isNum(const QVariant& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong; }

QVariant fPlus(const Args& a)
{
    if (anyNull(a))
        return {};
    // Two texts are joined, so '1' + '2' is '12'. As soon as one side is a number both are added
    // as numbers: 1 + '2' is 3, and a text that is no number raises 13.
    if (!isNum(a[0]) && !isNum(a[1]))
        return str(a[0]) + str(a[1]);
    return number(a[0]) + number(a[1]);
}

QVariant fNum(const Args& a)
{
    if (a[0].isNull())
        return {};
    return number(a[0]);
}

QVariant fDatePlus(const Args& a)
{
    if (anyNull(a))
        return {};
    // The date may stand on either side. The first operand is taken as the date unless it is a
    // number, and the other one must convert to a number of days, where 0.5 is twelve hours.
    const bool firstDate = !isNum(a[0]);
    const QDateTime d = date(firstDate ? a[0] : a[1]);
    const double n = number(firstDate ? a[1] : a[0]);
    return isoDate(text::fromOleDate(text::toOleDate(d) + n));
}

QVariant fDateMinus(const Args& a)
{
    if (anyNull(a))
        return {};
    // Both kinds of operand become a serial first. The second operand then decides the result
    // type: subtracting a number gives a date, subtracting a date gives the difference in days as
    // a number.
    const double x = isNum(a[0]) ? a[0].toDouble() : text::toOleDate(date(a[0]));
    if (isNum(a[1]))
        return isoDate(text::fromOleDate(x - a[1].toDouble()));
    return x - text::toOleDate(date(a[1]));
}

// A date as the number Jet's conversions give it: its serial.
QVariant fDateNum(const Args& a)
{
    if (a[0].isNull())
        return {};
    return text::toOleDate(date(a[0]));
}

QVariant fDiv(const Args& a)
{
    if (anyNull(a))
        return {};
    const double d = number(a[1]);
    if (d == 0)
        vb(11);
    return number(a[0]) / d;
}

QVariant fIDiv(const Args& a)
{
    if (anyNull(a))
        return {};
    const long long d = whole(a[1]);
    if (d == 0)
        vb(11);
    return qint64(whole(a[0]) / d);
}

QVariant fMod(const Args& a)
{
    if (anyNull(a))
        return {};
    const long long d = whole(a[1]);
    if (d == 0)
        vb(11);
    // The remainder takes the sign of the left operand: -7 Mod 3 is -1.
    return qint64(whole(a[0]) % d);
}

QVariant fPow(const Args& a)
{
    if (anyNull(a))
        return {};
    return std::pow(number(a[0]), number(a[1]));
}

// Maps SQL names to the functions above. fDtNorm is listed under two names because deterministic
// must treat a bound parameter differently from other values.
const Registered kFunctions[] = {
    {"jet_left", 2, fLeft}, {"jet_right", 2, fRight}, {"jet_mid", -1, fMid}, {"jet_len", 1, fLen},
    {"jet_instr", -1, fInstr}, {"jet_replace", -1, fReplace}, {"jet_trim", 1, fTrim},
    {"jet_ltrim", 1, fLTrim}, {"jet_rtrim", 1, fRTrim}, {"jet_ucase", 1, fUCase},
    {"jet_lcase", 1, fLCase}, {"jet_format", -1, fFormat}, {"jet_val", 1, fVal}, {"jet_str", 1, fStr},
    {"jet_cstr", 1, fCStr}, {"jet_isnumeric", 1, fIsNumeric}, {"jet_isdate", 1, fIsDate},
    {"jet_cdbl", 1, fCDbl}, {"jet_ccur", 1, fCCur}, {"jet_cint", 1, fCInt}, {"jet_clng", 1, fCLng}, {"jet_cdate", 1, fCDate},
    {"jet_datevalue", 1, fDateValue}, {"jet_timevalue", 1, fTimeValue},
    {"jet_year", 1, fDatePart<0>}, {"jet_month", 1, fDatePart<1>}, {"jet_day", 1, fDatePart<2>},
    {"jet_hour", 1, fDatePart<3>}, {"jet_minute", 1, fDatePart<4>}, {"jet_second", 1, fDatePart<5>},
    {"jet_weekday", -1, fWeekday}, {"jet_now", 0, fNow}, {"jet_date", 0, fDate}, {"jet_time", 0, fTime},
    {"jet_dateadd", 3, fDateAdd}, {"jet_datediff", -1, fDateDiff}, {"jet_dateserial", 3, fDateSerial},
    {"jet_round", -1, fRound}, {"jet_int", 1, fInt}, {"jet_fix", 1, fFix}, {"jet_abs", 1, fAbs},
    {"jet_sgn", 1, fSgn}, {"jet_sqr", 1, fSqr}, {"jet_asc", 1, fAsc}, {"jet_chr", 1, fChr},
    {"jet_space", 1, fSpace}, {"jet_dtext", 2, fDText}, {"jet_dtnorm", 1, fDtNorm},
    {"jet_dtnorm_bound", 1, fDtNorm},
    {"jet_store_date", 1, fStoreDate}, {"jet_store_number", 1, fStoreNumber},
    {"jet_store_yesno", 1, fStoreYesNo}, {"jet_store_text", 3, fStoreText}, {"jet_amp", 2, fAmp}, {"jet_plus", 2, fPlus},
    {"jet_num", 1, fNum}, {"jet_dateplus", 2, fDatePlus}, {"jet_dateminus", 2, fDateMinus},
    {"jet_datenum", 1, fDateNum}, {"jet_div", 2, fDiv}, {"jet_idiv", 2, fIDiv}, {"jet_mod", 2, fMod}, {"jet_pow", 2, fPow},
};

// Functions whose result depends on the clock may not be taken as constant.
// jet_dtnorm_bound only ever gets a bound parameter, which holds for a whole
// run of the statement: taken as constant, it is normalised once per run
// (a date without a year takes the clock's year at that moment) instead of
// once per row. SQLITE_DIRECTONLY keeps it out of anything stored.
bool deterministic(const char* name)
{
    // Works on the SQL name, so renaming one of these entries in kFunctions requires the same
    // change here; a name that is not matched is registered as deterministic.
    const QByteArray n(name);
    return n != "jet_now" && n != "jet_date" && n != "jet_time" && n != "jet_cdate" && n != "jet_datevalue"
           && n != "jet_isdate" && n != "jet_dtnorm" && n != "jet_store_date" && n != "jet_dateadd"
           && n != "jet_datediff" && n != "jet_year" && n != "jet_month" && n != "jet_day"
           && n != "jet_dateplus" && n != "jet_dateminus" && n != "jet_format";
}

// ---------------------------------------------------------------- First / Last

struct FirstLast {
    bool set = false;
    QVariant value;
};

template <bool Last>
void stepFirstLast(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // SQLite supplies zeroed raw memory per group and runs no constructor on it, so it holds only
    // a pointer, which is null on the group's first row. The QVariant lives in the heap object,
    // freed in finalFirstLast.
    auto* s = static_cast<FirstLast**>(sqlite3_aggregate_context(ctx, sizeof(FirstLast*)));
    if (!s)
        return;
    if (!*s)
        *s = new FirstLast;
    // Last overwrites on each row, First stores once. Which row is first or last follows from the
    // order in which SQLite visits the rows.
    if (Last || !(*s)->set) {
        (*s)->value = arg(argv[0]);
        (*s)->set = true;
    }
}

void finalFirstLast(sqlite3_context* ctx)
{
    // Size 0 asks for the existing memory without allocating, so a group that had no rows yields a
    // null pointer and the result is Null.
    auto* s = static_cast<FirstLast**>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !*s) {
        sqlite3_result_null(ctx);
        return;
    }
    result(ctx, (*s)->value);
    delete *s;
}

// ---------------------------------------------------------------- ZHCN collation

// Sort key of one code point: ASCII letters folded, GBK code for the rest,
// characters outside GBK after every GBK character.
inline uint32_t sortKey(uint32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // These must not reach gbkCode, since the cast to char16_t would cut them to 16 bits. The
    // offsets keep the groups apart: GBK codes stay below 0x10000, other 16-bit characters lie
    // from 0x10000 to 0x1FFFF, and these come after both.
    if (c >= 0x10000)
        return 0x20000 + c;
    const uint16_t code = text::gbkCode(char16_t(c));
    return code != 0 ? code : 0x10000 + c;
}

// Next code point of UTF-8 text (invalid bytes pass as themselves).
uint32_t nextUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    // The lead byte gives the number of continuation bytes, and the mask below keeps its payload
    // bits. E4 B8 AD has two: 0x4, then 0x138, then 0x4E2D.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
    if (extra == 0)
        return c;
    // Stops at the end of the buffer or at a byte that is no continuation, so a truncated sequence
    // yields the bits read so far. At least one byte is consumed per call, which keeps the
    // caller's loop moving.
    while (extra-- > 0 && p < end && (*p & 0xC0) == 0x80)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

// Compares key by key, and the first difference decides. Texts whose keys all match, such as 'ABC'
// and 'abc', are equal to SQLite, so a comparison or grouping under ZHCN treats them as the same
// value.
int zhcnUtf8(void*, int n1, const void* s1, int n2, const void* s2)
{
    auto p1 = static_cast<const unsigned char*>(s1), e1 = p1 + n1;
    auto p2 = static_cast<const unsigned char*>(s2), e2 = p2 + n2;
    while (p1 < e1 && p2 < e2) {
        // Fast path for bytes below 0x80: their key is the byte, letters folded.
        if (*p1 < 0x80 && *p2 < 0x80) {
            if (*p1 != *p2) {
                const uint32_t k1 = sortKey(*p1), k2 = sortKey(*p2);
                if (k1 != k2)
                    return k1 < k2 ? -1 : 1;
            }
            ++p1;
            ++p2;
            continue;
        }
        const uint32_t c1 = nextUtf8(p1, e1), c2 = nextUtf8(p2, e2);
        const uint32_t k1 = sortKey(c1), k2 = sortKey(c2);
        if (k1 != k2)
            return k1 < k2 ? -1 : 1;
    }
    // All common characters were equal: the text with something left sorts after the other, and 0
    // means both ended together.
    return (p1 < e1) - (p2 < e2);
}

} // namespace

// Goes through the collation's own comparison so that sorting in C++ agrees with ORDER BY under
// ZHCN. The result is exactly -1, 0 or 1.
int zhcnCompare(QStringView a, QStringView b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    const int c = zhcnUtf8(nullptr, int(x.size()), x.constData(), int(y.size()), y.constData());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool parseFunctionError(const QString& msg, int* number, QString* description)
{
    // The tag is searched for anywhere, so text in front of it does no harm; the 6 below is its
    // length. Only the first colon after the number separates, which lets the description contain
    // colons. On false the outputs are left untouched.
    const qsizetype at = msg.indexOf(QLatin1String("VBERR:"));
    if (at < 0)
        return false;
    const qsizetype colon = msg.indexOf(u':', at + 6);
    if (colon < 0)
        return false;
    bool ok = false;
    const int n = msg.mid(at + 6, colon - at - 6).toInt(&ok);
    if (!ok)
        return false;
    *number = n;
    *description = msg.mid(colon + 1);
    return true;
}

// Functions and collations belong to a single connection, so this has to run on each one before
// SQL that uses the jet_ names or ZHCN is prepared there.
void registerJetFunctions(sqlite3* db)
{
    for (const auto& f : kFunctions) {
        int flags = SQLITE_UTF16 | SQLITE_DIRECTONLY;
        if (deterministic(f.name))
            flags |= SQLITE_DETERMINISTIC;
        // The function pointer travels as user data, from which call takes it back. SQLITE_UTF16
        // states the preferred text encoding, in line with the UTF-16 access in arg and result.
        sqlite3_create_function_v2(db, f.name, f.nArg, flags, reinterpret_cast<void*>(f.fn), call, nullptr,
                                   nullptr, nullptr);
    }
    // Aggregates pass no scalar callback, only a step and a final function. Both share
    // finalFirstLast, as they differ only in which row is kept.
    sqlite3_create_function_v2(db, "jet_first", 1, SQLITE_UTF8, nullptr, nullptr, stepFirstLast<false>,
                               finalFirstLast, nullptr);
    sqlite3_create_function_v2(db, "jet_last", 1, SQLITE_UTF8, nullptr, nullptr, stepFirstLast<true>,
                               finalFirstLast, nullptr);
    // Registered as UTF-8 because zhcnUtf8 decodes the raw bytes it receives as UTF-8.
    sqlite3_create_collation_v2(db, "ZHCN", SQLITE_UTF8, nullptr, zhcnUtf8, nullptr);
}

} // namespace db
