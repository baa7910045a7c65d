/*
 * Checks the options file from its text items up to the whole OptionStore. The first tests cover
 * the item format: how quotes, commas and line ends split the GBK bytes, and which items count as
 * a switch. The fixture tests then write and read a real Options.dat in a temporary folder,
 * pinning the order of the entries and what an incomplete or damaged file leaves alone. The last
 * ones need no file and cover the store's other forms: the digit string, the toolbar placement
 * texts and the part of the options that belongs to a document.
 */
#include "common/optionsfile.h"
#include "platform/text/gbk.h"
#include "velk6/program/optionstore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray gbk(const char* utf8)
{
    return text::toGbk(QString::fromUtf8(utf8));
}

// Collects items until the reader is at its end, so the number of items is checked along with
// their texts.
QStringList readAll(const QByteArray& bytes)
{
    common::OptionsItemReader reader(bytes);
    QStringList items;
    while (!reader.atEnd())
        items << reader.next();
    return items;
}

TEST(OptionsFileItems, ReaderRules)
{
    // A line end closes an item and does not start another: "a\r\n\r\nb\r\n" gives three items,
    // not four. A comma does promise one more, so "a,\r\nb" has an empty item in the middle.
    // Blanks are trimmed only outside quotes, text between a closing quote and the next comma is
    // dropped, and an unclosed quote runs to the end of the file.
    struct Case {
        const char* file;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"\r\n", {""}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a,b\r\n", {"a", "b"}},
        {"a,\r\nb", {"a", "", "b"}},
        {"  左  \r\n", {QStringLiteral("左")}},
        {"\"x,y\"\r\n", {"x,y"}},
        {"\" lead\"\r\n", {" lead"}},
        {"\"two\r\nlines\"\r\nnext\r\n", {"two\r\nlines", "next"}},
        {"\"say \"\"hi\"\"\"\r\n", {"say \"hi\""}},
        {"\"q\"tail,z\r\n", {"q", "z"}},
        {"mid\"quote\r\n", {"mid\"quote"}},
        {"\"open", {"open"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAll(gbk(c.file)), c.items) << c.file;
}

// The texts include those that would be split or trimmed if written bare: commas, line ends, outer
// blanks and a leading quote.
TEST(OptionsFileItems, EveryTextComesBackAsWritten)
{
    const QStringList texts = {
        QString(), QStringLiteral("plain"), QStringLiteral("油库,二号"), QStringLiteral("\"quoted\" start"),
        QStringLiteral("in \"the\" middle"), QStringLiteral(" lead and trail "), QStringLiteral("a\r\nb"),
        QStringLiteral("lf\nonly"), QStringLiteral("\t"), QStringLiteral("原油") + QChar(1) + QStringLiteral("柴油"),
        QStringLiteral("\""), QStringLiteral("True"), QStringLiteral("11_600"),
    };
    const QByteArray bytes = common::optionsFileBytes(texts);
    EXPECT_EQ(readAll(bytes), texts);
    // Texts that need no quotes stand as they are, one a line.
    EXPECT_EQ(common::optionsFileItem(QStringLiteral("in \"the\" middle")), QStringLiteral("in \"the\" middle"));
    // An empty text still takes a line of its own; without it the items after it would move up by
    // one.
    EXPECT_EQ(common::optionsFileBytes({QStringLiteral("标题"), QString()}), gbk("标题\r\n\r\n"));
}

// The words match in either case and a number is true unless it is 0. Anything else gives no value
// rather than false, which lets a caller keep its old setting.
TEST(OptionsFileItems, SwitchValues)
{
    struct Case {
        const char* item;
        std::optional<bool> value;
    } cases[] = {
        {"True", true}, {"false", false}, {"TRUE", true}, {"1", true}, {"0", false}, {"-1", true},
        {"2.5", true}, {"", std::nullopt}, {"yes", std::nullopt}, {"Tru", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::optionSwitchValue(QString::fromUtf8(c.item)), c.value) << c.item;
}

class OptionStoreFile : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("Options.dat")); }
    // A failed ASSERT here leaves only this helper, not the calling test. The file is closed when
    // f goes out of scope, so the test can read it straight after the call.
    void write(const QStringList& items)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(common::optionsFileBytes(items));
    }
    // The three switch arrays repeat at different steps (3, 5 and 7) and each text carries its
    // index, so an entry read into the wrong place tends to show up as a difference.
    static velk6::OptionStore sample()
    {
        velk6::OptionStore s;
        for (int i = 0; i < velk6::optionFlagCount; ++i)
            s.optionFlags[i] = i % 3 == 0;
        for (int i = 0; i < velk6::schemeMethodCount; ++i)
            s.schemeMethods[i] = i % 5 == 1;
        for (int i = 0; i < velk6::schemeInputCount; ++i)
            s.schemeInputs[i] = i % 7 == 2;
        for (int i = 0; i < velk6::optionTextCount; ++i)
            s.optionTexts[i] = QStringLiteral("文本%1").arg(i);
        return s;
    }
    QTemporaryDir m_dir;
};

TEST_F(OptionStoreFile, WritesTheFullFileAndReadsItBack)
{
    velk6::OptionStore out = sample();
    out.optionTexts[4] = QStringLiteral("油库, 计量");   // a comma survives the round trip
    ASSERT_TRUE(out.writeFile(path()));
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // 41 flags, 23 × 4 scheme methods, 14 × 4 scheme inputs and 66 texts make 41 + 92 + 56 + 66 =
    // 255 lines. The equal count of bare \n below shows that no line ends without its \r.
    EXPECT_EQ(bytes.count("\r\n"), 255);
    EXPECT_EQ(bytes.count('\n'), 255);
    const QList<QByteArray> lines = bytes.split('\n');
    EXPECT_EQ(lines[0], "True\r");                       // switch 0
    EXPECT_EQ(lines[1], "False\r");
    // line 42 + 23 × scheme + row holds element row × 4 + scheme
    EXPECT_EQ(lines[41 + 23 * 1 + 0], out.schemeMethods[1] ? "True\r" : "False\r");
    // Line index 41 + 46 + 5 = 92 holds element 22, which sample() leaves False. Had the file
    // followed the array's own order, element 51 would stand there, and that one is True.
    EXPECT_EQ(lines[41 + 23 * 2 + 5], out.schemeMethods[5 * 4 + 2] ? "True\r" : "False\r");
    EXPECT_EQ(lines[133 + 14 * 3 + 13], out.schemeInputs[13 * 4 + 3] ? "True\r" : "False\r");
    EXPECT_EQ(lines[189 + 65], gbk("文本65\r"));

    velk6::OptionStore in;
    in.readFile(path());
    EXPECT_EQ(in.optionFlags, out.optionFlags);
    EXPECT_EQ(in.schemeMethods, out.schemeMethods);
    EXPECT_EQ(in.schemeInputs, out.schemeInputs);
    EXPECT_EQ(in.optionTexts, out.optionTexts);
}

TEST_F(OptionStoreFile, APlanbayFileKeepsTheDocumentTexts)
{
    velk6::OptionStore full = sample();
    // 234 items are the 189 switches and texts 0 to 44; the file ends before text 45.
    QStringList items = full.fileItems().mid(0, 234);
    items[189 + 4] = QStringLiteral("新标题");
    write(items);
    velk6::OptionStore store;
    // Marks the entries the short file does not reach, so that the read can be seen to leave them
    // as they were.
    for (int i = 45; i <= 65; ++i)
        store.optionTexts[i] = QStringLiteral("保留%1").arg(i);
    store.readFile(path());
    EXPECT_EQ(store.optionTexts[4], QStringLiteral("新标题"));
    EXPECT_EQ(store.optionTexts[44], QStringLiteral("文本44"));
    for (int i = 45; i <= 65; ++i)
        EXPECT_EQ(store.optionTexts[i], QStringLiteral("保留%1").arg(i));
}

TEST_F(OptionStoreFile, BadItemsLeaveTheirEntryAndShiftNothing)
{
    velk6::OptionStore store;
    store.optionFlags[1] = true;
    store.optionFlags[2] = true;
    store.optionTexts[0] = QStringLiteral("旧用户");
    // Starts from a complete set of items, so that every index below is the entry's real position
    // in the file.
    QStringList items = velk6::OptionStore().fileItems();
    items[0] = QStringLiteral("1");          // a number: true unless 0
    items[1] = QStringLiteral("maybe");      // no switch value: unchanged
    items[2] = QStringLiteral("0");
    items[189] = QString();                  // an empty text never clears
    items[190] = QStringLiteral("乙");
    write(items);
    store.readFile(path());
    EXPECT_TRUE(store.optionFlags[0]);
    EXPECT_TRUE(store.optionFlags[1]);
    EXPECT_FALSE(store.optionFlags[2]);
    EXPECT_EQ(store.optionTexts[0], QStringLiteral("旧用户"));
    EXPECT_EQ(store.optionTexts[1], QStringLiteral("乙"));
}

// Reading has a side effect: a missing file is there afterwards with no bytes in it, while the
// store keeps its values.
TEST_F(OptionStoreFile, AMissingFileIsCreatedEmptyAndReadsNothing)
{
    velk6::OptionStore store;
    store.optionTexts[4] = QStringLiteral("keep");
    store.readFile(path());
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_EQ(QFileInfo(path()).size(), 0);
    EXPECT_EQ(store.optionTexts[4], QStringLiteral("keep"));
}

TEST(OptionStore, SwitchDigitsRoundTripAndStopAtTheFirstBadCharacter)
{
    // One entry is set in each array. Element (22, 3) is digit 41 + 69 + 22 = 132 and element (0,
    // 1) is digit 41 + 92 + 14 = 147, out of 189 digits without separators.
    velk6::OptionStore a;
    a.optionFlags[40] = true;
    a.schemeMethods[velk6::OptionStore::element(22, 3)] = true;
    a.schemeInputs[velk6::OptionStore::element(0, 1)] = true;
    const QString digits = a.switchDigits();
    ASSERT_EQ(digits.size(), 189);
    EXPECT_EQ(digits[40], QLatin1Char('1'));
    EXPECT_EQ(digits[41 + 23 * 3 + 22], QLatin1Char('1'));   // scheme by scheme, row inner
    EXPECT_EQ(digits[41 + 92 + 14 * 1 + 0], QLatin1Char('1'));
    velk6::OptionStore b;
    EXPECT_TRUE(b.takeSwitchDigits(digits));
    EXPECT_EQ(b.optionFlags, a.optionFlags);
    EXPECT_EQ(b.schemeMethods, a.schemeMethods);
    EXPECT_EQ(b.schemeInputs, a.schemeInputs);

    velk6::OptionStore c;
    c.optionFlags[5] = true;
    // The x is at index 4, so flags 0 to 3 are already taken when the call returns false; they are
    // not put back.
    EXPECT_FALSE(c.takeSwitchDigits(QStringLiteral("2200x11")));
    EXPECT_TRUE(c.optionFlags[0] && c.optionFlags[1]);   // "2": any digit but 0 sets
    EXPECT_FALSE(c.optionFlags[2]);
    EXPECT_TRUE(c.optionFlags[5]);                          // after the bad character: untouched
}

// The first character is the visibility, the second the alignment, and the number after the
// underscore the top. The parts fail separately: 1x_12.5 loses its alignment but keeps top 12,
// with the fraction cut off.
TEST(OptionStore, BarPlacementTexts)
{
    struct Case {
        const char* text;
        bool visible;
        int align, top;
    } cases[] = {
        {"11_600", true, 1, 600}, {"12_5700", true, 2, 5700}, {"01_0", false, 1, 0}, {"", false, 0, 0},
        {"1", true, 0, 0}, {"1x_12.5", true, 0, 12}, {"0", false, 0, 0},
        {"11_1E999", true, 1, 0}, {"11_9E12", true, 1, 0},  // a damaged file reads as 0
    };
    for (const Case& c : cases) {
        const velk6::BarPlacement p = velk6::BarPlacement::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(p.visible, c.visible) << c.text;
        EXPECT_EQ(p.align, c.align) << c.text;
        EXPECT_EQ(p.top, c.top) << c.text;
    }
}

// Every flag of a is set and each text is its own index, while b starts fresh, so whatever b holds
// at the end came through the document part. Flags 0 and 24 and text 15 lie outside it.
TEST(OptionStore, DocumentPartCoversItsIndexesOnly)
{
    velk6::OptionStore a;
    for (int i = 0; i < velk6::optionFlagCount; ++i)
        a.optionFlags[i] = true;
    for (int i = 0; i < velk6::optionTextCount; ++i)
        a.optionTexts[i] = QString::number(i);
    const velk6::DocumentOptions d = a.documentOptions();
    EXPECT_EQ(d.flags.size(), 23u);
    EXPECT_EQ(d.texts.size(), 9u + 10u + 21u);
    velk6::OptionStore b;
    b.setDocumentOptions(d);
    EXPECT_FALSE(b.optionFlags[0]);
    EXPECT_TRUE(b.optionFlags[23]);
    EXPECT_FALSE(b.optionFlags[24]);
    EXPECT_EQ(b.optionTexts[8], QStringLiteral("8"));
    EXPECT_TRUE(b.optionTexts[15].isEmpty());
    EXPECT_EQ(b.optionTexts[65], QStringLiteral("65"));
}

} // namespace
