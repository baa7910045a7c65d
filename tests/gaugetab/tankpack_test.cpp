#include "gaugetab/tankpack.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

using namespace gaugetab;

namespace {

QString editorText(const std::vector<int64_t>& values)
{
    QStringList lines;
    for (int64_t v : values)
        lines << QString::number(v);
    return lines.join(QStringLiteral("\r\n"));
}

std::vector<int> codes(const QString& s)
{
    std::vector<int> out;
    for (QChar c : s)
        out.push_back(c.unicode());
    return out;
}

std::vector<int64_t> increasing(size_t n, int64_t first, int64_t maxStep, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int64_t> step(0, maxStep);
    std::vector<int64_t> v{first};
    while (v.size() < n)
        v.push_back(v.back() + step(rng));
    return v;
}

} // namespace

TEST(TankPack, RoundTripsTablesOfEverySize)
{
    struct Case { size_t n; int64_t first; int64_t maxStep; unsigned seed; };
    const Case cases[] = {
        {1, 0, 0, 1}, {1, 999999, 0, 2}, {3, 1234, 20000, 3},
        {20001, 300, 400, 4},            // 1 mm steps over 20 m
        {32766, 999999, 60000, 5},       // the largest table, totals beyond 32 bits of steps
        {500, 17, 2000000, 6}, {2000, 0, 128, 7}, {5000, 4242, 16384, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const std::vector<int64_t> values = increasing(c.n, c.first, c.maxStep, c.seed);
        const QString text = editorText(values);
        const PackResult r = packTankText(text);
        ASSERT_TRUE(r.ok()) << r.message.text.toStdString();
        EXPECT_EQ(r.packed.size(), qsizetype(3 * c.n));
        for (QChar ch : r.packed)
            ASSERT_LT(ch.unicode(), 128);
        EXPECT_EQ(decodePackedTable(r.packed), values);
        EXPECT_EQ(unpackTankTable(r.packed, true), text);
        EXPECT_EQ(encodePackedTable(values), r.packed);
    }
}

TEST(TankPack, CharacterCodesOfTheFormat)
{
    EXPECT_EQ(codes(packTankText(QStringLiteral("1234\r\n1300\r\n20000")).packed),
              (std::vector<int>{0, 12, 34, 0, 0, 66, 1, 18, 12}));
    EXPECT_EQ(codes(packTankText(QStringLiteral("0")).packed), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(unpackTankTable(QString(3, QChar(0)), true), QStringLiteral("0"));
    // A step of exactly 2000000 is allowed; a step of 0 too.
    EXPECT_EQ(codes(packTankText(QStringLiteral("0\r\n2000000\r\n2000000")).packed),
              (std::vector<int>{0, 0, 0, 122, 9, 0, 0, 0, 0}));
    // Spaces around a number; the CR that ends each line is white space.
    EXPECT_EQ(decodePackedTable(packTankText(QStringLiteral(" 12 \r\n 13")).packed),
              (std::vector<int64_t>{12, 13}));
}

TEST(TankPack, RefusesBadTextsWithTheirMessages)
{
    const QString manyLines = editorText(std::vector<int64_t>(32767, 5));
    struct Case {
        QString text;
        PackRefusal refusal;
        int item;
        QString message;
        bool plainBox;
    };
    const QString read = QStringLiteral("读取文本失败！");
    const Case cases[] = {
        {QString(), PackRefusal::Count, 0, QStringLiteral("罐容表数据个数出错(允许1-32766个容积值)！"), false},
        {manyLines, PackRefusal::Count, 0, QStringLiteral("罐容表数据个数出错(允许1-32766个容积值)！"), false},
        {QStringLiteral("1\r\n2\r\n"), PackRefusal::EmptyItem, 3,
         QStringLiteral("发现文本中第3个数据是空字符串，读取文本失败！"), true},
        {QStringLiteral("1\r\n\r\n2"), PackRefusal::BadNumber, 2,
         QStringLiteral("发现文本中第2个数据是错误的数据：\n") + read, true},
        {QStringLiteral("5\r\n -1 "), PackRefusal::EndMark, 2,
         QStringLiteral("发现文本中第2个数据是结束符 -1，读取文本失败！"), true},
        {QStringLiteral("100\r\n99"), PackRefusal::Decreasing, 2,
         QStringLiteral("发现文本中第2个数据是错误的数据：99 ,比前一个数据小！\n") + read, true},
        {QStringLiteral("-5"), PackRefusal::Decreasing, 1,
         QStringLiteral("发现文本中第1个数据是错误的数据：-5 ,比前一个数据小！\n") + read, true},
        {QStringLiteral("2000001"), PackRefusal::StepTooLarge, 1,
         QStringLiteral("发现文本中第1个数据（2000001）与前一个数据相差超过2000000！\n") + read, true},
        {QStringLiteral("0\r\n2000001"), PackRefusal::StepTooLarge, 2,
         QStringLiteral("发现文本中第2个数据（2000001）与前一个数据相差超过2000000！\n") + read, true},
        {QStringLiteral("10\r\n12.5"), PackRefusal::BadNumber, 2,
         QStringLiteral("发现文本中第2个数据是错误的数据：12.5\n") + read, true},
        {QStringLiteral("abc"), PackRefusal::BadNumber, 1,
         QStringLiteral("发现文本中第1个数据是错误的数据：abc\n") + read, true},
        {QStringLiteral("3000000000"), PackRefusal::BadNumber, 1,
         QStringLiteral("发现文本中第1个数据是错误的数据：3000000000\n") + read, true},
        {QStringLiteral("1000000\r\n1000001"), PackRefusal::FirstTooLarge, 1,
         QStringLiteral("发现文本中第1个数据（1000000）超过999999，不能作为罐容表的首个容积值！\n") + read, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const PackResult r = packTankText(c.text);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.packed.isEmpty());
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_EQ(r.item, c.item);
        EXPECT_EQ(r.message.text, c.message);
        EXPECT_EQ(r.message.plainBox, c.plainBox);
        EXPECT_EQ(r.message.style, 16);
        EXPECT_EQ(r.message.title, c.plainBox ? QStringLiteral("压缩") : QStringLiteral("数据压缩"));
    }
}

TEST(TankPack, UnpacksSummaryAndDamagedTexts)
{
    EXPECT_EQ(unpackTankTable(QStringLiteral("0,0") + QChar(4) + QStringLiteral("100,5230"), false),
              QStringLiteral("0,0\r\n100,5230"));
    // An incomplete last group is dropped: what can be read is given.
    const QString packed = packTankText(QStringLiteral("7\r\n9")).packed;
    EXPECT_EQ(unpackTankTable(packed + QChar(1), true), QStringLiteral("7\r\n9"));
    EXPECT_EQ(unpackTankTable(packed.left(4), true), QStringLiteral("7"));
    EXPECT_EQ(unpackTankTable(QString(), true), QString());
}
