// The reader's time bound as velk6's opening meets it: a reading that never
// ends by itself (the program folder's reader here is one that waits to be
// ended) is ended by the bound alone, a minute and two seconds a megabyte,
// as a reader gone round in circles would be. The other readers of Windows
// files (还原, rptcraft's 打开记录, the repair and query templates) take the
// same reading and tell its end in the same words.
#include "tests/velk6/app/windowsfiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

using namespace desktest;

using testfiles::bytesOf;
using testfiles::writeBytes;

// The box says that the file may be sound and can be tried again, and so it
// can: nothing of the document changed, and with a reader that ends the
// second opening brings its rows.
TEST_F(WindowsFiles, AReadingEndedByTheTimeBoundCanBeTriedAgain)
{
    const QString doc = docs + u8("/超时.rcdf");
    const QByteArray bytes = wrapped(sample("flowmeter-jet4.mdb"));
    writeBytes(doc, bytes);
    startAt({1024, 768});
    const QString folder = programFile(QString()).chopped(1);
    const QStringList before = programFolderFiles();
    ASSERT_TRUE(jetsamples::putStalledReader(folder));

    common::scriptAnswers({});
    QElapsedTimer reading;
    reading.start();
    openByDialog(doc);
    const qint64 took = reading.elapsed();
    // A minute and two seconds a megabyte: for an image of 268 KB 60.5 s,
    // told in whole seconds.
    EXPECT_GE(took, 60500);
    // One thing, once: the reading stopped, and the file may be sound.
    EXPECT_EQ(boxes(), QStringList {u8("打开文档|下面的记录文档由旧版系统建立：\n") + doc
                                    + u8("\n\n读取超过 61 秒仍未完成，已中止。文件可能并无损坏，可以稍后再试一次。\n\n"
                                         "文档没有任何改动。")});
    EXPECT_EQ(app->records().window(1), nullptr);
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));
    EXPECT_EQ(programFolderFiles(), before);   // the reader's database gone, no header copy
    EXPECT_EQ(listedRows(QFileInfo(doc).fileName()), 0);
    EXPECT_EQ(bytesOf(doc), bytes);

    // Tried again with the built reader: the document opens with its rows.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/jetread")));
    ASSERT_TRUE(jetsamples::putReader(folder));
    common::scriptAnswers({});
    openByDialog(doc);
    ASSERT_TRUE(current()) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(slot(1).jetOriginal);
    const QStringList told = boxes();
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(u8("打开文档|下面的记录文档由旧版系统建立，其中有些内容本系统的记录表无法容纳：\n") + doc))
        << told[0].toStdString();
    EXPECT_EQ(stored(u8("流量计明细"), u8("2"), u8("流量计号")), u8("Year 1999"));
    EXPECT_EQ(stored(u8("流量计明细"), u8("6"), u8("备注")), u8("New line\r\nin field"));
    EXPECT_EQ(bytesOf(doc), bytes);
}
