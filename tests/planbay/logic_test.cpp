// The settings block, the reply, Options.dat, d0.dll, the change dialog's
// steps, the prompt gradient, the colour map and fopen.use.
#include "planbay/appearance.h"
#include "planbay/optionstate.h"
#include "planbay/permission.h"

#include "common/fopenuse.h"
#include "common/optionsfile.h"
#include "common/syscolours.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace planbay;

namespace {

// Length of the block's digit part: 41 option flags, 4 schemes of 23 method rows and 4 schemes of
// 14 input rows, so 41 + 92 + 56 = 189. The tests below index into this string, so the fill must
// keep that length.
QString digits189(QChar fill = u'0')
{
    return QString(189, fill);
}

// A file that cannot be opened gives an empty array, so a missing file shows up as a failed
// comparison in the caller.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The digits are addressed by fixed offsets: flags from 0, methods from 41, inputs from 133.
// Within the last two, the scheme is the outer step and the row the inner one.
TEST(PlanbaySettingsBlock, FullBlockFillsEveryArrayAndString)
{
    QString block = digits189();
    block[0] = u'1';             // switch 0
    block[40] = u'2';            // switch 40: any digit but 0 is set
    // 41 + 46 + 5 = 92. The neighbouring scheme is checked below too, which would catch rows and
    // schemes being swapped.
    block[41 + 23 * 2 + 5] = u'1';   // method row 5 of scheme 2
    // 133 + 42 + 13 = 188, the last digit of the part, so a table cut one element short would fail
    // here.
    block[133 + 14 * 3 + 13] = u'1'; // input row 13 of scheme 3
    QStringList items;
    for (int i = 0; i < 45; ++i)
        items << QStringLiteral("t%1").arg(i);
    // Items 45 and 46 follow the 45 texts: the document path and the admin letter. The letter is a
    // lone blank, which must be trimmed to nothing.
    items << QStringLiteral("/d/a.rcdf") << QStringLiteral(" ");
    block += u',' + items.join(u',');
    const OptionState s = parseSettingsBlock(block);
    EXPECT_TRUE(s.optionFlags[0]);
    EXPECT_TRUE(s.optionFlags[40]);
    EXPECT_FALSE(s.optionFlags[1]);
    EXPECT_TRUE(s.method(5, 2));
    EXPECT_FALSE(s.method(5, 1));
    EXPECT_TRUE(s.schemeInputs[size_t(OptionState::element(13, 3))]);
    EXPECT_EQ(s.optionTexts[44], QStringLiteral("t44"));
    EXPECT_EQ(s.documentPath, QStringLiteral("/d/a.rcdf"));
    EXPECT_EQ(s.adminLetter, QString());
}

// Damaged input is not rejected as a whole: flags are read by position and texts by comma,
// independently of each other, and what is absent stays clear or empty.
TEST(PlanbaySettingsBlock, ShortAndMalformedBlocksFillWhatTheyCan)
{
    // No comma: the whole line is text 0.
    OptionState s = parseSettingsBlock(QStringLiteral("11x"));
    // The same three characters serve twice: as text 0, and as flags 0 to 2, where "11x" gives
    // set, set, clear.
    EXPECT_EQ(s.optionTexts[0], QStringLiteral("11x"));
    EXPECT_TRUE(s.optionFlags[0]);
    EXPECT_FALSE(s.optionFlags[2]) << "a letter leaves its element clear";
    EXPECT_TRUE(s.optionTexts[1].isEmpty());
    // A path holding a comma is cut there; the rest becomes the letter.
    QString block = digits189() + u',';
    // The 45 texts are all empty here, so the path still starts at item 45.
    for (int i = 0; i < 45; ++i)
        block += u',';
    block += QStringLiteral("/d/a,b.rcdf, C ,x");
    s = parseSettingsBlock(block);
    EXPECT_EQ(s.documentPath, QStringLiteral("/d/a"));
    // "/d/a,b.rcdf, C ,x" splits into four items; the path takes the first, the letter the second,
    // and " C " and "x" are dropped.
    EXPECT_EQ(s.adminLetter, QStringLiteral("b.rcdf"));
}

// The reply must hand back the digits and texts in the form they arrived in, because the receiver
// reads them by the same positions.
TEST(PlanbayReply, OptionsReturnIsTheBlockWithoutPathAndLetter)
{
    QString block = digits189(u'1') + u',';
    for (int i = 0; i < 45; ++i)
        block += QStringLiteral("x%1,").arg(i);
    block += QStringLiteral("/d/a.rcdf,A");
    const OptionState s = parseSettingsBlock(block);
    const QString reply = optionsReturn(s);
    // Character code 1 leads an options reply and code 2 the closing reply, so the first character
    // tells the two apart.
    EXPECT_EQ(reply[0], QChar(1));
    // The cut falls just before the path, so the expected text still ends with the comma after
    // "x44".
    EXPECT_EQ(reply.mid(1), block.left(block.indexOf(QStringLiteral("/d/"))));
    EXPECT_EQ(toolClosed(), QString(QChar(2)) + u'0');
}

// One line for each value of the block: 41 + 92 + 56 digits and 45 texts make 234. The path and
// letter are not written.
TEST(PlanbayOptionsFile, Has234LinesRowZeroFalseAndReadsBack)
{
    QString block = digits189(u'1') + u',';
    for (int i = 0; i < 45; ++i)
        block += QStringLiteral("文本%1,").arg(i);
    const OptionState s = parseSettingsBlock(block);
    const QStringList items = optionsFileItems(s);
    ASSERT_EQ(items.size(), 234);
    // Row 0 of a scheme lies at 41 + scheme * 23, that is at 41, 64, 87 and 110. Its digit is 1 in
    // this block, yet the file must say False.
    for (int sc = 0; sc < 4; ++sc)
        EXPECT_EQ(items[41 + sc * 23], QStringLiteral("False")) << sc;
    EXPECT_EQ(items[42], QStringLiteral("True"));
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Options.dat");
    ASSERT_TRUE(common::writeOptionsFile(path, items));
    EXPECT_EQ(common::readOptionsFile(path), items);
    // The count equals the number of items, so the last line is ended with CR LF as well.
    EXPECT_EQ(readAll(path).count("\r\n"), 234);
}

// The record has fixed fields: the password from offset 0 (ten bytes at most), its length as a
// little-endian 32-bit number at offset 11, and the tick as a 16-bit number at offset 26. Writing
// patches these fields in place and leaves the rest of the file as it was.
TEST(PlanbayPermissionRecord, CreatedPaddedPatchedAndKeptAsTheCasesSay)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/d0.dll");
    // Missing: made as 1,000 zeros, no password.
    RecordRead r = readPermissionRecord(path);
    EXPECT_TRUE(r.readable);
    EXPECT_TRUE(r.userPasswordText.isEmpty());
    // Reading alone creates the file, which is why this check comes before the first write.
    EXPECT_EQ(readAll(path), QByteArray(1000, '\0'));

    // Tick 6 without password: byte 27 is 1, byte 12 is 0.
    ASSERT_TRUE(writePermissionRecord(path, QString(), true));
    QByteArray b = readAll(path);
    EXPECT_EQ(b.size(), 1000);
    EXPECT_EQ(b[26], 1);
    EXPECT_EQ(b[11], 0);

    // Six characters replaced by two: bytes 3 to 6 keep the old ones.
    ASSERT_TRUE(writePermissionRecord(path, QStringLiteral("abcdef"), false));
    ASSERT_TRUE(writePermissionRecord(path, QStringLiteral("XY"), false));
    b = readAll(path);
    // A shorter password overwrites just its own bytes. The stored length of 2 is what keeps the
    // leftover "cdef" out of the password read back below.
    EXPECT_EQ(b.left(6), QByteArray("XYcdef"));
    EXPECT_EQ(qFromLittleEndian<qint32>(b.constData() + 11), 2);
    EXPECT_EQ(qFromLittleEndian<qint16>(b.constData() + 26), 0);
    EXPECT_EQ(readPermissionRecord(path).userPasswordText, QStringLiteral("XY"));

    // Ten characters fill bytes 1 to 10 exactly; a scrambled code above 127
    // survives as its byte.
    const QString ten = QStringLiteral("0123456789").replace(9, 1, QChar(0x86));
    // Code 0x86 is negative as a signed char; reading it back must give 0x86 again and not a
    // sign-extended character.
    ASSERT_TRUE(writePermissionRecord(path, ten, false));
    EXPECT_EQ(readPermissionRecord(path).userPasswordText, ten);

    // A longer file keeps its length and its other bytes; a shorter is padded.
    QByteArray big(1500, 'z');
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(big);
    // Closing flushes the buffered bytes; the record function opens the same path by itself and
    // must find them on disk.
    f.close();
    ASSERT_TRUE(writePermissionRecord(path, QStringLiteral("k"), true));
    b = readAll(path);
    EXPECT_EQ(b.size(), 1500);
    EXPECT_EQ(b[0], 'k');
    EXPECT_EQ(b[1], 'z');
    // Offsets 10, 15 and 28 lie directly beside the length and tick fields, so a field written one
    // byte too wide or too early would change one of these z bytes.
    EXPECT_EQ(b[10], 'z');
    EXPECT_EQ(b[15], 'z');
    EXPECT_EQ(b[28], 'z');
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 28 bytes end exactly with the tick field. The file could already hold the whole record, but
    // it is still brought up to 1000.
    f.write(QByteArray(28, '\0'));
    f.close();
    ASSERT_TRUE(writePermissionRecord(path, QString(), false));
    EXPECT_EQ(readAll(path).size(), 1000);
}

TEST(PlanbayPermissionRecord, AnUnreadableFileIsReportedAndLeftAlone)
{
    // A d0.dll nobody can read as a file, root included.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/d0.dll");
    // A directory under the record's name fails to open for everybody, whereas permission bits
    // would not stop root.
    ASSERT_TRUE(QDir().mkdir(path));
    const RecordRead r = readPermissionRecord(path);
    EXPECT_FALSE(r.readable);
    EXPECT_FALSE(r.error.isEmpty());
    QString error;
    EXPECT_FALSE(writePermissionRecord(path, QString(), false, &error));
    EXPECT_FALSE(error.isEmpty());
    // Neither the read nor the write may replace what stands at the path; both report and leave it
    // there.
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// confirm returns true only when the change is complete. Until then it returns false for right and
// wrong entries alike, and the prompt tells which step comes next.
TEST(PlanbayPasswordChange, StepsKeyedByThePrompt)
{
    const auto key = *common::passwords::parseKeyDigits(QStringLiteral("1234567890"));
    // The dialog is given the scrambled form, as the record holds it, together with the key to
    // compare typed entries against.
    const QString stored = common::passwords::scrambleUserPassword(QStringLiteral("old"), key);
    PasswordChange c(stored, key);
    EXPECT_EQ(c.prompt(), QStringLiteral("请输入旧口令："));
    EXPECT_FALSE(c.confirm(QStringLiteral("OLD")));
    EXPECT_EQ(c.prompt(), QStringLiteral("错误！请重输旧口令："));
    EXPECT_FALSE(c.confirm(QStringLiteral("old")));
    // The hint that an empty entry deletes the password appears because there is one to delete;
    // without a stored password the shorter prompt further down is used.
    EXPECT_EQ(c.prompt(), QStringLiteral("请输入新口令(10字以内)：\n空值可删除口令..."));
    EXPECT_FALSE(c.confirm(QStringLiteral("ab")));
    EXPECT_EQ(c.prompt(), QStringLiteral("请再次输入新口令："));
    EXPECT_FALSE(c.confirm(QStringLiteral("ac")));
    EXPECT_EQ(c.prompt(), QStringLiteral("两次输入不同,请重输新口令："));
    // The next entry is a new first entry, not compared with "ab".
    EXPECT_FALSE(c.confirm(QStringLiteral("x y")));
    EXPECT_TRUE(c.confirm(QStringLiteral("x y")));
    // The result is again the scrambled form, ready for the record. The blank inside "x y" is
    // kept.
    EXPECT_EQ(c.newPasswordText(), common::passwords::scrambleUserPassword(QStringLiteral("x y"), key));

    PasswordChange none(QString(), key);
    EXPECT_EQ(none.prompt(), QStringLiteral("请输入新口令(10字以内)："));
    EXPECT_FALSE(none.confirm(QString()));
    EXPECT_TRUE(none.confirm(QString())) << "an empty entry twice deletes the password";
    EXPECT_TRUE(none.newPasswordText().isEmpty());
}

// The record has one byte for a character, so a scrambled code of 256 or more could not be stored.
// This walks through the accepted characters to show that none gets that far.
TEST(PlanbayPasswordChange, OnlyPrintableAsciiFitsTheRecord)
{
    const auto key = common::passwords::userPasswordKey();
    for (ushort u = 0x20; u <= 0x7E; ++u) {
        ASSERT_TRUE(isPasswordChar(QChar(u)));
        // Ten equal characters cover the ten places of a password, in case the scrambling differs
        // from place to place.
        const QString s = common::passwords::scrambleUserPassword(QString(10, QChar(u)), key);
        for (QChar c : s)
            EXPECT_LT(c.unicode(), 256u) << u;
    }
    // The first two are the direct neighbours of the range 0x20 to 0x7E; the others are a Chinese
    // and an accented letter.
    for (QChar c : {QChar(0x1F), QChar(0x7F), QChar(u'口'), QChar(0xE9)})
        EXPECT_FALSE(isPasswordChar(c));
}

// drawPrompt paints with the state it finds and then advances it, so the state seen after a call
// belongs to the next picture.
TEST(PlanbayPromptGradient, PhasesLevelsAndBands)
{
    const struct {
        int phase;
        QColor base;
    } table[] = {{0, QColor(0, 0, 50)},  {1, QColor(50, 0, 0)},  {2, QColor(0, 50, 0)},
                 {3, QColor(50, 50, 0)}, {4, QColor(0, 50, 50)}, {5, QColor(50, 0, 50)},
                 {6, QColor(10, 25, 50)}, {7, QColor(10, 50, 25)}, {8, QColor(50, 25, 10)}};
    // At level 5 a full channel is 50, a half one 25 and a weak one 10, that is 10, 5 and 2 times
    // the level.
    for (const auto& row : table)
        EXPECT_EQ(promptBaseColour(row.phase, 5), row.base) << row.phase;

    PromptColourState st;
    // First tick: level 0 of phase 0, then phase 1 begins at level 1.
    QList<PromptBand> bands = drawPrompt(st, 1800);
    // 901 bands from 0 to 1800 inclusive leave 900 gaps of 2. The colours run from white at the
    // top to the base colour at the bottom, which is black at level 0.
    ASSERT_EQ(bands.size(), 901);
    EXPECT_EQ(bands.first().colour, QColor(255, 255, 255));
    EXPECT_EQ(bands.last().y, 1800);
    EXPECT_EQ(bands.last().colour, QColor(0, 0, 0));
    EXPECT_EQ(st.phase, 1);
    EXPECT_EQ(st.level, 1);
    // The level climbs to 11 and falls back to 0, then the phase moves on.
    QList<int> levels;
    // 21 calls cover the rest of the cycle from level 1: ten steps up to 11 and eleven down to 0.
    // The phase changes with the call after that, once level 0 has been painted.
    for (int i = 0; i < 21; ++i) {
        drawPrompt(st, 10);
        levels << st.level;
    }
    EXPECT_EQ(levels.mid(0, 11), (QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 10}));
    EXPECT_EQ(levels[20], 0);
    EXPECT_EQ(st.phase, 1);
    drawPrompt(st, 10);
    EXPECT_EQ(st.phase, 2);
    // Bottom band of a level-11 phase-1 surface: the base colour itself.
    PromptColourState red{11, 1, 1};
    // Level 11 is the peak, so 10 * 11 = 110 is the strongest channel value a base colour reaches.
    EXPECT_EQ(drawPrompt(red, 100).last().colour, QColor(110, 0, 0));
}

// A plain value keeps red in its lowest byte and blue in the third. With the top bit set, the low
// part is an index into the system colours instead.
TEST(PlanbayColourMap, PlainAndSystemColours)
{
    EXPECT_EQ(common::colourFromValue(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(common::colourFromValue(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(common::colourFromValue(int32_t(0x8000000F)), QColor(0xD4, 0xD0, 0xC8)) << "button face";
    EXPECT_EQ(common::colourFromValue(int32_t(0x80000005)), QColor(255, 255, 255)) << "window";
    EXPECT_EQ(common::colourFromValue(int32_t(0x80000063)), QColor(Qt::black)) << "unknown index";
    EXPECT_EQ(common::valueFromColour(QColor(1, 2, 3)), 0x030201);
}

// Eight parts separated by "//": two colours, size, name and four styles. The back colour
// -2147483633 is 0x8000000F, the button face of the test above, and must stay that number instead
// of being resolved to a plain colour.
TEST(PlanbayAppearance, PartsApplyAndComeBack)
{
    TableAppearance a;
    applyAppearanceText(a, QStringLiteral("255//-2147483633//10.5//黑体//True//False//True//False"));
    EXPECT_EQ(a.fore, 255);
    EXPECT_EQ(a.back, -2147483633);
    EXPECT_EQ(a.size, 10.5);
    EXPECT_EQ(a.name, QStringLiteral("黑体"));
    EXPECT_TRUE(a.bold);
    EXPECT_TRUE(a.underline);
    EXPECT_EQ(appearanceText(a), QStringLiteral("255//-2147483633//10.5//黑体//True//False//True//False"));
    // Four parts: the styles stay as they were.
    applyAppearanceText(a, QStringLiteral("0//16777215//9//宋体"));
    EXPECT_TRUE(a.bold);
    EXPECT_EQ(appearanceText(a), QStringLiteral("0//16777215//9//宋体//True//False//True//False"));
}

// The working copy is looked up in two passes: the line of the document itself, then the first
// line whose file exists in the folder.
TEST(PlanbayFopenUse, TheDocumentsOwnLineFirstElseTheFirstUsable)
{
    QTemporaryDir dir;
    // An empty file is enough, since only its existence matters here. 1.tmp is deliberately not
    // made, which renders the first line unusable.
    const auto touch = [&](const char* name) {
        QFile f(dir.path() + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("2.tmp");
    touch("3.tmp");
    const QList<QStringList> lines = {{QStringLiteral("/d/gone.rcdf.ing"), QStringLiteral("1.tmp"), QStringLiteral("t")},
                                      {QStringLiteral("/d/b.rcdf.ing"), QStringLiteral("2.tmp"), QStringLiteral("t")},
                                      {QStringLiteral("/d/a.rcdf.ing"), QStringLiteral("3.tmp"), QStringLiteral("t")}};
    // The line for b.rcdf comes earlier and is usable, so taking the first match without looking
    // for the document would give 2.tmp.
    EXPECT_EQ(common::workingCopyFor(lines, QStringLiteral("/d/a.rcdf"), dir.path()), QStringLiteral("3.tmp"));
    EXPECT_EQ(common::workingCopyFor(lines, QStringLiteral("/d/x.rcdf"), dir.path()), QStringLiteral("2.tmp"));
    EXPECT_EQ(common::workingCopyFor({}, QString(), dir.path()), std::nullopt);
    // The literal is split after \x01 because the digit 1 would otherwise be read as part of the
    // hex escape.
    EXPECT_EQ(common::decodeSharedLines(common::encodeSharedLines({QStringLiteral("甲\x01" "1.tmp")})),
              QStringList{QStringLiteral("甲\x01" "1.tmp")});
}
