// The record's scheme copy (opt and IO) and the pipeline list.
#include "velk6/computation/pipelinelist.h"
#include "velk6/computation/recordscheme.h"
#include "platform/text/gbk.h"

#include <gtest/gtest.h>

using namespace computation;

namespace {

// A scheme with a mark in each part that the layouts store, so that a shifted or dropped field
// shows up when it is read back.
RecordScheme sample()
{
    RecordScheme s;
    // Rows 7, 8, 20 and 22 are among those set because the version 2 layout has no place for them.
    for (int row : {1, 4, 7, 8, 10, 20, 21, 22})
        s.methods[std::size_t(row)] = true;
    s.digits = QStringLiteral("31250");
    // The functions text holds control characters, two of them at the end, so trimming or
    // splitting it would be noticed.
    s.functions = QStringLiteral("a") + QChar(7) + QStringLiteral("b") + QChar(4) + QChar(4);
    s.inputs[0] = s.inputs[5] = true;
    s.decimals = QStringLiteral("33111444233345333332233223154553322332233223322332233");
    return s;
}

} // namespace

TEST(RecordScheme, CurrentLayoutReadsBackAsWritten)
{
    const RecordScheme s = sample();
    const QString opt = encodeOpt(s, 5);
    // 22 flags for rows 1 to 22, then the five digits: rows 1, 4, 7, 8, 10, 20, 21 and 22 give
    // 1001001101 000000000 111, followed by 31250.
    EXPECT_EQ(opt.left(27), QStringLiteral("100100110100000000011131250"));
    // The digits field is 28 characters wide, 5 used and 23 blank, which puts the functions at
    // offset 50. Reading back must drop the blanks.
    EXPECT_EQ(opt.mid(27, 23), QString(23, QLatin1Char(' ')));
    EXPECT_EQ(opt.mid(50), s.functions);

    RecordScheme back;
    ASSERT_TRUE(decodeOpt(opt, 5, back));
    EXPECT_EQ(back.methods, s.methods);
    EXPECT_EQ(back.digits, s.digits);
    EXPECT_EQ(back.functions, s.functions);

    const QString io = encodeIo(s);
    // The decimals text makes up 53 of these characters.
    EXPECT_EQ(io.size(), 67);
    ASSERT_TRUE(decodeIo(io, back));
    EXPECT_EQ(back.inputs, s.inputs);
    EXPECT_EQ(back.decimals, s.decimals);
}

TEST(RecordScheme, VersionTwoLayoutReadsBackAsWritten)
{
    const RecordScheme s = sample();
    const QString opt = encodeOpt(s, 2);
    // rows 1..6, 9..19 and 21; rows 7, 8, 20 and 22 are not kept
    EXPECT_EQ(opt.left(18), QStringLiteral("100100010000000001"));
    // With 18 flags instead of 22 everything moves forward by four: the digits start at 18 and the
    // functions at 18 + 28 = 46.
    EXPECT_EQ(opt.mid(18, 5), s.digits);
    EXPECT_EQ(opt.mid(46), s.functions);

    RecordScheme back;
    back.methods[7] = true;   // rows the layout does not hold keep their value
    ASSERT_TRUE(decodeOpt(opt, 2, back));
    EXPECT_TRUE(back.methods[1]);
    EXPECT_TRUE(back.methods[10]);
    EXPECT_TRUE(back.methods[21]);
    EXPECT_TRUE(back.methods[7]);
    EXPECT_FALSE(back.methods[8]);
    EXPECT_FALSE(back.methods[20]);
    EXPECT_EQ(back.digits, s.digits);
    EXPECT_EQ(back.functions, s.functions);

    // Texts too short for their layout are refused through the return value.
    EXPECT_FALSE(decodeOpt(QStringLiteral("1001"), 5, back));
    EXPECT_FALSE(decodeIo(QStringLiteral("101"), back));
}

TEST(RecordScheme, SchemeZeroDigitsOfTheDigitsText)
{
    QString digits = QStringLiteral("31112222000011110000");
    // One digit is taken from each group of four: 3111 2222 0000 1111 0000 gives 3, 2, 0, 1, 0. A
    // text that ends early gives blanks for the groups it lacks.
    EXPECT_EQ(schemeZeroDigits(digits), QStringLiteral("32010"));
    setSchemeZeroDigits(digits, u"45678");
    EXPECT_EQ(schemeZeroDigits(digits), QStringLiteral("45678"));
    EXPECT_EQ(schemeZeroDigits(u"31"), QStringLiteral("3    "));
}

TEST(PipelineList, FindsTheNamedEntryAndSkipsMalformedLines)
{
    const QChar x(1);
    // P10 comes first to catch a match on the beginning of a name, and the first P1 line has too
    // few fields, so the search must go on to the second one.
    const QString file = QStringLiteral("P10") + x + QStringLiteral("5") + x + QStringLiteral("0.1") + x + QStringLiteral("柴油") + x
        + QStringLiteral("\r\nP1") + x + QStringLiteral("broken\r\nP1") + x + QStringLiteral("1200") + x + QStringLiteral("0.3")
        + x + QStringLiteral("柴油") + x + QStringLiteral("保温\r\n\r\n");
    const auto e = findPipeline(text::toGbk(file), QStringLiteral("P1"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->length, QStringLiteral("1200"));
    EXPECT_EQ(e->diameter, QStringLiteral("0.3"));
    EXPECT_TRUE(e->insulated());
    EXPECT_FALSE(findPipeline(text::toGbk(file), QStringLiteral("P2")));
    EXPECT_FALSE(findPipeline(QByteArray(), QStringLiteral("P1")));
}

TEST(PipelineList, NamesThatWouldBreakTheFileAreNotFiled)
{
    // The separator, line ends, comma, quotation mark and an empty name are each refused, since
    // such a name could not be told apart again in the list.
    for (const QString& bad : {QStringLiteral("P,1"), QStringLiteral("P\"1"), QStringLiteral("P") + QChar(1),
                               QStringLiteral("P\r1"), QStringLiteral("P\n1"), QString()})
        EXPECT_FALSE(fileablePipelineName(bad)) << bad.toStdString();
    EXPECT_TRUE(fileablePipelineName(QStringLiteral("东线-2")));

    const QByteArray line = pipelineLine({QStringLiteral("P2"), QStringLiteral("500"), QStringLiteral("0.2"),
                                          QStringLiteral("柴油"), QStringLiteral("无保温")});
    EXPECT_EQ(text::fromGbk(line), QStringLiteral("P2\u0001" "500\u0001" "0.2\u0001柴油\u0001无保温\r\n"));
    // What pipelineLine writes must be found again by findPipeline.
    EXPECT_TRUE(findPipeline(line, QStringLiteral("P2")));
}
