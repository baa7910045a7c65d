#include "platform/text/seqfile.h"
#include "platform/text/vberror.h"

#include <gtest/gtest.h>

#include "texttest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace text;

TEST(SeqFileTest, LineInputEndsLinesAtCrLfAndLoneCr)
{
    SeqReader r(QByteArray("one\r\ntwo\nstill two\rthree\r\n\r\nlast"));
    QStringList lines;
    while (!r.atEnd())
        lines << r.lineInput();
    EXPECT_EQ(lines, QStringList({"one", "two\nstill two", "three", "", "last"}));
    EXPECT_EQ(vbErrorOf([&] { r.lineInput(); }), 62);
}

TEST(SeqFileTest, InputReadsItems)
{
    SeqReader r(QByteArray("\"a, b\",  12 , \"x\"junk,\r\n"
                           "plain text,\"multi\r\nline\"\r\n"
                           "\r\n"
                           "last\nnext"));
    QStringList items;
    while (!r.atEnd())
        items << r.input();
    EXPECT_EQ(items, QStringList({"a, b", "12", "x", "", "plain text", "multi\r\nline", "last", "next"}));
    EXPECT_EQ(vbErrorOf([&] { r.input(); }), 62);

    SeqReader trailing(QByteArray("1,\r\n"));
    EXPECT_EQ(trailing.input(), u"1");
    EXPECT_EQ(trailing.input(), u"");
    EXPECT_TRUE(trailing.atEnd());
}

TEST(SeqFileTest, WritesWithCrLfInGbk)
{
    SeqWriter w;
    w.printLine(QStringLiteral("罐号 1"));
    w.print(QStringLiteral("a"));
    w.print(QStringLiteral("b"));
    w.printLine({});
    w.writeItems({QStringLiteral("油品"), QStringLiteral("12.5"), QStringLiteral("x,y")}, {true, false, true});
    w.writeItems({QStringLiteral("p"), QStringLiteral("q")});
    w.printLine(QStringLiteral("\u0e01€"));
    EXPECT_EQ(w.bytes(), QByteArray("\xb9\xde\xba\xc5 1\r\nab\r\n\"\xd3\xcd\xc6\xb7\",12.5,\"x,y\"\r\n\"p\",\"q\"\r\n?\x80\r\n"));
    EXPECT_EQ(w.unmappable(), 1);

    // What Write # wrote, Input # reads back.
    SeqReader r(w.bytes());
    EXPECT_EQ(r.lineInput(), u"罐号 1");
    EXPECT_EQ(r.lineInput(), u"ab");
    EXPECT_EQ(r.input(), u"油品");
    EXPECT_EQ(r.input(), u"12.5");
    EXPECT_EQ(r.input(), u"x,y");
}

TEST(SeqFileTest, FilesRoundTripAndReportBadBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("名单.dat"));
    SeqWriter w;
    w.printLine(QStringLiteral("中文\ttext"));
    QString error;
    ASSERT_TRUE(w.save(path, &error)) << error.toStdString();
    SeqReader r;
    ASSERT_TRUE(r.open(path));
    EXPECT_EQ(r.lineInput(), u"中文\ttext");
    EXPECT_EQ(r.badSequences(), 0);

    writeBytes(path, QByteArray("ok\xff\r\nmore\xd6"));
    const GbkFile f = readGbkFile(path);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.text, QString::fromUtf16(u"ok\ufffd\r\nmore\ufffd"));
    EXPECT_EQ(f.badSequences, 2);
    EXPECT_EQ(f.firstBadOffset, 2);
}

TEST(SeqFileTest, MissingFileIsAnErrorAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.dat"));
    SeqReader r;
    EXPECT_FALSE(r.open(path));
    EXPECT_EQ(r.errorNumber(), 53);
    EXPECT_TRUE(r.error().startsWith(QStringLiteral("文件未找到："))) << r.error().toStdString();
    EXPECT_TRUE(r.error().contains(path));
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(QFile::exists(path));

    const GbkFile f = readGbkFile(dir.path());   // a folder is no file
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.errorNumber, 75);
}

TEST(SeqFileTest, FailedReplaceKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Options.dat"));
    writeBytes(path, "old contents\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    ASSERT_TRUE(replaceFileAtomically(path, "new\r\n"));
    EXPECT_EQ(readBytes(path), QByteArray("new\r\n"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);                      // mode kept
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Options.dat"}));

    // A write that fails half-way (here: the file size limit) is reported and
    // leaves the old file whole and no temporary file behind.
    QString error;
    EXPECT_FALSE(withFileSizeLimit(3, [&] { return replaceFileAtomically(path, QByteArray(4096, 'x'), &error); }));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(readBytes(path), QByteArray("new\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Options.dat"}));

    EXPECT_FALSE(replaceFileAtomically(dir.filePath(QStringLiteral("no/such/folder/x")), "x", &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("路径未找到："))) << error.toStdString();
}

TEST(SeqFileTest, ReplaceFollowsALinkAndAppendAdds)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    writeBytes(real, "a");
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(writeGbkFile(link, QStringLiteral("乙")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(real), QByteArray("\xd2\xd2"));

    const QString log = dir.filePath(QStringLiteral("对话记录.txt"));
    SeqWriter w;
    w.printLine(QStringLiteral("第一"));
    ASSERT_TRUE(w.append(log));
    ASSERT_TRUE(w.append(log));
    EXPECT_EQ(readBytes(log), QByteArray("\xb5\xda\xd2\xbb\r\n\xb5\xda\xd2\xbb\r\n"));
}
