// The entry cells over a plain-value host: filed-data checks, leave checks,
// keys and the Enter walk, focus, and the custom-function keys.
#include "fakehost.h"

#include "velk6/entrycells/filingchecks.h"
#include "velk6/entrycells/itemdrag.h"

#include "common/msgbox.h"
#include "platform/winui/programfolder.h"
#include "platform/text/gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velk6::entrycells;
using velk6::entrycells::test::FakeHost;
using velk6::entrycells::test::FakeItem;
using velk6::entrycells::test::writeBytes;

namespace {

// Adds edit origin 2 to the shared host, because values are written to the record under that
// origin; a test below shows that origin 1 leaves the record alone.
class EntryCellsTest : public velk6::entrycells::test::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host.focusState.editOrigin = 2;
    }

    // Types text into item i as the control does: the key goes to the item first.
    void type(int i, const QString& text)
    {
        host.focusState.keyItem = i;
        host.focusState.currentItem = i;
        host.setCellText(i, text);
    }
};

// ---- checks -------------------------------------------------------------

TEST_F(EntryCellsTest, PipelineLengthAndDiameterAgainstTheFiling)
{
    // P12 stands before P1 so that a search by prefix would pick the wrong line. The literals are
    // split because \x01 would otherwise swallow the digits after it.
    writeBytes(dir.filePath("gxdat.dat"), text::toGbk(QStringLiteral("P12\x01" "9\x01" "0.3\x01" "原油\x01" "保温\x01\r\n"
                                                                      "P1\x01" "8.25\x01" "0.2\x01" "柴油\x01" "有保温\r\n")));
    host.table = 2;
    host.setItems({{QStringLiteral("管线号"), QStringLiteral("管线号")},
                   {QStringLiteral("管线长度_m"), QStringLiteral("管线长度_m")},
                   {QStringLiteral("管线内径_m"), QStringLiteral("管线内径_m")}});
    host.record = {{QStringLiteral("管线号"), QString()}, {QStringLiteral("管线长度_m"), QString()},
                   {QStringLiteral("管线内径_m"), QString()}};
    type(1, QStringLiteral("P1"));
    // For pipelines the tank fields are reused: length and diameter are held in millimetres, so
    // 8.25 m becomes 8250 and 0.2 m becomes 200.
    EXPECT_EQ(host.vesselState.tankReferenceHeight, 8250);   // P1 matches its own line, not P12's
    EXPECT_EQ(host.vesselState.tankRoofWeight, 200);
    // Here the pair carries product and insulation: 0 for 柴油 and 1 for insulated. The next test
    // has 原油 and 无保温 and expects 1 and 0.
    EXPECT_EQ(host.vesselState.tankUncertainTop, 0);
    EXPECT_EQ(host.vesselState.tankUncertainBottom, 1);
    EXPECT_TRUE(host.vesselState.tankFilingText.startsWith(QStringLiteral("总长度：8.250米\n内径：0.200米\n设计介质：☆柴油☆")));
    EXPECT_EQ(host.record.value(QStringLiteral("管线号")).toString(), QStringLiteral("P1"));

    const QString over = QStringLiteral("☆错误☆ 管线长度超出！\n\n"), under = QStringLiteral("☆错误☆ 管线长度不足！\n\n");
    struct Case { const char* typed; bool over; bool under; };
    // The filed length is 8.25. The values are typed one after another into the same cell, so each
    // message must replace the one before it, and an equal or empty length must remove it. 8.3
    // comes twice to show that the message returns after being cleared.
    for (const Case& c : {Case{"8.3", true, false}, Case{"8.2", false, true}, Case{"8.25", false, false},
                          Case{"", false, false}, Case{"8.3", true, false}}) {
        type(2, QString::fromUtf8(c.typed));
        const QString& t = host.vesselState.tankFilingText;
        EXPECT_EQ(t.startsWith(over), c.over) << c.typed;
        EXPECT_EQ(t.startsWith(under), c.under) << c.typed;
        // The filing text itself says 总长度, so a second 管线长度 could only come from messages piling
        // up.
        EXPECT_LE(t.count(QStringLiteral("管线长度")), 1) << c.typed;
    }
    // The length is still over its limit at this point; the message about the diameter now comes
    // first.
    type(3, QStringLiteral("0.25"));
    EXPECT_TRUE(host.vesselState.tankFilingText.startsWith(QStringLiteral("☆错误☆ 管线内径超出！")));

    type(1, QStringLiteral("P9"));
    EXPECT_TRUE(host.vesselState.tankFilingText.startsWith(QStringLiteral("☆错误☆：管线号尚未备案！")));
    // An unknown number must not keep the 8250 of the pipeline before it.
    EXPECT_EQ(host.vesselState.tankReferenceHeight, 0);
    type(1, QString());
    EXPECT_EQ(host.vesselState.tankFilingText, QStringLiteral("☆错误☆：无管线号！"));
}

TEST_F(EntryCellsTest, PipelineListThatIsMissingOrDamagedGivesALookupNeverACrash)
{
    host.table = 2;
    host.setItems({{QStringLiteral("管线号"), QStringLiteral("管线号")}});
    host.record = {{QStringLiteral("管线号"), QString()}};
    type(1, QStringLiteral("A"));
    EXPECT_TRUE(QFile::exists(dir.filePath("gxdat.dat")));   // made empty
    EXPECT_TRUE(host.vesselState.tankFilingText.contains(QStringLiteral("尚未备案")));

    // Invalid GBK bytes, a lone CR, a lone LF, an unclosed quote and a line of 200000 characters
    // stand before the one good record. That record must still be found, so the open quote may not
    // reach past its line end.
    QByteArray bad = "\x81\xff\xfe junk\rlone\nLF \"quoted, with comma\r\n";
    bad += QByteArray(200000, 'x') + "\r\n";
    bad += text::toGbk(QStringLiteral("B\x01" "1.5\x01" "0.1\x01" "原油\x01" "无保温\r\n"));
    writeBytes(dir.filePath("gxdat.dat"), bad);
    type(1, QStringLiteral("B"));
    // 1.5 m read from the last line, after all the damaged ones.
    EXPECT_EQ(host.vesselState.tankReferenceHeight, 1500);
    EXPECT_EQ(host.vesselState.tankUncertainTop, 1);
    EXPECT_EQ(host.vesselState.tankUncertainBottom, 0);   // 无保温 is not insulated
}

TEST_F(EntryCellsTest, WaterAndDensityUnitWarnings)
{
    host.setItems({{QStringLiteral("明水高_m"), QStringLiteral("明水高_m")},
                   {QStringLiteral("标密_g／cm3"), QStringLiteral("标密_g／cm3")}});
    // Slot 1 holds item 1, the 明水高_m cell.
    host.fieldSlots[1] = 1;
    // The remarks hold two layer notes. The first is complete, and the second lacks its closing
    // bracket.
    host.record = {{QStringLiteral("明水高_m"), QString()}, {QStringLiteral("标密_g／cm3"), QString()},
                   {QStringLiteral("备注"), QStringLiteral("(☆各层水杂m：0.1-0.2)x(☆各层水杂m：0.1-0.15/0.2-0.25")}};
    const QString water = QStringLiteral("\n明水高_m 的单位应为“米”");
    type(1, QStringLiteral("6"));
    EXPECT_EQ(host.state.unitWarnings, water);
    EXPECT_EQ(host.items[1].colour, CellColour::red);
    // 5 is warned about and 4.99 further down is not, so the warning starts at 5 itself.
    type(1, QStringLiteral("5"));
    EXPECT_EQ(host.state.unitWarnings, water);   // no message twice
    type(1, QStringLiteral("0.3"));
    EXPECT_TRUE(host.state.unitWarnings.isEmpty());
    // The red mark goes together with the message, as soon as a plausible value is typed.
    EXPECT_EQ(host.items[1].colour, CellColour::windowBackground);
    type(1, QStringLiteral("4.99"));
    EXPECT_TRUE(host.state.unitWarnings.isEmpty());

    // "M" explains the last layer note, read to its end when ")" is missing.
    host.balloons.clear();
    // The blanks are ignored when "M" is recognised, yet the record keeps the text exactly as
    // typed.
    type(1, QStringLiteral(" M "));
    ASSERT_EQ(host.balloons.size(), 1);
    // The layers come from the second note; the 0.1-0.2 of the first does not appear.
    EXPECT_EQ(host.balloons[0].text, QStringLiteral("未完全沉降，共有2层：\n第1层 0.1m 到 0.15m之间\n第2层 0.2m 到 0.25m之间\n"));
    EXPECT_EQ(host.record.value(QStringLiteral("明水高_m")).toString(), QStringLiteral(" M "));
    EXPECT_EQ(waterLayersExplanation(QStringLiteral("无")), QStringLiteral("备注字段找不到各层水杂"));

    // 0.99 is still accepted and 0.991 is not. 850 is the size of figure that a density in kg/m³
    // would have. The last value shows that the warning is withdrawn again.
    for (auto [typed, warned] : {std::pair{"0.99", false}, {"0.991", true}, {"850", true}, {"0.85", false}}) {
        type(2, QString::fromUtf8(typed));
        EXPECT_EQ(host.state.unitWarnings.contains(QStringLiteral("克/立方厘米")), warned) << typed;
    }
}

TEST_F(EntryCellsTest, LevelIsJudgedAgainstTheTankAndAgainAfterTheTankChanges)
{
    host.setItems({{QStringLiteral("罐号"), QStringLiteral("罐号")}, {QStringLiteral("液位_m"), QStringLiteral("液位_m")}});
    // Slot 15 leads to the tank number and slot 0 to the level. The items stand in a different
    // order from the slots, so the level has to be found through its slot.
    host.fieldSlots[15] = 1;
    host.fieldSlots[0] = 2;
    host.record = {{QStringLiteral("罐号"), QString()}, {QStringLiteral("液位_m"), QString()}, {QStringLiteral("时间"), QString()}};
    host.vesselState.vesselMaxLevel = 12000;
    // 12 m equals the maximum of 12000 mm and is accepted; 12.5 m is 12500 mm and is not.
    type(2, QStringLiteral("12"));
    EXPECT_TRUE(host.state.unitWarnings.isEmpty());
    type(2, QStringLiteral("12.5"));
    EXPECT_EQ(host.state.unitWarnings, QStringLiteral("\n液位的单位应为“米”"));
    EXPECT_EQ(host.items[2].colour, CellColour::red);
    // A taller tank: the level typed before is now plausible.
    host.vesselState.vesselMaxLevel = 20000;
    // Only the tank number is typed here, but the level in item 2 is judged again: 12500 is below
    // the new 20000.
    type(1, QStringLiteral("T2"));
    EXPECT_TRUE(host.state.unitWarnings.isEmpty());
    // Item 2 is not the current one now and goes to the button colour, whereas a corrected cell
    // that is being typed into gets the window colour.
    EXPECT_EQ(host.items[2].colour, CellColour::buttonFace);
}

TEST_F(EntryCellsTest, WhatIsWrittenAndWhatIsOnlyJudged)
{
    host.setItems({{QStringLiteral("罐号"), QStringLiteral("罐号")}});
    host.record = {{QStringLiteral("罐号"), QString()}};
    host.sizes[QStringLiteral("罐号")] = 4;
    // Each of the first two attempts has one reason not to write, the origin here and the modifier
    // mark below, so a failure shows which rule broke.
    host.focusState.editOrigin = 1;   // values shown from the grid
    type(1, QStringLiteral("T1"));
    EXPECT_EQ(host.record.value(QStringLiteral("罐号")).toString(), QString());
    EXPECT_EQ(host.editedMarks, 0);
    host.focusState.editOrigin = 2;
    host.focusState.modifierKeyDown = true;   // Ctrl+V
    type(1, QStringLiteral("T2"));
    EXPECT_EQ(host.record.value(QStringLiteral("罐号")).toString(), QString());
    host.focusState.modifierKeyDown = false;
    // Six bytes against the field's four, with both earlier obstacles removed, so the size alone
    // stops the write.
    type(1, QStringLiteral("T12345"));
    // Too long for the field: not written, and the cell shows the value again.
    EXPECT_EQ(host.record.value(QStringLiteral("罐号")).toString(), QString());
    // The record still has its empty value, and that is what the cell returns to.
    EXPECT_EQ(host.cellText(1), QString());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text, QStringLiteral("《罐号》内容超长！其允许字符数 = 4"));
    cells.Text1_Change(0);   // the template does nothing
    EXPECT_EQ(common::shownBoxes().size(), 1);
}

// ---- focus ---------------------------------------------------------------

TEST_F(EntryCellsTest, FocusDecidesEditabilityStatusAndEnterFill)
{
    host.columns = 5;
    QList<FakeItem> list;
    for (int i = 1; i <= 15; ++i)
        list << FakeItem{QStringLiteral("项%1").arg(i), QStringLiteral("f%1").arg(i)};
    // The list counts from 0 and the items from 1, so this is item 1. Its field is the key column,
    // which stays locked even for the administrator who signed the record.
    list[0].field = QStringLiteral("明细号");
    host.setItems(list);
    // The letter after the dash names the signer, here A.
    host.key = QStringLiteral("261214093000123-Aabc");
    host.admin = QStringLiteral("B");
    cells.Text1_GotFocus(12);
    // With 5 columns, item 12 has 11 items before it: 11 / 5 = 2 full rows, so row 3, and 1 left
    // over, so column 2.
    EXPECT_EQ(host.status, QStringLiteral("录入栏 3行2列"));
    EXPECT_TRUE(host.items[12].locked);   // signed by A while B is signed in
    host.admin = QStringLiteral("A");
    cells.Text1_GotFocus(12);
    EXPECT_FALSE(host.items[12].locked);
    EXPECT_EQ(host.items[12].colour, CellColour::windowBackground);
    cells.Text1_GotFocus(1);
    EXPECT_TRUE(host.items[1].locked);    // key column
    // A red mark belongs to a unit warning, and focusing the cell must not wipe it.
    host.items[2].colour = CellColour::red;
    cells.Text1_GotFocus(2);
    EXPECT_EQ(host.items[2].colour, CellColour::red);
    // The status "..." is left standing, where otherwise the row and column would be written.
    host.status = QStringLiteral("...");
    cells.Text1_GotFocus(3);
    EXPECT_EQ(host.status, QStringLiteral("..."));
}

// ---- keys ----------------------------------------------------------------

TEST(EntryWalk, EnterWalksRowsAndColumnsOfAnyShape)
{
    struct Case { int rows, cols, mode, from; bool forward; int to; };
    // Mode 1 follows the item numbers and wraps at both ends. Mode 2 goes down a column and on to
    // the top of the next: with 3 rows of 4, 6 leads to 10 and 10 to 3. Backwards, 2 leads to 9,
    // the bottom of the column before. From item 1 backwards, mode 2 gives the last item of the
    // first row.
    const Case cases[] = {
        {3, 4, 1, 12, true, 1},  {3, 4, 1, 1, false, 12},
        {3, 4, 2, 6, true, 10},  {3, 4, 2, 10, true, 3},  {3, 4, 2, 12, true, 1},
        {3, 4, 2, 6, false, 2},  {3, 4, 2, 2, false, 9},  {3, 4, 2, 1, false, 4},
        {2, 5, 2, 6, true, 2},   {2, 5, 2, 10, true, 1},  {2, 5, 2, 2, false, 6}, {2, 5, 2, 1, false, 5},
        {4, 3, 2, 1, false, 3},  {1, 6, 2, 1, false, 6},  {1, 6, 2, 6, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walkTarget(c.from, c.forward, c.mode, c.cols, c.rows * c.cols, [](int) { return true; }), c.to)
            << c.rows << "x" << c.cols << " mode " << c.mode << " from " << c.from << (c.forward ? " +" : " -");
    // Grey items are skipped; a bar without input items keeps the focus.
    auto notGrey = [](int i) { return i != 2 && i != 7; };
    // Going down from 6 in a bar of 2 by 5 leads to 2, then 7, both grey, and then to 3.
    EXPECT_EQ(walkTarget(6, true, 2, 5, 10, notGrey), 3);
    // 0 tells the caller that there is no input item to go to; item numbers start at 1.
    EXPECT_EQ(walkTarget(4, true, 1, 5, 10, [](int) { return false; }), 0);
    EXPECT_EQ(walkTarget(3, true, 1, 5, 10, [](int i) { return i == 3; }), 3);   // the only input item
}

TEST_F(EntryCellsTest, KeysCommitEscapeGroupsAndPasteNotice)
{
    host.columns = 5;
    host.mode = 2;
    QList<FakeItem> list;
    for (int i = 1; i <= 10; ++i)
        list << FakeItem{QStringLiteral("项%1").arg(i), QStringLiteral("f%1").arg(i)};
    host.setItems(list);
    for (int i = 1; i <= 10; ++i)
        host.record[QStringLiteral("f%1").arg(i)] = QString();
    cells.Text1_GotFocus(6);
    type(6, QStringLiteral("x"));
    // Enter commits item 6 and then walks. Ten items in 5 columns and mode 2 lead from 6 to 2, the
    // top of the next column.
    cells.Text1_KeyDown(6, 13, 0);
    EXPECT_EQ(host.commits, QStringList{QStringLiteral("项6|x|-1")});
    EXPECT_EQ(host.focused, 2);
    EXPECT_TRUE(host.focusState.enterPressed);

    cells.Text1_GotFocus(2);
    type(2, QStringLiteral("typed"));
    // Key 27 is Esc. The cell goes back to the empty text it had when it got the focus.
    cells.Text1_KeyDown(2, 27, 0);
    EXPECT_EQ(host.items[2].text, QString());

    // Alt with Left or Right steps through the five groups and wraps: left of 0 is 4, and right of
    // 4 is 0.
    for (auto [from, key, to] : {std::tuple{0, 37, 4}, {4, 39, 0}, {2, 37, 1}, {3, 39, 4}}) {
        host.group = from;
        cells.Text1_KeyDown(1, key, 4);
        EXPECT_EQ(host.group, to);
    }

    // Ctrl+V shows a notice and sets the modifier mark, which keeps changes from being written. A
    // mouse click clears the mark again.
    cells.Text1_KeyDown(1, 86, 2);
    EXPECT_TRUE(host.focusState.modifierKeyDown);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("粘贴"));
    cells.Text1_MouseDown(1);
    EXPECT_FALSE(host.focusState.modifierKeyDown);
}

// ---- function keys --------------------------------------------------------

TEST(EntryFunctions, NamesAndFormulas)
{
    const QStringList bar{QStringLiteral("[1]"), QStringLiteral("罐号"), QStringLiteral("[3]"), QString()};
    // [1] and [3] are on the bar, so 2 is the lowest free number. Empty brackets count as no name,
    // while a name inside them is kept.
    EXPECT_EQ(newFunctionName(QString(), bar), QStringLiteral("[2]"));
    EXPECT_EQ(newFunctionName(QStringLiteral("[]"), bar), QStringLiteral("[2]"));
    EXPECT_EQ(newFunctionName(QStringLiteral("[净重]"), bar), QStringLiteral("[净重]"));
    QStringList full;
    for (int k = 1; k <= 99; ++k)
        full << QStringLiteral("[%1]").arg(k);
    // With 1 to 99 all in use no number is left, and the text comes back as it was typed.
    EXPECT_EQ(newFunctionName(QStringLiteral("[]"), full), QStringLiteral("[]"));
    // Outer blanks are dropped, braces become parentheses and a leading "=" is added. A formula
    // that has one already does not get a second, and an empty formula becomes "=" alone.
    EXPECT_EQ(storedFormula(QStringLiteral(" {x}*2 ")), QStringLiteral("=(x)*2"));
    EXPECT_EQ(storedFormula(QStringLiteral("=a+b")), QStringLiteral("=a+b"));
    EXPECT_EQ(storedFormula(QString()), QStringLiteral("="));
}

TEST_F(EntryCellsTest, FunctionEditRefusedOnALockedBarOrWithoutAdministrator)
{
    struct LockedHost : FakeHost {
        bool locked = false;
        QList<int> edits;
        bool barLocked() const override { return locked; }
        // Item and key are packed into one number: item 2 with key 187 gives 2187, and item 1 with
        // key 229 gives 1229.
        void myFunEdit(int item, int key) override { edits << item * 1000 + key; }
    } h;
    EntryCells c(h);
    h.setItems({{QStringLiteral("[1]"), QString()}, {QStringLiteral("罐号"), QStringLiteral("罐号")}});
    h.locked = true;
    // Key 187 is the "=" key. On a locked bar the function item is refused with a box; the field
    // item in the next call adds no second box.
    c.Text1_KeyDown(1, 187, 0);
    c.Text1_KeyDown(2, 187, 0);   // a field item of a locked bar: the "=" is typed as usual
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text, QStringLiteral("录入栏已被锁定，不能编辑函数！"));
    h.locked = false;
    // With this flag set and nobody signed in, the edit is refused even though the bar is
    // unlocked.
    h.flags[23] = true;
    c.compositionStarted(2);     // an input-method composition acts as key 229
    EXPECT_EQ(common::shownBoxes().last().text, QStringLiteral("非管理员禁止编辑函数！"));
    h.admin = QStringLiteral("A");
    c.compositionStarted(1);
    // Two of the four attempts got through: "=" on the field item, and the composition once A was
    // signed in.
    EXPECT_EQ(h.edits, (QList<int>{2000 + 187, 1229}));
}

} // namespace

namespace {

// ---- dragging -------------------------------------------------------------

struct DragHost : FakeHost {
    // Eleven entries, so that items 1 to 10 can be used as indexes directly.
    QVector<int> spans = QVector<int>(11, 0);
    // One shared log for the four actions, so the tests check their order as well as their
    // arguments.
    QStringList calls;
    int itemSpan(int i) const override { return spans.value(i); }
    void setItemSpan(int i, int s) override { spans[i] = s; }
    // Only 液位_m is known as a listing column, number 7. The -1 for other names means no column.
    int columnOf(const QString& f) const override { return f == QStringLiteral("液位_m") ? 7 : -1; }
    void cancelListingItem(int i, bool quiet) override { calls << QStringLiteral("cancel(%1,%2)").arg(i).arg(quiet); }
    void addListingItem(int c, int i, int s) override { calls << QStringLiteral("add(%1,%2,%3)").arg(c).arg(i).arg(s); }
    void moveFunctionItem(int from, int to) override { calls << QStringLiteral("moveFunction(%1,%2)").arg(from).arg(to); }
    void refreshBar() override { calls << QStringLiteral("refresh"); }
};

TEST_F(EntryCellsTest, DroppingAnItemKeepsTheFreeWidthOfTheRow)
{
    DragHost h;
    EntryCells c(h);
    ItemDrag drag(h);
    h.cells = &c;
    h.columns = 5;
    QList<FakeItem> list(10);
    list[4].caption = QStringLiteral("罐号");        // item 5 taken
    list[6].caption = QStringLiteral("液位_m");      // item 7, span 3
    list[6].field = QStringLiteral("液位_m");
    list[8].caption = QStringLiteral("[1]");         // item 9, a function
    h.setItems(list);
    h.spans[7] = 3;
    drag.Label1_DragOver(7);
    c.Text1_GotFocus(7);   // focusing the dragged cell keeps the mark
    drag.Label1_DragOver(2);   // passing over another caption marks nothing more
    // Item 5 is taken, so only 3 and 4 are free to the right of the target and the span shrinks
    // from 3 to 2. The old place is cancelled quietly before the new one is added, and the bar is
    // refreshed last.
    drag.Label1_DragDrop(2, QStringLiteral("液位_m"));
    EXPECT_EQ(h.calls, (QStringList{QStringLiteral("cancel(7,1)"), QStringLiteral("add(7,2,2)"), QStringLiteral("refresh")}));
    // The focus mark moves along with the dropped item.
    EXPECT_EQ(h.focusState.currentItem, 2);

    h.calls.clear();
    drag.Label1_DragOver(9);
    // A function has no listing column to cancel or add; it is moved in one step from 9 to 4.
    drag.Label1_DragDrop(4, QStringLiteral("[1]"));
    EXPECT_EQ(h.calls, (QStringList{QStringLiteral("moveFunction(9,4)"), QStringLiteral("refresh")}));

    h.calls.clear();
    h.items[7].caption = QStringLiteral("液位_m");
    drag.Label1_DragOver(7);
    // Item 5 holds 罐号, so the drop is refused before anything is cancelled, and the dragged item
    // keeps its place.
    drag.Label1_DragDrop(5, QStringLiteral("液位_m"));
    EXPECT_TRUE(h.calls.isEmpty());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text.section(u'\n', 0, 1), QStringLiteral("拖放失败！\n原因是目标位置已经有《罐号》"));

    // Dropping on itself, or something else than the dragged caption, moves nothing.
    drag.Label1_DragOver(7);
    drag.Label1_DragDrop(7, QStringLiteral("液位_m"));
    drag.Label1_DragOver(7);
    // Item 7 was marked as dragged, but the text handed over is another caption, so the drop is
    // ignored.
    drag.Label1_DragDrop(3, QStringLiteral("罐号"));
    EXPECT_TRUE(h.calls.isEmpty());
}

} // namespace
