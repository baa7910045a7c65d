/*
 * Exercises the edits of an entry bar's listing: changing its columns and rows, binding fields,
 * inserting and deleting, and reading typed widths and font sizes. Items are numbered from 1, row
 * by row, so a change of column count renumbers them, and fields, spans, field slots and functions
 * have to move together. Bar builds such a listing with its parts in step, Script answers and
 * records the questions an edit asks, and Functions stands in for the function table. Tests then
 * compare the state after the edit, and the recorded texts, with the expected ones.
 */
#include "velk6/entrybar/entrybarstate.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace velk6::entrybar;

namespace {

// A function table keyed by item number: name and formula.
struct Functions : ItemFunctions {
    QMap<int, QString> byItem;
    void emptyFunction(int item, const QString&) override { byItem.remove(item); }
    // Taking the entry out of its old place leaves the function with one item only; a source
    // without a function leaves the target as it was.
    void moveFunction(int from, int to, const QString&) override
    {
        if (byItem.contains(from))
            byItem[to] = byItem.take(from);
    }
};

// Scripted answers: every question asked is recorded; `ok` answers them.
struct Script {
    QStringList asked;
    QStringList refused;
    bool ok = true;
    Questions questions()
    {
        // Both callbacks hold a pointer to this Script, so it must outlive the Questions it
        // returns.
        return {[this](const QString& t, const QString&) { refused << t; },
                [this](const QString& t, const QString&, int) {
                    asked << t;
                    return ok;
                }};
    }
};

// An R x C bar whose item i shows field "F<i>" (or nothing where empty) with
// the caption the field or "[fn<i>]" for function items.
struct Bar {
    EntryBarState state;
    ListingLayout layout;
    QStringList captions;
    Functions functions;
    // The column count is kept in both the layout and the state, and the two must agree. Captions
    // have one entry more than there are cells, because index 0 is unused.
    Bar(int rows, int columns)
    {
        layout.rows = rows;
        layout.columns = columns;
        state.listingColumns = columns;
        state.resize(rows * columns);
        captions = QStringList(rows * columns + 1);
    }
    // A span counts the further cells covered, so 1 makes the item two cells wide. The slot is set
    // as well, since edits are expected to keep it pointing at the item.
    void field(int i, const QString& name, int span = 0)
    {
        state.itemFields[i] = name;
        state.itemSpans[i] = span;
        captions[i] = name;
        setFieldSlot(state, name, i);
    }
    // A function item has no field name; only its caption and the function table show that the
    // cell is in use.
    void function(int i)
    {
        captions[i] = QStringLiteral("[fn%1]").arg(i);
        functions.byItem[i] = captions[i];
    }
};

TEST(ListingColumns, CutKeepsRowsAndColumnsWithEverythingThatMoves)
{
    Bar bar(3, 4);
    bar.field(1, QStringLiteral("罐号"));
    bar.field(2, QStringLiteral("品名"), 1);
    bar.field(4, QStringLiteral("备注"));
    bar.field(5, QStringLiteral("液位_m"));
    bar.function(6);
    bar.field(8, QStringLiteral("油温_℃"));
    bar.field(9, QStringLiteral("时间"), 1);
    bar.function(12);
    Script script;
    // The result is the new item count, 3 rows of 2, or 0 when nothing was changed. An item in row
    // r and column c becomes (r - 1) * 2 + c, so item 9, first in row 3, becomes 5. Items from
    // columns 3 and 4 are dropped, and the question names 备注, item 4.
    EXPECT_EQ(setListingColumns(bar.state, bar.layout, 2, bar.captions, script.questions(), bar.functions), 6);
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0], QStringLiteral("减少到2列，将会剔除录入栏从 备注 列开始向右的项！\n"
                                              "警告：如果函数被剔除将无法自动恢复！\n确定减少到2列吗？"));
    EXPECT_EQ(bar.state.itemFields, (QStringList{QString(), QStringLiteral("罐号"), QStringLiteral("品名"),
                                                 QStringLiteral("液位_m"), QString(), QStringLiteral("时间"), QString()}));
    // 品名 keeps its span of 1 although its column is now the last one.
    EXPECT_EQ(bar.state.itemSpans, (QVector<int>{0, 0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(bar.state.fieldSlots[fieldCategory(QStringLiteral("液位_m"))], 3);
    EXPECT_EQ(bar.state.fieldSlots[fieldCategory(QStringLiteral("时间"))], 5);
    // A field that was cut leaves 0 in its slot, meaning that no item shows it.
    EXPECT_EQ(bar.state.fieldSlots[fieldCategory(QStringLiteral("备注"))], 0);
    EXPECT_EQ(bar.state.fieldSlots[fieldCategory(QStringLiteral("油温_℃"))], 0);
    EXPECT_EQ(bar.functions.byItem.keys(), (QList<int>{4}));   // item 6 became 4, item 12 left
    EXPECT_EQ(bar.layout.text(), QStringLiteral("3x2y1z"));

    // Growing back spreads the rows apart and leaves the new cells empty.
    EXPECT_EQ(setListingColumns(bar.state, bar.layout, 3, bar.captions, script.questions(), bar.functions), 9);
    // 液位_m opens row 2, so it moves from item 3 to (2 - 1) * 3 + 1 = 4. Growing loses nothing and
    // asks nothing.
    EXPECT_EQ(bar.state.itemFields[4], QStringLiteral("液位_m"));
    EXPECT_TRUE(bar.state.itemFields[3].isEmpty());
    EXPECT_EQ(script.asked.size(), 1);
}

TEST(ListingColumns, CancelAndRefusalsChangeNothing)
{
    Bar bar(3, 4);
    bar.field(4, QStringLiteral("备注"));
    Script script;
    script.ok = false;
    EXPECT_EQ(setListingColumns(bar.state, bar.layout, 2, bar.captions, script.questions(), bar.functions), 0);
    EXPECT_EQ(bar.state.itemFields[4], QStringLiteral("备注"));
    EXPECT_EQ(bar.layout.columns, 4);
    // 34 columns in 3 rows would make 102 items, over the limit of 99, so this is refused without
    // a question.
    EXPECT_EQ(setListingColumns(bar.state, bar.layout, 34, bar.captions, script.questions(), bar.functions), 0);
    EXPECT_EQ(script.refused, QStringList{QStringLiteral("列数乘以行数不可大于99！\n如果一定要设定34列请先减少行数")});
    EXPECT_EQ(countAnswer(QStringLiteral("-3")), 0);
    EXPECT_EQ(countAnswer(QString(QChar(0))), 0);
    // The leading number counts and the text after it is ignored; a negative or unreadable answer
    // gives 0.
    EXPECT_EQ(countAnswer(QStringLiteral("2.5行")), 2);
    EXPECT_EQ(countAnswer(QStringLiteral("33")), 33);
}

TEST(ListingRows, QuestionsOnAnEmptyBarAndReducing)
{
    const ListingLayout empty = parseListingLayout(QString());
    // An empty layout text still has 14 columns, and 99 / 14 allows 7 whole rows.
    EXPECT_EQ(rowsQuestion(empty).prompt, QStringLiteral("请输入录入栏的行数：\n(现有14列，允许 1 - 7 行。)"));
    EXPECT_EQ(rowsQuestion(empty).defaultText, QStringLiteral("1"));
    // No rows: the range is named for one row instead of dividing by zero.
    EXPECT_EQ(columnsQuestion(empty).prompt, QStringLiteral("请输入录入栏的列数：\n(现有0行，允许 1 - 99列 。)"));

    Bar bar(3, 4);
    bar.field(10, QStringLiteral("液位_m"));
    Script script;
    // 25 rows of 4 make 100 items, one too many.
    EXPECT_EQ(setListingRows(bar.state, bar.layout, 25, bar.captions, script.questions()), 0);
    EXPECT_EQ(script.refused.size(), 1);
    // Rows are cut from the end, so items 1 to 8 keep their numbers; item 10, in row 3, is lost
    // and its slot cleared.
    EXPECT_EQ(setListingRows(bar.state, bar.layout, 2, bar.captions, script.questions()), 8);
    EXPECT_EQ(script.asked, QStringList{QStringLiteral("减少到2行，将会剔除录入栏从 液位_m 行开始向下的项！\n"
                                                       "警告：如果其中的函数被剔除将无法自动恢复！\n确定减少到2行吗？")});
    EXPECT_EQ(bar.state.fieldSlots[0], 0);
    EXPECT_EQ(bar.state.itemCount(), 8);
    EXPECT_EQ(bar.layout.text(), QStringLiteral("2x4y1z"));
}

TEST(ListingBinding, BindWritesItemsSlotsAndFunctionTable)
{
    EntryBarState state;
    const QStringList columns{QStringLiteral("明细号"), QStringLiteral("★"), QStringLiteral("时间"),
                              QStringLiteral("罐号"), QStringLiteral("品名"), QStringLiteral("液位_m")};
    loadListing(state, QStringLiteral("1x4y1z0"), QStringLiteral("**0**0**0**0"), QString(), 5, columns);
    bindListingItem(state, QStringLiteral("液位_m"), 3, QStringLiteral("1x4y1z0"), 5, columns, {});
    state.itemSpans[2] = 1;
    const auto w = bindListingItem(state, QStringLiteral("品名"), 2, QStringLiteral("1x4y1z0"), 5, columns,
                                    QStringLiteral("{04[f]=1}{12[g]=2}"));
    // Each item is written as two characters and a span digit. The two are the column's index
    // counted from 0: "041" is 品名, column 4, with span 1, and "050" is 液位_m. "**" marks the empty
    // item 1, and "==" item 4, which has an entry in the function table.
    EXPECT_EQ(w.items, QStringLiteral("**0041050==0"));
    // The entry for item 12 is dropped because the layout has only four items.
    EXPECT_EQ(w.functionTable, QStringLiteral("{04[f]=1}"));
    // The slots are two digits per category, so offset 0 is category 0 holding item 3, and offset
    // 50 is category 25 holding item 2.
    EXPECT_EQ(w.slotValues.mid(0, 2), QStringLiteral("03"));
    EXPECT_EQ(w.slotValues.mid(50, 2), QStringLiteral("02"));
    // Unbinding records the item in category 30.
    const auto u = bindListingItem(state, QString(), 3, QStringLiteral("1x4y1z0"), 5, columns, {});
    EXPECT_EQ(u.slotValues.mid(0, 2), QStringLiteral("00"));
    EXPECT_EQ(u.slotValues.mid(60, 2), QStringLiteral("03"));
}

TEST(ListingEdits, InsertAndDeleteMoveEverythingWithTheItem)
{
    Bar bar(2, 3);
    bar.field(1, QStringLiteral("罐号"));
    bar.function(2);
    bar.field(3, QStringLiteral("液位_m"));
    bar.field(5, QStringLiteral("品名"));
    Script script;
    // Inserting a column at item 1 pushes 液位_m off the first row's end.
    EditResult r = insertListingColumn(bar.state, 1, bar.captions, script.questions(), bar.functions);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(script.asked.size(), 1);
    EXPECT_TRUE(script.asked[0].startsWith(QStringLiteral("尾列所有项目《液位_m》等将被移除！")));
    // Both rows shift right by one: 罐号 goes from 1 to 2, the function from 2 to 3 and 品名 from 5 to
    // 6, while items 1 and 4 become empty.
    EXPECT_EQ(bar.state.itemFields,
              (QStringList{QString(), QString(), QStringLiteral("罐号"), QString(), QString(), QString(),
                           QStringLiteral("品名")}));
    EXPECT_EQ(bar.functions.byItem.keys(), (QList<int>{3}));
    EXPECT_EQ(bar.state.fieldSlots[0], 0);
    EXPECT_EQ(bar.state.fieldSlots[15], 2);

    // Refusals at the far ends.
    Script refuse;
    // Item 4 lies in the last of two rows, and item 3 below ends the first row; false there means
    // inserting along the row.
    EXPECT_FALSE(insertListingRow(bar.state, 4, bar.captions, refuse.questions(), bar.functions).done);
    EXPECT_FALSE(insertListingItem(bar.state, 3, false, bar.captions, refuse.questions(), bar.functions).done);
    EXPECT_EQ(refuse.refused, (QStringList{QStringLiteral("末行不可插入行！"), QStringLiteral("行尾不可插入！")}));
}

TEST(ListingEdits, RowInsertionCutsSpansToTheRoomLeft)
{
    Bar bar(1, 5);
    bar.field(3, QStringLiteral("品名"), 3);
    Script script;
    // 品名 moves from item 3 to 4, where only item 5 lies to its right, so its span of 3 shrinks to
    // 1. The last cell was empty, hence no question.
    EXPECT_TRUE(insertListingItem(bar.state, 1, false, bar.captions, script.questions(), bar.functions).done);
    EXPECT_EQ(bar.state.itemFields[4], QStringLiteral("品名"));
    EXPECT_EQ(bar.state.itemSpans[4], 1);
    EXPECT_TRUE(script.asked.isEmpty());
}

TEST(ListingEdits, DeletingARowOrAnItemCloseTheGap)
{
    Bar bar(3, 2);
    bar.field(1, QStringLiteral("罐号"));
    bar.field(3, QStringLiteral("液位_m"));
    bar.function(5);
    Script script;
    // With true the gap closes upwards within the column: item 3 moves to 1 and the function in
    // item 5 to 3. The result names the field that has come to lie in item 1.
    EditResult r = deleteListingItem(bar.state, 1, true, bar.captions, script.questions(), bar.functions);
    EXPECT_EQ(r.bindField, QStringLiteral("液位_m"));
    EXPECT_EQ(bar.state.fieldSlots[0], 1);
    EXPECT_EQ(bar.state.fieldSlots[15], 0);
    EXPECT_EQ(bar.functions.byItem.keys(), (QList<int>{3}));
    EXPECT_EQ(script.asked, QStringList{QStringLiteral("录入栏列中移除项目《罐号》？\n移除后，本列中其余项将自动填补空位。")});

    script.ok = false;
    EXPECT_FALSE(deleteListingRow(bar.state, 2, bar.captions, script.questions(), bar.functions).done);
    EXPECT_EQ(bar.state.itemFields[1], QStringLiteral("液位_m"));
}

TEST(ItemWidth, AnswersAndNeighbours)
{
    Bar bar(2, 5);
    QStringList captions = bar.captions;
    Script script;
    captions[10] = QStringLiteral("品名");
    // The function returns the span, one less than the width. Item 7 has four cells up to the
    // row's end, but the caption in item 10 stops it after three.
    EXPECT_EQ(itemWidthSpan(bar.state, 7, QStringLiteral("6"), captions, script.questions()) + 1, 3);
    captions[10].clear();
    EXPECT_EQ(itemWidthSpan(bar.state, 7, QStringLiteral("3.5"), captions, script.questions()) + 1, 4);
    // Halves go to the even neighbour: "2.5" gives 2, while "3.5" above gave 4. Answers that are
    // too large are not clamped to the row's five cells: "12" gives 2 and "99999" gives 1.
    struct Case { const char* answer; int width; } cases[] = {{"0", 1}, {"12", 2}, {"-3", 3}, {"2.5", 2}, {"99999", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(itemWidthSpan(bar.state, 1, QString::fromUtf8(c.answer), captions, script.questions()) + 1, c.width)
            << c.answer;
    EXPECT_EQ(itemWidthSpan(bar.state, 5, QStringLiteral("4"), captions, script.questions()), 0);   // last column
    EXPECT_EQ(itemWidthSpan(bar.state, 1, QStringLiteral("x"), captions, script.questions()), -1);
    // An empty answer counts as cancelling: it returns -1 like "x" does, but shows no message.
    EXPECT_EQ(itemWidthSpan(bar.state, 1, QString(), captions, script.questions()), -1);
    EXPECT_EQ(script.refused, QStringList{QStringLiteral("您输入的宽度无效！请输入一位正整数(1 - 9)。")});
}

TEST(FontSizeAnswer, RangeAndRefusals)
{
    Script script;
    EXPECT_FLOAT_EQ(fontSizeAnswer(QStringLiteral("14"), script.questions()), 14);
    // The upper limit itself is refused. 0 can stand for "no size" because a valid size is above
    // 0; an empty answer returns it silently.
    EXPECT_EQ(fontSizeAnswer(QStringLiteral("18"), script.questions()), 0);
    EXPECT_EQ(fontSizeAnswer(QStringLiteral("a"), script.questions()), 0);
    EXPECT_EQ(fontSizeAnswer(QString(), script.questions()), 0);
    EXPECT_EQ(script.refused, (QStringList{QStringLiteral("输入有误。 允许范围：大于0且小于18磅。 "),
                                           QStringLiteral("输入有误！请输入数字，允许小数。")}));
}

} // namespace
