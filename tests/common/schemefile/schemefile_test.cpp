// Scheme files: what the writer puts on each line, that every text comes
// back through the reader, the one sorted listing, the names that may not
// become files, and a run's taking of a file into the current scheme.
#include "common/schemefile.h"

#include "platform/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace common;

namespace {

// Builds the scheme that the writing and the taking tests share. Row n sits at methods[n], so
// index 0 is never set here. The true rows are the multiples of 3 plus 17 and 20; the tests rely
// on row 3 being true, row 1 false, row 7 false and row 17 true.
SchemeContent sample()
{
    SchemeContent c;
    c.remark = QStringLiteral("\"引号开头的备注\x07第二行");
    for (int row = 1; row <= 21; ++row)
        c.methods[size_t(row)] = row % 3 == 0 || row == 17 || row == 20;
    for (int r = 0; r < 14; ++r)
        c.inputs[size_t(r)] = r < 6;
    // The plain form, with the characters the file stores differently: a comma, apostrophes and a
    // CR LF inside one part. The \x04 between parts stays as it is in both forms.
    c.functions = QStringLiteral("{max('液位_m',1)}\x04[静压力函数]\x04第一行\r\n第二行\x04\x04\x04\x04");
    c.digits = QStringLiteral("51356");
    c.decimals = QString(53, u'4');
    return c;
}

// A file that can't be opened gives the same empty array as an empty file, so a caller has to
// check the content too.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SchemeFile, TheWriterLaysOutFortyOneLinesAndTheReaderGivesThemBack)
{
    QTemporaryDir dir;
    const QString path = schemeFilePath(dir.path(), QStringLiteral("方案甲"));
    ASSERT_TRUE(writeSchemeFile(path, sample()));
    const QByteArray bytes = fileBytes(path);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // The CR LF after the last line leaves an empty string at the end of the split, hence 42
    // entries for 41 lines. Row n is at lines[n + 1], and input r at lines[24 + r].
    const QStringList lines = text::fromGbk(bytes).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 42) << "41 lines, each ended by CR LF";
    EXPECT_EQ(lines[0], QStringLiteral("\"\"引号开头的备注\x07第二行\"")) << "a remark opening with a quote is quoted";
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("False")) << "row 1";
    EXPECT_EQ(lines[4], QStringLiteral("True")) << "row 3";
    EXPECT_EQ(lines[18], QStringLiteral(" 1 ")) << "row 17 is a check box";
    EXPECT_EQ(lines[8], QStringLiteral(" 0 ")) << "row 7 is a check box";
    EXPECT_EQ(lines[23], QString()) << "row 22 is never stored";
    EXPECT_EQ(lines[24], QStringLiteral(" 1 "));
    EXPECT_EQ(lines[37], QStringLiteral(" 0 "));
    // In the stored form an apostrophe is \x05, a comma \x07 and a CR LF \x17. The literal is
    // broken after \x07 because the 1 that follows would otherwise be read as part of the hex
    // escape.
    EXPECT_EQ(lines[38], QStringLiteral("{max(\x05液位_m\x05\x07" "1)}\x04[静压力函数]\x04第一行\x17第二行\x04\x04\x04\x04"))
        << "line 39 in the option store's form";
    EXPECT_EQ(lines[39], QStringLiteral("51356"));
    EXPECT_EQ(lines[40], QString(53, u'4'));

    const auto read = readSchemeFile(path);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->lines.size(), 41);
    EXPECT_EQ(read->remark(), sample().remark);
    EXPECT_EQ(functionPlainForm(read->functionLine()), sample().functions) << "commas, apostrophes and line breaks survive";
    // The reader counts lines from 1, unlike the list above: boolAt(5) reads lines[4], which is
    // row 3.
    EXPECT_EQ(read->boolAt(5), true);
    EXPECT_EQ(read->boolAt(19), true) << "a number reads as a Boolean";
    EXPECT_EQ(read->intAt(19), 1);
    EXPECT_EQ(read->intAt(5), std::nullopt) << "True is no integer";
    EXPECT_EQ(read->boolAt(24), std::nullopt) << "the empty line 24 converts to nothing";

    // Written again from what was read: the same bytes.
    SchemeContent again = sample();
    // The functions go in already in stored form here, not plain as in sample(). Equal bytes show
    // that the writer leaves that form alone and doesn't convert it twice.
    again.functions = read->functionLine();
    ASSERT_TRUE(writeSchemeFile(path, again));
    EXPECT_EQ(fileBytes(path), bytes);
}

TEST(SchemeFile, AShortFileReadsAsFarAsItGoesAndRawCommasInLine39AreKeptInOneValue)
{
    QTemporaryDir dir;
    const QString shortPath = dir.filePath(QStringLiteral("a.cp"));
    QFile f(shortPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text::toGbk(QStringLiteral("备注\r\n\r\nTrue\r\n")));
    f.close();
    const auto shortFile = readSchemeFile(shortPath);
    ASSERT_TRUE(shortFile);
    // The final CR LF ends the third line and doesn't open a fourth.
    EXPECT_EQ(shortFile->lines.size(), 3);
    EXPECT_EQ(shortFile->boolAt(3), true);
    EXPECT_FALSE(shortFile->has(4));

    QStringList lines(41);
    lines[38] = QStringLiteral("{f(a,b)}\x04");
    const QString otherPath = dir.filePath(QStringLiteral("b.cp"));
    QFile g(otherPath);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(text::toGbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    g.close();
    EXPECT_EQ(readSchemeFile(otherPath)->functionLine(), QStringLiteral("{f(a\x07" "b)}\x04"));
    EXPECT_FALSE(readSchemeFile(dir.filePath(QStringLiteral("missing.cp"))));
}

TEST(SchemeFile, OneListingSortedByName)
{
    QTemporaryDir dir;
    // Left out are the longer suffixes, the hidden file and the folder d.cp made below. E.CP
    // counts despite its capitals, and comes before a because capitals sort first.
    for (const char* name : {"乙.cp", "b.cp", "a.cp", "c.cpx", "x.cp.bak", "E.CP", ".h.cp"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("d.cp")));
    EXPECT_EQ(schemeNames(dir.path()),
              (QStringList {QStringLiteral("E"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("乙")}));
}

TEST(SchemeFile, NamesThatCannotBeFilesOfTheFolderAreRefused)
{
    const struct {
        QString name;
        bool refused;
    } cases[] = {
        {QString(), true},
        {QStringLiteral("../x"), true},
        {QStringLiteral("a/b"), true},
        {QStringLiteral(".."), true},
        {QStringLiteral("a..b"), true},
        {QStringLiteral("tab\there"), true},
        {QStringLiteral("nul") + QChar(0), true},
        {QString(130, u'方'), true},   // 390 bytes of UTF-8
        {QString(84, u'方'), false},   // 252 + ".cp"
        {QStringLiteral("非自动261214113000"), false},
        {QStringLiteral(" 空格 与.点 "), false},
    };
    // An empty refusal means the name is accepted. The longest accepted case makes a file name of
    // 252 + 3 = 255 bytes.
    for (const auto& c : cases)
        EXPECT_EQ(!schemeNameRefusal(c.name).isEmpty(), c.refused) << c.name.toStdString();
}

TEST(SchemeFile, ARunTakesTheFileIntoTheCurrentSchemeOnly)
{
    QTemporaryDir dir;
    const QString path = schemeFilePath(dir.path(), QStringLiteral("s"));
    ASSERT_TRUE(writeSchemeFile(path, sample()));
    const auto file = readSchemeFile(path);
    ASSERT_TRUE(file);
    // Four schemes are interleaved: row r of scheme s is at r * 4 + s, which gives 23 * 4 = 92 for
    // rows 0 to 22 and 14 * 4 = 56 for the inputs.
    std::array<bool, 92> methods {};
    std::array<bool, 56> inputs {};
    // The file's line for row 22 is empty, so there is no value to take from it.
    methods[22 * 4] = true;          // row 22 of scheme 0 keeps its value
    // Row 3 is true in the file, so a write into the wrong column would show here.
    methods[3 * 4 + 1] = false;      // scheme 1 untouched
    QString functions = QStringLiteral("old0\x03" "p1\x03" "p2\x03" "p3\x03");
    QString digits = QStringLiteral("01230123012301230123");
    QString decimals = QString(53, u'3');
    takeIntoCurrentScheme(*file, methods, inputs, functions, digits, decimals);
    for (int row = 1; row <= 21; ++row)
        EXPECT_EQ(methods[size_t(row * 4)], sample().methods[size_t(row)]) << row;
    EXPECT_TRUE(methods[22 * 4]);
    EXPECT_FALSE(methods[3 * 4 + 1]);
    for (int r = 0; r < 14; ++r)
        EXPECT_EQ(inputs[size_t(r * 4)], r < 6) << r;
    // Only the first \x03 part is replaced, and the separator that ended the old text is gone from
    // the result.
    EXPECT_EQ(functions, file->functionLine() + QStringLiteral("\x03p1\x03p2\x03p3"));
    // Each group of four holds one digit per scheme. The file's 5, 1, 3, 5, 6 replace the first of
    // each group, so 0123 becomes 5123, then 1123, and so on.
    EXPECT_EQ(digits, QStringLiteral("51231123312351236123"));
    // The decimals aren't divided by scheme: the whole string is replaced.
    EXPECT_EQ(decimals, QString(53, u'4'));
}
