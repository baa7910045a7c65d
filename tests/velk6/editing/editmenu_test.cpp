// The 编辑 menu: its opening and 选整行.
#include "tests/velk6/editing/editingfixture.h"

#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>

using namespace editingtest;
using tablewindow::Form12;

// Drives the 编辑 menu against a real grid and reads back what it did. One test answers the input
// box of 选整行 with row lists and compares the selected bookmarks; the other opens the menu during a
// cell edit and looks for the typed text in the working copy. Both need start() and newDocument()
// first, and rows written straight to the working copy reach the grid only after requeryTable().
TEST_F(EditingTest, SelectingWholeRowsByTheirNumbers)
{
    start();
    Form12* w = newDocument();
    for (int i = 1; i <= 7; ++i)
        addBatch(1, QStringLiteral("0805010800000%1").arg(i, 2, 10, QLatin1Char('0')),
                 QStringLiteral("2008-5-%1 9:00:00").arg(i + 1));
    ASSERT_EQ(w->requeryTable(), 0);
    // Row 3 is in none of the expected selections, so the current row cannot pass for a selected
    // one.
    ASSERT_TRUE(w->DataGrid1->setBookmark(3));
    struct Case {
        const char* name;
        std::optional<QString> answer;
        QList<qint64> selected;
    } cases[] = {
        {"a list with a full-width comma and blanks", "2，4 - 6", {2, 4, 5, 6}},
        {"cancelled", std::nullopt, {}},
        {"emptied", "", {}},
        {"garbled", "2,x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three of the cases expect no selection at all, so the rows chosen by the case before
        // must be gone first.
        w->DataGrid1->clearSelBookmarks();
        common::scriptAnswers({{1, c.answer}});
        trigger("Edit_选整行");
        ASSERT_EQ(common::shownBoxes().size(), 1);
        const common::ShownBox& box = common::shownBoxes()[0];
        EXPECT_EQ(box.title, "整行选择");
        EXPECT_TRUE(box.isInput);
        EXPECT_TRUE(box.text.endsWith("(例:1,3-5)。\n请输入要选的行：")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains("Shift  + 鼠标点击行标可选连续整行。"));
        QList<qint64> rows = w->DataGrid1->selBookmarks();
        // Only the set of rows matters here, not the order in which the grid lists them.
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.selected);
        EXPECT_TRUE(w->DataGrid1->isEnabled());
    }
    // the default is the current row
    ASSERT_TRUE(w->DataGrid1->setBookmark(5));
    common::scriptAnswers({{1, std::nullopt}});
    trigger("Edit_选整行");
    // value(0) gives an empty box if none was shown, so the check fails instead of reading past
    // the end of the list.
    EXPECT_EQ(common::shownBoxes().value(0).defaultInput, "5");
}

TEST_F(EditingTest, OpeningTheEditMenuEndsTheCellEdit)
{
    start();
    Form12* w = newDocument();
    w->DataGrid1->setAllowUpdate(true);
    w->DataGrid1->setCol(w->DataGrid1->columnIndex("船名"));
    tablewindow::GridView* view = w->DataGrid1->split(0);
    view->edit(view->currentIndex());
    ASSERT_TRUE(view->editing());
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(view->currentIndex()));
    ASSERT_TRUE(editor);
    editor->setText("海丰6");
    // The signal is emitted by hand: a menu really popped up would wait for input.
    emit app->mainWindow().menu("Edit_编辑")->aboutToShow();
    // Lets work queued by the signal run before the edit state is read.
    QApplication::processEvents();
    EXPECT_FALSE(view->editing());
    // stored() reads through a connection of its own, so the text must have been written to the
    // file and not merely left pending in the grid.
    EXPECT_EQ(stored(1, "汇总", "船名"), QStringList {"海丰6"});
}
