// Every box of the record documents that names its own buttons: title,
// style and the caption of each button as the box shows it.
#include "docfixture.h"

#include "platform/db/recordtables.h"
#include "velk6/documents/documentwindow.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace docstest;
using namespace documents;

namespace {

struct Case {
    const char* what;
    std::function<void(World&, const QString& doc)> act;
    QString title;
    QString textStart;
    int style;
    QStringList buttons;
};

const QDateTime kLongAgo = QDateTime::currentDateTime().addSecs(-7200);

int openDoc(World& w, const QString& doc, bool shared = false)
{
    (void)w.rd.loadDocument(doc, QString(), shared, false);
    return w.docs.currentSlot();
}

QStringList list(std::initializer_list<const char16_t*> captions)
{
    QStringList l;
    for (const char16_t* c : captions)
        l << QString::fromUtf16(c);
    return l;
}

} // namespace

TEST(Captions, EveryBoxWithOwnCaptionsShowsThemOnItsButtons)
{
    const Case cases[] = {
        {"early format, conversion at hand",
         [](World& w, const QString& doc) {
             w.host.batchAvailable = true;
             makeDocument(doc, 1, 4);
             (void)w.rd.loadDocument(doc, QString(), false, false);
         },
         QStringLiteral("打开文档"), QStringLiteral("该文档系早期格式"), 51, list({u"自动转换", u"直接打开", u"不打开"})},
        {"early format, no conversion yet",
         [](World& w, const QString& doc) {
             makeDocument(doc, 1, 4);
             (void)w.rd.loadDocument(doc, QString(), false, false);
         },
         QStringLiteral("打开文档"), QStringLiteral("该文档系早期格式"), 52, list({u"直接打开", u"不打开"})},
        {"断档恢复",
         [](World& w, const QString& doc) {
             makeDocument(doc);
             crashedOpening(doc, 1, QStringLiteral("2009-01-01 12:00:00"));
             w.rd.File_断档恢复_Click();
         },
         QStringLiteral("断档恢复"), QStringLiteral("发现文档《"), 67, list({u"立即恢复 &Y", u"以后再说 &N", u"取消"})},
        {"closing a changed document",
         [](World& w, const QString& doc) {
             makeDocument(doc);
             const int k = openDoc(w, doc);
             w.docs.slot(k).modified = true;
             w.rd.closeWindow(k);
         },
         QStringLiteral("关闭文档"), QStringLiteral("文档《"), 67, list({u"保存 &Y", u"不保存 &N", u"暂不关闭"})},
        {"closing after another user's save",
         [](World& w, const QString& doc) {
             makeDocument(doc);
             const int k = openDoc(w, doc, true);
             setFileTime(doc, kLongAgo);
             w.rd.closeWindow(k);
         },
         QStringLiteral("关闭文档"), QStringLiteral("发现有用户"), 51, list({u"保存 &Y", u"不保存 &N", u"暂不关闭"})},
        {"全部关闭",
         [](World& w, const QString&) { w.rd.File_全部关闭_Click(); },
         QStringLiteral("全部关闭"), QStringLiteral("即将关闭所有对话窗口"), 65, list({u"全部关闭", u"取消"})},
        {"全部关闭 with a broken opening",
         [](World& w, const QString& doc) {
             makeDocument(doc);
             crashedOpening(doc, 1, QStringLiteral("2009-01-01 12:00:00"));
             w.rd.File_全部关闭_Click();
         },
         QStringLiteral("全部关闭"), QStringLiteral("即将关闭以下断档提示信息"), 49, list({u"确定", u"取消"})},
        {"in use exclusively by another opening",
         [](World& w, const QString& doc) {
             makeDocument(doc);
             openDoc(w, doc);
             openDoc(w, doc);
         },
         QStringLiteral("文档运行测试"), QString(), 16, list({u"知道了"})},
        {"in use by another shared opening",
         [](World& w, const QString& doc) {
             makeDocument(doc);
             openDoc(w, doc, true);
             openDoc(w, doc, true);
         },
         QStringLiteral("文档运行测试"), QString(), 49, list({u"只读方式", u"取消"})},
        {"saving over another user's save",
         [](World& w, const QString& doc) {
             makeDocument(doc);
             openDoc(w, doc);
             setFileTime(doc, kLongAgo);
             (void)w.rd.saveDocument(false, false);
         },
         QStringLiteral("保存"), QStringLiteral("这个文件被"), 49, list({u"确定保存", u"取消"})},
        {"computed but not summarised",
         [](World& w, const QString& doc) {
             makeDocument(doc);
             const int k = openDoc(w, doc);
             w.docs.slot(k).unsummarisedBatches = w.docs.slot(k).mainBatch + u' ';
             w.rd.saveRequest();
         },
         QStringLiteral("保存文档"), QStringLiteral("计算后未汇总"), 65, list({u"保存", u"取消"})},
        {"save as over an existing document",
         [](World& w, const QString& doc) {
             makeDocument(doc);
             const QString other = doc + QStringLiteral(".另.rcdf");
             makeDocument(other);
             openDoc(w, doc);
             w.rd.saveDocumentAs(other, 0);
         },
         QStringLiteral("另存为..."), QStringLiteral("下面这个文件已经存在，覆盖吗？"), 49, list({u"覆盖", u"取消"})},
        {"save as the template",
         [](World& w, const QString& doc) {
             makeDocument(doc);
             openDoc(w, doc);
             w.rd.saveDocumentAs(db::templatePath(w.folders.prog), 0);
         },
         QStringLiteral("另存为..."), QStringLiteral("　　　　警　　告　！"), 49, list({u"存为模板", u"取消"})},
        {"a document that is not there",
         [](World& w, const QString& doc) { (void)w.rd.loadDocument(doc, QString(), false, false); },
         QStringLiteral("打开文档"), QStringLiteral("下面的记录文档没找到："), 16, list({u"知道了"})},
    };
    for (const Case& c : cases) {
        World w;
        common::scriptAnswers({});
        common::setBoxHook([](const common::ShownBox& box) {
            // Cancel where the box has one, so that nothing goes further
            // (past the question of 全部关闭 itself).
            if (box.text.startsWith(QStringLiteral("即将关闭所有对话窗口")))
                return common::ScriptedAnswer {1, std::nullopt};
            return common::ScriptedAnswer {(box.style % 16) == 0 ? 1 : (box.style % 16) == 4 ? 7 : 2, std::nullopt};
        });
        c.act(w, w.folders.doc(QStringLiteral("记录.rcdf")));
        common::setBoxHook({});
        const common::ShownBox* found = nullptr;
        for (const common::ShownBox& box : common::shownBoxes())
            if (!found && box.title == c.title && box.text.startsWith(c.textStart))
                found = &box;
        ASSERT_NE(found, nullptr) << c.what;
        EXPECT_EQ(found->style, c.style) << c.what;
        EXPECT_EQ(buttons(*found), c.buttons) << c.what;
    }
}
