// docshelf and the files of the Windows system: a document list it cannot
// convert is told of in one box, in Chinese, the list window then staying
// empty without a word; a template of the Windows system that a repair
// builds on names what its record tables left out.
#include "shelffixture.h"

#include "tests/common/filebytes.h"
#include "tests/common/jetsamples.h"

#include "docshelf/program.h"
#include "docshelf/repair.h"
#include "platform/db/container.h"

#include <QFile>

namespace shelftest {
namespace {

class ShelfWindowsFiles : public Shelf {
protected:
    void SetUp() override
    {
        Shelf::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(jetsamples::putReader(m_prog));
    }
};

// A Jet flist.dat without the tables of a document list: the start's box
// names it, says that it is unchanged and what docshelf does without it;
// the list window that follows adds no box of its own (no error number).
TEST_F(ShelfWindowsFiles, ARefusedWindowsListIsToldOnceInChinese)
{
    const QString list = prog(QStringLiteral("flist.dat"));
    const QByteArray jet = jetsamples::bytes("DateTestDatabase.mdb");
    testfiles::writeBytes(list, jet);
    answers({});
    docshelf::convertWindowsList();
    open();
    const QStringList shown = boxes();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("记录文档管理器|下面的文件是旧版系统的数据库，但无法转换，文件没有任何改动：\n")
                                    + list + QStringLiteral("\n    数据库中没有表 列表。")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("文档管理器不能使用这个文档列表，列表将是空的。把 flist.dat 移出程序文件夹"
                                                 "（或用数据备份恢复本系统的文档列表）后，主程序下次启动时将建立新的文档列表。")))
        << shown[0].toStdString();
    EXPECT_EQ(form->rowCount(), 0);
    EXPECT_EQ(testfiles::bytesOf(list), jet);
}

// A damaged document rebuilt on a Windows template (mismatch-jet3.mdb)
// whose 流量计明细 has none of the template's columns: the box before the
// repair names the template and the 8 rows left out; the repair goes on.
TEST_F(ShelfWindowsFiles, ARepairOnAWindowsTemplateNamesWhatItLeftOut)
{
    const QString templ = prog(QStringLiteral("rcdf.modl"));
    const auto header = db::readContainerHeader(templ);
    ASSERT_TRUE(header);
    testfiles::writeBytes(templ, header->headerCopyBytes() + jetsamples::bytes("mismatch-jet3.mdb"));
    const QString path = doc(QStringLiteral("损坏.rcdf"));
    const QByteArray original = makeDocument(path, {QStringLiteral("insert into 汇总 (汇总号, ★) values ('240101120000001', '')")});
    testfiles::writeBytes(path, original.left(original.size() / 2));
    setList({{QStringLiteral("显示"), m_docs, QStringLiteral("损坏.rcdf"), QString(), QString(), 0}});
    open();

    press({});
    docshelf::repairRecordFile(*form, path, QStringLiteral("qarmof"));
    const QStringList shown = boxes();
    ASSERT_GE(shown.size(), 2) << shown.join(u'\n').toStdString();
    EXPECT_EQ(shown[0], QStringLiteral("文件修复|下面的模板由旧版系统建立，其中有些内容本系统的记录表无法容纳，没有读入：\n") + templ
                            + QStringLiteral("\n\n表 流量计明细：8 行没有可用的明细号，整行没有读入（字段 CategoryID、"
                                             "CategoryName、Description、Picture）\n\n模板没有任何改动。"));
    EXPECT_EQ(shown.filter(QStringLiteral("文件修复|文件修复完毕。")).size(), 1) << shown.join(u'\n').toStdString();
}

} // namespace
} // namespace shelftest
