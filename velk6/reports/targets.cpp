#include "velk6/reports/targets.h"

#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <QStringList>

#include <cmath>

namespace reports {

namespace {

// Val, rounded ties to even; 0 for a text that is out of range.
qint64 wholeVal(QStringView s)
{
    double v = 0;
    try {
        v = text::val(s);
    } catch (const text::VbError&) {
        return 0;
    }
    if (!std::isfinite(v) || std::fabs(v) > 9.0e15)
        return 0;
    return qint64(text::roundEven(v));
}

double numberVal(QStringView s)
{
    try {
        const double v = text::val(s);
        return std::isfinite(v) ? v : 0;
    } catch (const text::VbError&) {
        return 0;
    }
}

// One item of a row list after splitting at ",": a single item, or a range
// whose first element is its first end and whose others step by one towards
// the second end.
struct ListItem {
    QString text;          // a single item as written
    bool range = false;
    double first = 0, last = 0, step = 1;
    QString firstText;     // the first end as the list shows it
    qint64 count = 1;
};

double endValue(const QString& end, qint64 n)
{
    if (end.startsWith(QLatin1Char('/')))
        return double(n) - numberVal(QStringView(end).mid(1)) + 1;
    return numberVal(end);
}

QString endText(const QString& end, qint64 n)
{
    if (end.startsWith(QLatin1Char('/')))
        return text::numberText(endValue(end, n));
    return end;
}

ListItem listItem(const QString& item, qint64 n)
{
    ListItem it;
    if (!item.contains(QLatin1Char('-'))) {
        it.text = item.startsWith(QLatin1Char('/')) ? endText(item, n) : item;
        return it;
    }
    const QStringList ends = item.split(QLatin1Char('-'));
    it.range = true;
    it.first = endValue(ends.at(0), n);
    it.last = endValue(ends.at(1), n);
    it.step = it.first > it.last ? -1 : 1;
    it.firstText = endText(ends.at(0), n);
    const double span = std::floor(std::fabs(it.last - it.first));
    it.count = 1 + (span > 9.0e15 ? qint64(9e15) : qint64(span));
    return it;
}

QString elementText(const ListItem& it, qint64 j)
{
    if (!it.range)
        return it.text;
    if (j == 0)
        return it.firstText;
    return text::numberText(it.first + it.step * double(j));
}

// A row list's item as a record number: the number at its start, rounded;
// an item that does not start with a number counts 0.
qint64 itemValue(const QString& item)
{
    return wholeVal(item);
}

} // namespace

RowChoice chooseRow(const QString& range, qint64 n, qint64 f)
{
    RowChoice c;
    c.code = range;
    const QChar first = range.isEmpty() ? QChar() : range.at(0);
    if (first == QLatin1Char('*')) {
        if (f < n) {
            c.kind = RowChoice::Kind::Record;
            c.record = f;
            c.more = true;
        } else if (f == n) {
            c.kind = RowChoice::Kind::Record;
            c.record = n;
            c.viaLast = true;
        }
        return c;
    }
    if (first == QLatin1Char('#') || first == QLatin1Char('+') || first == QLatin1Char('!')) {
        if (range.size() == 1) {
            if (n > 0) {
                c.kind = RowChoice::Kind::Record;
                c.record = 1;
                c.viaFirst = true;
            }
            return c;
        }
        const QString rest = range.mid(1);
        const qsizetype plus = rest.indexOf(QStringLiteral("++"));
        const QString startText = plus < 0 ? rest : rest.left(plus);
        const auto start = text::parseNumber(startText);
        const qint64 a = start && std::fabs(*start) < 9.0e15 ? qint64(text::roundEven(*start)) : 0;
        const double b = plus < 0 ? 0 : numberVal(QStringView(rest).mid(plus + 2));
        auto recordOf = [&](qint64 repeat) {
            const double offset = text::roundEven(b * double(repeat));
            return std::fabs(offset) > 9.0e15 ? qint64(-1) : a + qint64(offset);
        };
        const qint64 k = recordOf(f - 1);
        if (k >= 1 && k <= n) {
            c.kind = RowChoice::Kind::Record;
            c.record = k;
        }
        const qint64 next = recordOf(f);
        c.more = next >= 1 && next <= n;
        return c;
    }

    // A row list.
    c.code.clear();
    qint64 total = 0;
    qint64 seen = 0;
    std::optional<QString> chosen;
    for (const QString& raw : range.split(QLatin1Char(','))) {
        const ListItem it = listItem(raw, n);
        if (!chosen && f >= seen + 1 && f <= seen + it.count)
            chosen = elementText(it, f - seen - 1);
        seen += it.count;
        total = seen;
        if (total > f && chosen)
            break;
    }
    c.more = total > f;
    if (!chosen)
        return c;
    c.code = *chosen;
    const qint64 r = itemValue(*chosen);
    if (r < 1)
        c.kind = RowChoice::Kind::Nothing;
    else if (r <= n) {
        c.kind = RowChoice::Kind::Record;
        c.record = r;
    }
    return c;
}

std::optional<TargetCell> targetCellOnFirstRepeat(const QString& cell, const QString& columnOffset,
                                                  const QString& rowOffset)
{
    if (cell.isEmpty())
        return std::nullopt;
    qsizetype letters = 1;
    while (letters < cell.size() && cell.at(letters) >= QLatin1Char('A'))
        ++letters;
    if (letters > 2)
        return std::nullopt;
    auto place = [](QChar ch) { return int(ch.unicode()) - 64; };
    for (qsizetype i = 0; i < letters; ++i)
        if (place(cell.at(i)) < 1 || place(cell.at(i)) > 26)
            return std::nullopt;
    qint64 c = letters == 1 ? place(cell.at(0)) : 26 * place(cell.at(0)) + place(cell.at(1));
    const QString rowText = cell.mid(letters);
    const double rowNumber = numberVal(rowText);
    if (rowNumber < 1 || rowNumber > 1048576)
        return std::nullopt;
    qint64 r = qint64(text::roundEven(rowNumber));
    auto offset = [](const QString& t) -> qint64 {
        const auto v = text::parseNumber(t);
        if (!v || std::fabs(*v) > 1.0e9)
            return 0;
        return qint64(text::roundEven(*v));
    };
    c += offset(columnOffset);
    r += offset(rowOffset);
    return TargetCell {c, r};
}

std::optional<TargetCell> stackedCell(const TargetCell& first, qint64 f, int rowSpacing)
{
    const TargetCell at {first.column, first.row + (f - 1) * qint64(rowSpacing)};
    if (at.column < 1 || at.column > 702 || at.row < 1 || at.row > 1048576)
        return std::nullopt;
    return at;
}

std::optional<QString> targetAddress(const QString& cell, qint64 f, int rowSpacing, const QString& columnOffset,
                                     const QString& rowOffset)
{
    const auto first = targetCellOnFirstRepeat(cell, columnOffset, rowOffset);
    const auto at = first ? stackedCell(*first, f, rowSpacing) : std::nullopt;
    if (!at)
        return std::nullopt;
    const qint64 c = at->column;
    QString out;
    if (c > 26)
        out += QChar(char16_t(64 + (c - 1) / 26));
    const qint64 m = c % 26;
    out += QChar(char16_t(64 + (m == 0 ? 26 : m)));
    return out + QString::number(at->row);
}

QString numberFormatCode(const QString& fields)
{
    const QStringList f = fields.split(QLatin1Char('_'));
    auto field = [&](int i) { return i < f.size() ? f.at(i) : QString(); };
    const double d = numberVal(field(0));
    const double l = numberVal(field(1));
    const QString neg = field(2);
    const double g = numberVal(field(3));
    QString code;
    if (g == -1)
        code += QStringLiteral("#,##");
    if (l == -1)
        code += QLatin1Char('0');
    else if (l == 0)
        code += QLatin1Char('#');
    if (d > 0)
        code += QLatin1Char('.') + QString(qsizetype(std::min(d, 30.0)), QLatin1Char('0'));
    if (neg != QLatin1String("-"))
        code = code + QStringLiteral(";[") + neg.mid(0, 1) + QStringLiteral("色]") + neg.mid(1, 1) + code
               + neg.mid(2, 1);
    return code;
}

std::optional<QString> gaugeHeight(const QString& note, const QString& word)
{
    const QString key = QStringLiteral("☆") + word;
    const qsizetype at = note.lastIndexOf(key);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + 3;
    const qsizetype m = note.indexOf(QLatin1Char('m'), from);
    return note.mid(from, m < 0 ? -1 : m - from);
}

bool isSegmentWord(const QString& format)
{
    if (format == QStringLiteral("下尺") || format == QStringLiteral("浸尺"))
        return true;
    return format.size() >= 3 && format.startsWith(QStringLiteral("第"));
}

std::optional<QString> segmentItem(const QString& note, const QString& word)
{
    if (word.size() < 3 || !word.startsWith(QStringLiteral("第")))
        return std::nullopt;
    QString key;
    if (word.endsWith(QStringLiteral("点")))
        key = QStringLiteral("☆各点油温℃：");
    else if (word.endsWith(QStringLiteral("层")))
        key = QStringLiteral("☆各层水杂m：");
    else
        return std::nullopt;
    const qint64 n = wholeVal(QStringView(word).mid(1, word.size() - 2));
    const qsizetype at = note.lastIndexOf(key);
    if (at < 0 || n < 1)
        return std::nullopt;
    const qsizetype from = at + 7;
    const qsizetype close = note.indexOf(QLatin1Char(')'), from);
    const QStringList items = note.mid(from, close < 0 ? -1 : close - from).split(QLatin1Char('/'));
    if (items.size() < n)
        return std::nullopt;
    return items.at(qsizetype(n - 1));
}

} // namespace reports
