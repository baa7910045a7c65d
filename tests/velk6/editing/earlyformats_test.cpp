// Letter codes of pasted batches and early-format rows rebuilt for the
// current record tables.
#include "velk6/editing/batchpaste.h"

#include <gtest/gtest.h>

using namespace editing;

// Checks the functions that turn pasted batches into rows of the current tables. letterCode
// numbers the source batches, while movementWord and markRemainder each take one part out of an
// old ★ text. pastedRow puts such parts at the positions the target table has for them and shifts
// the old fields to make room. The functions are called directly, with no document or database
// behind them.
TEST(BatchCodes, ThreeCapitalLettersCountTheSourceBatches)
{
    // The code is a three-digit number in base 26 with A as zero: 675 is 25 * 26 + 25, so AZZ, and
    // 676 is 26 * 26, so BAA. 17575 is the last value that fits three letters.
    const std::pair<int, const char*> cases[] = {{0, "AAA"},   {25, "AAZ"},   {26, "ABA"},
                                                 {675, "AZZ"}, {676, "BAA"},  {17575, "ZZZ"}};
    for (const auto& [i, code] : cases)
        EXPECT_EQ(letterCode(i), QString::fromLatin1(code)) << i;
}

TEST(EarlyFormats, TheMovementComesFromTheWordHoldingTheFirstStore)
{
    // Text around the store word does not matter, so x入库 still gives 收, but a bare 库 names no
    // movement and gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"入库", "收"},           {"出库", "发"},          {"库存", "存"},     {"x入库", "收"},
        {"入库第1票", "收"},      {"盘点库存第8票", "存"}, {"新 出库 保温", "发"}, {"作废", ""},
        {"", ""},                 {"库", ""},
    };
    for (const auto& [mark, word] : cases)
        EXPECT_EQ(movementWord(QString::fromUtf8(mark)), QString::fromUtf8(word)) << mark;
}

TEST(EarlyFormats, TheMarkRemainderDropsTheOldMarkWords)
{
    // From 首次入库保温第2票 the words 入库, 保温 and 第2票 go and 首次 stays. ★ and 新 go as well, and no outer
    // blanks are left.
    const std::pair<const char*, const char*> cases[] = {
        {"首次入库保温第2票", "首次"}, {"盘点库存第8票", "盘点"}, {"作废", ""}, {" ★ 新 末次 ", "末次"}, {"", ""},
    };
    for (const auto& [mark, rest] : cases)
        EXPECT_EQ(markRemainder(QString::fromUtf8(mark)), QString::fromUtf8(rest)) << mark;
}

TEST(EarlyFormats, RowsFitTheCurrentTablesPositions)
{
    // Each filler value names its old index, so a value found at another position shows how far it
    // was shifted.
    auto source = [](int columns, const QString& mark) {
        QVariantList r {QStringLiteral("OLD"), mark};
        for (int i = 2; i < columns; ++i)
            r << QStringLiteral("s%1").arg(i);
        return r;
    };
    // 汇总: same count, movement at 8, source 8 dropped
    QVariantList sum = pastedRow(QStringLiteral("汇总"), source(44, QStringLiteral("入库")), QStringLiteral("K"), 4);
    // The movement takes the place of s8, so the count stays 44 and s9 keeps its index.
    ASSERT_EQ(sum.size(), 44);
    EXPECT_EQ(sum[0], "K");
    EXPECT_EQ(sum[1], "入库");
    EXPECT_EQ(sum[7], "s7");
    EXPECT_EQ(sum[8], "收");
    EXPECT_EQ(sum[9], "s9");
    // 罐明细: two more, remainder at 7, insulation at 8, source 7 at 9
    QVariantList tank = pastedRow(QStringLiteral("罐明细"), source(35, QStringLiteral("首次入库保温第2票")),
                                  QStringLiteral("K-1234"), 4);
    // 35 fields become 37: the two new ones stand at 7 and 8, and the old fields from s7 on move
    // up by two.
    ASSERT_EQ(tank.size(), 37);
    EXPECT_EQ(tank[6], "s6");
    EXPECT_EQ(tank[7], "首次");
    EXPECT_EQ(tank[8], "有");
    EXPECT_EQ(tank[9], "s7");
    // 流量计明细: one more, no insulation
    QVariantList meter = pastedRow(QStringLiteral("流量计明细"), source(34, QStringLiteral("首次保温")), QStringLiteral("K"), 4);
    // The mark contains 保温, yet this table gets only the remainder, so s7 moves by one place and
    // not by two.
    ASSERT_EQ(meter.size(), 35);
    EXPECT_EQ(meter[7], "首次");
    EXPECT_EQ(meter[8], "s7");
    // A Null ★: written empty, remainder empty, insulation 无
    QVariantList nullMark = source(36, QString());
    // An invalid QVariant stands for a database Null, which the string that source() puts here
    // would not.
    nullMark[1] = QVariant();
    const QVariantList empty = pastedRow(QStringLiteral("车船明细"), nullMark, QStringLiteral("K"), 4);
    EXPECT_EQ(empty[1], "");
    EXPECT_EQ(empty[7], "");
    EXPECT_EQ(empty[8], "无");
    // A current-format row: the key alone changes, Null stays Null
    QVariantList current = pastedRow(QStringLiteral("罐明细"), QVariantList {"OLD", "a'b", QVariant()}, "K", 5);
    // With 5 as the last argument nothing is inserted or padded: three fields go in and three come
    // out, the quote in a'b untouched.
    EXPECT_EQ(current, (QVariantList {"K", "a'b", QVariant()}));
}
