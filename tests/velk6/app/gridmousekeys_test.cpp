// The grid's mouse and keys where they meet the entry bar, on velk6 as its
// main puts it together and driven by real events on its own widgets: a
// right click while an entry cell or the edit box holds the focus, F6 from an
// entry cell, the end of a function edit by Enter and by Esc, a drag across
// cells and Shift on a second column header, fill down on cells of one
// column, and the status bar after a cut stopped with Esc.
#include "tests/velk6/app/deskfixture.h"
#include "tests/velk6/realinput/entrycell.h"
#include "tests/common/menuinput.h"

#include "common/msgbox.h"
#include "platform/winui/keystate.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridfollow.h"
#include "velk6/tablewindow/gridselection.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace desktest;

namespace {

class GridMouseKeys : public Desk {
protected:
    void TearDown() override
    {
        Desk::TearDown();
    }

    // A tank batch of `rows` records (row n: 液位_m "n.5"), its details shown.
    tablewindow::Form12* tanks(int rows)
    {
        startAt({1024, 768});
        QList<QStringList> records;
        for (int n = 1; n <= rows; ++n)
            records << QStringList {key(n), u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")};
        tablewindow::Form12* w = tankDocument(records);
        if (!w)
            return nullptr;
        for (int n = 1; n <= rows; ++n)
            insertLevel(n);
        EXPECT_EQ(w->requeryTable(), 0);
        return w;
    }
    QString key(int n) const { return batch + QStringLiteral("-%1").arg(n, 4, 10, QLatin1Char('0')); }
    void insertLevel(int n)
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        ASSERT_TRUE(conn.execute(u8("update 罐明细 set 液位_m = ? where 明细号 = ?"), {QStringLiteral("%1.5").arg(n), key(n)}));
    }

    QLineEdit* cellOf(const QString& field) { return realinput::entryCellOf(*app, field); }
    QPoint cellCentre(tablewindow::Form12* w, qint64 row, const QString& column)
    {
        tablewindow::GridView* v = w->DataGrid1->split(0);
        const QModelIndex i = w->DataGrid1->model()->index(int(row - 1), w->DataGrid1->columnIndex(column));
        v->scrollTo(i);
        return v->visualRect(i).center();
    }
    QPoint headerCentre(tablewindow::Form12* w, const QString& column)
    {
        QHeaderView* h = w->DataGrid1->split(0)->horizontalHeader();
        const int c = w->DataGrid1->columnIndex(column);
        return QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
    }
    void expectMenusAtRest(const std::string& after)
    {
        for (const char* menu : {"File_文件", "Edit_编辑", "Run_计算运行", "qUery_查看", "View_视图", "Tool_工具"})
            EXPECT_TRUE(form().action(u8(menu))->isEnabled()) << menu << " is grey after " << after;
    }
};

enum class FocusBefore { Grid, EntryCell, EditBox };

} // namespace

// A right click on a cell opens the cell menu and makes that cell current,
// whether the grid, an entry cell or the edit box held the focus before.
TEST_F(GridMouseKeys, ARightClickOpensTheCellMenuWhereverTheFocusWas)
{
    const struct {
        const char* name;
        FocusBefore focus;
    } cases[] = {{"grid", FocusBefore::Grid}, {"entry cell", FocusBefore::EntryCell}, {"edit box", FocusBefore::EditBox}};
    tablewindow::Form12* w = tanks(6);
    ASSERT_TRUE(w);
    QMenu* cellMenu = form().menu(u8("RK_Cell_单元格编辑"));
    ASSERT_TRUE(cellMenu);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickCell(w, 2, u8("液位_m"));
        if (c.focus == FocusBefore::EntryCell)
            clickInto(cellOf(u8("品名")));
        else if (c.focus == FocusBefore::EditBox)
            clickInto(form().Text2);
        ASSERT_EQ(w->DataGrid1->isEnabled(), c.focus == FocusBefore::Grid);
        const QPoint at = cellCentre(w, 4, u8("油温_℃"));
        QTest::mouseClick(w->DataGrid1->split(0)->viewport(), Qt::RightButton, {}, at);
        QApplication::processEvents();
        EXPECT_TRUE(cellMenu->isVisible()) << "no cell menu";
        EXPECT_EQ(w->DataGrid1->bookmark(), 4);
        EXPECT_EQ(w->DataGrid1->col(), w->DataGrid1->columnIndex(u8("油温_℃")));
        EXPECT_TRUE(w->DataGrid1->isEnabled());
        cellMenu->hide();
        QApplication::processEvents();
    }
}

// F6 in an entry cell after a value was typed there: the value is kept, the
// grid gets a second pane, and the grid takes the typing in its current pane.
TEST_F(GridMouseKeys, F6FromAnEntryCellSplitsTheGridAndGivesItTheKeys)
{
    tablewindow::Form12* w = tanks(6);
    ASSERT_TRUE(w);
    clickCell(w, 3, u8("液位_m"));
    QLineEdit* level = cellOf(u8("液位_m"));
    ASSERT_TRUE(level);
    clickInto(level);
    ASSERT_TRUE(level->hasFocus());
    level->selectAll();
    QTest::keyClicks(level, u8("3.25"));
    press(Qt::Key_Return);
    clickInto(level);
    ASSERT_TRUE(level->hasFocus());
    press(Qt::Key_F6);

    tablewindow::RecordGrid* g = w->DataGrid1;
    EXPECT_EQ(g->splitCount(), 2);
    EXPECT_TRUE(g->isEnabled());
    tablewindow::GridView* pane = g->split(g->currentSplit());
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->hasFocus()) << "the focus is on "
                                  << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    EXPECT_EQ(app->focus.editOrigin, 1);
    EXPECT_EQ(stored(u8("罐明细"), key(3), u8("液位_m")), u8("3.25"));
    // The keys move the grid's current cell now.
    const qint64 row = g->bookmark();
    press(Qt::Key_Down);
    EXPECT_EQ(g->bookmark(), row + 1);
    expectMenusAtRest("F6");
}

// A function typed into an empty entry item, ended by Enter or by Esc: the
// edit is over at once, the item shows the value (Enter) or is empty again
// (Esc, no error text), no box comes, and the menus are usable without a
// click on the grid.
TEST_F(GridMouseKeys, EnterAndEscEndAFunctionEditAndGiveTheCommandsBack)
{
    const struct {
        const char* name;
        Qt::Key key;
        const char* shown;
    } cases[] = {{"Enter", Qt::Key_Return, "2"}, {"Esc", Qt::Key_Escape, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tablewindow::Form12* w = tanks(3);
        ASSERT_TRUE(w);
        clickCell(w, 1, u8("品名"));
        QLineEdit* cell = startFunctionEdit();
        ASSERT_TRUE(cell);
        ASSERT_GT(app->focus.funcEditItem, 0);
        QTest::keyClicks(cell, u8("1+1"));
        common::scriptAnswers({});
        QTest::keyClick(cell, c.key);
        QApplication::processEvents();
        EXPECT_EQ(app->focus.funcEditItem, 0);
        EXPECT_EQ(cell->text(), u8(c.shown));
        EXPECT_TRUE(common::shownBoxes().isEmpty()) << common::shownBoxes().value(0).text.toStdString();
        expectMenusAtRest(c.name);
        // A click on the grid moves the current row as at rest.
        clickCell(w, 2, u8("液位_m"));
        EXPECT_EQ(w->DataGrid1->bookmark(), 2);
        app.reset();
    }
}

// A drag from one cell to another selects the block between them as the
// cell range; Shift on a second column header selects the columns between,
// and no row.
TEST_F(GridMouseKeys, ADragSelectsTheBlockAndShiftOnAHeaderTheColumnsBetween)
{
    tablewindow::Form12* w = tanks(6);
    ASSERT_TRUE(w);
    tablewindow::RecordGrid* g = w->DataGrid1;
    QWidget* cells = g->split(0)->viewport();
    const int level = g->columnIndex(u8("液位_m")), temp = g->columnIndex(u8("油温_℃"));
    clickCell(w, 1, u8("品名"));
    const QPoint from = cellCentre(w, 2, u8("液位_m")), to = cellCentre(w, 4, u8("油温_℃"));
    QTest::mouseMove(cells, from);
    QTest::mousePress(cells, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(cells, from + (to - from) * i / 4);
    QTest::mouseRelease(cells, Qt::LeftButton, {}, to);
    QApplication::processEvents();
    const documents::DocSlot& s = slot(1);
    EXPECT_EQ(s.rangeFirstRow, 2);
    EXPECT_EQ(s.rangeLastRow, 4);
    EXPECT_EQ(s.rangeFirstCol, std::min(level, temp));
    EXPECT_EQ(s.rangeLastCol, std::max(level, temp));
    EXPECT_EQ(s.rangeFrameState, 1);
    EXPECT_TRUE(form().panelText(4).endsWith(QStringLiteral("2行%1列 - 4行%2列").arg(level + 1).arg(temp + 1)))
        << form().panelText(4).toStdString();
    if (const QByteArray dir = qgetenv("VELK_GRAB_DIR"); !dir.isEmpty())
        form().grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/grid-drag-1024.png"));
    // A click without a drag leaves a single cell.
    clickCell(w, 5, u8("液位_m"));
    EXPECT_EQ(slot(1).rangeLastRow, -1);

    // Columns: a header, then Shift on another.
    QWidget* header = g->split(0)->horizontalHeader()->viewport();
    QTest::mouseClick(header, Qt::LeftButton, {}, headerCentre(w, u8("液位_m")));
    {
        uitest::HeldKeys shift(Qt::ShiftModifier, header);
        QTest::mouseClick(header, Qt::LeftButton, Qt::ShiftModifier, headerCentre(w, u8("油温_℃")));
    }
    QApplication::processEvents();
    EXPECT_EQ(w->colSelFirst(), std::min(level, temp));
    EXPECT_EQ(w->colSelLast(), std::max(level, temp));
    EXPECT_EQ(app->focus.selectedUpper, -1);
    EXPECT_TRUE(g->selBookmarks().isEmpty());
    EXPECT_EQ(form().panelText(4), QStringLiteral("%1列（%2-%3）").arg(std::abs(temp - level) + 1).arg(std::min(level, temp) + 1).arg(std::max(level, temp) + 1));
}

// Every cell of a column selected by a drag in a batch of three records is
// three cells, not the column: 向下填充 is offered and fills them from the
// first.
TEST_F(GridMouseKeys, FillDownFillsCellsOfOneColumnFromTheFirst)
{
    tablewindow::Form12* w = tanks(3);
    ASSERT_TRUE(w);
    QWidget* cells = w->DataGrid1->split(0)->viewport();
    clickCell(w, 1, u8("品名"));
    const QPoint from = cellCentre(w, 1, u8("液位_m")), to = cellCentre(w, 3, u8("液位_m"));
    QTest::mouseMove(cells, from);
    QTest::mousePress(cells, Qt::LeftButton, {}, from);
    QTest::mouseMove(cells, (from + to) / 2);
    QTest::mouseMove(cells, to);
    QTest::mouseRelease(cells, Qt::LeftButton, {}, to);
    QApplication::processEvents();
    EXPECT_EQ(w->colSelFirst(), -1) << "three cells taken for the whole column";
    ASSERT_EQ(slot(1).rangeLastRow, 3);
    pick({"Edit_编辑", "Edit_沿用上行数据"});
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(stored(u8("罐明细"), key(n), u8("液位_m")), u8("1.5")) << n;
}

// A cut of a column stopped with Esc says so in status panel 4, after what
// the panel said before the cut; a cut after it does not repeat the ending.
TEST_F(GridMouseKeys, ACutStoppedWithEscSaysSoOnce)
{
    tablewindow::Form12* w = tanks(6);
    ASSERT_TRUE(w);
    tablewindow::RecordGrid* g = w->DataGrid1;
    const int level = g->columnIndex(u8("液位_m"));
    const QString columnText = QStringLiteral("1列（%1-%1）").arg(level + 1);
    clickCell(w, 1, u8("品名"));
    QTest::mouseClick(g->split(0)->horizontalHeader()->viewport(), Qt::LeftButton, {}, headerCentre(w, u8("液位_m")));
    QApplication::processEvents();
    ASSERT_EQ(form().panelText(4), columnText);

    // Esc held down through the cut: pressed on the main window, released after.
    QTest::keyPress(&form(), Qt::Key_Escape);
    pick({"Edit_编辑", "Edit_剪切"});
    QTest::keyRelease(&form(), Qt::Key_Escape);
    ASSERT_FALSE(common::shownBoxes().isEmpty());
    EXPECT_EQ(common::shownBoxes().last().text, u8("剪切被终止。"));
    EXPECT_EQ(form().panelText(4), u8("剪切被终止 —— ") + columnText);

    pick({"Edit_编辑", "Edit_剪切"});
    EXPECT_EQ(form().panelText(4), u8("剪切完毕 —— ") + columnText);
}
