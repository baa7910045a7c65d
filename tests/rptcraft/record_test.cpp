// The record document beside the report: opened from a copy of its database
// image beside it, read-only, without asking its password; refused with a
// message, and named nowhere, when it cannot be read.
#include "designerfixture.h"

#include "tests/common/filebytes.h"
#include "tests/common/filedialogs.h"
#include "tests/common/jetsamples.h"
#include "tests/common/jetwait.h"

#include "platform/db/jetreader.h"
#include "platform/db/recordset.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

using namespace rptcraft;
using designertest::DesignerTest;

namespace {

class RptcraftRecord : public DesignerTest {
protected:
    QString label(const DesignerWindow& w) { return w.findChild<QLabel*>(QStringLiteral("Label1_1"))->text(); }
};

} // namespace

TEST_F(RptcraftRecord, ADocumentWithAPasswordOpensFromACopyBesideItReadOnly)
{
    const QString doc = makeDocument(QStringLiteral("一月.rcdf"));
    const QString base = program.path() + QStringLiteral("/日报");
    writePair(base, {QString()});
    DesignerWindow w;
    // started as the print-task editor starts it: the document first, then the report
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base) + QChar(2) + doc)));
    EXPECT_TRUE(common::shownBoxes().isEmpty()) << "no password question";
    EXPECT_EQ(w.recordDocumentPath(), doc);
    EXPECT_EQ(label(w), QStringLiteral("记录文档：") + doc);
    const QByteArray whole = bytes(doc);
    const auto header = db::parseContainerHeader(whole);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(bytes(doc + QStringLiteral(".tmp")), whole.mid(header.value().imageOffset));
    ASSERT_TRUE(w.recordConnection().isOpen());
    EXPECT_TRUE(w.recordConnection().readOnly());
    EXPECT_EQ(w.recordConnection().scalar(QStringLiteral("select 汇总号 from 汇总")).value().toString(), QStringLiteral("0701"));
    EXPECT_FALSE(w.recordConnection().execute(QStringLiteral("delete from 汇总")).ok());

    // 打开记录 over an open one asks first; cancelling the dialog leaves none open
    common::scriptAnswers({{2, std::nullopt}});
    EXPECT_TRUE(testsupport::answeringFileDialogs({}, [&] { use(w, "打开记录"); }).isEmpty());
    EXPECT_EQ(lastText(), QStringLiteral("这将关闭当前已打开的记录文件：\n") + doc);
    EXPECT_EQ(w.recordDocumentPath(), doc);
    common::scriptAnswers({{1, std::nullopt}});
    const auto shown = testsupport::answeringFileDialogs({}, [&] { use(w, "打开记录"); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("打开记录文件"));
    EXPECT_EQ(shown[0].filter, QStringLiteral("记录文件(*.rcdf)"));
    EXPECT_TRUE(w.recordDocumentPath().isEmpty());
    EXPECT_FALSE(w.recordConnection().isOpen());
    EXPECT_EQ(label(w), QStringLiteral("记录文档名：（已关闭）"));
    const auto beside = [&] { return QDir(QFileInfo(doc).path()).entryList(QDir::Files); };
    EXPECT_EQ(beside(), QStringList{QFileInfo(doc).fileName()}) << "the copy goes with the document";

    // Open again, and the designer closed: nothing stays beside the document.
    EXPECT_EQ(testsupport::answeringFileDialogs({doc}, [&] { use(w, "打开记录"); }).size(), 1);
    ASSERT_EQ(w.recordDocumentPath(), doc);
    EXPECT_TRUE(QFile::exists(doc + QStringLiteral(".tmp")));
    w.close();
    EXPECT_EQ(beside(), QStringList{QFileInfo(doc).fileName()});
}

TEST_F(RptcraftRecord, WhatIsNoReadableDocumentIsRefusedAndNamedNowhere)
{
    const QString good = makeDocument(QStringLiteral("好.rcdf"));
    auto write = [&](const QString& name, const QByteArray& content) {
        QFile f(elsewhere.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    };
    const QString notNumber = write(QStringLiteral("长度.rcdf"), "velk5     abcdefghij" + QByteArray(100, 'x'));
    const QString shortOne = write(QStringLiteral("短.rcdf"), "velk5     500       " + QByteArray(40, 'x'));
    QByteArray notDb = bytes(good);
    notDb.replace(db::parseContainerHeader(notDb).value().imageOffset, 16, QByteArray(16, 'z'));
    const QString image = write(QStringLiteral("非库.rcdf"), notDb);
    const QString upper = write(QStringLiteral("大写.RCDF"), bytes(good));
    const QString bak = write(QStringLiteral("好.rcdf.bak"), bytes(good));
    const QString missing = elsewhere.filePath(QStringLiteral("无.rcdf"));

    struct Case {
        QString path;
        QString starts;   // the box's text begins so
    } cases[] = {
        {missing, QStringLiteral("下面的记录文件没找到：\n") + missing},
        {upper, QStringLiteral("这不是记录文件：\n") + upper},
        {bak, QStringLiteral("这不是记录文件：\n") + bak},
        {QString(), QStringLiteral("这不是记录文件：\n")},
        // The reason names the document: the box names it once.
        {notNumber, QStringLiteral("VELK记录文件的文档头已损坏,无法打开：\n") + notNumber},
        {shortOne, QStringLiteral("VELK记录文件的文档头已损坏,无法打开：\n") + shortOne},
        {image, QStringLiteral("不可识别的数据库格式 '") + image + QStringLiteral("'。")},
    };
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(QString(QChar(1)))));
    for (const Case& c : cases) {
        common::scriptAnswers({{1, std::nullopt}});
        w.openVELK(c.path);
        ASSERT_EQ(common::shownBoxes().size(), 1) << qPrintable(c.path);
        EXPECT_TRUE(lastText().startsWith(c.starts)) << qPrintable(lastText());
        if (!c.path.isEmpty()) {
            EXPECT_EQ(lastText().count(c.path), 1) << qPrintable(lastText());
        }
        EXPECT_EQ(common::shownBoxes().back().title, QStringLiteral("打开记录"));
        EXPECT_TRUE(w.recordDocumentPath().isEmpty());
        EXPECT_EQ(label(w), QStringLiteral("记录文档名：(双击打开文档)"));
        EXPECT_FALSE(w.recordConnection().isOpen());
    }
    EXPECT_FALSE(QFile::exists(image + QStringLiteral(".tmp")));
    EXPECT_EQ(bytes(image), notDb);

    // one character after ".rcdf" (a NUL left by a dialog) is dropped
    common::scriptAnswers({});
    w.openVELK(good + QChar(0));
    EXPECT_EQ(w.recordDocumentPath(), good);
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    w.close();
}

// A record document or a template of the Windows system is read off the
// designer's thread. Refused for what it holds, it is named in a box; a
// reading still at work (the program folder's reader here never ends by
// itself) takes 取消 on the box that shows meanwhile, and the stop leaves
// every file as it was, without a word.
TEST_F(RptcraftRecord, AWindowsFileIsReadWhileTheWindowAnswersAndCancelLeavesEverything)
{
    ASSERT_TRUE(jetsamples::putReader(program.path()));
    const QString templ = db::templatePath(program.path());
    const auto header = db::readContainerHeader(templ);
    ASSERT_TRUE(header.ok());
    const QByteArray windows = header->headerCopyBytes() + jetsamples::unreadable();
    const QString doc = elsewhere.filePath(QStringLiteral("旧版.rcdf"));
    testfiles::writeBytes(doc, windows);
    const auto files = [&] {   // the dialog log records the boxes
        QStringList names = QDir(program.path()).entryList(QDir::Files) + QDir(elsewhere.path()).entryList(QDir::Files);
        names.removeAll(QStringLiteral("对话记录.txt"));
        return names;
    };
    const QStringList before = files();
    const auto useReader = [&](jetwait::Cancel cancel) {
        QFile::remove(program.filePath(QStringLiteral("jetread")));
        return cancel == jetwait::Cancel::No ? jetsamples::putReader(program.path())
                                             : jetsamples::putStalledReader(program.path());
    };

    // The document, opened from the window's menu.
    {
        DesignerWindow w;
        ASSERT_TRUE(w.start(*parseDesignerArgs(QString(QChar(1)))));
        testsupport::FileDialogAnswers opening({doc, doc});
        common::scriptAnswers({});
        EXPECT_FALSE(jetwait::whileReading([&] { use(w, "打开记录"); }));
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_TRUE(lastText().startsWith(QStringLiteral("下面的记录文档由旧版系统建立，已经损坏，无法完整读取：\n") + doc)) << qPrintable(lastText());
        EXPECT_EQ(lastText().count(doc), 1);

        ASSERT_TRUE(useReader(jetwait::Cancel::OnTheBox));
        common::scriptAnswers({});
        EXPECT_TRUE(jetwait::whileReading([&] { use(w, "打开记录"); }, jetwait::Cancel::OnTheBox));
        EXPECT_TRUE(common::shownBoxes().isEmpty()) << qPrintable(lastText());
        EXPECT_TRUE(w.recordDocumentPath().isEmpty());
        EXPECT_FALSE(w.recordConnection().isOpen());
        EXPECT_EQ(opening.shown().size(), 2);
        w.close();
    }
    EXPECT_EQ(files(), before);

    // The template, read at the start: refused, the designer ends saying
    // why; stopped, it ends without a word.
    testfiles::writeBytes(templ, windows);
    for (const jetwait::Cancel cancel : {jetwait::Cancel::No, jetwait::Cancel::OnTheBox}) {
        ASSERT_TRUE(useReader(cancel));
        DesignerWindow w;
        common::scriptAnswers({});
        bool started = true;
        const bool cancelled
            = jetwait::whileReading([&] { started = w.start(*parseDesignerArgs(QString(QChar(1)))); }, cancel);
        EXPECT_FALSE(started);
        EXPECT_EQ(cancelled, cancel == jetwait::Cancel::OnTheBox);
        if (cancel == jetwait::Cancel::No) {
            ASSERT_EQ(common::shownBoxes().size(), 1);
            EXPECT_TRUE(lastText().startsWith(QStringLiteral("即将退出报表设计，原因是：\n下面的模板由旧版系统建立，已经损坏，无法完整读取：\n") + templ))
                << qPrintable(lastText());
        } else {
            EXPECT_TRUE(common::shownBoxes().isEmpty()) << qPrintable(lastText());
        }
        EXPECT_EQ(files(), before);
    }
    EXPECT_EQ(testfiles::bytesOf(doc), windows);
    EXPECT_EQ(testfiles::bytesOf(templ), windows);
}
