// The administrator table: its text form, the code rules, scrambling and
// the renewal of the key.
#include "docwarden/admintable.h"

#include "platform/text/vberror.h"

#include <gtest/gtest.h>

namespace {

using docwarden::AdminTable;

// Splits the text form into 53 fields: the key in field 0, the codes of A to Z in 1 to 26 and
// their names in 27 to 52. A whole table therefore has 52 separators, even when most fields are
// empty.
const QChar sep(4);

TEST(AdminTable, DefaultTableHoldsAdministratorWithTheDefaultCodeInPlain)
{
    const AdminTable t = AdminTable::defaults();
    ASSERT_EQ(t.administrators().size(), 1);
    EXPECT_EQ(t.administrators()[0].letter, QLatin1Char('A'));
    EXPECT_EQ(t.administrators()[0].name, QStringLiteral("Administrator"));
    // With key 0 the scrambling changes nothing, so field 1 shows the code as typed.
    EXPECT_EQ(t.field(0), QStringLiteral("0"));
    EXPECT_EQ(t.field(1), QStringLiteral("73920561"));
    EXPECT_TRUE(t.verify(QLatin1Char('A'), QStringLiteral("73920561")));
    EXPECT_FALSE(t.verify(QLatin1Char('A'), QStringLiteral("73920562")));
    EXPECT_EQ(t.toText().count(sep), 52);
}

TEST(AdminTable, TextOfAnyLengthBecomesFiftyThreeFields)
{
    struct Case {
        QString text;
        int administrators;
    };
    QStringList full(53);
    full[0] = QStringLiteral("5");
    // Only names are filled in here, with no codes. Field 27 is A's name and 30 is D's (26 plus
    // the letter's place), and a name alone makes an administrator.
    full[27] = QStringLiteral("甲");
    full[30] = QStringLiteral("丁");
    const QString exact = full.join(sep);
    // Short text is padded with empty fields. The second case gives A a code but no name, so it
    // still counts 0 administrators.
    for (const Case& c : {Case {QString(), 0}, Case {QStringLiteral("0") + sep + QStringLiteral("1"), 0}, Case {exact, 2},
                          Case {exact + sep + QStringLiteral("多余") + sep + QStringLiteral("x"), 2}}) {
        const AdminTable t = AdminTable::fromText(c.text);
        EXPECT_EQ(t.administrators().size(), c.administrators) << c.text.toStdString();
        EXPECT_EQ(t.toText().count(sep), 52);
    }
    // Read and written back unchanged; extra fields are dropped.
    EXPECT_EQ(AdminTable::fromText(exact).toText(), exact);
    EXPECT_EQ(AdminTable::fromText(exact + sep + QStringLiteral("多余")).toText(), exact);
    const auto listed = AdminTable::fromText(exact).administrators();
    EXPECT_EQ(listed[0].letter, QLatin1Char('A'));
    // The list runs in letter order and skips unused letters, so an index into it is not a
    // letter's place: D is at 1, not 3.
    EXPECT_EQ(listed[1].letter, QLatin1Char('D'));
}

TEST(AdminTable, CodeRules)
{
    struct Case {
        const char* typed;
        std::optional<qint32> kept;
    };
    // The rule is on the rounded value, not the typed length: "01234567" has eight characters but
    // is only 1234567, while "12345678.5" passes. Halves round to the even neighbour, hence
    // 12345678 but 12345680 for 12345679.5.
    for (const Case& c : {Case {"12345678", 12345678}, Case {"99999999", 99999999}, Case {"10000000", 10000000},
                          Case {"1234567", std::nullopt}, Case {"123456789", std::nullopt}, Case {"01234567", std::nullopt},
                          Case {"abcdefgh", std::nullopt}, Case {"", std::nullopt}, Case {"1234567a", std::nullopt},
                          Case {"12345678.5", 12345678}, Case {"12345679.5", 12345680}})
        EXPECT_EQ(docwarden::acceptedCode(QString::fromUtf8(c.typed)), c.kept) << c.typed;
    // A name holding the separator would split into two fields and shift those after it; an empty
    // one would mean that the letter has no administrator.
    for (const char* bad : {"", "甲\x04乙", "\t", "名\n"})
        EXPECT_FALSE(docwarden::acceptableName(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(docwarden::acceptableName(QStringLiteral("张三")));
}

TEST(AdminTable, ClockKeyIsAtMostEightDigitsOfTheTime)
{
    // The expected values fit seconds, minutes and hours written without padding, repeated and cut
    // to eight digits: 9, 7, 14 gives 9714, then 97149714; 595923 repeated is cut to 59592359.
    EXPECT_EQ(docwarden::clockKey(QTime(14, 7, 9)), 97149714);
    EXPECT_EQ(docwarden::clockKey(QTime(0, 0, 0)), 0);
    EXPECT_EQ(docwarden::clockKey(QTime(23, 59, 59)), 59592359);
    // A step of 16 min 37 s varies hours, minutes and seconds together.
    for (int s = 0; s < 86400; s += 997)
        EXPECT_LT(docwarden::clockKey(QTime(0, 0).addSecs(s)), 100000000);
}

TEST(AdminTable, ChangingOneCodeKeepsEveryOtherAndScramblesAll)
{
    AdminTable t = AdminTable::defaults();
    t.create(QLatin1Char('B'), QStringLiteral("乙"));
    t.create(QLatin1Char('Z'), QStringLiteral("末"));
    t.changeCode(QLatin1Char('B'), 55555555, QStringLiteral("乙二"), docwarden::clockKey(QTime(14, 7, 9)));
    EXPECT_EQ(t.field(0), QStringLiteral("97149714"));
    // Code fields of letters without an administrator are filled too.
    for (int i = 1; i <= 26; ++i)
        EXPECT_FALSE(t.field(i).isEmpty()) << i;
    EXPECT_TRUE(t.verify(QLatin1Char('A'), QStringLiteral("73920561")));
    EXPECT_TRUE(t.verify(QLatin1Char('Z'), QStringLiteral("73920561")));
    EXPECT_TRUE(t.verify(QLatin1Char('B'), QStringLiteral("55555555")));
    EXPECT_FALSE(t.verify(QLatin1Char('B'), QStringLiteral("73920561")));
    EXPECT_EQ(t.name(QLatin1Char('B')), QStringLiteral("乙二"));

    // A second change with another key, read back through the text form.
    AdminTable again = AdminTable::fromText(t.toText());
    // The new key is 13091309. Every stored code has to be taken out of the old key from field 0
    // and put under the new one, or B and Z would no longer verify.
    again.changeCode(QLatin1Char('A'), 12345678, QStringLiteral("甲"), docwarden::clockKey(QTime(9, 30, 1)));
    EXPECT_TRUE(again.verify(QLatin1Char('A'), QStringLiteral("12345678")));
    EXPECT_TRUE(again.verify(QLatin1Char('B'), QStringLiteral("55555555")));
    EXPECT_TRUE(again.verify(QLatin1Char('Z'), QStringLiteral("73920561")));
}

TEST(AdminTable, ShortStoredCodeStillVerifies)
{
    // Key and code share their high bits: the stored value has few digits.
    AdminTable t = AdminTable::defaults();
    t.changeCode(QLatin1Char('A'), 12345678, QStringLiteral("甲"), 12345670);
    // 12345678 xor 12345670 is 8. The eight-digit rule holds for typed codes only, so a stored
    // value must not be refused for its length.
    EXPECT_EQ(t.field(1), QStringLiteral("8"));
    EXPECT_TRUE(t.verify(QLatin1Char('A'), QStringLiteral("12345678")));
}

TEST(AdminTable, RecreatedLetterGetsTheDefaultCode)
{
    AdminTable t = AdminTable::defaults();
    t.create(QLatin1Char('C'), QStringLiteral("丙"));
    t.changeCode(QLatin1Char('C'), 87654321, QStringLiteral("丙"), 4242);
    t.remove(QLatin1Char('C'));
    EXPECT_FALSE(t.exists(QLatin1Char('C')));
    EXPECT_FALSE(t.field(3).isEmpty()) << "the code field keeps its value";
    // Field 3 still holds the scrambled 87654321, so create has to overwrite it, and with a value
    // that fits the key now in field 0, which changeCode set to 4242.
    t.create(QLatin1Char('C'), QStringLiteral("新丙"));
    EXPECT_TRUE(t.verify(QLatin1Char('C'), QStringLiteral("73920561")));
}

TEST(AdminTable, FieldBeyondALongOverflows)
{
    // The value is above 2147483647, the largest 32-bit Long. Reading the text accepts it; the
    // error comes only when the field is taken as a number.
    AdminTable t = AdminTable::fromText(QStringLiteral("99999999999"));
    EXPECT_THROW((void)t.number(0), text::VbError);
}

} // namespace
