/*
 * Translates between the entry bar's stored strings and the values the program works with. A
 * parsed layout yields the item count against which the item string is read, and fixed-width
 * entries let an item or category be found by its position alone. Reading is lenient: damaged
 * parts become 0, an unnamed item or a default rather than an error. Writing pads with zeros so
 * that later entries keep their positions.
 */
#include "velk6/entrybar/listingstrings.h"

#include "platform/text/vbconv.h"

#include <QHash>
#include <cmath>

namespace velk6::entrybar {

namespace {

// A run of decimal digits at the start of s; -1 when there is none.
int leadingDigits(QStringView s)
{
    qsizetype n = 0;
    while (n < s.size() && s[n].isDigit() && s[n].unicode() < 128)
        ++n;
    if (n == 0)
        return -1;
    bool ok = false;
    // Only the first four digits count, so the value is at most 9999 and cannot overflow; "12345"
    // reads as 1234.
    const int v = s.first(std::min<qsizetype>(n, 4)).toInt(&ok);
    return ok ? v : -1;
}

// Two decimal digits exactly, else -1.
int twoDigits(QStringView s)
{
    if (s.size() != 2)
        return -1;
    // Checked character by character because toInt alone would also accept a sign, as in "+5".
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return -1;
    return s.toInt();
}

QString twoDigitText(int v) { return QStringLiteral("%1").arg(std::clamp(v, 0, 99), 2, 10, QLatin1Char('0')); }

} // namespace

bool ListingLayout::fullGrid() const
{
    return !fullGridChar.isEmpty() && fullGridChar[0].isDigit() && fullGridChar[0] != u'0';
}

QString ListingLayout::text() const
{
    return QStringLiteral("%1x%2y%3z").arg(rows).arg(columns).arg(style) + fullGridChar;
}

ListingLayout parseListingLayout(const QString& s)
{
    ListingLayout l;
    const qsizetype x = s.indexOf(u'x');
    if (x < 0) {
        // The older form: an item count.
        l.oldForm = true;
        const double count = s.trimmed().isEmpty() ? 0.0 : text::parseNumber(s).value_or(0.0);
        // Half to even: 35 items make 2.5 and so 2 rows, 49 make 3.5 and so 4. The clamp comes
        // before the conversion so that a huge count still fits an int.
        l.rows = std::max(0, int(text::roundEven(std::clamp(count, 0.0, double(kMaxItems)) / kOldFormColumns)));
        return l;
    }
    const qsizetype y = s.indexOf(u'y', x + 1);
    // "3x14y2z1" gives 3 rows, 14 columns, style 2 and the grid character "1". Without a y the
    // columns are read from all that follows the x; the -1 for missing digits becomes 0.
    l.rows = std::max(0, leadingDigits(QStringView(s).first(x)));
    l.columns = std::max(0, leadingDigits(QStringView(s).mid(x + 1, y < 0 ? -1 : y - x - 1)));
    const QChar styleChar = y >= 0 && y + 1 < s.size() ? s[y + 1] : QChar(u'1');
    l.style = styleChar == u'2' ? 2 : 1;
    // A z at the very end has no character after it, so the full grid stays off.
    if (s.indexOf(u'z', x + 1) >= 0 && !s.endsWith(u'z'))
        l.fullGridChar = s.right(1);
    // A damaged string never makes more than 99 items.
    if (l.columns > kMaxItems)
        l.columns = kMaxItems;
    // The columns are cut first, which keeps this product within an int. 20 rows of 14 columns
    // become 99 / 14 = 7 rows.
    if (l.rows * l.columns > kMaxItems)
        l.rows = l.columns > 0 ? kMaxItems / l.columns : 0;
    return l;
}

int fieldCategory(const QString& fieldName)
{
    // Built at the first call and reused afterwards. Several names may share one category, so the
    // lookup cannot be turned round.
    static const QHash<QString, int> categories = [] {
        const std::pair<int, const char*> table[] = {
            {0, "液位_m"}, {0, "管线长度_m"}, {0, "末次读数_m3"}, {1, "明水高_m"}, {1, "首次读数_m3"},
            {2, "油温_℃"}, {3, "视温度_℃"}, {4, "视密度_g／cm3"}, {5, "含水率％"}, {6, "表载体积_m3"},
            {6, "管线容积_m3"}, {7, "明水体积_m3"}, {8, "标准密度_g／cm3"}, {9, "静压力修正值_m3"}, {10, "VCF"},
            {11, "标准体积_m3"}, {12, "毛油量_t"}, {13, "净油量_t"}, {14, "浮顶"}, {14, "管线内径_m"},
            {14, "压力_kPa"}, {14, "吃水差_m"}, {15, "罐号"}, {15, "管线号"}, {15, "流量计号"}, {15, "表号／舱号"},
            {16, "环境温度_℃"}, {16, "修正系数"}, {17, "毛桶"}, {18, "净桶"}, {19, "15℃密度_g／cm3"}, {20, "★"},
            // The template's 流量计明细 names the column 体积压力系数.
            {21, "体积压力系数cpi"}, {21, "体积压力系数"}, {22, "钢膨系数"}, {23, "桶／吨系数"}, {24, "车船号"},
            {24, "船名"}, {25, "品名"}, {26, "保温"}, {27, "首／末"}, {28, "时间"}, {28, "地点"}, {29, "备注"},
            {30, ""}};
        QHash<QString, int> h;
        for (const auto& [c, name] : table)
            h.insert(QString::fromUtf8(name), c);
        return h;
    }();
    return categories.value(fieldName, -1);
}

int itemEntryWidth(int formatVersion) { return formatVersion > 3 ? 3 : 2; }

ItemBinding decodeListingItems(const QString& s, int itemCount, int formatVersion, const QStringList& columns)
{
    ItemBinding b;
    const int n = std::clamp(itemCount, 0, kMaxItems);
    b.fields = QStringList(n + 1);
    b.spans = QVector<int>(n + 1, 0);
    const int w = itemEntryWidth(formatVersion);
    for (int i = 1; i <= n; ++i) {
        // With width 3, item 3 starts at index 6; "052" there means column 5 with span 2.
        const qsizetype at = qsizetype(i - 1) * w;
        if (at + w > s.size())
            break;   // a short string: the rest stays unnamed
        const int code = twoDigits(QStringView(s).mid(at, 2));
        const bool codeOk = code >= 0 && code < columns.size();
        if (codeOk)
            b.fields[i] = columns[code];
        // A code that names no column loses its span as well; only the two markers may carry one
        // without a field.
        if (w == 3 && (codeOk || s.mid(at, 2) == QLatin1String("**") || s.mid(at, 2) == QLatin1String("=="))) {
            const QChar span = s[at + 2];
            b.spans[i] = span >= u'0' && span <= u'9' ? span.digitValue() : 0;
        }
    }
    return b;
}

QString encodeListingItems(const QStringList& fields, QVector<int>& spans, int itemCount, int formatVersion,
                           const QStringList& columns, const QList<int>& functionItems)
{
    const int n = std::clamp(itemCount, 0, kMaxItems);
    // The caller's vector grows here, so that the loop can index each item up to n.
    if (spans.size() < n + 1)
        spans.resize(n + 1);
    const bool withSpans = formatVersion > 3;
    QString out;
    for (int i = 1; i <= n; ++i) {
        const QString field = i < fields.size() ? fields[i] : QString();
        const int column = field.isEmpty() ? -1 : int(columns.indexOf(field));
        if (column >= 0) {
            // Column 5 with span 2 is written as "052" above format version 3 and as "05" up to
            // it.
            out += twoDigitText(column);
        } else if (field.isEmpty() && functionItems.contains(i) && withSpans) {
            out += QLatin1String("==");
        } else {
            out += QLatin1String("**");
            spans[i] = 0;
        }
        // Only the written digit is limited to 9; a larger value stays in `spans`.
        if (withSpans)
            out += QString::number(std::clamp(spans[i], 0, 9));
    }
    return out;
}

QVector<int> decodeFieldSlots(const QString& s)
{
    QVector<int> slotValues(kFieldCategories, 0);
    for (int j = 0; j < kFieldCategories; ++j) {
        // Past the end of a short string the view is empty, twoDigits gives -1 and the slot
        // becomes 0.
        const int v = twoDigits(QStringView(s).mid(2 * j, 2));
        slotValues[j] = v > kMaxItems ? 0 : std::max(v, 0);
    }
    return slotValues;
}

QString encodeFieldSlots(const QVector<int>& slotValues)
{
    QString out;
    for (int j = 0; j < kFieldCategories; ++j)
        out += twoDigitText(j < slotValues.size() ? slotValues[j] : 0);
    return out;
}

QList<int> functionTableItems(const QString& table)
{
    QList<int> items;
    const QStringList parts = table.split(u'}');
    // The piece after the last closing brace is no complete entry, so the loop stops before it;
    // "{05a}{12b}" gives 5 and 12.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int item = twoDigits(QStringView(parts[i]).mid(1, 2));
        if (parts[i].startsWith(u'{') && item >= 0)
            items << item;
    }
    return items;
}

QString functionTableWithin(const QString& table, int itemCount)
{
    QString out;
    const QStringList parts = table.split(u'}');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int item = twoDigits(QStringView(parts[i]).mid(1, 2));
        // Kept entries get back the brace that split removed; those without a readable item number
        // are dropped.
        if (item >= 0 && item <= itemCount)
            out += parts[i] + u'}';
    }
    return out;
}

float listingFontSize(const QString& sizes, int kind)
{
    const QStringList fields = sizes.split(u'/');
    if (kind < 0 || kind >= fields.size())
        return 10.5f;
    const float v = float(text::parseNumber(fields[kind]).value_or(0.0));
    return v == 0.0f || !std::isfinite(v) ? 10.5f : v;
}

QString paddedFontSizes(const QString& sizes)
{
    // An empty string splits into no fields at all: five slashes.
    if (sizes.isEmpty())
        return QStringLiteral("/////");
    QString s = sizes;
    while (s.split(u'/').size() < 5)
        s += u'/';
    return s;
}

QString fontSizesWith(const QString& sizes, int kind, float v)
{
    // "10/12" is padded to "10/12///", so field 3 exists and can be replaced. A kind outside 0 to
    // 4 replaces nothing, but the text still comes back with five fields.
    QStringList fields = paddedFontSizes(sizes).split(u'/').mid(0, 5);
    if (kind >= 0 && kind < 5)
        fields[kind] = text::singleText(v);
    return fields.join(u'/');
}

} // namespace velk6::entrybar
