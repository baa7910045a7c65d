// Deleting detail rows and whole batches under the administrator rule.
#include "tests/velk6/editing/bulkfixture.h"

#include "common/msgbox.h"
#include "velk6/program/docslot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>

#include <functional>

using namespace bulktest;
using tablewindow::Form12;

namespace {

class DeleteTest : public BulkTest {
protected:
    // Batch 300501120000001 with details in every table, signed as given.
    Form12* batchSignedBy(const QStringList& tankSigns, const QStringList& shipSigns)
    {
        startBulk();
        Form12* w = newDocument();
        addBatch(1, QStringLiteral("300501120000001"), QStringLiteral("2030-5-1 12:00:00"), QStringLiteral("甲"));
        const QString batch = QStringLiteral("300501120000001-");
        for (const QString& s : tankSigns)
            addDetail(1, QStringLiteral("罐明细"), batch + s);
        addDetail(1, QStringLiteral("管线明细"), batch + QStringLiteral("1001"));
        addDetail(1, QStringLiteral("流量计明细"), batch + QStringLiteral("1002"));
        for (const QString& s : shipSigns)
            addDetail(1, QStringLiteral("车船明细"), batch + s);
        addDetail(1, QStringLiteral("罐明细"), QStringLiteral("300502120000001-Z001"));   // another batch
        w->requeryTable();
        clickCell(w, shownKeys(w).indexOf(QStringLiteral("300501120000001")) + 1, QStringLiteral("船名"));
        return w;
    }
    int detailCount() const
    {
        int n = 0;
        for (const char* t : {"罐明细", "管线明细", "流量计明细", "车船明细"})
            n += int(keys({}, QString::fromUtf8(t)).size());
        return n;
    }
    // The batch's detail rows of 罐明细, shown and selected, as administrator B.
    Form12* detailsSelected(const QStringList& tankSigns)
    {
        batchSignedBy(tankSigns, {});
        loginAs(u'B');
        // the batch is current: its rows are there, so no empty one is added
        trigger("qUery_浏览明细(1)");
        Form12* w = current();
        QStringList batchRows;
        const QStringList shown = shownKeys(w);
        for (int i = 0; i < shown.size(); ++i)
            if (shown[i].startsWith(QStringLiteral("300501")))
                batchRows << QString::number(i + 1);
        EXPECT_EQ(batchRows.size(), tankSigns.size());
        selectRows(w, batchRows.join(u','));
        return w;
    }
    // Runs what once, at the deletion's second pass (deleting), before its
    // first row: the first pass (reading the keys) ends with the progress
    // bar at 100, the second pass's first step sets it back.
    QMetaObject::Connection atTheSecondPass(std::function<void()> what)
    {
        auto* progress = app->mainWindow().findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
        EXPECT_NE(progress, nullptr);
        auto firstPassDone = std::make_shared<bool>(false);
        auto done = std::make_shared<bool>(false);
        return QObject::connect(progress, &QProgressBar::valueChanged, [=](int value) {
            if (value == 100) {
                *firstPassDone = true;
            } else if (*firstPassDone && !*done) {
                *done = true;
                what();
            }
        });
    }
};

} // namespace

TEST_F(DeleteTest, ABatchGoesWholeOrStaysWholeByTheAdministratorRule)
{
    struct Case {
        QChar admin;
        QStringList tank, ship;
        QString refusal;   // "" = deleted
    } cases[] = {
        {u'A', {"B001", "C002"}, {"D003"}, {}},
        {u'B', {"B001", "1234"}, {"B003"}, {}},
        {u'C', {"B001", "B002"}, {"C003"}, "删除记录|无权删除其他管理员的罐明细记录(共2条)！"},
        // a refusal found in the last table leaves the earlier ones whole too
        {u'C', {"C001"}, {"B003", "D004", "B005"}, "删除记录|无权删除其他管理员的车船明细记录(共3条)！"},
        {u' ', {"1001"}, {"B003"}, "删除记录|无权删除其他管理员的车船明细记录(共1条)！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.admin).toStdString() + " " + c.refusal.toStdString());
        Form12* w = batchSignedBy(c.tank, c.ship);
        loginAs(c.admin);
        const int detailsBefore = detailCount();
        common::scriptAnswers({button(1)});
        trigger("Edit_删除记录");
        const QStringList shown = boxes();
        ASSERT_GE(shown.size(), 2);
        EXPECT_TRUE(shown[0].contains(QStringLiteral("删除这条船名为《甲》的汇总记录及其所属明细？")));
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(shown.last(), QStringLiteral("删除记录|记录删除完毕。"));
            EXPECT_FALSE(keys({}, QStringLiteral("汇总")).contains(QStringLiteral("300501120000001")));
            EXPECT_EQ(detailCount(), 1);   // the other batch's row
        } else {
            EXPECT_EQ(shown[1], c.refusal);
            EXPECT_EQ(shown.last(), QStringLiteral("删除汇总记录|批次300501120000001的明细记录未能删除。删除失败！"));
            EXPECT_TRUE(keys({}, QStringLiteral("汇总")).contains(QStringLiteral("300501120000001")));
            EXPECT_EQ(detailCount(), detailsBefore);
        }
        EXPECT_TRUE(slot(1).modified);
        EXPECT_TRUE(w->DataGrid1->isVisible());
        EXPECT_TRUE(app->mainWindow().isEnabled());
        app.reset();
    }
}

// A detail record signed by administrator B, clicked in the grid: signed in
// as A the menus offer deleting and copying it, not changing it; signed in
// as C neither deleting nor cutting.
TEST_F(DeleteTest, ARecordOfAnotherAdministratorOffersWhatTheSignedInOneMay)
{
    const QString key = QStringLiteral("300501120000001-Babc");
    struct Case {
        QChar admin;
        QStringList on, off;
    } cases[] = {
        {u'A', {"Edit_删除记录", "Edit_复制"},
         {"Edit_剪切", "Edit_还原", "Edit_搜索上次数据", "Edit_沿用上行数据", "Run_自动计算", "Run_明细计算(1)", "#6", "Combo1"}},
        {u'C', {}, {"Edit_删除记录", "Edit_剪切"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.admin).toStdString());
        batchSignedBy({QStringLiteral("Babc")}, {});
        showWindow();
        loginAs(c.admin);
        trigger("qUery_浏览明细(1)");
        Form12* w = current();
        clickCell(w, shownKeys(w).indexOf(key) + 1, 3, {});
        ASSERT_EQ(w->DataGrid1->cellText(0, 0), key);
        velk6::MDIForm1& form = app->mainWindow();
        auto enabled = [&](const QString& name) {
            if (name.startsWith(u'#'))
                return form.toolbarButton(name.mid(1).toInt())->isEnabled();
            if (QAction* a = form.action(name))
                return a->isEnabled();
            QWidget* widget = form.findChild<QWidget*>(name);
            EXPECT_TRUE(widget) << name.toStdString();
            return widget && widget->isEnabled();
        };
        for (const QString& name : c.on)
            EXPECT_TRUE(enabled(name)) << name.toStdString();
        for (const QString& name : c.off)
            EXPECT_FALSE(enabled(name)) << name.toStdString();
        app.reset();
    }
}

TEST_F(DeleteTest, AnEmptyBatchKeyNeverDeletesDetails)
{
    Form12* w = batchSignedBy({"1001"}, {});
    insert(1, QStringLiteral("汇总"), {QStringLiteral("汇总号"), QStringLiteral("结束时间")}, {QString(""), "2031-1-1 0:00:00"});
    w->requeryTable();
    w->DataGrid1->setBookmark(shownKeys(w).indexOf(QString("")) + 1);
    ASSERT_EQ(w->currentKey().value_or("?"), "");
    const int before = detailCount();
    common::scriptAnswers({button(1)});
    trigger("Edit_删除记录");
    EXPECT_EQ(lastBox(), QStringLiteral("删除汇总记录|批次的明细记录未能删除。删除失败！"));
    EXPECT_EQ(detailCount(), before);
}

TEST_F(DeleteTest, DetailRowsGoWithoutATestAndAFailingOneIsCounted)
{
    Form12* w = detailsSelected({"B001", "C002", "B003"});
    // Row B003 is gone by the time the second pass reaches it: its delete
    // finds nothing to delete.
    bool moved = false;
    const QMetaObject::Connection following = atTheSecondPass([&] {
        moved = true;
        exec(slot(1).workPath, QStringLiteral("update 罐明细 set 明细号 = '300509120000001-B003' where 明细号 like '%B003'"));
    });
    common::scriptAnswers({button(1)});
    trigger("Edit_删除记录");
    QObject::disconnect(following);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(boxes().first().contains(QStringLiteral("确定要删除这 3 条明细记录吗？")));
    EXPECT_EQ(lastBox(), QStringLiteral("删除记录|记录删除完毕。\n其中1条记录未能删除。"));
    EXPECT_EQ(keys({}, QStringLiteral("罐明细")), (QStringList {"300502120000001-Z001", "300509120000001-B003"}));

    // Emptying the view adds a record: one new row is all the table holds.
    w->requeryTable();
    // standing on the moved row, signed B, the clerk selects them all
    clickCell(w, shownKeys(w).indexOf(QStringLiteral("300509120000001-B003")) + 1, QStringLiteral("时间"));
    trigger("Edit_全选");
    common::scriptAnswers({button(1)});
    trigger("Edit_删除记录");
    EXPECT_EQ(lastBox(), QStringLiteral("删除记录|记录删除完毕。"));
    // it joins the batch of the row the clerk stood on, keyed for administrator B
    EXPECT_EQ(keys({}, QStringLiteral("罐明细")), QStringList {QStringLiteral("300509120000001-Baaa")});
}

TEST_F(DeleteTest, EscHeldDuringTheDeletionStopsItAndKeepsWhatIsLeft)
{
    Form12* w = detailsSelected({"B001", "B002", "B003", "B004"});
    // The clerk presses Esc, and holds it, once the second pass has begun.
    bool pressed = false;
    const QMetaObject::Connection following = atTheSecondPass([&] {
        pressed = true;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    });
    common::scriptAnswers({button(1)});
    trigger("Edit_删除记录");
    QObject::disconnect(following);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(lastBox(), QStringLiteral("删除记录|删除被中断"));
    // Esc came with the first row of the second pass: that row is gone and
    // stays gone, the other three selected rows and the other batch's stay.
    EXPECT_EQ(keys({}, QStringLiteral("罐明细")).size(), 4);
    EXPECT_FALSE(keys({}, QStringLiteral("罐明细")).contains(QStringLiteral("300501120000001-B001")));
}

TEST_F(DeleteTest, CancelChangesNothingAndEarlyFormatsAreRefused)
{
    Form12* w = batchSignedBy({"1001"}, {});
    slot(1).modified = false;
    common::scriptAnswers({button(2)});
    trigger("Edit_删除记录");
    EXPECT_FALSE(slot(1).modified);
    EXPECT_TRUE(keys({}, QStringLiteral("汇总")).contains(QStringLiteral("300501120000001")));
    slot(1).formatVersion = 4;
    common::scriptAnswers({});
    trigger("Edit_删除记录");
    EXPECT_EQ(lastBox(), QStringLiteral("删除记录|不能删除旧版本（velk4）的内容"));
    Q_UNUSED(w);
}

TEST_F(DeleteTest, ARefusedBatchLeavesEverySelectedBatchInPlace)
{
    Form12* w = batchSignedBy({"B001"}, {"B002"});
    addBatch(1, QStringLiteral("300502120000001"), QStringLiteral("2030-5-2 12:00:00"), QStringLiteral("乙"));
    loginAs(u'B');
    w->requeryTable();
    const QStringList shown = shownKeys(w);
    const int first = int(shown.indexOf(QStringLiteral("300501120000001"))) + 1;
    const int second = int(shown.indexOf(QStringLiteral("300502120000001"))) + 1;
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // The first batch may go, the second holds a row signed Z: the whole
    // selection stays.
    selectRows(w, QStringLiteral("%1,%2").arg(std::min(first, second)).arg(std::max(first, second)));
    const int before = detailCount();
    common::scriptAnswers({button(1)});
    trigger("Edit_删除记录");
    EXPECT_TRUE(boxes().contains(QStringLiteral("删除记录|无权删除其他管理员的罐明细记录(共1条)！")));
    EXPECT_EQ(lastBox(), QStringLiteral("删除汇总记录|批次300502120000001的明细记录未能删除。删除失败！"));
    EXPECT_EQ(detailCount(), before);
    EXPECT_TRUE(keys({}, QStringLiteral("汇总")).contains(QStringLiteral("300501120000001")));
    EXPECT_TRUE(keys({}, QStringLiteral("汇总")).contains(QStringLiteral("300502120000001")));
    EXPECT_TRUE(app->mainWindow().isEnabled());
}
