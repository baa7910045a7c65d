#include "gaugetab/tankpack.h"

#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <QList>
#include <cmath>
#include <limits>
#include <new>

namespace gaugetab {
namespace {

const QString kItemTitle = QStringLiteral("压缩");
const QString kPackTitle = QStringLiteral("数据压缩");
const QString kReadFailed = QStringLiteral("读取文本失败！");

QString itemHead(int k)
{
    return QStringLiteral("发现文本中第") + QString::number(k) + QStringLiteral("个数据");
}

PackResult refuse(PackRefusal refusal, int item, QString text, const QString& title, bool plainBox)
{
    PackResult r;
    r.refusal = refusal;
    r.item = item;
    r.message = PackMessage{std::move(text), title, 16, plainBox};
    return r;
}

PackResult refuseItem(PackRefusal refusal, int k, const QString& s)
{
    QString text = itemHead(k);
    switch (refusal) {
    case PackRefusal::EmptyItem:
        text += QStringLiteral("是空字符串，") + kReadFailed;
        break;
    case PackRefusal::EndMark:
        text += QStringLiteral("是结束符 -1，") + kReadFailed;
        break;
    case PackRefusal::BadNumber:
        text += QStringLiteral("是错误的数据：") + s + QLatin1Char('\n') + kReadFailed;
        break;
    case PackRefusal::StepTooLarge:
        text += QStringLiteral("（") + s + QStringLiteral("）与前一个数据相差超过2000000！") + QLatin1Char('\n') + kReadFailed;
        break;
    case PackRefusal::Decreasing:
        text += QStringLiteral("是错误的数据：") + s + QStringLiteral(" ,比前一个数据小！") + QLatin1Char('\n') + kReadFailed;
        break;
    case PackRefusal::FirstTooLarge:
        text += QStringLiteral("（") + s + QStringLiteral("）超过999999，不能作为罐容表的首个容积值！") + QLatin1Char('\n') + kReadFailed;
        break;
    default:
        break;
    }
    return refuse(refusal, k, text, kItemTitle, true);
}

QString runTimeDescription(const std::exception& e)
{
    if (const auto* vb = dynamic_cast<const text::VbError*>(&e))
        return vb->description();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return text::errorDescription(7);
    return QString::fromLocal8Bit(e.what());
}

void appendStep(QString& out, int64_t d)
{
    out += QChar(char16_t(d / 16384));
    out += QChar(char16_t((d / 128) % 128));
    out += QChar(char16_t(d % 128));
}

} // namespace

QString encodePackedTable(const std::vector<int64_t>& values)
{
    if (values.empty() || values.size() > size_t(kMaxPackedValues) || values[0] < 0 || values[0] > kMaxFirstValue)
        return {};
    QString out;
    out.reserve(int(values.size()) * 3);
    const int64_t first = values[0];
    out += QChar(char16_t(first / 10000));
    out += QChar(char16_t((first / 100) % 100));
    out += QChar(char16_t(first % 100));
    for (size_t i = 1; i < values.size(); ++i) {
        const int64_t d = values[i] - values[i - 1];
        if (d < 0 || d > kMaxValueStep)
            return {};
        appendStep(out, d);
    }
    return out;
}

int64_t packedFirstValue(QStringView packed)
{
    const int c1 = packed[0].unicode(), c2 = packed[1].unicode(), c3 = packed[2].unicode();
    if (c1 < 100 && c2 < 100 && c3 < 100)
        return int64_t(c1) * 10000 + c2 * 100 + c3;
    // Each code written with at least two digits, the three joined.
    const auto two = [](int c) { return QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0')); };
    return (two(c1) + two(c2) + two(c3)).toLongLong();
}

std::vector<int64_t> decodePackedTable(QStringView packed)
{
    std::vector<int64_t> values;
    values.reserve(size_t(packed.size() / 3));
    forEachPackedValue(packed, [&](qsizetype, int64_t v) { values.push_back(v); });
    return values;
}

PackResult packTankText(const QString& editorText)
{
    const QList<QStringView> items = editorText.isEmpty()
        ? QList<QStringView>()
        : QStringView(editorText).split(QLatin1Char('\n'));
    const qsizetype n = items.size();
    if (n == 0 || n > kMaxPackedValues)
        return refuse(PackRefusal::Count, 0, QStringLiteral("罐容表数据个数出错(允许1-32766个容积值)！"), kPackTitle, false);

    std::vector<int64_t> values;
    try {
        values.reserve(size_t(n));
        int64_t previous = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const int k = int(i) + 1;
            const QStringView item = items[i];
            QStringView shown = item;
            if (shown.endsWith(QLatin1Char('\r')))
                shown.chop(1);
            const QString s = shown.toString();
            if (item.isEmpty())
                return refuseItem(PackRefusal::EmptyItem, k, s);
            const std::optional<double> number = text::parseNumber(item.trimmed());
            if (number && *number == -1.0)
                return refuseItem(PackRefusal::EndMark, k, s);
            if (!number || std::floor(*number) != *number
                || *number < double(std::numeric_limits<int32_t>::min())
                || *number > double(std::numeric_limits<int32_t>::max()))
                return refuseItem(PackRefusal::BadNumber, k, s);
            const auto value = int64_t(*number);
            if (value - previous > kMaxValueStep)
                return refuseItem(PackRefusal::StepTooLarge, k, s);
            if (value < previous)
                return refuseItem(PackRefusal::Decreasing, k, s);
            if (k == 1 && value > kMaxFirstValue)
                return refuseItem(PackRefusal::FirstTooLarge, k, s);
            values.push_back(value);
            previous = value;
        }
    } catch (const std::exception& e) {
        return refuse(PackRefusal::ReadError, 0,
                      QStringLiteral("读取罐容表文件出错,压缩失败：") + QLatin1Char('\n') + runTimeDescription(e),
                      kPackTitle, false);
    }

    try {
        PackResult r;
        r.packed = encodePackedTable(values);
        return r;
    } catch (const std::exception& e) {
        return refuse(PackRefusal::PackError, 0,
                      QStringLiteral("罐容表压缩出错：") + QLatin1Char('\n') + runTimeDescription(e),
                      kItemTitle, false);
    }
}

QString unpackTankTable(const QString& vb1, bool isComplete)
{
    if (!isComplete) {
        QString out = vb1;
        out.replace(QChar(4), QStringLiteral("\r\n"));
        return out;
    }
    const std::vector<int64_t> values = decodePackedTable(vb1);
    QString out;
    out.reserve(int(values.size()) * 9);
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += QStringLiteral("\r\n");
        out += QString::number(values[i]);
    }
    return out;
}

} // namespace gaugetab
