#include "platform/text/gbk.h"
#include "platform/text/vberror.h"

#include <gtest/gtest.h>

#include "texttest.h"

using namespace text;

namespace {
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }
}

TEST(GbkTest, DecodesAsCodePage936)
{
    const struct { const char* bytes; const char16_t* text; } cases[] = {
        {"414243", u"ABC"},
        {"d6d0cec4", u"中文"},
        {"80", u"\u20ac"},            // euro sign in the single-byte range
        {"a1a4", u"\u00b7"},          // middle dot as Windows has it
        {"a1aa", u"\u2014"},
        {"a3a4", u"\uffe5"},
        {"8140", u"\u4e02"},          // GBK extension beyond GB2312
        {"aaa1", u"\ue000"},          // user-defined areas go to the private use area
        {"f8a1", u"\ue234"},
        {"a140", u"\ue4c6"},
        {"a2ab", u"\ue766"},          // so are the pairs GBK leaves unassigned
        {"a6d9", u"\ue78d"},
        {"fe50", u"\ue815"},
        {"0d0a", u"\r\n"},
    };
    for (const auto& c : cases) {
        const GbkDecoded d = decodeGbk(hex(c.bytes));
        EXPECT_EQ(d.text, QString::fromUtf16(c.text)) << c.bytes;
        EXPECT_EQ(d.badSequences, 0) << c.bytes;
    }
}

TEST(GbkTest, BadBytesAreReplacedAndCounted)
{
    const struct { const char* bytes; const char16_t* text; int bad; qsizetype first; } cases[] = {
        {"41ff42", u"A\ufffdB", 1, 1},           // 0xFF is no character
        {"41d6", u"A\ufffd", 1, 1},              // lead byte at the end
        {"d630", u"\ufffd0", 1, 0},              // lead byte before ASCII keeps the ASCII
        {"d67f", u"\ufffd\u007f", 1, 0},
        {"d6d0ff81", u"中\ufffd\ufffd", 2, 2},
    };
    for (const auto& c : cases) {
        const GbkDecoded d = decodeGbk(hex(c.bytes));
        EXPECT_EQ(d.text, QString::fromUtf16(c.text)) << c.bytes;
        EXPECT_EQ(d.badSequences, c.bad) << c.bytes;
        EXPECT_EQ(d.firstBadOffset, c.first) << c.bytes;
    }
}

TEST(GbkTest, EncodesAndMarksWhatItCannotHold)
{
    int missing = -1;
    EXPECT_EQ(toGbk(u"中文 abc", &missing), hex("d6d0cec420616263"));
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(toGbk(u"€·—￥"), hex("80a1a4a1aaa3a4"));
    // Characters outside GBK, a surrogate pair among them, become one "?" each.
    EXPECT_EQ(toGbk(u"a\u0e01b\U0001F600c", &missing), QByteArray("a?b?c"));
    EXPECT_EQ(missing, 2);
}

TEST(GbkTest, EveryMappedPairRoundTrips)
{
    int pairs = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const char b[2] = {char(lead), char(trail)};
            const GbkDecoded d = decodeGbk(QByteArrayView(b, 2));
            if (d.badSequences)
                continue;
            ++pairs;
            ASSERT_EQ(d.text.size(), 1);
            ASSERT_EQ(toGbk(d.text), QByteArray(b, 2)) << std::hex << lead << trail;
        }
    EXPECT_EQ(pairs, 126 * 190);   // every pair with a valid trail byte is a character
    EXPECT_EQ(decodeGbk(QByteArray(1, '\0')).text, QString(QChar(0)));
}

// The code of one character is what encoding it alone gives, for the whole BMP.
TEST(GbkTest, CodeOfOneCharacterAgreesWithEncoding)
{
    for (uint32_t c = 1; c < 0x10000; ++c) {
        const QChar ch{char16_t(c)};
        int missing = 0;
        const QByteArray b = toGbk(QStringView(&ch, 1), &missing);
        const uint16_t expected = missing ? 0
                                  : b.size() == 1 ? uint8_t(b[0])
                                                  : uint16_t(uint8_t(b[0]) << 8 | uint8_t(b[1]));
        ASSERT_EQ(gbkCode(char16_t(c)), expected) << std::hex << c;
    }
    EXPECT_EQ(gbkCode(u'中'), 0xD6D0);
    EXPECT_EQ(gbkCode(u'€'), 0x80);
    EXPECT_EQ(gbkCode(u'\u0e01'), 0);
}

TEST(GbkTest, LengthInBytes)
{
    EXPECT_EQ(gbkLength(u""), 0);
    EXPECT_EQ(gbkLength(u"abc"), 3);
    EXPECT_EQ(gbkLength(u"油温_℃"), 7);
    EXPECT_EQ(gbkLength(u"一二三四五六七八九十"), 20);
    EXPECT_EQ(gbkLength(u"€"), 1);
    EXPECT_EQ(gbkLength(u"a\U0001F600"), toGbk(u"a\U0001F600").size());
}

TEST(GbkTest, AscAndChr)
{
    EXPECT_EQ(asc(u"A"), 65);
    EXPECT_EQ(asc(u"中国"), -10544);    // 0xD6D0 as a signed 16-bit code
    EXPECT_EQ(asc(u"丂"), 0x8140 - 0x10000);
    EXPECT_EQ(asc(u"€"), 128);
    EXPECT_EQ(asc(u"\u0e01"), 63);     // not in GBK: the code of "?"
    EXPECT_EQ(chr(65), u"A");
    EXPECT_EQ(chr(-10544), u"中");
    EXPECT_EQ(chr(0xD6D0), u"中");
    EXPECT_EQ(chr(0), QString(QChar(0)));
    EXPECT_EQ(chr(28), QString(QChar(28)));
    for (int code : {-10544, 65, 0x8140 - 0x10000})
        EXPECT_EQ(asc(chr(code)), code);
}

TEST(GbkTest, AscAndChrRejectBadArguments)
{
    EXPECT_EQ(vbErrorOf([] { asc(u""); }), 5);
    EXPECT_EQ(vbErrorOf([] { chr(65536); }), 5);
    EXPECT_EQ(vbErrorOf([] { chr(-32769); }), 5);
}
