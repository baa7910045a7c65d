/*
 * Checks two ways of scrambling passwords with decimal digits: user passwords take a ten-digit
 * key, and document passwords become an eight-character field that carries its own key digit. The
 * fixture keeps settings in a temporary folder, so a key lookup sees just what the test has
 * stored. Most checks scramble a text and read it back, and the rest cover refused input, damaged
 * fields and the key taken from the clock.
 */
#include "common/passwordkeys.h"

#include "platform/text/clock.h"
#include "platform/winui/settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pw = common::passwords;

namespace {

class PasswordKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        winui::settings::setStoreFolder(dir.path());
    }
    void TearDown() override
    {
        winui::settings::setStoreFolder({});
        text::clock::clearFixed();
    }
    // Writes under the same application and section names that the key lookup reads, so the next
    // userPasswordKey() call sees the new value.
    static void setKey(const char* key, const QString& value)
    {
        winui::settings::saveSetting(QStringLiteral("velkX"), QStringLiteral("passwords"), QString::fromLatin1(key), value);
    }
    QTemporaryDir dir;
};

TEST_F(PasswordKeysTest, KeysComeFromTheSettingsWithDefaults)
{
    EXPECT_EQ(pw::userPasswordKey(), *pw::parseKeyDigits(QString::fromLatin1(pw::kDefaultUserKey)));
    setKey("userPasswordKey", QStringLiteral("0123456789"));
    EXPECT_EQ(pw::userPasswordKey(), (pw::KeyDigits{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Nine digits, eleven digits, and ten characters with a letter among them: each is refused as
    // a whole and gives the default key.
    for (const QString& bad : {QStringLiteral("012345678"), QStringLiteral("01234567890"), QStringLiteral("01234x6789")}) {
        setKey("userPasswordKey", bad);
        EXPECT_EQ(pw::userPasswordKey(), *pw::parseKeyDigits(QString::fromLatin1(pw::kDefaultUserKey)))
            << bad.toStdString();
    }
}

TEST_F(PasswordKeysTest, UserPasswordAddsOneDigitPerPosition)
{
    // The digit at a position is added to the character there: a + 1 is b, a + 2 is c, a + 3 is d
    // and a + 4 is e.
    const pw::KeyDigits key{1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    EXPECT_EQ(pw::scrambleUserPassword(QStringLiteral("aaaa"), key), QStringLiteral("bcde"));
    EXPECT_EQ(pw::unscrambleUserPassword(QStringLiteral("bcde"), key), QStringLiteral("aaaa"));
    // Only ten characters are kept; every byte of the record round-trips.
    EXPECT_EQ(pw::scrambleUserPassword(QStringLiteral("abcdefghijkl"), key).size(), 10);
    // Exactly ten characters, so nothing is cut off. The tilde is 0x7E, so adding a digit can pass
    // the ASCII range, and the round trip goes through Latin-1, which keeps every code below 0x100
    // in one byte.
    const QString clear = QStringLiteral("Zz~9 x!{}_");
    const QString stored = pw::scrambleUserPassword(clear);
    for (QChar c : stored)
        EXPECT_LT(c.unicode(), 0x100);   // fits one byte of d0.dll
    EXPECT_EQ(pw::unscrambleUserPassword(QString::fromLatin1(stored.toLatin1())), clear);
}

TEST_F(PasswordKeysTest, DocumentFieldLayout)
{
    // The field is seven characters of scrambled text, filled with NULs on the left, then the key
    // digit. One letter with key 3 gives six NULs, the scrambled letter and '3'.
    const auto one = pw::scrambleDocumentPassword(QStringLiteral("x"), 3);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 8);
    EXPECT_EQ(one->left(6), QString(6, QChar(0)));
    EXPECT_EQ(one->back(), u'3');
    EXPECT_TRUE(pw::fieldAsksPassword(*one));

    const auto seven = pw::scrambleDocumentPassword(QStringLiteral("  a b  "), 0);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->size(), 8);
    EXPECT_FALSE(seven->contains(QChar(0)));
    EXPECT_FALSE(seven->contains(u' '));   // blanks at the ends would be stripped on reading
    EXPECT_EQ(pw::unscrambleDocumentPassword(*seven), QStringLiteral("  a b  "));

    // Eight characters do not fit the seven places, Chinese characters do not fit single bytes,
    // and an empty password has nothing to store, so each gives an empty optional.
    EXPECT_FALSE(pw::scrambleDocumentPassword(QStringLiteral("12345678"), 0));
    EXPECT_FALSE(pw::scrambleDocumentPassword(QStringLiteral("密码"), 0));
    EXPECT_FALSE(pw::scrambleDocumentPassword(QString(), 0));
    EXPECT_FALSE(pw::fieldAsksPassword(pw::noPasswordField()));
    // The last character is a blank and not a key digit, so this full-length field does not count
    // as holding a password.
    EXPECT_FALSE(pw::fieldAsksPassword(QStringLiteral("1234567 ")));
}

TEST_F(PasswordKeysTest, EveryKeyGivesAFieldThatReadsBack)
{
    QStringList fields;
    for (int key = 0; key < 10; ++key) {
        const auto f = pw::scrambleDocumentPassword(QStringLiteral("Ab~ 9z"), key);
        ASSERT_TRUE(f);
        fields << *f;
        EXPECT_EQ(pw::unscrambleDocumentPassword(*f), QStringLiteral("Ab~ 9z")) << key;
        // The marks of a pending administrator route do not disturb the reading.
        EXPECT_EQ(pw::unscrambleDocumentPassword(pw::adminChangeMark() + *f), QStringLiteral("Ab~ 9z"));
        EXPECT_EQ(pw::unscrambleDocumentPassword(pw::adminVerifyMark() + *f), QStringLiteral("Ab~ 9z"));
    }
    // The key digit is part of the field, so the same password must give ten different fields; a
    // duplicate would mean the key was not carried over.
    fields.removeDuplicates();
    EXPECT_EQ(fields.size(), 10);
}

TEST_F(PasswordKeysTest, DamagedOrEmptyFieldReadsAsNoPassword)
{
    EXPECT_EQ(pw::unscrambleDocumentPassword(pw::noPasswordField()), QString());
    EXPECT_EQ(pw::unscrambleDocumentPassword(QStringLiteral("abcdefgX")), QString());   // key not a digit
    // The key digit 5 is valid here, but the character before it lies outside the single-byte
    // range, so the field is still rejected.
    EXPECT_EQ(pw::unscrambleDocumentPassword(QString(QChar(0x4E00)) + QStringLiteral("5")), QString());
    EXPECT_EQ(pw::unscrambleDocumentPassword(pw::cancelledOpeningMark()), QString());
}

TEST_F(PasswordKeysTest, KeyFollowsTheClock)
{
    // With the seconds at 37 the expected key is 7, their last digit. The fixed clock makes this
    // repeatable, and TearDown releases it.
    text::clock::setFixed(QDateTime(QDate(2024, 1, 1), QTime(10, 0, 37)));
    EXPECT_EQ(pw::documentKeyFromClock(), 7);
}

} // namespace
