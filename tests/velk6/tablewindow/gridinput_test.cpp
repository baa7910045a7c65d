// The grid's keys, in-place editing, mouse and selection changes, driven as
// a user drives them.
#include "tests/velk6/tablewindow/gridworkfixture.h"
#include "tests/velk6/otheruser.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/velk6app.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

using namespace gridtest;
using tablewindow::Form12;

namespace {
constexpr int flagCells = 25;

QLineEdit* editor(Form12* w)
{
    tablewindow::GridView* v = w->DataGrid1->split(w->DataGrid1->currentSplit());
    return v ? v->cellEditor() : nullptr;
}

// A point in the middle of a cell, in the viewport of split 0.
QPoint cellPoint(Form12* w, qint64 bookmark, int col)
{
    tablewindow::GridView* v = w->DataGrid1->split(0);
    return v->visualRect(w->DataGrid1->model()->index(int(bookmark - 1), col)).center();
}
} // namespace

TEST_F(GridWork, PagingKeysWriteTheRowTheyLeadToAndSwitchTablesOnExactSums)
{
    Form12* w = detailView(120);
    tablewindow::RecordGrid* g = w->DataGrid1;
    QLabel* label = app->mainWindow().Label2[1];
    const int v = g->visibleRows();
    ASSERT_LT(v, 50);
    struct Case {
        qint64 from;
        int key;
        Qt::KeyboardModifiers mods;
        qint64 shownRow;     // in the label
        qint64 landsOn;      // the grid's record after the key, 0 = not checked
    } cases[] = {
        {5, Qt::Key_PageUp, Qt::NoModifier, 1, 0},
        {100, Qt::Key_PageUp, Qt::NoModifier, 100 - v - 1, 0},
        {30, Qt::Key_PageDown, Qt::NoModifier, 30 + v - 1, 0},
        {119, Qt::Key_PageDown, Qt::NoModifier, 120, 0},
        {20, Qt::Key_PageUp, Qt::ControlModifier, 1, 1},
        {3, Qt::Key_PageDown, Qt::ControlModifier, 120, 120},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(g->setBookmark(c.from));
        // the label shows the row while the key is down; its release sets it back
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
        QApplication::sendEvent(g->split(0), &press);
        EXPECT_EQ(label->text(), QStringLiteral("（%1行%2列）").arg(c.shownRow).arg(app->focus.currentColumn))
            << c.from << " key " << c.key;
        if (c.landsOn) {
            EXPECT_EQ(g->bookmark(), c.landsOn) << c.from;
        }
        QKeyEvent release(QEvent::KeyRelease, c.key, c.mods);
        QApplication::sendEvent(g->split(0), &release);
        EXPECT_FALSE(w->rowColPaused());
        EXPECT_EQ(label->text(), "文档内容替换：");
    }
    // Shift+Ctrl and Alt switch tables; Shift alone or Shift+Alt does not
    g->sendKey(Qt::Key_PageDown, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(slot(1).currentTable, 2);
    g->sendKey(Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(slot(1).currentTable, 1);
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::ShiftModifier | Qt::AltModifier}) {
        g->sendKey(Qt::Key_PageDown, mods);
        EXPECT_EQ(slot(1).currentTable, 1);
    }
    g->sendKey(Qt::Key_Home, Qt::AltModifier);
    EXPECT_EQ(slot(1).currentTable, 0);
}

TEST_F(GridWork, NavigationKeysPauseRowHandlingUntilTheirRelease)
{
    Form12* w = detailView(30);
    tablewindow::RecordGrid* g = w->DataGrid1;
    ASSERT_TRUE(g->setBookmark(1));
    w->reRowCol(false, false, true, true, 2, 0, false, false);
    const QString before = panel(4);
    // a repeating Down: pressed three times, released once
    for (int i = 0; i < 3; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(g->split(0), &press);
        EXPECT_TRUE(w->rowColPaused());
    }
    EXPECT_EQ(g->bookmark(), 4);
    EXPECT_EQ(panel(4), before) << before.toStdString();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(g->split(0), &release);
    EXPECT_FALSE(w->rowColPaused());
    EXPECT_EQ(panel(4), "第 4行 3列");
}

TEST_F(GridWork, AltArrowsCycleTheMemoryGroups)
{
    Form12* w = detailView(2);
    auto& groups = app->mainWindow().Option1;
    // The groups are chosen by hand here, not by the record's product.
    app->mainWindow().Check1->setChecked(false);
    struct Case {
        int from;
        int key;
        int to;
    } cases[] = {{0, Qt::Key_Left, 4}, {4, Qt::Key_Right, 0}, {2, Qt::Key_Left, 1}, {2, Qt::Key_Right, 3}};
    for (const Case& c : cases) {
        groups[size_t(c.from)]->setChecked(true);
        clickCell(w, 1, "品名");   // the keys go to the grid again, not to the memory list
        w->DataGrid1->sendKey(c.key, Qt::AltModifier);
        EXPECT_TRUE(groups[size_t(c.to)]->isChecked()) << c.from << " " << c.key;
    }
}

TEST_F(GridWork, EnterMovesRightInsideItsHandlingEscEmptiesTheClipboard)
{
    Form12* w = detailView(3);
    tablewindow::RecordGrid* g = w->DataGrid1;
    g->setCol(2);
    QStringList order;
    QObject::connect(g, &tablewindow::RecordGrid::KeyDown, w, [&](int key, int) { order << QStringLiteral("down %1").arg(key); });
    QObject::connect(g, &tablewindow::RecordGrid::KeyUp, w, [&](int key, int) { order << QStringLiteral("up %1").arg(key); });
    g->sendKey(Qt::Key_Return);
    EXPECT_EQ(g->col(), 3);
    // Right's own KeyDown and KeyUp run inside the window's handling of
    // Enter's KeyDown, before this later listener of Enter hears of it
    EXPECT_EQ(order, QStringList({QStringLiteral("down %1").arg(Qt::Key_Right), QStringLiteral("up %1").arg(Qt::Key_Right),
                                  QStringLiteral("down %1").arg(Qt::Key_Return), QStringLiteral("up %1").arg(Qt::Key_Return)}));
    QGuiApplication::clipboard()->setText("kept?");
    g->sendKey(Qt::Key_Escape);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

TEST_F(GridWork, InPlaceEditsStartEndAndAreChecked)
{
    Form12* w = detailView(3);
    tablewindow::RecordGrid* g = w->DataGrid1;
    app->options.optionFlags[flagCells] = true;
    const int product = g->columnIndex("品名");   // 10 bytes
    ASSERT_TRUE(g->setBookmark(2));
    g->setCol(product);
    w->reRowCol(false, false, true, true, -1, -1, false, false);
    ASSERT_TRUE(g->allowUpdate());
    // Insert with Shift leaves the edit state alone; F2 opens with the caret at the end
    g->sendKey(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_FALSE(g->editActive());
    g->sendKey(Qt::Key_F2);
    ASSERT_TRUE(editor(w));
    QApplication::processEvents();
    EXPECT_EQ(editor(w)->cursorPosition(), 2);
    EXPECT_FALSE(editor(w)->hasSelectedText());
    EXPECT_EQ(app->focus.originalCellText, "柴油");
    // typing marks the pending edit; Esc puts the text back
    QTest::keyClicks(editor(w), "X");
    EXPECT_EQ(slot(1).statusText, "...");
    EXPECT_EQ(panel(4), "...");
    EXPECT_EQ(app->mainWindow().Text2->toPlainText(), "柴油X");
    QTest::keyClick(editor(w), Qt::Key_Escape);
    EXPECT_FALSE(g->editActive());
    EXPECT_EQ(g->cellText(2, product), "柴油");

    // Enter writes the edit and records the last edited record
    g->sendKey(Qt::Key_F2);
    editor(w)->setText("汽油");
    emit g->Change();
    g->sendKey(Qt::Key_Return);
    EXPECT_EQ(g->cellText(2, product), "汽油");
    EXPECT_EQ(slot(1).lastEditKey, detailKey(2));
    EXPECT_EQ(slot(1).lastEditTable, 1);
    EXPECT_EQ(slot(1).statusText, "");

    // longer than its column (GBK bytes): refused, the old value stays
    common::scriptAnswers({{1}});
    g->setCol(product);
    g->sendKey(Qt::Key_F2);
    editor(w)->setText("长长长长长长");   // 12 bytes
    g->sendKey(Qt::Key_Return);
    EXPECT_EQ(g->cellText(2, product), "汽油");
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].title, "记录表");

    // a cleared time cell holds Null and says so
    const int time = g->columnIndex("时间");
    g->setCol(time);
    g->sendKey(Qt::Key_F2);
    editor(w)->clear();
    g->sendKey(Qt::Key_Return);
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath));
    EXPECT_TRUE(conn.scalar("select 时间 from 罐明细 where 明细号 = ?", {detailKey(2)})->isNull());
    g->setCol(time);
    w->reRowCol(false, false, true, true, -1, -1, false, false);
    EXPECT_TRUE(panel(4).endsWith(" 【Null】")) << panel(4).toStdString();
}

// A value typed into a cell while another program holds the working copy
// locked: the write fails, the user is told, and the cell shows the stored
// value instead of passing the typed one off as taken. The same edit goes
// through once the lock is gone.
TEST_F(GridWork, ATypedValueTheLockedCopyRefusesIsToldNotShownAsTaken)
{
    Form12* w = detailView(3);
    tablewindow::RecordGrid* g = w->DataGrid1;
    app->options.optionFlags[flagCells] = true;
    const int product = g->columnIndex("品名");
    auto typeInto = [&](const char* text) {
        clickCell(w, 2, "品名");
        QTest::keyClick(g->split(0), Qt::Key_F2);
        ASSERT_TRUE(editor(w));
        editor(w)->selectAll();
        QTest::keyClicks(editor(w), QString::fromUtf8(text));
        QTest::keyClick(editor(w), Qt::Key_Return);
        QApplication::processEvents();
    };
    auto storedProduct = [&] {
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(1).workPath));
        return conn.scalar("select 品名 from 罐明细 where 明细号 = ?", {detailKey(2)})->toString();
    };
    {
        velk6test::OtherUserLock other(slot(1).workPath);
        ASSERT_TRUE(other.held());
        common::scriptAnswers({{1}});
        typeInto("B95");
        // One box tells the busy file, the click's on the row (whose batch
        // line cannot be read either) or the edit's.
        ASSERT_EQ(common::shownBoxes().size(), 1) << boxes().join(u'\n').toStdString();
        EXPECT_TRUE(common::shownBoxes().last().text.contains("文档正被其他程序占用")) << common::shownBoxes().last().text.toStdString();
        EXPECT_EQ(g->cellText(2, product), "柴油");
    }
    EXPECT_EQ(storedProduct(), "柴油");
    common::scriptAnswers({});
    typeInto("B95");
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    EXPECT_EQ(storedProduct(), "B95");
    EXPECT_EQ(g->cellText(2, product), "B95");
}

// Closing the window (Ctrl+F4) while a cell is being typed into: the grid
// lets go of the record set before the set goes, and the open edit reaches
// neither the set nor the document.
TEST_F(GridWork, ClosingTheWindowInTheMiddleOfACellEditWritesNothing)
{
    Form12* w = detailView(3);
    tablewindow::RecordGrid* g = w->DataGrid1;
    app->options.optionFlags[flagCells] = true;
    const int product = g->columnIndex("品名");
    ASSERT_TRUE(g->setBookmark(2));
    g->setCol(product);
    w->reRowCol(false, false, true, true, -1, -1, false, false);
    g->sendKey(Qt::Key_F2);
    ASSERT_TRUE(editor(w));
    QTest::keyClicks(editor(w), "X");
    ASSERT_TRUE(g->editActive());
    // The working copy goes with a close in order: a connection opened before
    // the close still reads what the set left in it.
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath, db::Connection::Mode::ReadOnly));
    const QPointer<Form12> window(w);

    common::scriptAnswers({{7}});   // 不保存
    QApplication::setActiveWindow(&app->mainWindow());
    QTest::keyClick(editor(w), Qt::Key_F4, Qt::ControlModifier);
    // Closed, not yet deleted: the grid holds no record set and no open edit.
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(app->docTable.slotCount(), 0);
    EXPECT_EQ(g->recordset(), nullptr);
    EXPECT_FALSE(g->editActive());
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(conn.scalar("select 品名 from 罐明细 where 明细号 = ?", {detailKey(2)})->toString(), "柴油");
}

TEST_F(GridWork, AfterUpdateWhilePausedLeavesTheLastEditAlone)
{
    Form12* w = detailView(2);
    slot(1).lastEditKey = "earlier";
    w->command("exitRowColChange");
    emit w->DataGrid1->AfterUpdate();
    EXPECT_EQ(slot(1).lastEditKey, "earlier");
    w->command("");
    emit w->DataGrid1->AfterUpdate();
    EXPECT_EQ(slot(1).lastEditKey, w->DataGrid1->cellText(0, 0));
}

TEST_F(GridWork, MouseClicksEditMenusAndDescriptions)
{
    Form12* w = detailView(5);
    app->options.optionFlags[flagCells] = true;
    tablewindow::RecordGrid* g = w->DataGrid1;
    QWidget* vp = g->split(0)->viewport();
    const int product = g->columnIndex("品名");
    ASSERT_TRUE(g->setBookmark(2));
    g->setCol(product);
    w->reRowCol(false, false, true, true, -1, -1, false, false);

    // the first press after a resize skips the handler: a click on the
    // current cell does not edit it; the grid still takes a click elsewhere
    // as its own, and the panels follow the cell clicked
    w->windowResized(false);
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellPoint(w, 2, product));
    EXPECT_FALSE(g->editActive());
    w->windowResized(false);
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellPoint(w, 4, product));
    EXPECT_EQ(g->bookmark(), 4);
    EXPECT_EQ(panel(4), QStringLiteral("第 4行 %1列").arg(product + 1));
    // a second click on the current cell edits it, not in the key column
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellPoint(w, 4, product));
    EXPECT_TRUE(g->editActive());
    EXPECT_TRUE(w->cellFollower().cellEditing());
    g->setEditActive(false);
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellPoint(w, 4, 0));
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellPoint(w, 4, 0));
    EXPECT_FALSE(g->editActive());

    // right clicks: no menu while an edit is pending; a header makes its column current
    QMenu* cellMenu = app->mainWindow().menu("RK_Cell_单元格编辑");
    QMenu* blankMenu = app->mainWindow().menu("RK_Format_格式");
    slot(1).statusText = "...";
    QTest::mouseClick(vp, Qt::RightButton, {}, cellPoint(w, 3, product));
    EXPECT_FALSE(cellMenu->isVisible());
    slot(1).statusText.clear();
    QTest::mouseClick(vp, Qt::RightButton, {}, cellPoint(w, 3, product));
    EXPECT_TRUE(cellMenu->isVisible());
    EXPECT_EQ(g->bookmark(), 3);
    cellMenu->hide();
    QHeaderView* head = g->split(0)->horizontalHeader();
    const QPoint onHeader(head->sectionViewportPosition(3) + 5, head->height() / 2);
    QTest::mouseClick(head->viewport(), Qt::RightButton, {}, onHeader);
    EXPECT_TRUE(blankMenu->isVisible());
    EXPECT_EQ(g->col(), 3);
    blankMenu->hide();

    // descriptions over the headers: element currentTable × 50 + column
    QStringList descriptions;
    for (int i = 0; i < 250; ++i)
        descriptions << QString();
    descriptions[53] = "罐的编号";
    app->options.optionTexts[9] = descriptions.join(QChar(4));
    QTest::mouseMove(head->viewport(), onHeader);
    EXPECT_EQ(g->toolTip(), "【罐号】：罐的编号");
    showTable(-1);
    QTest::mouseMove(g->split(0)->horizontalHeader()->viewport(), onHeader + QPoint(2, 0));
    EXPECT_EQ(g->toolTip(), "");
}

// A column chosen by its header while another program holds the working copy
// locked: its rows cannot be read, and the panel shows no totals of part of
// them as the column's own; the user is told why.
TEST_F(GridWork, AColumnWhoseRowsCannotBeReadShowsNoTotals)
{
    Form12* w = detailView(6);
    tablewindow::RecordGrid* g = w->DataGrid1;
    QHeaderView* head = g->split(0)->horizontalHeader();
    const int level = g->columnIndex("液位_m");
    velk6test::OtherUserLock other(slot(1).workPath);
    ASSERT_TRUE(other.held());
    common::scriptAnswers({{1}});
    QTest::mouseClick(head->viewport(), Qt::LeftButton, {},
                      QPoint(head->sectionViewportPosition(level) + head->sectionSize(level) / 2, head->height() / 2));
    EXPECT_EQ(panel(4), QStringLiteral("1列（%1-%1）").arg(level + 1));
    EXPECT_EQ(panel(6), "");
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].title, "记录表");
    EXPECT_TRUE(common::shownBoxes()[0].text.contains("文档正被其他程序占用")) << common::shownBoxes()[0].text.toStdString();
}

TEST_F(GridWork, WholeColumnsAreCountedWholeRowsKeptSorted)
{
    Form12* w = detailView(6);
    tablewindow::RecordGrid* g = w->DataGrid1;
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath));
    const QStringList levels {"1", "2.5", "", "abc", "4", "x"};
    for (int n = 1; n <= 6; ++n)
        ASSERT_TRUE(conn.execute("update 罐明细 set 液位_m = ? where 明细号 = ?", {levels[n - 1], detailKey(n)}));
    ASSERT_EQ(w->requeryTable(), 0);
    const int level = g->columnIndex("液位_m");
    g->split(0)->selectColumn(level);
    EXPECT_EQ(panel(4), QStringLiteral("1列（%1-%1）").arg(level + 1));
    const QChar lf(10);
    EXPECT_EQ(panel(6), QStringLiteral("5个数据中有3个数值") + lf + " 求和=7.5" + lf + " 平均=2.5" + lf + " 最大=4" + lf + " 最小=1");

    // whole rows not holding the current record: the first becomes current
    g->clearSelCols();
    ASSERT_TRUE(g->setBookmark(1));
    g->addSelBookmark(5);
    g->addSelBookmark(3);
    emit g->SelChange(nullptr);
    EXPECT_EQ(w->selection().rowSelBookmarks(), QList<double>({3, 5}));
    EXPECT_EQ(g->bookmark(), 3);
    EXPECT_EQ(app->focus.selectedUpper, 1);
    EXPECT_EQ(slot(1).rangeFrameState, 0);

    // A click on row 6's header sets the anchor; Shift held, a click on
    // row 2's header takes the rows between.
    showWindow();
    clickRowHeader(w, 6);
    EXPECT_EQ(w->selection().rowSelBookmarks(), QList<double>({6}));
    clickRowHeader(w, 2, Qt::ShiftModifier);
    EXPECT_EQ(w->selection().rowSelBookmarks(), QList<double>({2, 3, 4, 5, 6}));
    EXPECT_EQ(g->bookmark(), 2);
}

TEST_F(GridWork, MovesUnderAFilterToggleTheHeaderItalic)
{
    Form12* w = detailView(4);
    tablewindow::RecordGrid* g = w->DataGrid1;
    ASSERT_TRUE(g->setBookmark(1));
    w->command("");
    const bool start = g->headFont().italic();
    g->setBookmark(2);
    EXPECT_EQ(g->headFont().italic(), start);
    slot(1).userFilter = " And 1=1";
    g->setBookmark(3);
    EXPECT_NE(g->headFont().italic(), start);
    g->setBookmark(4);
    EXPECT_EQ(g->headFont().italic(), start);
}

TEST_F(GridWork, ArrivingAtTheLockedRecordReadsTheTableAgain)
{
    Form12* w = detailView(4);
    tablewindow::RecordGrid* g = w->DataGrid1;
    ASSERT_TRUE(g->setBookmark(1));
    w->command("");
    (void)app->listing.lock.lock({1, 1, "罐明细", detailKey(3), QString(), {}, {}});
    const db::Recordset* before = w->recordset();
    g->setBookmark(2);
    EXPECT_EQ(w->recordset(), before);
    g->setBookmark(3);
    EXPECT_NE(w->recordset(), before);   // a new query
    EXPECT_EQ(g->cellText(0, 0), detailKey(3));
    app->listing.lock.unlock();
}

// The first split scrolled sideways keeps its key column (明细号) in view at
// its left, rows in line with the split's; the split's own left column,
// widths and current cell stay as they were, the keys move as before, and a
// click on the key column shows the split from its first column with that
// record's key cell current.
TEST_F(GridWork, TheFirstSplitScrolledSidewaysKeepsItsKeyColumnInView)
{
    Form12* w = detailView(30);
    tablewindow::RecordGrid* g = w->DataGrid1;
    tablewindow::GridView* v = g->split(0);
    ASSERT_TRUE(g->setBookmark(5));
    g->setCol(1);
    QApplication::processEvents();
    ASSERT_EQ(v->keyColumn(), nullptr);
    const int selectors = v->verticalHeader()->width();
    QList<double> widths;
    for (int c = 0; c < g->columnCount(); ++c)
        widths << g->columnWidth(0, c);

    v->setFocus();
    QTest::keyClick(v, Qt::Key_End);   // to the row's last column: the split scrolls sideways
    QApplication::processEvents();
    const int last = g->col();
    ASSERT_GT(last, 5);
    ASSERT_GT(g->leftCol(0), 0);
    QTableView* key = v->keyColumn();
    ASSERT_TRUE(key);
    // The current cell in view beside it, the record selectors as wide as before.
    EXPECT_TRUE(v->viewport()->rect().contains(v->visualRect(v->currentIndex()))) << g->leftCol(0);
    EXPECT_EQ(v->verticalHeader()->width(), selectors);
    EXPECT_EQ(key->mapTo(v, QPoint(0, 0)).x(), v->verticalHeader()->mapTo(v, QPoint(0, 0)).x() + selectors);
    EXPECT_EQ(key->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("明细号"));
    // Beside the split's cells, over the record selectors' right part.
    const QRect keyAt(key->mapTo(v, QPoint(0, 0)), key->size());
    EXPECT_EQ(keyAt.right() + 1, v->viewport()->geometry().left());
    EXPECT_EQ(keyAt.width(), int(std::lround(widths[0] / 15)));
    // The current record's key in line with its row.
    const QModelIndex current = v->currentIndex();
    const QRect keyCell = key->visualRect(current.siblingAtColumn(0));
    EXPECT_EQ(key->viewport()->mapTo(v, keyCell.topLeft()).y(), v->viewport()->mapTo(v, v->visualRect(current).topLeft()).y());
    EXPECT_TRUE(key->viewport()->rect().contains(keyCell.center()));
    EXPECT_EQ(key->indexAt(keyCell.center()).data().toString(), g->cellText(0, 0));
    // The split's layout is as it was, but for its left column.
    for (int c = 0; c < g->columnCount(); ++c)
        EXPECT_EQ(g->columnWidth(0, c), widths[c]) << c;
    EXPECT_EQ(g->splitCount(), 1);

    // Keys move the split's cell as before.
    QTest::keyClick(v, Qt::Key_Left);
    QApplication::processEvents();
    EXPECT_EQ(g->col(), last - 1);
    EXPECT_EQ(g->bookmark(), 5);
    QTest::keyClick(v, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(g->bookmark(), 6);
    ASSERT_TRUE(v->keyColumn());

    // A click on record 8's key: the split from its first column, the key cell current.
    key = v->keyColumn();
    const QPoint at = key->visualRect(key->model()->index(7, 0)).center();
    QTest::mouseClick(key->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(g->bookmark(), 8);
    EXPECT_EQ(g->col(), 0);
    EXPECT_EQ(g->leftCol(0), 0);
    EXPECT_EQ(v->keyColumn(), nullptr);
    EXPECT_TRUE(v->hasFocus());
}
