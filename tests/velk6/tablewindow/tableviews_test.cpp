// Table views, their query and requery, the stored look, layout and filters,
// the command channel and the batch line, on documents made from the template.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>

#include <utility>

using namespace gridtest;
using tablewindow::Form12;

namespace {
const QString B1 = "080501000000001", B2 = "080502000000001", B3 = "080503000000001", B4 = "080504000000001";
const QChar c1(1), c2(2), c3(3), c4(4);

// A filter state with one element per table kind in each part.
QString filterState(const QStringList& autoPart, const QStringList& advanced, const QStringList& modes)
{
    auto part = [](QStringList e) {
        while (e.size() < 5)
            e << QString();
        return e.join(c1);
    };
    return part({}) + c4 + part(autoPart) + c4 + part(advanced) + c4 + part(modes);
}

QString autoEntry(const QString& field, const QString& op, const QString& value)
{
    return field + c3 + op + c3 + value + c3 + c2;
}
} // namespace

class Views : public GridTest {
protected:
    // Batches B1 to B3 with two 罐明细 rows each and one 管线明细 row of B2.
    Form12* threeBatches()
    {
        start();
        Form12* w = newDocument();
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(1).workPath));
        EXPECT_TRUE(conn.execute("delete from 汇总"));
        addBatch(1, B1, "2008-5-1 8:0:0", "长江1");
        addBatch(1, B2, "2008-5-2 8:0:0", "长江2");
        addBatch(1, B3, "2008-5-3 8:0:0", "长江3", "存");
        for (const QString& b : {B1, B2, B3})
            for (const char* n : {"-0001", "-0002"})
                addDetail(1, "罐明细", b + n, QString(), "柴油");
        addDetail(1, "管线明细", B2 + "-0001");
        EXPECT_EQ(w->requeryTable(), 0);
        showTable(0);
        return w;
    }
    qint64 rowOf(Form12* w, const QString& key) { return shownKeys(w).indexOf(key) + 1; }
    // B4 gets 80 罐明细 rows (10 to 89), the one numbered wideRow with a remark
    // wider than the others; every batch's rows are then shown, on the record
    // openOn (0: where the view opens by itself), the main window up. The
    // remark column and the width the wide remark asks for.
    struct RemarkView {
        tablewindow::GridView* view;
        int column;
        int wanted;
    };
    RemarkView remarkView(Form12* w, int wideRow, qint64 openOn)
    {
        const QString wide = QStringLiteral("柴油").repeated(12);
        for (int i = 10; i < 90; ++i)
            insert(1, "罐明细", {"明细号", "备注"}, {B4 + QStringLiteral("-00%1").arg(i), i == wideRow ? wide : QStringLiteral("汽油")});
        app->mainWindow().show();
        w->openTableView(-1, false, double(openOn), QString(), QString());
        EXPECT_TRUE(openOn == 0 || w->DataGrid1->bookmark() == openOn);
        return {w->DataGrid1->split(0), w->DataGrid1->columnIndex("备注"),
                std::min(480, QFontMetrics(w->DataGrid1->shownGridFont()).horizontalAdvance(wide) + 10)};
    }
};

TEST_F(Views, SelectedSummaryRowsSwitchedToADetailTableShowExactlyTheirBatches)
{
    Form12* w = threeBatches();
    ASSERT_EQ(shownKeys(w), QStringList({B1, B2, B3}));
    // Rows typed into the prompt of 编辑 > 选整行, the grid clicked first.
    showWindow();
    auto selectRows = [&](const char* rows) {
        clickCell(w, 1, 2, {});
        common::scriptAnswers({{1, QString::fromUtf8(rows)}});
        trigger("Edit_选整行");
    };
    selectRows("3,1");
    showTable(1);
    EXPECT_EQ(slot(1).currentTable, 1);
    EXPECT_EQ(slot(1).batchFilter, "left(明细号,15) in('1','" + B1 + "','" + B3 + "')");
    EXPECT_EQ(shownKeys(w), QStringList({B1 + "-0001", B1 + "-0002", B3 + "-0001", B3 + "-0002"}));
    // io and opt stay hidden in every split
    const int io = w->DataGrid1->columnIndex("io");
    EXPECT_TRUE(w->DataGrid1->columnHidden(0, io));

    // two detail rows of two batches select their summary rows again
    selectRows("1,3");
    showTable(0);
    EXPECT_EQ(slot(1).currentTable, 0);
    EXPECT_EQ(w->DataGrid1->selBookmarks(), QList<qint64>({1, 3}));
}

TEST_F(Views, KeysAndTogglesLandWhereTheTableCommandsSay)
{
    Form12* w = threeBatches();
    showWindow();
    clickCell(w, 2, QStringLiteral("船名"));   // B2
    ASSERT_EQ(w->DataGrid1->cellText(0, 0), B2);
    // The table keys: Alt with PageUp, PageDown, End or Home on the grid.
    auto altKey = [&](Qt::Key key) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at && w->isAncestorOf(at)) << "the grid has not the focus";
        QTest::keyClick(at, key, Qt::AltModifier);
        QApplication::processEvents();
    };
    // After the first start End on the summary table opens 罐明细.
    altKey(Qt::Key_End);
    EXPECT_EQ(slot(1).currentTable, 1);
    EXPECT_EQ(shownKeys(w), QStringList({B2 + "-0001", B2 + "-0002"}));
    EXPECT_EQ(w->DataGrid1->cellText(0, 0), B2 + "-0001");
    altKey(Qt::Key_PageUp);   // PageUp on table 1: nothing
    EXPECT_EQ(slot(1).currentTable, 1);
    altKey(Qt::Key_PageDown);   // PageDown: 管线明细 of the same batch
    EXPECT_EQ(slot(1).currentTable, 2);
    EXPECT_EQ(w->DataGrid1->cellText(0, 0), B2 + "-0001");
    altKey(Qt::Key_PageDown);   // 流量计明细: no record of B2, one empty record keyed B2-0000
    EXPECT_EQ(slot(1).currentTable, 3);
    EXPECT_EQ(shownKeys(w), QStringList({B2 + "-0000"}));
    altKey(Qt::Key_Home);   // Home: the summary table on B2
    EXPECT_EQ(slot(1).currentTable, 0);
    EXPECT_EQ(w->DataGrid1->cellText(0, 0), B2);
    altKey(Qt::Key_Home);   // Home on the summary table: nothing
    EXPECT_EQ(slot(1).currentTable, 0);
    altKey(Qt::Key_End);   // End: back to 流量计明细 of the selected batches
    EXPECT_EQ(slot(1).currentTable, 3);
    altKey(Qt::Key_End);   // End: all batches
    EXPECT_EQ(slot(1).currentTable, -3);
    EXPECT_EQ(slot(1).batchFilter, " 1=1 ");
    altKey(Qt::Key_End);   // End in an all-batches view: nothing
    EXPECT_EQ(slot(1).currentTable, -3);
    altKey(Qt::Key_PageDown);   // -4
    altKey(Qt::Key_PageDown);   // PageDown on -4: nothing
    EXPECT_EQ(slot(1).currentTable, -4);
    altKey(Qt::Key_Home);   // Home: the selected batches
    EXPECT_EQ(slot(1).currentTable, 4);

    // The toggle (查询 > 明细浏览切换) keeps the current detail record.
    showTable(1);
    clickCell(w, 2, QStringLiteral("明细号"));
    EXPECT_EQ(w->DataGrid1->cellText(0, 0), B2 + "-0002");
    trigger("qUery_明细浏览切换");
    EXPECT_EQ(slot(1).currentTable, -1);
    EXPECT_EQ(shownKeys(w).size(), 6);
    EXPECT_EQ(w->DataGrid1->cellText(0, 0), B2 + "-0002");
    // From all batches to the selected ones of another batch's record.
    clickCell(w, rowOf(w, B3 + "-0001"), QStringLiteral("明细号"));
    showTable(1);
    EXPECT_EQ(slot(1).mainBatch, B3);
    EXPECT_EQ(shownKeys(w), QStringList({B3 + "-0001", B3 + "-0002"}));
    // The summary from a detail record lands on its summary record.
    showTable(0);
    EXPECT_EQ(w->DataGrid1->cellText(0, 0), B3);
    // The menu items of the tables.
    trigger("qUery_浏览明细(2)");
    EXPECT_EQ(slot(1).currentTable, -2);
    trigger("qUery_明细浏览切换");
    EXPECT_EQ(slot(1).currentTable, 2);
}

TEST_F(Views, AnEmptyViewGetsItsEmptyRecord)
{
    Form12* w = threeBatches();
    loginAs(u'A');
    ASSERT_TRUE(w->DataGrid1->setBookmark(3));   // B3, a stock-taking (存) with ship 长江3
    showTable(0);
    ASSERT_TRUE(w->DataGrid1->setBookmark(3));
    app->options.schemeInputs[velk6::OptionStore::element(0, 1)] = true;
    app->options.schemeInputs[velk6::OptionStore::element(2, 1)] = true;
    app->options.optionTexts[42] = "2233";
    showTable(4);
    ASSERT_EQ(w->DataGrid1->recordCount(), 1);
    db::Recordset* rs = w->recordset();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->text(0), B3 + "-Aaaa");
    EXPECT_EQ(rs->text("★"), "长江3");
    EXPECT_EQ(rs->text("车船号"), "长江3");
    EXPECT_EQ(rs->text("首／末"), "盘点");
    EXPECT_EQ(rs->text("io"), "10100000000000" "2233");
    EXPECT_FALSE(rs->text("时间").isEmpty());
    EXPECT_FALSE(boxTitles().contains("打开明细表"));
}

// The empty record is keyed as every detail record: the batch's first key
// free in the whole table, the rows a filter hides included, so that a
// second opening under the filter never gives a key again.
TEST_F(Views, TheEmptyRecordTakesTheBatchsFirstFreeKey)
{
    Form12* w = threeBatches();   // B2 has 罐明细 -0001 and -0002
    app->options.optionTexts[45] = filterState({QString(), autoEntry("品名", "等于", "汽油")}, {}, {"0", "1"});
    w->view_g2m();
    ASSERT_TRUE(w->DataGrid1->setBookmark(2));
    for (const char* key : {"-0000", "-0003"}) {
        SCOPED_TRACE(key);
        showTable(0);
        ASSERT_TRUE(w->DataGrid1->setBookmark(2));
        showTable(1);
        EXPECT_EQ(shownKeys(w), QStringList({B2 + key}));
        EXPECT_TRUE(boxTitles().contains("打开明细表"));
        EXPECT_EQ(w->recordset()->text("★"), "长江2");
    }
}

// The detail view of all batches opens on the first row of the main batch
// as the row-by-row find gives it, the case of every letter aside: a batch
// written in capitals of other scripts (full-width, Greek, Cyrillic, an
// accented one) finds its rows written in small letters, and the view adds
// no empty record for want of them.
TEST_F(Views, TheDetailViewOpensOnTheMainBatchsRowsWhateverTheCaseOfItsLetters)
{
    Form12* w = threeBatches();
    const std::pair<const char*, const char*> cases[] = {
        {"ＡΩ1", "ａω1"}, {"ДÉ2", "дé2"}, {"ÉΣ3", "éσ3"}};
    for (const auto& [batch, written] : cases)
        addBatch(1, QString::fromUtf8(batch), "2008-5-4 8:0:0", "长江4");
    for (const auto& [batch, written] : cases)
        addDetail(1, "罐明细", QString::fromUtf8(written) + "-0001", QString(), "柴油");
    EXPECT_EQ(w->requeryTable(), 0);
    for (const auto& [batch, written] : cases) {
        SCOPED_TRACE(batch);
        showTable(0);
        const qint64 row = shownKeys(w).indexOf(QString::fromUtf8(batch)) + 1;
        ASSERT_GT(row, 0);
        clickCell(w, row, "汇总号");
        const qsizetype before = boxes().size();
        showTable(-1);
        ASSERT_EQ(slot(1).mainBatch, QString::fromUtf8(batch));
        EXPECT_EQ(w->currentKey().value_or(QString()), QString::fromUtf8(written) + "-0001");
        EXPECT_EQ(shownKeys(w).size(), 9);
        EXPECT_EQ(boxes().size(), before) << boxes().mid(before).join(u'\n').toStdString();
    }
}

TEST_F(Views, TheRecordCountWarningOnBothSidesOfItsThreshold)
{
    start();
    newDocument();
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath));
    {
        db::Transaction t(conn);
        for (int i = 0; i < 4998; ++i)
            ASSERT_TRUE(conn.execute("insert into 罐明细 (明细号) values (?)", {QString("X%1").arg(i, 6, 10, QChar('0'))}));
        ASSERT_TRUE(t.commit());
    }
    showTable(-1);
    EXPECT_FALSE(boxTitles().contains("打开明细表"));
    ASSERT_TRUE(conn.execute("insert into 罐明细 (明细号) values ('Y')"));
    showTable(1);
    showTable(-1);
    ASSERT_EQ(boxTitles().count("打开明细表"), 1);
    EXPECT_TRUE(common::shownBoxes().last().text.startsWith("罐明细记录数量超过5千个"));
}

TEST_F(Views, AStoredFilterAppliesAtEverySwitchWithCaptionBoldHeaderAndTicks)
{
    Form12* w = threeBatches();
    insert(1, "罐明细", {"明细号", "★", "品名"}, {B2 + "-0003", "", "汽油"});
    app->options.optionTexts[45] =
        filterState({QString(), autoEntry("品名", "等于", "汽油")}, {}, {"0", "1", "0", "0", "0"});
    w->view_g2m();
    QAction* automatic = app->mainWindow().action("qUery_筛选条件");
    ASSERT_TRUE(w->DataGrid1->setBookmark(2));
    for (int round = 0; round < 2; ++round) {
        showTable(1);
        EXPECT_EQ(shownKeys(w), QStringList({B2 + "-0003"}));
        EXPECT_EQ(slot(1).userFilter, " AND (品名 = '汽油')");
        EXPECT_EQ(w->DataGrid1->caption(), "罐明细 . 自动筛选 —— (品名 = '汽油')");
        EXPECT_TRUE(w->DataGrid1->headFont().bold());
        EXPECT_TRUE(automatic->isChecked());
        showTable(2);
        EXPECT_EQ(w->DataGrid1->caption(), "管线明细");
        EXPECT_FALSE(w->DataGrid1->headFont().bold());
        EXPECT_FALSE(automatic->isChecked());
    }
}

TEST_F(Views, AValueHoldingAnApostropheFiltersExactlyItsRows)
{
    Form12* w = threeBatches();
    insert(1, "罐明细", {"明细号", "★", "品名"}, {B2 + "-0003", "", "O'Brien"});
    insert(1, "罐明细", {"明细号", "★", "品名"}, {B2 + "-0004", "", "O"});
    // a stored value that would close its text and select every row
    insert(1, "罐明细", {"明细号", "★", "品名"}, {B2 + "-0005", "", "x'or'1'='1"});
    ASSERT_TRUE(w->DataGrid1->setBookmark(2));
    for (const QString& v : {QString("O'Brien"), QString("x'or'1'='1")}) {
        app->options.optionTexts[45] = filterState({QString(), autoEntry("品名", "等于", v)}, {}, {"0", "1"});
        showTable(-1);
        EXPECT_EQ(shownKeys(w).size(), 1) << v.toStdString();
        EXPECT_EQ(w->recordset()->text("品名"), v);
        showTable(0);
    }
    // a non-date under # gives no condition and a message; the view shows unfiltered
    app->options.optionTexts[45] = filterState({QString(), autoEntry("时间", "小于", "2008-5-1# or #1")}, {}, {"0", "1"});
    showTable(-1);
    EXPECT_TRUE(boxTitles().contains("筛选条件"));
    EXPECT_EQ(slot(1).userFilter, "");
    EXPECT_EQ(shownKeys(w).size(), 9);
}

// The columns take the width of their captions and of the rows about the
// current record; a wider text that comes into view later widens its column
// once shown, and keeps that width.
TEST_F(Views, AFittedColumnWidensToAWiderTextScrolledIntoView)
{
    const RemarkView r = remarkView(threeBatches(), 89, 0);
    QTest::keyClick(r.view, Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_LT(r.view->columnWidth(r.column), r.wanted);
    QTest::keyClick(r.view, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(r.view->columnWidth(r.column), r.wanted);
    // back at the top the column keeps that width
    QTest::keyClick(r.view, Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(r.view->columnWidth(r.column), r.wanted);
}

// A table opened on its last record fits its columns to the rows about
// that record, those in view: a wide text among the first rows is not read
// then, and widens its column once it is scrolled into view.
TEST_F(Views, ATableOpenedOnItsLastRecordFitsTheRowsInViewAndWidensAtTheTop)
{
    const RemarkView r = remarkView(threeBatches(), 10, 6 + 80);
    QApplication::processEvents();
    EXPECT_LT(r.view->columnWidth(r.column), r.wanted) << "a row far from the view was measured";
    QTest::keyClick(r.view, Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(r.view->columnWidth(r.column), r.wanted);
}

// Remarks of 100 KB: the grid keeps of each row it shows only the start a
// cell can show, while what the commands read of a cell (its text, as the
// copy and the finds take it) and what an editor starts from are the whole.
TEST_F(Views, LongRemarksShowTheirStartWhileTheCellsGiveThemWhole)
{
    Form12* w = threeBatches();
    const QString remark = QStringLiteral("备注").repeated(50000);
    for (int i = 10; i < 40; ++i)
        insert(1, "罐明细", {"明细号", "备注"}, {B4 + QStringLiteral("-00%1").arg(i), QString::number(i) + remark});
    app->mainWindow().show();
    // On its last record, as a table opens by itself: the rows read with the
    // current one are those after it, none.
    w->openTableView(-1, false, 0, QString(), QString());
    const qint64 last = w->DataGrid1->recordCount();
    w->openTableView(-1, false, double(last), QString(), QString());
    QApplication::processEvents();
    ASSERT_EQ(w->DataGrid1->bookmark(), last);
    const int column = w->DataGrid1->columnIndex("备注");
    ASSERT_GE(column, 0);
    // What the cells show first, then what they give.
    QStringList shownTexts;
    for (qint64 bm = 1; bm <= w->DataGrid1->recordCount(); ++bm)
        shownTexts << w->DataGrid1->model()->index(int(bm - 1), column).data(Qt::DisplayRole).toString();
    int long_ = 0;
    for (qint64 bm = 1; bm <= w->DataGrid1->recordCount(); ++bm) {
        const QString whole = w->DataGrid1->cellText(bm, column);
        const QString shown = shownTexts.at(int(bm - 1));
        EXPECT_EQ(w->DataGrid1->model()->index(int(bm - 1), column).data(Qt::EditRole).toString(), whole) << bm;
        if (!whole.endsWith(remark)) {
            EXPECT_EQ(shown, whole) << bm;
            continue;
        }
        ++long_;
        EXPECT_EQ(whole.size(), 2 + remark.size()) << bm;
        EXPECT_EQ(shown.size(), bm == last ? whole.size() : 4096) << bm;
        EXPECT_TRUE(whole.startsWith(shown)) << bm;
    }
    EXPECT_EQ(long_, 30);
}

TEST_F(Views, ATypedOrShowsNoOtherBatchAndNoHiddenVoidRow)
{
    Form12* w = threeBatches();
    insert(1, "罐明细", {"明细号", "品名", "★"}, {B2 + "-0003", "a", "作废"});
    insert(1, "罐明细", {"明细号", "★", "品名"}, {B2 + "-0004", "", "b"});
    insert(1, "罐明细", {"明细号", "★", "品名"}, {B1 + "-0003", "", "b"});
    app->options.optionFlags[31] = true;
    app->options.voidFilter = " and not ★ like '%作废%'";
    app->options.optionTexts[45] = filterState({}, {QString(), "品名 = 'a' or 品名 = 'b'"}, {"0", "2"});
    ASSERT_TRUE(w->DataGrid1->setBookmark(2));
    showTable(1);
    EXPECT_EQ(slot(1).userFilter, " and 品名 = 'a' or 品名 = 'b'");
    EXPECT_EQ(w->DataGrid1->caption(), "罐明细 . 高级筛选 —— 品名 = 'a' or 品名 = 'b'");
    EXPECT_EQ(shownKeys(w), QStringList({B2 + "-0004"}));
    EXPECT_EQ(w->requeryTable(), 0);
    EXPECT_EQ(shownKeys(w), QStringList({B2 + "-0004"}));

    // A text that would close the query's parentheses is refused: the
    // requery returns the error and the grid stays visible with its layout.
    w->DataGrid1->setColumnWidth(0, 3, 2400);
    slot(1).userFilter = " and 1=1) or (1=1";
    EXPECT_NE(w->requeryTable(), 0);
    EXPECT_TRUE(w->DataGrid1->isVisible());
    EXPECT_EQ(w->DataGrid1->columnWidth(0, 3), 2400);
    EXPECT_EQ(shownKeys(w), QStringList({B2 + "-0004"}));
}

TEST_F(Views, RequeryKeepsRecordColumnAndEachSplitsLeftColumnAndWidths)
{
    Form12* w = threeBatches();
    showTable(-1);
    tablewindow::RecordGrid* g = w->DataGrid1;
    g->addSplit(0);
    ASSERT_EQ(g->splitCount(), 2);
    g->resize(1200, 600);
    g->setColumnWidth(0, 2, 1800);
    g->setColumnWidth(1, 2, 900);
    g->setColumnWidth(1, 5, 1500);
    ASSERT_TRUE(g->setBookmark(rowOf(w, B2 + "-0002")));
    g->setCol(5);
    g->setLeftCol(0, 0);
    g->setLeftCol(1, 4);
    ASSERT_EQ(g->leftCol(1), 4);
    slot(1).sortClause = "明细号 DESC";
    ASSERT_EQ(w->requeryTable(), 0);
    EXPECT_EQ(shownKeys(w).first(), B3 + "-0002");
    EXPECT_EQ(g->cellText(0, 0), B2 + "-0002");
    EXPECT_EQ(g->bookmark(), 3);
    EXPECT_EQ(g->col(), 5);
    EXPECT_EQ(app->focus.currentColumn, 5);
    EXPECT_EQ(g->columnWidth(0, 2), 1800);
    EXPECT_EQ(g->columnWidth(1, 2), 900);
    EXPECT_EQ(g->columnWidth(1, 5), 1500);
    EXPECT_EQ(g->leftCol(1), 4);
    EXPECT_EQ(g->leftCol(0), 0);
    EXPECT_TRUE(g->columnHidden(0, g->columnIndex("opt")) && g->columnHidden(1, g->columnIndex("opt")));
    EXPECT_EQ(app->mainWindow().panelText(6), "明细号 (降序)");

    // several rows with the key: the last one becomes current
    insert(1, "罐明细", {"明细号"}, {B2 + "-0002"});
    slot(1).sortClause.clear();
    ASSERT_TRUE(g->setBookmark(rowOf(w, B2 + "-0002")));
    ASSERT_EQ(w->requeryTable(), 0);
    EXPECT_EQ(shownKeys(w).count(B2 + "-0002"), 2);
    EXPECT_EQ(g->bookmark(), shownKeys(w).lastIndexOf(B2 + "-0002") + 1);
    EXPECT_EQ(app->mainWindow().panelText(6), "");
    // a record no longer in the result: the first row
    slot(1).batchFilter = "明细号 like '" + B1 + "%'";
    ASSERT_EQ(w->requeryTable(), 0);
    EXPECT_EQ(g->bookmark(), 1);
}

TEST_F(Views, LookAndLayoutSurviveSaveAndReopen)
{
    start();
    Form12* w = newDocument();
    tablewindow::RecordGrid* g = w->DataGrid1;
    QFont f = g->gridFont();
    f.setFamily("宋体");
    f.setPointSizeF(12.5);
    f.setBold(true);
    g->setGridFont(f);
    g->setForeColor(QColor(0, 0, 255));
    g->addSplit(0);
    g->setColumnWidth(0, 1, 2250);
    g->setColumnWidth(1, 4, 3000);
    w->command("行高列宽记忆");
    const QString appearance = app->options.optionTexts[10];
    const QString layout = app->options.optionTexts[22];
    EXPECT_TRUE(appearance.startsWith("16711680//-2147483643//12.5//宋体//True//False")) << appearance.toStdString();
    EXPECT_EQ(layout.count('|'), 1);
    EXPECT_EQ(w->viewCopy().texts[22], layout);
    const QString doc = saveAsAndClose("外观.rcdf");
    ASSERT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    app->options.optionTexts[10].clear();
    app->options.optionTexts[22].clear();
    w = open(doc);
    ASSERT_TRUE(w);
    g = w->DataGrid1;
    EXPECT_EQ(app->options.optionTexts[10], appearance);
    EXPECT_EQ(g->gridFont().pointSizeF(), 12.5);
    EXPECT_TRUE(g->gridFont().bold());
    EXPECT_EQ(g->foreColor(), QColor(0, 0, 255));
    EXPECT_EQ(g->splitCount(), 2);
    EXPECT_EQ(g->columnWidth(0, 1), 2250);
    EXPECT_EQ(g->columnWidth(1, 4), 3000);
    EXPECT_EQ(g->currentSplit(), 1);

    // A damaged string skips the bad fields; an empty layout leaves the grid as it is.
    app->options.optionTexts[10] = "绿//x//9//宋体//maybe";
    app->options.optionTexts[22] = "";
    w->applyGridLayout(0, 0);
    EXPECT_EQ(g->foreColor(), QColor(0, 0, 255));
    EXPECT_EQ(g->gridFont().pointSizeF(), 9);
    EXPECT_TRUE(g->gridFont().bold());
    EXPECT_EQ(g->splitCount(), 2);
    app->options.optionTexts[22] = "1/0//600";
    w->applyGridLayout(0, -1);
    EXPECT_EQ(g->splitCount(), 1);
    EXPECT_EQ(g->columnWidth(0, 0), 600);
}

TEST_F(Views, TheCommandChannelEdgeCases)
{
    start();
    Form12* w = newDocument();
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath));
    for (int i = 2; i <= 120; ++i)
        ASSERT_TRUE(conn.execute("insert into 汇总 (汇总号, 结束时间) values (?, ?)",
                                 {QString("0805010000%1").arg(i, 5, 10, QChar('0')), "2000-1-1"}));
    ASSERT_EQ(w->requeryTable(), 0);
    tablewindow::RecordGrid* g = w->DataGrid1;
    ASSERT_EQ(g->recordCount(), 120);

    // Rows typed into the prompt of 编辑 > 选整行, after a click on a cell
    // (which gives the grid the focus and leaves no row selected); the
    // prompt offers the clicked row.
    showWindow();
    auto typedRows = [&](qint64 clickedRow, const QString& answer) {
        clickCell(w, clickedRow, QStringLiteral("结束时间"));
        ASSERT_TRUE(g->selBookmarks().isEmpty());
        common::scriptAnswers({{1, answer}});
        trigger("Edit_选整行");
        ASSERT_FALSE(common::shownBoxes().isEmpty());
        EXPECT_EQ(common::shownBoxes().last().defaultInput, QString::number(clickedRow));
    };
    typedRows(1, "2-4，9");
    EXPECT_EQ(g->selBookmarks(), QList<qint64>({2, 3, 4, 9}));
    EXPECT_EQ(g->bookmark(), 2);
    EXPECT_EQ(w->selection().rowSelUpper(), 3);
    EXPECT_EQ(slot(1).statusText, "共4行");
    EXPECT_EQ(w->Label25->text(), "");
    typedRows(1, "5-3");
    EXPECT_EQ(g->selBookmarks(), QList<qint64>({5}));
    typedRows(7, "7");   // the offer taken
    EXPECT_EQ(g->selBookmarks(), QList<qint64>({7}));
    // a typed range is expanded no further than the record count
    typedRows(1, "118-999999999");
    EXPECT_EQ(g->selBookmarks(), QList<qint64>({118, 119, 120}));
    trigger("Edit_全选");
    EXPECT_EQ(g->selBookmarks().size(), 120);
    EXPECT_EQ(w->selection().rowSelUpper(), 119);
    EXPECT_EQ(slot(1).statusText, "全选120行");

    // a letter stops with the grid disabled and the caption empty; a click enables it
    w->command("addSelx");
    EXPECT_FALSE(g->isEnabled());
    EXPECT_EQ(w->Label25->text(), "");
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    EXPECT_TRUE(g->isEnabled());

    // exitRowColChange twice: the second write changes nothing; "" resumes
    w->command("exitRowColChange");
    EXPECT_TRUE(w->rowColPaused());
    w->command("exitRowColChange");
    EXPECT_EQ(w->Label25->text(), "exitRowColChange");
    w->command("");
    EXPECT_FALSE(w->rowColPaused());

    // 行高 restores the table kind's height unless switch 21 is on
    g->setRowHeight(600);
    w->command("行高");
    EXPECT_EQ(g->rowHeight(), 300);
    g->setRowHeight(600);
    app->options.optionFlags[21] = true;
    w->command("行高");
    EXPECT_EQ(g->rowHeight(), 600);

    // 行高列宽记忆 on one split: one group, no "|", widths from the fourth field
    w->command("行高列宽记忆");
    const QStringList fields = app->options.optionTexts[22].split('/');
    EXPECT_FALSE(app->options.optionTexts[22].contains('|'));
    EXPECT_EQ(fields.size(), 3 + g->columnCount());
    EXPECT_EQ(fields[2], "");
    EXPECT_EQ(w->gridLayout().tableRowHeight(0), 600);

    // 筛选: the window takes over the stored filter state
    app->options.optionTexts[45] = "新状态";
    w->command("筛选");
    EXPECT_EQ(w->viewCopy().texts[45], "新状态");
}

TEST_F(Views, TheBatchLineOnSummaryAndDetailTables)
{
    Form12* w = threeBatches();
    ASSERT_TRUE(w->DataGrid1->setBookmark(2));
    showTable(0);
    const QString summary = " 主线 \n 动向:收\n 开始:2008-5-2 8:0:0\n 结束:2008-5-2 8:0:0\n 船名:长江2\n 品名:柴油\n 合计:12.5t";
    EXPECT_EQ(slot(1).batchSummaryText, summary);
    EXPECT_EQ(app->mainWindow().panelText(5), summary);
    ASSERT_TRUE(w->DataGrid1->setBookmark(1));   // another batch
    w->showBatchSummary();
    EXPECT_TRUE(slot(1).batchSummaryText.startsWith(" 非主线 \n"));
    // the pending-edit marker is cleared
    slot(1).statusText = "...";
    app->mainWindow().setPanelText(4, "...");
    ASSERT_TRUE(w->DataGrid1->setBookmark(2));
    showTable(1);
    EXPECT_EQ(slot(1).batchSummaryText,
              " 主线 \n 动向:收\n 开始2008-5-2 8:0:0\n 结束2008-5-2 8:0:0\n 船名:长江2\n 品名:柴油\n 合计:12.5t");
    EXPECT_NE(app->mainWindow().panelText(4), "...");
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath));
    ASSERT_TRUE(conn.execute("delete from 汇总 where 汇总号 = ?", {B2}));
    w->showBatchSummary();
    EXPECT_EQ(slot(1).batchSummaryText, " 主线 \n无汇总记录！");

    // updateCurrentID: nothing on the selected batches; on all batches the
    // current record's batch becomes the main batch
    ASSERT_TRUE(w->DataGrid1->setBookmark(1));
    w->updateCurrentID();
    EXPECT_EQ(slot(1).mainBatch, B2);
    showTable(-1);
    ASSERT_TRUE(w->DataGrid1->setBookmark(rowOf(w, B1 + "-0001")));
    w->updateCurrentID();
    EXPECT_EQ(slot(1).mainBatch, B1);
    w->showBatchSummary();
    EXPECT_TRUE(slot(1).batchSummaryText.startsWith(" 主线 "));

    // an empty summary table: empty panel 5
    ASSERT_TRUE(conn.execute("delete from 汇总"));
    showTable(0);
    ASSERT_TRUE(conn.execute("delete from 汇总"));
    ASSERT_EQ(w->requeryTable(), 0);
    w->showBatchSummary();
    EXPECT_EQ(slot(1).batchSummaryText, "");
    EXPECT_EQ(app->mainWindow().panelText(5), "");
}

TEST_F(Views, PictureOfTheWindow)
{
    const QString out = qEnvironmentVariable("VELK_GRAB_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "set VELK_GRAB_DIR to write the window pictures";
    Form12* w = threeBatches();
    app->options.optionTexts[45] = filterState({QString(), autoEntry("品名", "等于", "柴油")}, {}, {"0", "1"});
    app->mainWindow().resize(1100, 700);
    app->mainWindow().show();
    ASSERT_TRUE(w->DataGrid1->setBookmark(2));
    showTable(0);
    w->subWindow()->showMaximized();
    QApplication::processEvents();
    EXPECT_TRUE(app->mainWindow().grab().save(out + "/form12_summary.png"));
    showTable(1);
    w->DataGrid1->addSplit(0);
    QApplication::processEvents();
    EXPECT_TRUE(app->mainWindow().grab().save(out + "/form12_detail.png"));
}

// A split's headers keep the room each caption and the record selectors
// asked for: they ask for exactly the room plain headers over the same rows,
// font and style ask for, on a table longer than the 200 rows a header
// measures, on another table's captions, and after the font and the sort
// mark change.
TEST_F(Views, HeadersAskForTheRoomPlainHeadersMeasure)
{
    start();
    newDocument();
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        db::Transaction t(conn);
        for (int i = 0; i < 450; ++i)
            ASSERT_TRUE(conn.execute("insert into 汇总 (汇总号, 结束时间) values (?, ?)",
                                     {QString("0805010000%1").arg(i, 5, 10, QChar('0')), "2008-5-1 12:00:00"}));
        ASSERT_TRUE(t.commit());
    }
    showTable(0);
    Form12* w = current();
    ASSERT_TRUE(w);
    tablewindow::GridView* v = w->DataGrid1->split(0);
    ASSERT_GT(v->model()->rowCount(), 400);
    QHeaderView* rows = v->verticalHeader();
    QHeaderView* columns = v->horizontalHeader();

    // Plain headers over the same rows, made anew for each look.
    auto same = [&](const char* when) {
        QTableView plain;
        plain.setModel(v->model());
        for (auto [ours, theirs] : {std::pair(rows, plain.verticalHeader()), std::pair(columns, plain.horizontalHeader())}) {
            theirs->setFont(ours->font());
            theirs->setSortIndicatorShown(ours->isSortIndicatorShown());
            EXPECT_EQ(ours->sizeHint(), theirs->sizeHint()) << when;
        }
    };
    same("as opened");
    QFont large = v->font();
    large.setPointSizeF(large.pointSizeF() * 2.5);
    v->setFont(large);
    same("in the grid's larger font");
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.5);
    rows->setFont(large);
    same("in a font of its own");
    columns->setFont(large);
    same("with captions in a font of their own");
    rows->setSortIndicatorShown(true);
    columns->setSortIndicatorShown(true);
    same("with the sort mark");
    rows->setFont(QFont());
    columns->setFont(QFont());
    rows->setSortIndicatorShown(false);
    columns->setSortIndicatorShown(false);
    same("back in the plain font");
    showTable(-1);
    ASSERT_EQ(w->DataGrid1->split(0), v);
    same("on the tank table's captions");
}
