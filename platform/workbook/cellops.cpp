#include "platform/workbook/cellops.h"

#include "platform/workbook/formula.h"

#include "platform/text/clock.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace workbook {

namespace {

// A number as typed: sign, digits with correctly placed thousands separators,
// decimals, exponent, a trailing percent sign, or parentheses for a negative.
struct TypedNumber {
    double value = 0;
    bool grouped = false;
    bool percent = false;
    bool exponent = false;
    int decimals = 0;
};

std::optional<TypedNumber> parseTypedNumber(QString s)
{
    s = s.trimmed();
    TypedNumber n;
    bool negative = false;
    if (s.startsWith(u'(') && s.endsWith(u')')) {
        negative = true;
        s = s.mid(1, s.size() - 2).trimmed();
    }
    if (s.endsWith(u'%')) {
        n.percent = true;
        s.chop(1);
        s = s.trimmed();
    }
    static const QRegularExpression re(QStringLiteral(
        "^([-+]?)(\\d{1,3}(?:,\\d{3})+|\\d*)(?:\\.(\\d*))?(?:[eE]([-+]?\\d+))?$"));
    auto m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(2), frac = m.captured(3);
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    // A minus inside the parentheses does not turn them back: "(-5)" is -5.
    if (m.captured(1) == QLatin1String("-"))
        negative = true;
    n.grouped = whole.contains(u',');
    n.exponent = m.capturedLength(4) > 0;
    n.decimals = int(frac.size());
    QString plain = whole.remove(u',') + u'.' + frac + (n.exponent ? u'e' + m.captured(4) : QString());
    bool ok = false;
    double v = plain.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    if (n.percent)
        v /= 100;
    n.value = negative ? -v : v;
    return n;
}

// Any decimal digit, of any script (the patterns below take them all).
bool hasDigit(QStringView t)
{
    return std::any_of(t.begin(), t.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c.unicode() > 0x7F && c.isDigit()); });
}

// Every form below begins with a sign, a digit, a point, a parenthesis or
// a currency sign, but for a time, which has a colon.
bool mayBeNumberShape(QStringView t)
{
    const QChar c = t.front();
    return c.isDigit() || c == u'-' || c == u'+' || c == u'.' || c == u'(' || c == u'$' || c == u'¥' || c == u'￥'
           || t.contains(u':');
}

bool isDateFormat(const Workbook& book, const Cell* c)
{
    return c && numberFormatFor(book.cellStyle(*c).numberFormat).isDate();
}

} // namespace

Entry interpretEntry(QStringView textIn)
{
    Entry e;
    if (textIn.isEmpty())
        return e;
    // The commonest entry, a plain decimal, is read at once: it can be none
    // of the forms tried before it below.
    if (const auto v = text::plainDecimal(textIn.trimmed())) {
        e.value = *v;
        return e;
    }
    QString text = textIn.toString();
    if (text.startsWith(u'\'')) {
        e.value = text.mid(1);
        e.quotePrefix = true;
        return e;
    }
    if (text.startsWith(u'=') && text.size() > 1) {
        e.formula = text.mid(1);
        return e;
    }
    QString t = text.trimmed();
    if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        e.value = t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        return e;
    }
    if (auto err = parseErrorText(t)) {
        e.value = *err;
        return e;
    }
    // Every form below but a plain text has a digit; the commonest, a plain
    // decimal, is read at once.
    if (!hasDigit(t) || !mayBeNumberShape(t)) {
        e.value = text;
        return e;
    }
    // An amount: "¥12", "￥1,234.5", "-¥12", "$1,234.50", "-$5".
    // In parentheses it is negative: "($5)", "(¥12)".
    static const QRegularExpression amount(QStringLiteral("^([-+]?)([¥￥$])\\s*(.+)$"));
    const bool bracketed = t.size() > 2 && t.startsWith(u'(') && t.endsWith(u')');
    const QString amountText = bracketed ? t.mid(1, t.size() - 2).trimmed() : t;
    if (auto m = amount.match(amountText); m.hasMatch() && !(bracketed && m.capturedLength(1))) {
        auto n = parseTypedNumber(m.captured(3));
        if (n && !n->percent && !n->exponent && !(bracketed && n->value < 0)) {
            e.value = (m.captured(1) == QLatin1String("-")) != bracketed ? -n->value : n->value;
            if (m.captured(2) == QLatin1String("$"))
                e.numberFormat = n->decimals ? QStringLiteral("\"$\"#,##0.00;\\-\"$\"#,##0.00")
                                             : QStringLiteral("\"$\"#,##0;\\-\"$\"#,##0");
            else
                e.numberFormat = n->decimals ? QStringLiteral("\"¥\"#,##0.00;\"¥\"\\-#,##0.00")
                                             : QStringLiteral("\"¥\"#,##0;\"¥\"\\-#,##0");
            return e;
        }
    }
    // A mixed fraction: "1 1/2", "-3 5/16", "0 3/4".
    static const QRegularExpression mixed(QStringLiteral("^([-+]?)(\\d{1,9}) (\\d{1,5})/(\\d{1,5})$"));
    if (auto m = mixed.match(t); m.hasMatch()) {
        double num = m.captured(3).toDouble(), den = m.captured(4).toDouble();
        if (den > 0 && num < den) {
            double v = m.captured(2).toDouble() + num / den;
            e.value = m.captured(1) == QLatin1String("-") ? -v : v;
            e.numberFormat = m.captured(4).size() > 1 ? QStringLiteral("# ?\?/??") : QStringLiteral("# ?/?");   // ?\? is no trigraph
            return e;
        }
    }
    // Chinese dates: "2007年1月2日", "2007年1月", "1月2日" (this year).
    static const QRegularExpression zhDate(QStringLiteral("^(?:(\\d{1,4})年)?(\\d{1,2})月(?:(\\d{1,2})日)?$"));
    if (auto m = zhDate.match(t); m.hasMatch() && (m.capturedLength(1) || m.capturedLength(3))) {
        int year = m.capturedLength(1) ? m.captured(1).toInt() : text::clock::now().date().year();
        if (m.capturedLength(1) && m.captured(1).size() <= 2)
            year += year < 30 ? 2000 : 1900;
        QDate d(year, m.captured(2).toInt(), m.capturedLength(3) ? m.captured(3).toInt() : 1);
        if (d.isValid() && year >= 1900) {
            e.value = text::toOleDate(QDateTime(d, QTime(0, 0)));
            e.date = true;
            e.numberFormat = !m.capturedLength(1) ? QStringLiteral("m\"月\"d\"日\"")
                             : m.capturedLength(3) ? QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")
                                                   : QStringLiteral("yyyy\"年\"m\"月\"");
            return e;
        }
    }
    if (auto n = parseTypedNumber(t)) {
        e.value = n->value;
        if (n->percent)
            e.numberFormat = n->decimals ? QStringLiteral("0.00%") : QStringLiteral("0%");
        else if (n->exponent)
            e.numberFormat = QStringLiteral("0.00E+00");
        else if (n->grouped)
            e.numberFormat = n->decimals ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0");
        return e;
    }
    // A time of 24 hours or more is a span of days: "24:00" is 1, "25:30" 1.0625.
    static const QRegularExpression longTime(QStringLiteral("^(\\d{2,4}):([0-5]?\\d)(?::([0-5]?\\d(?:\\.\\d+)?))?$"));
    if (auto m = longTime.match(t); m.hasMatch() && m.captured(1).toInt() >= 24) {
        e.value = (m.captured(1).toInt() * 3600.0 + m.captured(2).toInt() * 60.0 + m.captured(3).toDouble()) / 86400.0;
        e.numberFormat = QStringLiteral("[h]:mm:ss");
        return e;
    }
    // Dates and times: the forms the system recognises, with the format that fits the shape typed.
    static const QRegularExpression dateShape(QStringLiteral("^\\d{1,4}[-/]\\d{1,2}(?:[-/]\\d{1,4})?(?:\\s|$)"));
    static const QRegularExpression timeShape(QStringLiteral("\\d{1,2}:\\d{1,2}(:\\d{1,2}(\\.\\d+)?)?\\s*([AaPp][Mm])?\\s*$"));
    auto dm = dateShape.match(t);
    auto tm = timeShape.match(t);
    bool hasDate = dm.hasMatch();
    bool hasTime = tm.hasMatch();
    if ((hasDate || hasTime) && !(hasDate && !hasTime && dm.capturedEnd() < t.size() && !t.mid(dm.capturedEnd()).trimmed().isEmpty())) {
        if (auto dt = text::parseDate(t)) {
            double serial = text::toOleDate(*dt);
            if (!hasDate)
                serial -= std::floor(serial);
            e.value = serial;
            e.date = hasDate;
            bool monthDay = hasDate && dm.captured(0).trimmed().count(QRegularExpression(QStringLiteral("[-/]"))) == 1;
            bool ampm = hasTime && !tm.captured(3).isEmpty();
            QString timeFmt = ampm ? QStringLiteral("h:mm AM/PM") : tm.captured(1).isEmpty() ? QStringLiteral("h:mm") : QStringLiteral("h:mm:ss");
            if (hasDate && hasTime)
                e.numberFormat = QStringLiteral("yyyy-m-d h:mm");
            else if (hasDate)
                e.numberFormat = monthDay ? QStringLiteral("m\"月\"d\"日\"") : QStringLiteral("yyyy-m-d");
            else
                e.numberFormat = timeFmt;
            return e;
        }
    }
    e.value = text;
    return e;
}

double sheetSerial(double ole, bool date1904)
{
    if (ole < 1)
        return ole;   // a time alone
    if (date1904)
        return ole - 1462;
    return ole < 61 ? ole - 1 : ole;
}

std::optional<double> enteredNumber(QStringView text, bool date1904)
{
    // Every form that gives a number has a digit.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const Entry e = interpretEntry(text);
    const double* v = std::get_if<double>(&e.value);
    if (!v || !e.formula.isEmpty() || e.quotePrefix)
        return std::nullopt;
    if (!e.date)
        return *v;
    return dateSerial(*v, date1904);
}

std::optional<double> dateSerial(double ole, bool date1904)
{
    const double serial = sheetSerial(ole, date1904);
    if (ole >= 1 && serial < (date1904 ? 0 : 1))
        return std::nullopt;
    if (ole < 0)
        return std::nullopt;
    return serial;
}

void updateStyle(Workbook& book, Worksheet& sheet, CellAddress at, const std::function<void(CellStyle&)>& change)
{
    Cell& c = sheet.cellAt(at.row, at.col);
    c.style = changedStyle(book, c.style, change);
}

int changedStyle(Workbook& book, int style, const std::function<void(CellStyle&)>& change)
{
    CellStyle s = book.styles().at(style);
    change(s);
    return book.styles().intern(s);
}

Cell& enterText(Workbook& book, Worksheet& sheet, CellAddress at, const QString& text)
{
    Cell& c = sheet.cellAt(at.row, at.col);
    const QString current = book.styles().at(c.style).numberFormat;
    const bool quoted = book.styles().at(c.style).quotePrefix;
    c.runs.clear();
    c.arrayRange.clear();
    c.formulaUnsupported = false;
    const NumberFormat& cur = numberFormatFor(current);
    if (cur.isText() && !text.startsWith(u'=')) {
        c.formula.clear();
        c.value = text.isEmpty() ? Value{} : Value{text};
        return c;
    }
    Entry e = interpretEntry(text);
    if (e.date && isNumber(e.value))   // typed dates come as OLE dates
        e.value = sheetSerial(std::get<double>(e.value), book.date1904);
    c.value = e.value;
    c.formula = e.formula;
    if (!e.formula.isEmpty()) {
        for (int i = 0; i < book.sheetCount(); ++i)
            if (&book.sheet(i) == &sheet)
                formula::recalculateCell(book, i, at);
    }
    bool apply = false;
    if (!e.numberFormat.isEmpty()) {
        const NumberFormat& incoming = numberFormatFor(e.numberFormat);
        if (cur.isGeneral())
            apply = true;
        else if (incoming.isDate() && !cur.isDate())
            apply = true;
        else if (e.numberFormat.contains(u'%') && !current.contains(u'%'))
            apply = true;
    }
    if (apply || e.quotePrefix != quoted) {
        QString fmt = apply ? e.numberFormat : current;
        bool quote = e.quotePrefix;
        c.style = changedStyle(book, c.style, [&](CellStyle& s) {
            s.numberFormat = fmt;
            s.quotePrefix = quote;
        });
    }
    return c;
}

QString valueAsText(const Workbook& book, const Worksheet& sheet, CellAddress at)
{
    const Cell* c = sheet.cell(at);
    if (!c)
        return {};
    bool asDate = isNumber(c->value) && isDateFormat(book, c);
    if (asDate && book.date1904)
        return valueText(std::get<double>(c->value) + 1462, true);
    return valueText(c->value, asDate);
}

NumberFormat::Shown shownText(const Workbook& book, const Cell& cell)
{
    return numberFormatFor(book.cellStyle(cell).numberFormat).format(cell.value, book.date1904);
}

QString shownText(const Workbook& book, const Worksheet& sheet, CellAddress at)
{
    const Cell* c = sheet.cell(at);
    return c ? shownText(book, *c).text : QString();
}

Result setNumberFormat(Workbook& book, Worksheet& sheet, CellAddress at, QStringView code)
{
    QString why;
    auto f = NumberFormat::parse(code, &why);
    if (!f)
        return Result::failure(QStringLiteral("数字格式“%1”无效：%2").arg(code.toString(), why));
    QString file = f->code();
    updateStyle(book, sheet, at, [&](CellStyle& s) { s.numberFormat = file; });
    return {};
}

void setFontColorIndex(Workbook& book, Worksheet& sheet, CellAddress at, int colorIndex)
{
    if (colorIndex < 1 || colorIndex > 56)
        return;
    setFontColorIndex(book, sheet.cellAt(at.row, at.col), colorIndex);
}

void setFontColorIndex(Workbook& book, Cell& cell, int colorIndex)
{
    if (colorIndex < 1 || colorIndex > 56)
        return;
    cell.style = book.styles().withIndexedFontColor(cell.style, colorIndex + 7);
}

void copyFormat(const Workbook& fromBook, const Worksheet& fromSheet, CellAddress from, Workbook& toBook,
                Worksheet& toSheet, CellAddress to)
{
    const Cell* src = fromSheet.cell(from);
    int style = src ? src->style : 0;
    if (&fromBook != &toBook)
        style = toBook.styles().intern(fromBook.styles().at(style));
    toSheet.cellAt(to.row, to.col).style = style;
}

Result setColumnNumberFormat(Workbook& book, Worksheet& sheet, int column, QStringView code)
{
    QString why;
    auto f = NumberFormat::parse(code, &why);
    if (!f)
        return Result::failure(QStringLiteral("数字格式“%1”无效：%2").arg(code.toString(), why));
    CellStyle colStyle = book.styles().at(sheet.column(column).style);
    colStyle.numberFormat = f->code();
    sheet.columnAt(column).style = book.styles().intern(colStyle);
    QList<CellAddress> cells;
    for (const auto& [k, c] : sheet.cells())
        if (keyAddress(k).col == column)
            cells.append(keyAddress(k));
    for (CellAddress a : cells)
        updateStyle(book, sheet, a, [&](CellStyle& s) { s.numberFormat = f->code(); });
    return {};
}

void pasteValues(const Worksheet& from, Worksheet& to)
{
    for (const auto& [k, c] : from.cells()) {
        if (isEmpty(c.value))
            continue;
        CellAddress a = keyAddress(k);
        Cell& t = to.cellAt(a.row, a.col);
        t.value = c.value;
        t.formula.clear();
        t.runs.clear();
        t.arrayRange.clear();
    }
}

namespace {

// Whether the text has the shape of a number as numberText writes it: an
// optional minus, digits, decimals, an exponent ("-12.5", "1E-05",
// "1.5E+15"). Only such a text can show as its own number.
bool numberShape(const QString& t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9')
            ++i;
        return i > from;
    };
    if (i < n && t[i] == u'-')
        ++i;
    if (!digits())
        return false;
    if (i < n && t[i] == u'.' && (++i, !digits()))
        return false;
    if (i < n && t[i] == u'E') {
        ++i;
        if (i >= n || (t[i] != u'+' && t[i] != u'-'))
            return false;
        ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

} // namespace

std::optional<ColumnNumber> columnNumber(const QString& t)
{
    if (!numberShape(t))
        return std::nullopt;
    const QByteArray latin = t.toLatin1();
    const char* const begin = latin.constData();
    const char* const end = begin + latin.size();
    double v = 0;
    const auto [stop, ec] = std::from_chars(begin, end, v);
    const bool read = ec == std::errc() && stop == end;
    if (t.contains(u'E')) {
        // The exponent form only as the General format writes it.
        if (!read || text::numberText(v) != t)
            return std::nullopt;
        const qsizetype point = t.indexOf(u'.');
        return ColumnNumber {v, point < 0 ? 0 : int(t.indexOf(u'E') - point - 1), true};
    }
    // Digits as written: no zero in front of a whole number ("007"), no
    // minus on a zero, at most 15 significant digits (all the spreadsheet
    // shows) and 30 decimals (all a format holds).
    const qsizetype point = t.indexOf(u'.');
    const qsizetype first = t.startsWith(u'-') ? 1 : 0;
    const qsizetype wholeEnd = point < 0 ? t.size() : point;
    if (wholeEnd - first > 1 && t[first] == u'0')
        return std::nullopt;
    const int decimals = point < 0 ? 0 : int(t.size() - point - 1);
    int significant = 0;
    bool leading = true;
    for (qsizetype i = first; i < t.size(); ++i) {
        if (t[i] == u'.' || (leading && t[i] == u'0'))
            continue;
        leading = false;
        ++significant;
    }
    if (!read || significant > 15 || decimals > 30 || (first == 1 && significant == 0))
        return std::nullopt;
    return ColumnNumber {v, decimals, false};
}

void showDecimals(CellStyle& s, const ColumnNumber& n)
{
    s.numberFormat = QStringLiteral("0");
    if (n.decimals > 0)
        s.numberFormat += u'.' + QString(n.decimals, u'0');
    if (n.exponent)
        s.numberFormat += QStringLiteral("E+00");
    s.quotePrefix = false;
}

void convertColumnToGeneral(Workbook& book, Worksheet& sheet, int column)
{
    for (auto& [k, c] : sheet.cells()) {
        if (keyAddress(k).col != column || c.hasFormula() || !isString(c.value))
            continue;
        const std::optional<ColumnNumber> n = columnNumber(std::get<QString>(c.value));
        if (!n)
            continue;
        // As entering the number would: no rich-text runs of the old text.
        c.value = n->value;
        c.runs.clear();
        c.arrayRange.clear();
        c.formulaUnsupported = false;
        c.style = changedStyle(book, c.style, [&](CellStyle& s) { showDecimals(s, *n); });
    }
}

} // namespace workbook
