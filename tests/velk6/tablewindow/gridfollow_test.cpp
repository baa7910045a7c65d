// Following the current cell, the selection frame, the layout events and
// cancelling the filter, in velk6's own grid window.
#include "tests/velk6/tablewindow/gridworkfixture.h"

#include "platform/db/connection.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/velk6app.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

using namespace gridtest;
using tablewindow::Form12;

namespace {
constexpr int flagAdmin = 23, flagCells = 25;
} // namespace

TEST_F(GridWork, InPlaceEditingFollowsColumnTableAndAdministrator)
{
    Form12* w = detailView(2);
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath));
    // row 3 carries administrator B's letter at position 17
    ASSERT_TRUE(conn.execute("insert into 罐明细 (明细号, ★) values (?, '')", {batch + "-B003"}));
    ASSERT_EQ(w->requeryTable(), 0);
    struct Case {
        int table;        // 0 the summary, 1 罐明细
        qint64 row;
        int col;
        QChar admin;
        bool adminForEntry, cellsEditable, editable;
    } cases[] = {
        {1, 1, 3, u' ', false, true, true},     // a digit at 17: every login
        {1, 1, 0, u' ', false, true, false},    // the key column never
        {1, 1, 3, u' ', false, false, false},   // cells not editable by option
        {1, 3, 3, u'A', false, true, false},    // another administrator's record
        {1, 3, 3, u'B', false, true, true},     // its own
        {0, 1, 3, u' ', true, true, false},     // summary, entry needs an administrator, none signed in
        {0, 1, 3, u'A', true, true, true},
        {0, 1, 3, u' ', false, true, true},
    };
    for (const Case& c : cases) {
        if (slot(1).currentTable != c.table)
            showTable(c.table);
        if (slot(1).adminLetter != c.admin)
            loginAs(c.admin);
        app->options.optionFlags[flagAdmin] = c.adminForEntry;
        app->options.optionFlags[flagCells] = c.cellsEditable;
        clickCell(w, std::min(c.row, w->DataGrid1->recordCount()), c.col, {});
        ASSERT_EQ(w->DataGrid1->col(), c.col);
        EXPECT_EQ(w->DataGrid1->allowUpdate(), c.editable)
            << "table " << c.table << " row " << c.row << " col " << c.col << " admin " << QString(c.admin).toStdString();
    }
}

TEST_F(GridWork, ShiftClicksSpanTheRangeFromOneAnchorOtherClicksReset)
{
    Form12* w = detailView(10);
    showWindow();
    documents::DocSlot& s = slot(1);
    auto click = [&](Qt::KeyboardModifiers held, int col, int row) { clickCell(w, row, col, held); };
    click({}, 1, 3);   // anchor row 3, column index 1
    EXPECT_EQ(panel(4), "第 3行 2列");
    click(Qt::ShiftModifier, 2, 5);
    click(Qt::ShiftModifier, 4, 7);
    // The range's statistics lead the panel: 5 rows × 4 columns.
    EXPECT_EQ(panel(4), "选择20个单元格 3行2列 - 7行5列");
    EXPECT_EQ(QList<int>({s.rangeFirstRow, s.rangeLastRow, s.rangeFirstCol, s.rangeLastCol}), QList<int>({3, 7, 1, 4}));
    EXPECT_EQ(s.rangeFrameState, 1);
    // above and left of the anchor: normalised
    click(Qt::ShiftModifier, 0, 1);
    EXPECT_EQ(QList<int>({s.rangeFirstRow, s.rangeLastRow, s.rangeFirstCol, s.rangeLastCol}), QList<int>({1, 3, 0, 1}));
    // the window's activation neither extends nor resets: another document
    // made with 新建, then this window's title bar clicked; the range stays
    Form12* other = newDocument();
    ASSERT_TRUE(other && other != w);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    const int titleBar = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    QTest::mouseClick(sub, Qt::LeftButton, {}, QPoint(sub->width() / 2, titleBar / 2));
    ASSERT_EQ(current(), w);
    EXPECT_EQ(QList<int>({s.rangeFirstRow, s.rangeLastRow}), QList<int>({1, 3}));
    EXPECT_EQ(s.rangeFrameState, 1);
    EXPECT_TRUE(w->selectionFrame().Text11[0]->isVisible());
    // Shift+Ctrl resets to the new cell and hides the frame
    click(Qt::ShiftModifier | Qt::ControlModifier, 2, 6);
    EXPECT_EQ(QList<int>({s.rangeFirstRow, s.rangeLastRow, s.rangeFirstCol, s.rangeLastCol}), QList<int>({6, -1, 2, -1}));
    EXPECT_EQ(s.rangeFrameState, 0);
    EXPECT_FALSE(w->selectionFrame().Text11[0]->isVisible());
    EXPECT_EQ(panel(4), "第 6行 3列");
    // a plain click after a range starts a new anchor
    click(Qt::ShiftModifier, 3, 8);
    click({}, 1, 2);
    EXPECT_EQ(QList<int>({s.rangeFirstRow, s.rangeLastRow, s.rangeFirstCol, s.rangeLastCol}), QList<int>({2, -1, 1, -1}));
    EXPECT_EQ(s.rangeFrameState, 0);
}

TEST_F(GridWork, PanelFourNamesSplitRowColumnAndNull)
{
    Form12* w = detailView(12);
    const int vessel = w->DataGrid1->columnIndex("罐号");   // never written: Null
    const int product = w->DataGrid1->columnIndex("品名");
    ASSERT_TRUE(w->DataGrid1->setBookmark(12));
    w->reRowCol(false, false, true, true, product, 11, false, false);
    EXPECT_EQ(panel(4), QStringLiteral("第 12行 %1列").arg(product + 1));
    w->DataGrid1->addSplit(1);
    w->DataGrid1->setCurrentSplit(1);
    w->reRowCol(false, false, true, true, vessel, 11, false, false);
    EXPECT_EQ(panel(4), QStringLiteral("分窗口1 第 12行 %1列 【Null】").arg(vessel + 1));
    // whole rows selected: panel 4 keeps what the selection statistics wrote
    w->command("addSel2,4");
    const QString rows = panel(4);
    w->reRowCol(false, false, false, true, vessel, 3, false, false);
    EXPECT_EQ(panel(4), rows);
}

// The entry bar of velk6 follows the grid: the items bound to the current
// column are framed and show the record's value; a bar locked to a record is
// left alone, and while a function is edited only panel 1 is cleared.
TEST_F(GridWork, EntryBarFollowsUnlessLockedOrAFunctionIsEdited)
{
    Form12* w = detailView(3);
    velk6::MDIForm1& form = app->mainWindow();
    showWindow();
    auto cell = [&](int i) { return form.findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(i)); };
    auto boundTo = [&](const QString& field) {
        QList<int> out;
        for (int i = 1; i < app->listing.itemFields.size(); ++i)
            if (app->listing.itemFields[i] == field)
                out << i;
        return out;
    };
    auto framed = [&] {
        QList<int> out;
        for (int i = 1; i < app->listing.itemFields.size(); ++i)
            if (cell(i) && cell(i)->hasFrame())
                out << i;
        return out;
    };
    const QList<int> productItems = boundTo("品名"), levelItems = boundTo("液位_m");
    ASSERT_FALSE(productItems.isEmpty());
    ASSERT_FALSE(levelItems.isEmpty());
    const int product = w->DataGrid1->columnIndex("品名");
    w->reRowCol(true, true, true, true, product, 0, true, false);
    EXPECT_EQ(framed(), productItems);
    EXPECT_EQ(app->focus.currentItem, productItems.last());   // the last item bound to the field
    EXPECT_EQ(cell(productItems.last())->text(), "柴油");

    (void)app->listing.lock.lock({1, 1, "罐明细", "x", QString(), {}, {}});
    w->reRowCol(true, true, true, true, w->DataGrid1->columnIndex("液位_m"), 0, true, false);
    EXPECT_EQ(framed(), productItems);
    EXPECT_EQ(app->focus.currentItem, 0);

    app->listing.lock.unlock();
    app->mainWindow().setPanelText(1, "hint");
    app->mainWindow().setPanelText(4, "kept");
    app->focus.funcEditItem = 2;
    w->reRowCol(true, true, true, true, 1, 1, true, false);
    EXPECT_EQ(panel(1), "");
    EXPECT_EQ(panel(4), "kept");
    EXPECT_EQ(framed(), productItems);
    app->focus.funcEditItem = 0;
}

TEST_F(GridWork, TheFrameCoversTheVisiblePartOfTheRange)
{
    Form12* w = detailView(80);
    tablewindow::RecordGrid* g = w->DataGrid1;
    documents::DocSlot& s = slot(1);
    g->scrollRows(20);
    g->setLeftCol(0, 2);
    QApplication::processEvents();
    const qint64 first = g->firstRow();
    const int lc = g->leftCol(0), vc = lc + g->visibleCols();
    const qint64 last = first + g->visibleRows() - 1;
    ASSERT_GT(first, 10);
    ASSERT_GT(vc, lc + 2);
    auto frame = [&](int r1, int r2, int c1, int c2) {
        s.rangeFirstRow = r1;
        s.rangeLastRow = r2;
        s.rangeFirstCol = c1;
        s.rangeLastCol = c2;
        w->reDrawRange();
        return w->selectionFrame().rangeFrameRect();
    };
    const double rh = g->rowHeight();
    struct Case {
        const char* what;
        int r1, r2, c1, c2;
        double top, height, left, right;
    } cases[] = {
        {"inside", int(first + 1), int(first + 2), lc + 1, lc + 1, g->rowTop(1), 2 * rh, g->colLeft(lc + 1),
         g->colLeft(lc + 1) + g->columnWidth(0, lc + 1)},
        {"starts above the view", 1, int(first + 1), lc, lc, g->rowTop(0), 2 * rh, g->colLeft(lc),
         g->colLeft(lc) + g->columnWidth(0, lc)},
        {"ends below the view", int(first), 9999, lc, lc, g->rowTop(0), g->rowTop(int(last - first)) - g->rowTop(0) + rh,
         g->colLeft(lc), g->colLeft(lc) + g->columnWidth(0, lc)},
        {"runs past the right edge", int(first), int(first), lc, 999, g->rowTop(0), rh, g->colLeft(lc), g->gridWidth()},
        {"starts left of the view", int(first), int(first), 0, lc, g->rowTop(0), rh, g->colLeft(lc),
         g->colLeft(lc) + g->columnWidth(0, lc)},
    };
    for (const Case& c : cases) {
        const QRectF r = frame(c.r1, c.r2, c.c1, c.c2);
        EXPECT_EQ(s.rangeFrameState, 1) << c.what;
        EXPECT_DOUBLE_EQ(r.top(), c.top) << c.what;
        EXPECT_DOUBLE_EQ(r.height(), c.height) << c.what;
        EXPECT_DOUBLE_EQ(r.left(), c.left) << c.what;
        EXPECT_DOUBLE_EQ(r.left() + r.width(), c.right) << c.what;
        // the bars: top blue above the range, bottom red below it
        EXPECT_EQ(w->selectionFrame().Text11[0]->y(), qRound((r.top() - 28) / 15)) << c.what;
        EXPECT_EQ(w->selectionFrame().Text11[2]->y(), qRound((r.top() + r.height()) / 15)) << c.what;
        EXPECT_EQ(w->selectionFrame().Text11[0]->palette().color(QPalette::Window), QColor(0, 0, 255));
        EXPECT_EQ(w->selectionFrame().Text11[1]->palette().color(QPalette::Window), QColor(255, 0, 0));
        for (QWidget* bar : w->selectionFrame().Text11) {
            EXPECT_TRUE(bar->isVisible()) << c.what;
            EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
        }
    }
    // out of view: hidden, -1; scrolling back brings it again
    frame(1, 3, lc, lc);
    EXPECT_EQ(s.rangeFrameState, -1);
    EXPECT_FALSE(w->selectionFrame().Text11[0]->isVisible());
    g->split(0)->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(s.rangeFrameState, 1);
    EXPECT_TRUE(w->selectionFrame().Text11[3]->isVisible());
    // no range: hidden, -1
    frame(5, -1, 2, -1);
    EXPECT_EQ(s.rangeFrameState, -1);
    EXPECT_FALSE(w->selectionFrame().Text11[1]->isVisible());
}

// The window system sizes a shown window after the grid put its current
// record in view (a start's document opened in front of the main window): a
// record that stood whole in view stays in view when the grid's rows get less
// room; a scroll made before, by the user or the program, stays as it was.
TEST_F(GridWork, ARecordInViewStaysInViewWhenTheGridShrinks)
{
    Form12* w = detailView(80);
    showWindow();
    velk6::MDIForm1& form = app->mainWindow();
    form.setWindowState(Qt::WindowNoState);
    form.resize(1000, 700);
    QApplication::processEvents();
    tablewindow::RecordGrid* g = w->DataGrid1;
    tablewindow::GridView* v = g->split(0);
    QScrollBar* bar = v->verticalScrollBar();
    const auto shownWhole = [&](int row) {
        const QRect r = v->visualRect(g->model()->index(row, g->leftCol(0)));
        return r.top() >= 0 && r.bottom() < v->viewport()->height();
    };
    struct Case {
        const char* what;
        Qt::Key key;       // pressed with Ctrl on the grid
        int scrollAfter;   // rows the program scrolls after the key
        bool keptInView;   // else the rows stay where they were
    } cases[] = {
        {"the last record", Qt::Key_End, 0, true},
        {"the first record", Qt::Key_Home, 0, false},
        {"the last record scrolled out of view", Qt::Key_End, -40, false},
    };
    for (const Case& c : cases) {
        form.resize(1000, 700);
        QApplication::processEvents();
        QTest::keyClick(v, c.key, Qt::ControlModifier);
        g->scrollRows(c.scrollAfter);
        QApplication::processEvents();
        const int row = int(g->bookmark()) - 1, before = bar->value(), roomBefore = v->viewport()->height();
        ASSERT_EQ(row, c.key == Qt::Key_End ? 79 : 0) << c.what;
        ASSERT_EQ(shownWhole(row), c.scrollAfter == 0) << c.what;
        form.resize(1000, 700 - 3 * v->rowHeight(row));
        QApplication::processEvents();
        ASSERT_LT(v->viewport()->height(), roomBefore) << c.what;
        if (c.keptInView)
            EXPECT_TRUE(shownWhole(row)) << c.what << ": the record went below the grid's edge";
        else
            EXPECT_EQ(bar->value(), before) << c.what << ": the rows moved";
    }
}

TEST_F(GridWork, ColumnAndRowSizesFollowAndAreRemembered)
{
    Form12* w = detailView(3);
    tablewindow::RecordGrid* g = w->DataGrid1;
    // columns 2 to 4 selected: a drag of one gives all three its width
    g->split(0)->selectColumn(2);
    g->split(0)->selectionModel()->select(g->model()->index(0, 3),
                                          QItemSelectionModel::Select | QItemSelectionModel::Columns);
    g->split(0)->selectionModel()->select(g->model()->index(0, 4),
                                          QItemSelectionModel::Select | QItemSelectionModel::Columns);
    ASSERT_EQ(g->selStartCol(), 2);
    const double before5 = g->columnWidth(0, 5);
    g->split(0)->setColumnWidth(3, 120);
    for (int c : {2, 3, 4})
        EXPECT_EQ(g->columnWidth(0, c), 1800) << c;
    EXPECT_EQ(g->columnWidth(0, 5), before5);
    EXPECT_TRUE(app->options.optionTexts[23].contains("/1800/1800/1800/"));
    // none selected: only the dragged one
    g->clearSelCols();
    w->reRowCol(false, false, true, true, 1, 0, false, false);
    g->split(0)->setColumnWidth(6, 90);
    EXPECT_EQ(g->columnWidth(0, 6), 1350);
    EXPECT_EQ(g->columnWidth(0, 2), 1800);

    // the row height: header lines and the remembered height of the kind
    app->options.optionFlags[21] = false;
    const double font = g->gridFont().pointSizeF();
    g->split(0)->verticalHeader()->resizeSection(0, 40);   // 600 twips
    EXPECT_EQ(g->rowHeight(), 600);
    EXPECT_EQ(g->headLines(), 3);
    EXPECT_EQ(w->gridLayout().tableRowHeight(1), 600);
    EXPECT_EQ(g->gridFont().pointSizeF(), font);
    g->split(0)->verticalHeader()->resizeSection(0, 19);   // 285 twips
    EXPECT_EQ(g->headLines(), 1);
}

TEST_F(GridWork, AfterAColumnResizeTheFirstSplitScrollsItsRowsAlone)
{
    Form12* w = detailView(80);
    tablewindow::RecordGrid* g = w->DataGrid1;
    // a resize with one split: the second split's group is skipped
    g->split(0)->setColumnWidth(2, 70);
    EXPECT_EQ(g->scrollGroup(0), 0);
    g->addSplit(1);
    g->addSplit(2);
    g->resize(900, 300);
    for (int i = 0; i < 3; ++i)
        g->split(i)->refreshGeometry();
    auto rows = [&] {
        QList<int> v;
        for (int i = 0; i < 3; ++i)
            v << g->split(i)->verticalScrollBar()->value();
        return v;
    };
    // new splits share group 1 and take its rows
    g->split(1)->verticalScrollBar()->setValue(12);
    EXPECT_EQ(rows(), QList<int>({0, 12, 12}));
    g->split(0)->verticalScrollBar()->setValue(5);
    EXPECT_EQ(rows(), QList<int>({5, 12, 12}));

    // every split in one group scrolls as one
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(g->setScrollGroup(i, 1));
    EXPECT_EQ(rows(), QList<int>({12, 12, 12}));
    g->split(2)->verticalScrollBar()->setValue(30);
    EXPECT_EQ(rows(), QList<int>({30, 30, 30}));

    // a column resize puts split 0 in a group of its own, split 1 in group 1
    g->split(1)->setColumnWidth(3, 90);
    EXPECT_EQ(QList<int>({g->scrollGroup(0), g->scrollGroup(1), g->scrollGroup(2)}), QList<int>({0, 1, 1}));
    g->split(0)->verticalScrollBar()->setValue(3);
    EXPECT_EQ(rows(), QList<int>({3, 30, 30}));
    g->split(2)->verticalScrollBar()->setValue(20);
    EXPECT_EQ(rows(), QList<int>({3, 20, 20}));
    EXPECT_FALSE(g->setScrollGroup(3, 1));
}

TEST_F(GridWork, CancellingTheFilterResetsOnlyTheModeOfTheShownKind)
{
    Form12* w = detailView(3);
    const QChar c1(1), c4(4);
    QString& state = app->options.text(velk6::textTableFilterState);
    auto part = [&](const QStringList& e) { return e.join(c1); };
    state = part({"", "罐号", "", "", ""}) + c4 + part({"a", "b", "c", "d", "e"}) + c4 + part({"A", "B", "C", "D", "E"})
            + c4 + part({"1", "2", "1", "2", "1"});
    slot(1).userFilter = " And 品名 = '柴油'";
    for (int table : {1, -1}) {
        showTable(table);
        slot(1).userFilter = " And 品名 = '柴油'";
        grids().取消筛选();
        EXPECT_EQ(state, part({"", "罐号", "", "", ""}) + c4 + part({"a", "b", "c", "d", "e"}) + c4
                             + part({"A", "B", "C", "D", "E"}) + c4 + part({"1", "0", "1", "2", "1"}))
            << table;
        EXPECT_EQ(slot(1).userFilter, "");
        EXPECT_TRUE(slot(1).modified);
        EXPECT_FALSE(w->DataGrid1->headFont().italic());
        EXPECT_EQ(w->viewCopy().texts[45], state);
    }
    // a state of fewer than four parts stays; the filter still goes
    state = "x" + QString(c4) + "y";
    slot(1).userFilter = " And 1=1";
    grids().取消筛选();
    EXPECT_EQ(state, "x" + QString(c4) + "y");
    EXPECT_EQ(slot(1).userFilter, "");
}
