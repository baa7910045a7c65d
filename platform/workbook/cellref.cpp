/*
 * Converts between zero-based cell addresses and the reference text a formula shows, and decides
 * how a sheet name is written in front of one. Writing starts from the column letters, to which
 * the row number is added, and a range joins two such names with a colon. Reading goes the other
 * way and answers nothing at the first character or number that does not fit. The range reader
 * tries cells first, then whole columns, then whole rows. The functions share no changing state,
 * so they can be called in any order.
 */
#include "platform/workbook/cellref.h"

#include <charconv>

#include <QRegularExpression>

namespace workbook {

namespace {
// The letters of column col into buf (at least 8 bytes); answers their count.
int writeColumnLetters(char* buf, int col)
{
    char reversed[8];
    int n = 0;
    // Letters count from 1 with no zero digit, hence the c - 1 in both places. Column 27 gives c =
    // 28: 27 % 26 is B, then c = 27 / 26 = 1 gives A, and the loop below turns BA into AB.
    for (int c = col + 1; c > 0 && n < 8; c = (c - 1) / 26)
        reversed[n++] = char('A' + (c - 1) % 26);
    for (int i = 0; i < n; ++i)
        buf[i] = reversed[n - 1 - i];
    return n;
}
} // namespace

QString columnLetters(int col)
{
    char buf[8];
    return QString::fromLatin1(buf, writeColumnLetters(buf, col));
}

int cellReference(char* buf, CellAddress a)
{
    const int len = writeColumnLetters(buf, a.col);
    // The longest reference, XFD1048576, takes 10 bytes of the 16.
    return int(std::to_chars(buf + len, buf + kCellReferenceSize, a.row + 1).ptr - buf);
}

std::optional<int> parseColumnLetters(QStringView letters)
{
    // Three letters bound the sum below at 18278 (ZZZ), far from overflow; the kMaxCols test then
    // cuts it at XFD, which is 16384.
    if (letters.isEmpty() || letters.size() > 3)
        return std::nullopt;
    int n = 0;
    for (QChar c : letters) {
        char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return std::nullopt;
        n = n * 26 + (u - u'A' + 1);
    }
    if (n > kMaxCols)
        return std::nullopt;
    return n - 1;
}

QString cellName(CellAddress a)
{
    char buf[kCellReferenceSize];
    return QString::fromLatin1(buf, cellReference(buf, a));
}

QString rangeName(const CellRange& r)
{
    if (r.first == r.last)
        return cellName(r.first);
    return cellName(r.first) + u':' + cellName(r.last);
}

std::optional<CellAddress> parseCellName(QStringView s)
{
    qsizetype i = 0;
    if (i < s.size() && s[i] == u'$')
        ++i;
    qsizetype ls = i;
    while (i < s.size() && s[i].isLetter() && s[i].unicode() < 128)
        ++i;
    auto col = parseColumnLetters(s.mid(ls, i - ls));
    if (!col)
        return std::nullopt;
    if (i < s.size() && s[i] == u'$')
        ++i;
    qsizetype ds = i;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
        ++i;
    // At least one digit and at most seven, so toInt cannot overflow before the row is tested.
    if (i != s.size() || ds == i || i - ds > 7)
        return std::nullopt;
    int row = s.mid(ds).toInt();
    if (row < 1 || row > kMaxRows)
        return std::nullopt;
    return CellAddress{row - 1, *col};
}

namespace {
QStringView stripDollar(QStringView s)
{
    return (!s.isEmpty() && s[0] == u'$') ? s.mid(1) : s;
}
} // namespace

std::optional<CellRange> parseRangeName(QStringView s)
{
    qsizetype colon = s.indexOf(u':');
    if (colon < 0) {
        auto a = parseCellName(s);
        if (!a)
            return std::nullopt;
        return CellRange{*a, *a};
    }
    QStringView l = s.left(colon), r = s.mid(colon + 1);
    auto a = parseCellName(l), b = parseCellName(r);
    // Corners may come in any order: "B3:A1" gives the range A1:B3.
    if (a && b)
        return CellRange{{std::min(a->row, b->row), std::min(a->col, b->col)},
                         {std::max(a->row, b->row), std::max(a->col, b->col)}};
    // Reached when at least one side is no cell. "A:C" becomes columns 0 to 2 over all the rows; a
    // mix such as "A1:C" fits none of the forms.
    if (auto c1 = parseColumnLetters(stripDollar(l)), c2 = parseColumnLetters(stripDollar(r)); c1 && c2)
        return CellRange{{0, std::min(*c1, *c2)}, {kMaxRows - 1, std::max(*c1, *c2)}};
    bool ok1 = false, ok2 = false;
    int r1 = stripDollar(l).toInt(&ok1), r2 = stripDollar(r).toInt(&ok2);
    if (ok1 && ok2 && r1 >= 1 && r2 >= 1 && r1 <= kMaxRows && r2 <= kMaxRows)
        return CellRange{{std::min(r1, r2) - 1, 0}, {std::max(r1, r2) - 1, kMaxCols - 1}};
    return std::nullopt;
}

bool isValidSheetName(QStringView name)
{
    if (name.isEmpty() || name.size() > 31)
        return false;
    if (name.front() == u'\'' || name.back() == u'\'')
        return false;
    for (QChar c : name)
        if (c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' || c == u']'
            || c.unicode() < 32)
            return false;
    return name.compare(QLatin1String("History"), Qt::CaseInsensitive) != 0;
}

QString quoteSheetName(const QString& name)
{
    bool plain = !name.isEmpty() && !name[0].isDigit();
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'.'))
            plain = false;
    // A name that reads as a cell reference (A1 or R1C1 form) must be quoted too.
    static const QRegularExpression r1c1(QStringLiteral("^([Rr]\\d*)?([Cc]\\d*)?$"));
    // Unquoted, a sheet called AB12 or R1C1 would read as a cell inside a formula.
    if (plain && (parseCellName(name) || r1c1.match(name).hasMatch()))
        plain = false;
    if (plain)
        return name;
    QString q = name;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

} // namespace workbook
