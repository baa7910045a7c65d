// Record documents of the Windows system opened beside the report (打开记录):
// one cut short is refused as damaged, never opened short; one whose record
// tables cannot take all it holds opens, and a box names what was left out.
#include "designerfixture.h"

#include "tests/common/filebytes.h"
#include "tests/common/filedialogs.h"
#include "tests/common/jetsamples.h"

#include "platform/db/container.h"

#include <QDir>
#include <QLabel>

using namespace rptcraft;
using designertest::DesignerTest;

namespace {

class RptcraftWindowsRecord : public DesignerTest {
protected:
    void SetUp() override
    {
        DesignerTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(jetsamples::putReader(program.path()));
    }
    // The template's header in front of an image, as the Windows system
    // wrote its documents.
    QString windowsDocument(const QString& name, const QByteArray& image)
    {
        const auto header = db::readContainerHeader(db::templatePath(program.path()));
        EXPECT_TRUE(header.ok());
        const QString doc = elsewhere.filePath(name);
        testfiles::writeBytes(doc, header->headerCopyBytes() + image);
        return doc;
    }
    void openRecord(DesignerWindow& w, const QString& doc)
    {
        EXPECT_EQ(testsupport::answeringFileDialogs({doc}, [&] { use(w, "打开记录"); }).size(), 1);
    }
    QStringList files() const
    {
        QStringList names = QDir(program.path()).entryList(QDir::Files) + QDir(elsewhere.path()).entryList(QDir::Files);
        names.removeAll(QStringLiteral("对话记录.txt"));   // the dialog log records the boxes
        return names;
    }
};

} // namespace

TEST_F(RptcraftWindowsRecord, ADocumentCutShortIsRefusedAsDamaged)
{
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(QString(QChar(1)))));
    for (const char* name : {"nwind.mdb", "flowmeter-jet4.mdb", "mismatch-jet3.mdb", "tanks-jet4.mdb"}) {
        const QByteArray image = jetsamples::bytes(name);
        const qint64 page = image[0x14] == 0 ? 2048 : 4096;
        for (const qint64 cut : {6 * page, image.size() / page / 4 * page, image.size() * 3 / 4 + 5}) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            const QString doc = windowsDocument(QStringLiteral("截短.rcdf"), image.left(cut));
            const QStringList before = files();
            common::scriptAnswers({});
            openRecord(w, doc);
            ASSERT_EQ(common::shownBoxes().size(), 1);
            // The document named once, as damaged.
            EXPECT_TRUE(lastText().startsWith(QStringLiteral("下面的记录文档由旧版系统建立，已经损坏，无法完整读取：\n") + doc
                                              + QStringLiteral("\n\n")))
                << qPrintable(lastText());
            EXPECT_TRUE(lastText().endsWith(QStringLiteral("。\n\n文档没有任何改动。"))) << qPrintable(lastText());
            EXPECT_EQ(lastText().count(doc), 1);
            EXPECT_TRUE(w.recordDocumentPath().isEmpty());
            EXPECT_FALSE(w.recordConnection().isOpen());
            EXPECT_EQ(files(), before);
        }
    }
    w.close();
}

// mismatch-jet3.mdb: its 流量计明细 has none of the template's columns, so
// its 8 rows cannot be carried. The document opens, and says so first.
TEST_F(RptcraftWindowsRecord, WhatTheRecordTablesLeaveOutIsNamed)
{
    const QString doc = windowsDocument(QStringLiteral("外来.rcdf"), jetsamples::bytes("mismatch-jet3.mdb"));
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(QString(QChar(1)))));
    common::scriptAnswers({});
    openRecord(w, doc);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes().back().title, QStringLiteral("打开记录"));
    EXPECT_EQ(lastText(), QStringLiteral("下面的记录文档由旧版系统建立，其中有些内容本系统的记录表无法容纳，没有读入：\n") + doc
                              + QStringLiteral("\n\n表 流量计明细：8 行没有可用的明细号，整行没有读入（字段 CategoryID、"
                                               "CategoryName、Description、Picture）\n\n文档没有任何改动。"));
    EXPECT_EQ(w.recordDocumentPath(), doc);
    ASSERT_TRUE(w.recordConnection().isOpen());
    EXPECT_EQ(w.recordConnection().scalar(QStringLiteral("select count(*) from Shippers")).value().toInt(), 3);
    w.close();
}
