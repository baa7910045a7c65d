/*
 * Converts the grid's look and layout between stored text and typed values, and builds or takes
 * apart texts shown to the user. The appearance and layout parsers read their fields through
 * number() and truth(), which answer nullopt for a field that does not read, so a bad field costs
 * only itself. expandRowList is stricter and refuses the whole list for one bad element. The
 * writers use the separators the parsers split on, so each pair has to change together.
 */
#include "velk6/tablewindow/viewtexts.h"

#include "platform/text/vbconv.h"

#include <algorithm>
#include <cmath>

namespace tablewindow {

namespace {
std::optional<double> number(const QString& s)
{
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<bool> truth(const QString& s)
{
    const QString t = s.trimmed();
    // Only the two words count, in either case: "1" or "-1" gives nullopt, not true.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}
} // namespace

GridAppearance parseAppearance(const QString& text)
{
    GridAppearance a;
    if (text.isEmpty())
        return a;
    const QStringList f = text.split(QStringLiteral("//"));
    // An index past the end yields an empty text, which number() and truth() turn into nullopt, so
    // a shortened string needs no length check of its own.
    auto field = [&](int i) { return i < f.size() ? f[i] : QString(); };
    auto colour = [&](int i) -> std::optional<int> {
        const auto v = number(field(i));
        // The range is tested before the cast, because converting a double that does not fit is
        // undefined. Fractions are refused, not rounded: "255.5" leaves the colour unset.
        if (!v || *v != std::floor(*v) || *v < -2147483648.0 || *v > 2147483647.0)
            return std::nullopt;
        return int(qint64(*v));
    };
    a.foreColour = colour(0);
    a.backColour = colour(1);
    if (const auto size = number(field(2)); size && *size > 0 && *size <= 400)
        a.fontSize = size;
    // A blank name counts as missing; any other is kept with its blanks as stored.
    if (f.size() > 3 && !field(3).trimmed().isEmpty())
        a.fontName = field(3);
    a.bold = truth(field(4));
    a.italic = truth(field(5));
    a.underline = truth(field(6));
    a.strikeOut = truth(field(7));
    return a;
}

QString numberText(double v)
{
    // The bound keeps the cast to qint64 in range. An infinity equals its own floor but fails the
    // bound, so it takes the second format.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

QString appearanceText(int fore, int back, double size, const QString& name, bool bold, bool italic, bool underline,
                       bool strikeOut)
{
    auto tf = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    return QStringList {QString::number(fore), QString::number(back), numberText(size), name, tf(bold), tf(italic),
                        tf(underline), tf(strikeOut)}
        .join(QStringLiteral("//"));
}

QList<SplitLayout> parseLayout(const QString& text)
{
    QList<SplitLayout> out;
    if (text.trimmed().isEmpty())
        return out;
    for (const QString& entry : text.split(u'|')) {
        const QStringList f = entry.split(u'/');
        SplitLayout s;
        s.size = number(f.value(0));
        // The limits keep the cast to int in range; a column that is negative, fractional or too
        // large stays unset while the rest of the entry is still used.
        if (const auto left = number(f.value(1)); left && *left >= 0 && *left == std::floor(*left) && *left < 1e6)
            s.leftCol = int(*left);
        // Widths start at field 3, since the double slash leaves field 2 empty: "600/2//1200/x"
        // gives size 600, left column 2 and the widths 1200 and nullopt. A bad width still takes
        // its place, so those after it keep their column numbers.
        for (int j = 3; j < f.size(); ++j) {
            const auto w = number(f[j]);
            s.widths << (w && *w >= 0 && *w < 1e7 ? w : std::nullopt);
        }
        out << s;
    }
    return out;
}

QString layoutText(const QList<SplitState>& splits)
{
    QStringList entries;
    for (const SplitState& s : splits) {
        // This closing slash and the one before the first width form the empty field parseLayout
        // skips: size 1, column 0 and widths 1200 and 1387.5 give "1/0//1200/1387.5".
        QString e = numberText(s.size) + u'/' + QString::number(s.leftCol) + u'/';
        for (double w : s.widths)
            e += u'/' + numberText(w);
        entries << e;
    }
    return entries.join(u'|');
}

QString batchSummaryLine(const QString& label, const std::optional<QMap<QString, QString>>& summary, bool detail)
{
    const QChar lf(10);
    QString t = label + lf;
    if (!summary)
        return t + QStringLiteral("无汇总记录！");
    auto v = [&](const char16_t* name) { return summary->value(QString::fromUtf16(name)); };
    // An empty value drops its label and line feed too, so no bare label is shown.
    auto part = [&](const QString& prefix, const QString& value, const QString& suffix = {}) {
        return value.isEmpty() ? QString() : prefix + value + suffix;
    };
    t += part(QStringLiteral(" 动向:"), v(u"动向"));
    t += part(lf + (detail ? QStringLiteral(" 开始") : QStringLiteral(" 开始:")), v(u"开始时间"));
    t += part(lf + (detail ? QStringLiteral(" 结束") : QStringLiteral(" 结束:")), v(u"结束时间"));
    // shipNameOf searches for this label and the next, leading blank and colon included; a change
    // of wording must be made there as well.
    t += part(lf + QStringLiteral(" 船名:"), v(u"船名"));
    t += part(lf + QStringLiteral(" 品名:"), v(u"品名"));
    t += part(lf + QStringLiteral(" 货主:"), v(u"货主"));
    t += part(lf + QStringLiteral(" 地点:"), v(u"地点"));
    t += part(lf + QStringLiteral(" 合计:"), v(u"合计净量_t"), QStringLiteral("t"));
    return t;
}

QString shipNameOf(const QString& batch)
{
    const int from = batch.indexOf(QStringLiteral(" 船名:"));
    if (from < 0)
        return {};
    // 4 is the length of the label: a blank, two characters and the colon.
    const int start = from + 4;
    const int to = batch.indexOf(QStringLiteral(" 品名:"), start);
    QString name = batch.mid(start, to < 0 ? -1 : to - start);
    name.remove(QChar(10)).remove(QChar(13));
    return name.trimmed();
}

QString recordCountWarning(qint64 records, const QString& tableText)
{
    // The limits are tested from the highest down, so the gravest text wins. 4998 records count as
    // 5000 and give no warning; 4999 count as 5001 and do.
    const qint64 n = records + 2;
    if (n > 30000)
        return QStringLiteral("严重警告！！！当前表记录数量超过3万个，有可能出错！！！");
    if (n > 20000)
        return QStringLiteral("警告！当前表记录数量超过2万个，强烈建议不要再增加。若超过3万个，有可能出错！！！");
    const QString tail = QStringLiteral("如果文档大小超过50M会影响速度，建议不要再增加。单表最大容量为32766个记录。");
    if (n > 10000)
        return tableText + QStringLiteral("记录数量超过1万个，") + tail;
    if (n > 5000)
        return tableText + QStringLiteral("记录数量超过5千个，") + tail;
    return {};
}

std::optional<QList<qint64>> expandRowList(const QString& listIn, qint64 maxRow)
{
    QString list = listIn;
    list.replace(QStringLiteral("，"), QStringLiteral(","));
    list.remove(u' ');
    QList<qint64> rows;
    for (const QString& element : list.split(u',')) {
        const int dash = element.indexOf(u'-');
        if (dash >= 0) {
            // Ends that are no number count as 0, as Val reads them; an end
            // beyond the range of a number is no row number at all.
            const auto from = text::valInRange(element.left(dash));
            const auto to = text::valInRange(element.mid(dash + 1));
            if (!from || !to)
                return std::nullopt;
            // Clamped so that the cast is defined and a + 1 below cannot overflow.
            const qint64 a = qint64(std::clamp(*from, -1e15, 1e15));
            const qint64 b = qint64(std::clamp(*to, -1e15, 1e15));
            // The start is kept even beyond maxRow. With maxRow 10, "8-999999999" gives 8, 9, 10;
            // "12-20" gives only 12; for "5-3" last is 3, so the loop adds nothing to 5.
            const qint64 last = std::min(b, std::max(maxRow, a));
            rows << a;
            for (qint64 r = a + 1; r <= last; ++r)
                rows << r;
            continue;
        }
        bool ok = false;
        // An empty element, as in "1,,2", fails here and voids the list. A single number is not
        // held to maxRow.
        const qint64 r = element.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        rows << r;
    }
    return rows;
}

QString cellTextForEditBox(const QString& stored)
{
    QString t = stored;
    t.replace(QChar(3), QChar(9)).replace(QChar(4), QStringLiteral("\r\n"));
    t.replace(QChar(29), QChar(9)).replace(QChar(28), QStringLiteral("\r\n"));
    return t;
}

// Builds the wording only; asking the question and judging the length are left to the caller.
QString longBatchListQuestion(int rows, int length, const QString& t)
{
    const QChar lf(10);
    return QString::number(rows) + QStringLiteral("个批次的明细查询命令超过") + QString::number(length)
           + QStringLiteral("字符！") + lf + lf + QStringLiteral("查看明细记录时，选定的批次一般不宜超过3500个，否则可能会出错！")
           + lf + QStringLiteral("若需查看") + t + QStringLiteral("表全部记录，请用“所有批次") + t + QStringLiteral("”或右击“") + t
           + QStringLiteral("”工具栏按钮。") + lf + lf + QStringLiteral("一定要这样查看") + QString::number(rows)
           + QStringLiteral("个批次的明细吗？");
}

} // namespace tablewindow
