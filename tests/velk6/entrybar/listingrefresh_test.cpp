/*
 * Checks how a product finds its memory group, which values get the Null mark, and how a
 * calculation scheme is read back from its two stored strings. Those strings are positional, so
 * the cases count characters. readBackScheme reports short input as a message and still fills the
 * rest, and its functionPart can be handed to withSchemeZeroFunctions to replace scheme 0's share
 * of a longer text.
 */
#include "velk6/entrybar/listingrefresh.h"

#include <gtest/gtest.h>

using namespace velk6::entrybar;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

TEST(ListingRefresh, MemoryGroupOfAProduct)
{
    // A tip holds names parted by the full-width comma, and one name contained in the product is
    // enough: 93#车用汽油 contains 汽油, so group 2.
    const QStringList tips{u("原油"), u("柴油，轻柴油"), u("汽油，93#"), u("A组"), u("全部")};
    struct Case {
        const char* product;
        QStringList tips;
        int group;
    } cases[] = {
        {"93#车用汽油", tips, 2},
        {"轻柴油", tips, 1},
        {"航煤", tips, 4},                                       // only the "全部" group
        {"航煤", {u("原油"), u("柴油"), u("汽油"), u("A组"), u("B组")}, 0},
        {"航煤", {u("原油"), u("柴油，"), u("汽油"), u("A组"), u("全部")}, 1},   // an empty entry matches any product
    };
    for (const Case& c : cases)
        EXPECT_EQ(memoryGroupOf(u(c.product), c.tips), c.group) << c.product;
}

TEST(ListingRefresh, NullMark)
{
    EXPECT_TRUE(nullMarked(u("结束时间"), QVariant(), QString()));
    EXPECT_TRUE(nullMarked(u("罐号"), QStringLiteral("a\nb"), QStringLiteral("a\nb")));
    EXPECT_FALSE(nullMarked(u("罐号"), QStringLiteral(""), QString()));   // empty is not Null
    // 备注 is exempt: the same null value and text that mark 结束时间 leave it unmarked.
    EXPECT_FALSE(nullMarked(u("备注"), QVariant(), QString()));
    EXPECT_EQ(markedCaption(u(" 时间"), true), u("  时间  "));
}

TEST(ListingRefresh, SchemeReadBackFromShortAndCurrentCopies)
{
    // A 30-character opt and a 62-character IO.
    const QString opt = QStringLiteral("1010101010101010101010") + QStringLiteral("12345") + QStringLiteral("xyz");
    // 14 input flags, then the decimals. The full IO has 65 characters, so 62 leave 3 missing; the
    // full opt has 50, so 30 leave 20.
    const QString io = QStringLiteral("10100000000001") + QString(48, u'2');
    const SchemeReadBack r = readBackScheme(opt, io, 5);
    EXPECT_EQ(r.optMessage, u("计算方案(OPT)缺少20项，缺少部分将默认为“0”。"));
    EXPECT_EQ(r.ioMessage, u("IO记载缺少3项，缺少部分将默认为“0”。"));
    EXPECT_EQ(*r.methods[1], true);
    EXPECT_EQ(*r.methods[2], false);
    EXPECT_EQ(r.digits, u("12345"));
    EXPECT_TRUE(r.functionPart.isEmpty());
    EXPECT_FALSE(r.functions.has_value());
    EXPECT_TRUE(r.inputs[0] && !r.inputs[1] && r.inputs[2] && r.inputs[13]);
    EXPECT_EQ(r.decimals, QString(48, u'2'));

    // Format 2: digits 7 .. 18 are rows 9 .. 20; rows 7 and 8 stay.
    const SchemeReadBack old = readBackScheme(QStringLiteral("111111000000111111") + QStringLiteral("x"), QString(), 2);
    // From digit 7 on, digit n belongs to row n + 2: digit 13 is 1, so row 15 is true.
    EXPECT_FALSE(old.methods[7].has_value());
    EXPECT_EQ(*old.methods[9], false);
    EXPECT_EQ(*old.methods[15], true);
    EXPECT_TRUE(old.ioEmpty);

    // The function part: unescaped pieces; scheme 0's part replaced.
    const QString f = QStringLiteral("a") + QChar(7) + QStringLiteral("b") + QChar(4) + QChar(5) + QStringLiteral("c");
    // The function part starts after 50 fixed characters. Character 4 parts the pieces, 7 stands
    // for a comma and 5 for an apostrophe.
    const SchemeReadBack withF = readBackScheme(QString(50, u'0') + f, QString(), 5);
    EXPECT_EQ(*withF.functions, QStringList({QStringLiteral("a,b"), QStringLiteral("'c")}));
    EXPECT_EQ(withSchemeZeroFunctions(QStringLiteral("old") + QChar(3) + QStringLiteral("s1"), withF.functionPart),
              f + QChar(3) + QStringLiteral("s1"));
    EXPECT_EQ(withSchemeZeroDigits(QStringLiteral("a...b...c...d...e..."), QStringLiteral("12345")),
              QStringLiteral("1...2...3...4...5..."));
    EXPECT_EQ(withSchemeZeroDigits(QStringLiteral("a..."), QStringLiteral("12345")), QStringLiteral("1..."));
}

} // namespace
