// The record information panel, serial numbers and highlighting.
#include "velk6/program/standins.h"
#include "velk6/computation/appcalculation.h"
#include "velk6/shell/calculationshellimpl.h"
#include "tests/common/menuinput.h"
#include "tests/velk6/tablewindow/gridworkfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/messagelist.h"
#include "velk6/shell/velk6app.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace gridtest;
using tablewindow::Form12;

namespace {
class SchemeInfo : public velk6::ComputationStandIn {
public:
    QString schemeInfoText() override { return "标题\n说明\n\n偏差一\n偏差二\n偏差三"; }
    QString tankFilingText() const override { return "罐容表\n有效"; }
};

QStringList lines(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList marks(Form12* w)
{
    QStringList out;
    for (qint64 r = 1; r <= w->DataGrid1->recordCount(); ++r)
        out << w->DataGrid1->cellText(r, 1);
    return out;
}
// A click on the information panel's button i.
void press(Form12* w, int i)
{
    EXPECT_EQ(uitest::clicked(*w, QStringLiteral("Command1(%1)").arg(i)), QString());
}
} // namespace

TEST_F(GridWork, InformationPanelButtonsCopyClearAndInform)
{
    Form12* w = detailView(2);
    app->services.computation = std::make_unique<SchemeInfo>();
    if (!app->mainWindow().action("qUery_计算信息")->isChecked())
        trigger("qUery_计算信息");
    ASSERT_TRUE(w->Frame2->isVisible());
    EXPECT_TRUE(app->mainWindow().action("qUery_计算信息")->isChecked());
    QListWidget* list = w->List1;
    const QString sep = velk6::messageSeparator();
    list->clear();   // what the opening wrote
    list->addItems({"A", "B", "C"});
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    press(w, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "\nA\nB");
    EXPECT_EQ(lines(list), QStringList({"A", "B", "C", sep}));
    list->clearSelection();
    press(w, 1);   // the separator is the last line already
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_EQ(lines(list), QStringList({"A", "B", "C", sep}));
    list->selectAll();
    press(w, 2);
    EXPECT_EQ(lines(list), QStringList({sep}));

    // 算法提示 shows while the alarm of a record off its preset scheme is on.
    velk6::ShellCalculation shell(*app);
    computation::AppSchemeAlarm(shell).setSchemeAlarm(true);
    press(w, 3);
    ASSERT_EQ(list->count(), 7);
    EXPECT_TRUE(list->item(1)->text().startsWith("标题"));
    EXPECT_TRUE(list->item(2)->text().startsWith("说明"));
    EXPECT_TRUE(list->item(3)->text().startsWith("1偏差一"));
    EXPECT_TRUE(list->item(5)->text().startsWith("3偏差三"));
    EXPECT_EQ(list->item(6)->text(), sep);
    // the vessel: a Null 罐号 gives "：", the summary table its own name
    press(w, 4);
    EXPECT_TRUE(list->item(7)->text().startsWith("：罐容表有效")) << list->item(7)->text().toStdString();
    showTable(0);
    const int shown = list->count();   // with what the summary view wrote
    press(w, 4);
    ASSERT_GT(list->count(), shown);
    EXPECT_TRUE(list->item(shown)->text().startsWith("汇总罐容表有效")) << list->item(shown)->text().toStdString();

    press(w, 0);
    EXPECT_FALSE(w->Frame2->isVisible());
    EXPECT_FALSE(app->mainWindow().action("RK_Format_计算信息r")->isChecked());
    trigger("qUery_计算信息");
    EXPECT_EQ(list->count(), shown + 2);   // its lines kept (and the × separator)
}

TEST_F(GridWork, InformationPanelDragsAndSnapsBack)
{
    Form12* w = detailView(1);
    w->infoPanel().showInfoPanel(true);
    QWidget* panel = w->Frame2;
    const QPoint start = panel->pos();
    // the title bar: moved by the drag; above the window it goes to top 0
    QWidget* title = w->infoPanel().Label9[4];
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(title, QPoint(40, 30));
    EXPECT_EQ(panel->pos(), start + QPoint(20, 20));
    // the label has moved with the panel: this point lies far above the window
    QTest::mouseMove(title, QPoint(20, -2000));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(20, -2000));
    EXPECT_EQ(panel->y(), 0);
    EXPECT_EQ(panel->x(), start.x() + 20);
    // the handle: the list follows; on release the panel fits the list
    const QSize size = panel->size();
    QWidget* handle = w->infoPanel().Label9[5];
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(handle, QPoint(110, 60));
    EXPECT_EQ(panel->size(), size + QSize(100, 50));
    EXPECT_EQ(w->List1->width(), panel->width() - 3);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(110, 60));
    EXPECT_EQ(panel->width(), qRound((w->List1->width() * 15 + 38) / 15.0));
    EXPECT_EQ(w->infoPanel().Label9[5]->pos(), QPoint(panel->width() - 33, panel->height() - 33));
}

TEST_F(GridWork, SerialNumbersNumberClearAndRenumberTheSelectedRecords)
{
    Form12* w = detailView(12);
    tablewindow::RecordGrid* g = w->DataGrid1;
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath));
    auto setMark = [&](int n, const QString& mark) {
        ASSERT_TRUE(conn.execute("update 罐明细 set ★ = ? where 明细号 = ?", {mark, detailKey(n)}));
    };
    setMark(3, "00010 作废");
    setMark(4, "00010");
    setMark(5, "A 作废");
    ASSERT_EQ(w->requeryTable(), 0);
    auto select = [&](const QString& rows) {
        g->clearSelBookmarks();
        w->command("addSel" + rows);
        emit g->SelChange(nullptr);
    };
    // first numbering: 12 records, step 10 -> 00120, then 00130
    select("1,2");
    w->IDReMark(0);
    EXPECT_EQ(marks(w).mid(0, 2), QStringList({"00120 m1", "00130 m2"}));
    EXPECT_TRUE(slot(1).modified);
    EXPECT_EQ(slot(1).lastEditKey, detailKey(2));
    // again on numbered records: replaced, not stacked
    w->IDReMark(0);
    EXPECT_EQ(marks(w).mid(0, 2), QStringList({"00140 m1", "00150 m2"}));
    // clearing asks first; Cancel changes nothing
    select("3,4,5");
    common::scriptAnswers({{2}});
    w->IDReMark(1);
    EXPECT_EQ(marks(w).mid(2, 3), QStringList({"00010 作废", "00010", "A 作废"}));
    common::scriptAnswers({{1}});
    w->IDReMark(1);
    EXPECT_EQ(marks(w).mid(2, 3), QStringList({"作废", "", "A 作废"}));
    // renumbering from 1 in record order; three digits
    select("8,6,7");
    common::scriptAnswers({{1, QString("1")}});
    w->IDReMark(2);
    EXPECT_EQ(marks(w).mid(5, 3), QStringList({"00001 m6", "00011 m7", "00021 m8"}));
    common::scriptAnswers({{1, QString("3")}});
    w->IDReMark(3);
    select("9");
    common::scriptAnswers({{1, QString("5")}});
    w->IDReMark(2);
    EXPECT_EQ(marks(w)[8], "005 m9");
    select("10");
    w->serialNumbers().settings.serialCounter = 1224;
    w->IDReMark(0);
    EXPECT_EQ(marks(w)[9], "1234 m10");
    // no row selected: the current record alone
    g->clearSelBookmarks();
    emit g->SelChange(nullptr);
    ASSERT_TRUE(g->setBookmark(11));
    w->IDReMark(0);
    EXPECT_EQ(marks(w)[10], "1244 m11");
    EXPECT_EQ(marks(w)[11], "m12");
}

TEST_F(GridWork, SerialNumberAnswersThatAreNoNumberChangeNothing)
{
    Form12* w = detailView(3);
    const std::optional<QString> answers[] = {QString("0"), QString("-4"), QString("abc"), QString(""), std::nullopt,
                                              QString("99999")};
    for (const auto& a : answers) {
        const tablewindow::SerialNumbers::Settings before = w->serialNumbers().settings;
        for (int index : {2, 3, 4}) {
            common::scriptAnswers({{1, a}});
            w->IDReMark(index);
        }
        EXPECT_EQ(w->serialNumbers().settings.serialFormat, "00000") << a.value_or("Cancel").toStdString();
        EXPECT_EQ(w->serialNumbers().settings.serialStep, 10);
        EXPECT_EQ(marks(w), QStringList({"m1", "m2", "m3"}));
        Q_UNUSED(before);
    }
    // another table restarts the counter from its record count
    w->serialNumbers().settings.serialCounter = 500;
    showTable(0);
    w->command("addSel1");
    emit w->DataGrid1->SelChange(nullptr);
    w->IDReMark(0);
    EXPECT_TRUE(marks(w)[0].startsWith("00010")) << marks(w)[0].toStdString();
}

TEST_F(GridWork, EscStopsNumberingAtTheNextRecordAndTheRunIsWrittenAllOrNone)
{
    Form12* w = detailView(200);
    w->command("addSel1-200");
    emit w->DataGrid1->SelChange(nullptr);
    db::Connection other;
    ASSERT_TRUE(other.open(slot(1).workPath));
    QStringList seenMidRun;
    bool closed = true;
    // The run yields to the event loop once before each record: a timer
    // firing on each of those turns presses Esc before the third record.
    QTimer turns;
    int turn = 0;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (!w->busyRunning() || ++turn != 3)
            return;
        // another connection sees none of the run yet; the window stays
        seenMidRun << other.scalar("select count(*) from 罐明细 where ★ like '0%'")->toString();
        closed = w->close();
        QTest::keyClick(&app->mainWindow(), Qt::Key_Escape);
    });
    turns.start(0);
    common::scriptAnswers({{1}});
    w->IDReMark(0);
    turns.stop();
    EXPECT_EQ(seenMidRun, QStringList({"0"}));
    EXPECT_FALSE(closed);
    EXPECT_EQ(common::shownBoxes().last().title, "取消操作序号");
    // A real Esc is seen at the run's next look at the keys: the records
    // numbered before it are written together, the rest keep their marks.
    const int written = other.scalar("select count(*) from 罐明细 where ★ like '0%'")->toInt();
    EXPECT_GE(written, 1);
    EXPECT_LE(written, 3);
    const QStringList shown = marks(w);
    for (int i = 0; i < written; ++i)
        EXPECT_EQ(shown.value(i), QStringLiteral("0%1 m%2").arg(2000 + 10 * i).arg(i + 1));
    EXPECT_EQ(shown.value(written), QStringLiteral("m%1").arg(written + 1));
    EXPECT_EQ(app->mainWindow().panelText(4), "序号编辑中断");
    EXPECT_FALSE(w->busyRunning());
    EXPECT_EQ(w->recordset()->lockType(), db::LockType::Optimistic);
}

TEST_F(GridWork, HighlightingSelectsABatchAndFindsTheLastEdit)
{
    Form12* w = detailView(4);
    tablewindow::RecordGrid* g = w->DataGrid1;
    const QString other = "080502000000001";
    addBatch(1, other, "2008-5-2 8:00:00");
    insert(1, "罐明细", {"明细号", "★"}, {other + "-0001", ""});
    showTable(-1);
    const QStringList keys = shownKeys(w);
    ASSERT_EQ(keys.size(), 5);
    // F11: every detail of the current record's batch, the last one current
    ASSERT_TRUE(g->setBookmark(2));
    trigger("qUery_突出显示相同批次");
    EXPECT_EQ(g->selBookmarks().size(), 4);
    EXPECT_EQ(g->cellText(0, 0), detailKey(4));
    EXPECT_EQ(app->focus.selectedUpper, 3);
    EXPECT_TRUE(panel(4).startsWith("4条记录"));
    // F9 once the main batch has no record in the view (those F11 selected
    // deleted with 编辑 > 删除记录) finds nothing and stays
    common::scriptAnswers({{1}, {1}, {1}});
    trigger("Edit_删除记录");
    ASSERT_EQ(shownKeys(w), QStringList{other + "-0001"}) << boxes().join(u'\n').toStdString();
    clickCell(w, 1, QStringLiteral("明细号"));
    common::scriptAnswers({{1}});
    trigger("qUery_突出显示当前批次");
    EXPECT_EQ(common::shownBoxes().last().text, " 没找到符合“汇总信息”的记录！");
    EXPECT_EQ(g->bookmark(), 1);
    EXPECT_EQ(slot(1).mainBatch, batch);
    // no summary record in effect: nothing at all
    slot(1).batchSummaryText.clear();
    common::scriptAnswers({});
    trigger("qUery_突出显示相同批次");
    EXPECT_TRUE(common::shownBoxes().isEmpty());

    // Ctrl+F9 before any edit, then an edit in another table
    slot(1).lastEditKey.clear();
    common::scriptAnswers({{1}});
    trigger("qUery_突出显示上次编辑");
    EXPECT_EQ(common::shownBoxes().last().text, "您没有修改任何记录");
    slot(1).lastEditKey = other + "-0001";
    slot(1).lastEditTable = 1;
    showTable(2);
    common::scriptAnswers({{1}});
    trigger("qUery_突出显示上次编辑");
    EXPECT_EQ(slot(1).currentTable, -1);
    EXPECT_EQ(g->cellText(0, 0), other + "-0001");
    EXPECT_TRUE(g->selBookmarks().contains(g->bookmark()));
    // a record that is gone: the former view comes back
    slot(1).lastEditKey = "gone";
    showTable(2);
    const QString before = g->cellText(0, 0);
    common::scriptAnswers({{1}, {1}});
    trigger("qUery_突出显示上次编辑");
    EXPECT_TRUE(common::shownBoxes().last().text.contains("也许该记录已被删除或屏蔽"));
    EXPECT_EQ(slot(1).currentTable, 2);
    EXPECT_EQ(g->cellText(0, 0), before);
}

TEST_F(GridWork, PictureOfTheFrameAndThePanel)
{
    const QString out = qEnvironmentVariable("VELK_GRAB_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "set VELK_GRAB_DIR to write the window pictures";
    Form12* w = detailView(30);
    app->mainWindow().resize(1100, 700);
    app->mainWindow().show();
    w->subWindow()->showMaximized();
    QApplication::processEvents();
    clickCell(w, 4, 2, {});
    clickCell(w, 8, 4, Qt::ShiftModifier);
    for (const char* line : {"★ 表载体积_m3 由容积表求得", "★ VCF 由 GB/T 1885-1998 表60A 求得", "★ 标准体积_m3 = 表载体积 × VCF"})
        velk6::messageListAdd(w->List1, QString::fromUtf8(line), QString());
    velk6::messageListAdd(w->List1, "-", QString());
    w->infoPanel().showInfoPanel(true);
    w->Frame2->move(420, 260);
    QApplication::processEvents();
    EXPECT_TRUE(app->mainWindow().grab().save(out + "/gridwork_frame_panel.png"));
}
