// The grid and the entry bar of velk6 as its main puts it together, driven by
// the mouse and the keyboard on its own widgets: a column change frames the
// entry items of that column, a click on a cell during a function edit puts
// the cell's text into the formula, and after every click of a sequence
// status panel 4, the grid's current cell, the current record and the edit
// box name one record while the commands are those of a grid at rest.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/tableviews.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

class GridClicks : public gridtest::GridTest {
public:
    const QString batch = u8("080501000000001");
    static constexpr int rows = 12;

    // velk6 shown, a new document with one batch of `rows` tank details (row
    // n holds 液位_m "n.5"), the batch chosen on the summary and its 罐明细
    // view opened, all through the window.
    tablewindow::Form12* tankDetails()
    {
        start();
        showWindow();
        tablewindow::Form12* w = newDocumentWithBatch(batch, QStringLiteral("2008-5-1 8:00:00"), QStringLiteral("长江1"));
        if (!w)
            return nullptr;
        for (int n = 1; n <= rows; ++n)
            insert(1, u8("罐明细"), {u8("明细号"), u8("★"), u8("时间"), u8("品名"), u8("液位_m")},
                   {batch + QStringLiteral("-%1").arg(n, 4, 10, QLatin1Char('0')), QString(), u8("2008-5-1 8:00:00"),
                    u8("柴油"), QStringLiteral("%1.5").arg(n)});
        EXPECT_EQ(w->requeryTable(), 0);
        openDetails(w);
        EXPECT_EQ(w->DataGrid1->recordCount(), rows);
        return w;
    }
    // 汇总, the batch's row, 罐明细.
    void openDetails(tablewindow::Form12* w)
    {
        clickButton("汇总");
        clickCell(w, shownKeys(w).indexOf(batch) + 1, u8("船名"));
        clickButton("罐明细");
    }

    velk6::MDIForm1& form() { return app->mainWindow(); }
    QLineEdit* entryCell(int item) { return form().findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(item)); }
    // The entry items bound to a record field.
    QList<int> itemsOf(const QString& field)
    {
        QList<int> out;
        for (int i = 1; i < app->listing.itemFields.size(); ++i)
            if (app->listing.itemFields[i] == field)
                out << i;
        return out;
    }
    QList<int> framedItems()
    {
        QList<int> out;
        for (int i = 1; i < app->listing.itemFields.size(); ++i)
            if (QLineEdit* c = entryCell(i); c && c->isVisible() && c->hasFrame())
                out << i;
        return out;
    }
    // Typing into the entry cell of a field, without Enter.
    void typeIntoEntryCell(const QString& field, const QString& text)
    {
        const QList<int> items = itemsOf(field);
        ASSERT_FALSE(items.isEmpty()) << field.toStdString();
        QLineEdit* c = entryCell(items.first());
        QTest::mouseClick(c, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(c->hasFocus()) << field.toStdString();
        c->selectAll();
        QTest::keyClicks(c, text);
        QApplication::processEvents();
    }
};

// A column change frames the entry items of the new column and only those.
TEST_F(GridClicks, AColumnChangeFramesItsEntryItems)
{
    tablewindow::Form12* w = tankDetails();
    ASSERT_TRUE(w);
    const QList<int> level = itemsOf(u8("液位_m")), product = itemsOf(u8("品名"));
    ASSERT_FALSE(level.isEmpty());
    ASSERT_FALSE(product.isEmpty());
    clickCell(w, 2, u8("液位_m"));
    EXPECT_EQ(framedItems(), level);
    EXPECT_EQ(app->focus.currentItem, level.last());
    clickCell(w, 2, u8("品名"));
    EXPECT_EQ(framedItems(), product);
    EXPECT_EQ(app->focus.currentItem, product.last());
}

// "=" typed into an empty entry cell, then a click on a grid cell holding
// 8.5: the cell's text goes into the formula, which Enter keeps.
TEST_F(GridClicks, AClickDuringAFunctionEditPutsTheCellsTextIntoTheFormula)
{
    tablewindow::Form12* w = tankDetails();
    ASSERT_TRUE(w);
    clickCell(w, 1, u8("品名"));
    QLineEdit* cell = startFunctionEdit();
    ASSERT_TRUE(cell);
    ASSERT_EQ(app->focus.funcEditItem, 21);
    ASSERT_EQ(cell->text(), u8("="));
    const qint64 before = w->DataGrid1->bookmark();
    clickCell(w, 8, u8("液位_m"));
    EXPECT_EQ(cell->text(), u8("= 8.5 "));
    EXPECT_EQ(w->DataGrid1->bookmark(), before);   // the click changes nothing in the grid
    EXPECT_TRUE(cell->hasFocus());
    QTest::keyClicks(cell, u8("*2"));
    QTest::keyClick(cell, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(app->focus.funcEditItem, 0);
    EXPECT_EQ(cell->toolTip(), u8("= 8.5*2"));
    EXPECT_EQ(cell->text(), u8("17"));
}

// What a user does before clicking a grid cell.
enum class Before {
    Nothing,
    ReopenView,        // 汇总, the batch, 罐明细 again
    EntryCell,         // a value typed into the 液位_m entry cell
    TimeBoxCancelled,  // a bad time in the 时间 entry cell, its box answered 取消
    FunctionConfirmed, // a function typed into an empty entry cell and Enter
};

struct ClickCase {
    const char* name;
    Before before;
    qint64 row;
    const char* column;
};

class ClickSequence : public GridClicks, public testing::WithParamInterface<ClickCase> {};

// After the click status panel 4, the grid's current cell, the record set's
// current record and the edit box name the clicked cell; nothing is left
// pending, so the menus of a grid at rest are enabled.
TEST_P(ClickSequence, PanelGridRecordAndEditBoxAgree)
{
    const ClickCase& c = GetParam();
    tablewindow::Form12* w = tankDetails();
    ASSERT_TRUE(w);
    clickCell(w, 3, u8("液位_m"));
    switch (c.before) {
    case Before::Nothing:
        break;
    case Before::ReopenView:
        openDetails(w);
        break;
    case Before::EntryCell:
        typeIntoEntryCell(u8("液位_m"), u8("3.25"));
        ASSERT_EQ(slot(1).statusText, u8("..."));   // the edit is pending
        break;
    case Before::TimeBoxCancelled:
        common::scriptAnswers({common::ScriptedAnswer {1, std::nullopt}});
        typeIntoEntryCell(u8("时间"), u8("2008-13-45 99"));
        break;
    case Before::FunctionConfirmed: {
        QLineEdit* cell = startFunctionEdit();
        ASSERT_TRUE(cell);
        ASSERT_EQ(app->focus.funcEditItem, 21);
        QTest::keyClicks(cell, u8("1+1"));
        QTest::keyClick(cell, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(app->focus.funcEditItem, 0);
        break;
    }
    }
    // Right after a view opens the click comes without a move over the
    // grid first, as a click from a script does.
    clickCell(w, c.row, u8(c.column), c.before != Before::ReopenView);
    common::scriptAnswers({});

    const int col = w->DataGrid1->columnIndex(u8(c.column));
    EXPECT_EQ(w->DataGrid1->bookmark(), c.row);
    EXPECT_EQ(w->DataGrid1->col(), col);
    EXPECT_TRUE(form().panelText(4).startsWith(QStringLiteral("第 %1行 %2列").arg(c.row).arg(col + 1)))
        << form().panelText(4).toStdString();
    ASSERT_TRUE(w->tableView().rs());
    EXPECT_EQ(qint64(w->tableView().rs()->bookmark()), c.row);
    EXPECT_EQ(form().Text2->toPlainText(), w->DataGrid1->cellText(c.row, col));
    EXPECT_NE(slot(1).statusText, u8("..."));
    for (const char* menu : {"Edit_编辑", "Run_计算运行", "qUery_查看", "View_视图", "Tool_工具"})
        EXPECT_TRUE(form().action(u8(menu))->isEnabled()) << menu;
}

INSTANTIATE_TEST_SUITE_P(GridClicks, ClickSequence,
                         testing::Values(ClickCase {"AnotherRow", Before::Nothing, 7, "品名"},
                                         ClickCase {"FirstClickAfterTheViewOpens", Before::ReopenView, 5, "液位_m"},
                                         ClickCase {"LeavingAnEntryCell", Before::EntryCell, 9, "品名"},
                                         ClickCase {"AfterATimeBoxAndCancel", Before::TimeBoxCancelled, 4, "液位_m"},
                                         ClickCase {"AfterAConfirmedFunction", Before::FunctionConfirmed, 6, "液位_m"}),
                         [](const testing::TestParamInfo<ClickCase>& i) { return std::string(i.param.name); });

} // namespace
