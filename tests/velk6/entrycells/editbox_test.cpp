// The edit box's compound input and its notes, the automatic product and
// insulation, the memory lists and groups, and dropping items.
#include "fakehost.h"

#include "velk6/entrycells/compoundinput.h"
#include "velk6/entrycells/editbox.h"
#include "velk6/entrycells/itemdrag.h"
#include "velk6/entrycells/memorylists.h"
#include "velk6/entrycells/productjudge.h"

#include "velk6/entrybar/editbar.h"

#include "common/msgbox.h"
#include "platform/winui/programfolder.h"
#include "platform/text/clock.h"
#include "platform/text/gbk.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velk6::entrycells;
using velk6::entrycells::test::FakeHost;
using velk6::entrycells::test::FakeItem;
using velk6::entrycells::test::readBytes;
using velk6::entrycells::test::writeBytes;

namespace {

// Three items over a plain record, with a box bound to the same host and cells. The tests drive
// the box through edit() and read the outcome from the host's record, commits and balloons.
class EditBoxTest : public velk6::entrycells::test::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host.setItems({{QStringLiteral("液位_m"), QStringLiteral("液位_m")},
                       {QStringLiteral("油温_℃"), QStringLiteral("油温_℃")},
                       {QStringLiteral("备注"), QStringLiteral("备注")}});
        // Slot 29 holds item number 3, the 备注 item, whose cell must show the same text as the
        // record once a note is added.
        host.fieldSlots[29] = 3;
        host.record = {{QStringLiteral("液位_m"), QString()}, {QStringLiteral("油温_℃"), QString()},
                       {QStringLiteral("备注"), QStringLiteral("旧")}};
        host.items[3].text = QStringLiteral("旧");
        // Both heights are in millimetres while levels are typed in metres: 9876 is 9.876 m.
        host.vesselState.tankReferenceHeight = 9876;
        host.vesselState.vesselMaxLevel = 9000;
    }

    // Focus item i, then the box, type and press the key.
    void edit(int i, const QString& typed, int key = 13)
    {
        // Focus comes first, then the change, then the key, because that is the order in which a
        // user's input reaches the box.
        host.focusState.editOrigin = 2;
        host.focusState.currentItem = i;
        box.Text2_GotFocus();
        host.editBox = typed;
        box.Text2_Change();
        box.Text2_KeyDown(key, 0);
    }

    EditBox box{host, cells};
};

TEST(CompoundInput, ConversionsAndNotes)
{
    struct Case { const char* caption; const char* typed; int table; int ref; const char* value; const char* note; };
    // A level is reference height minus the first number plus the second: 9.876 - 7.5 + 0.25 =
    // 2.626. A missing second number counts as 0, so "12.5-" gives 20 - 12.5 = 7.5. Temperatures
    // are averaged with an empty last part as 0: "12.3/" gives 12.3 / 2 = 6.15. An empty first
    // part is no compound input. Water layers give "M" and keep their figures in the note. A null
    // value means that nothing may be returned.
    const Case cases[] = {
        {"液位_m", "7.5-0.25", 1, 9876, "2.626", "(☆下尺7.500m ☆浸尺0.250m)"},
        {"液位_m", "10-0.128", -1, 12345, "2.473", "(☆下尺10.000m ☆浸尺0.128m)"},
        {"液位_m", "12.5-", 1, 20000, "7.5", "(☆下尺12.500m ☆浸尺m)"},
        {"液位_m", "10-0.128", 2, 12345, nullptr, nullptr},   // pipelines store it as typed
        {"液位_m", "-5", 1, 12345, nullptr, nullptr},
        {"明水高_m", "0.1-0.15/0.2-0.25", 2, 0, "M", "(☆各层水杂m：0.1-0.15/0.2-0.25)"},
        {"明水高_m", "0.1-0.15\r\n/0.2-0.25", 1, 0, "M", "(☆各层水杂m：0.1-0.15\r\n/0.2-0.25)"},
        {"油温_℃", "20/21/22.5", 1, 0, "21.1666666666667", "(☆各点油温℃：20/21/22.5)"},
        {"油温_℃", "1/0/-0.4", 1, 0, "0.2", "(☆各点油温℃：1/0/-0.4)"},
        {"油温_℃", "10/11", 3, 0, "10.5", "(☆各点油温℃：10/11)"},
        {"油温_℃", "12.3/", 1, 0, "6.15", "(☆各点油温℃：12.3/)"},
        {"油温_℃", "/12.3", 1, 0, nullptr, nullptr},
        {"罐号", "1-2", 1, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto r = compoundInput(QString::fromUtf8(c.caption), QString::fromUtf8(c.typed), c.table, c.ref);
        // Stops here on a mismatch, because the comparisons below read the result.
        ASSERT_EQ(r.has_value(), c.value != nullptr) << c.caption << " " << c.typed;
        if (r) {
            EXPECT_EQ(r->value, QString::fromUtf8(c.value)) << c.typed;
            EXPECT_EQ(r->note, QString::fromUtf8(c.note)) << c.typed;
        }
    }
    // 车船明细 without a compartment table: no reference, stored as typed.
    EXPECT_FALSE(compoundInput(QStringLiteral("液位_m"), QStringLiteral("1-0.5"), 4, std::nullopt));

    const QString n1 = QStringLiteral("(☆下尺7.500m ☆浸尺0.250m)"), n2 = QStringLiteral("(☆下尺7.000m ☆浸尺0.250m)");
    // A note that is already there is taken out wherever it stands and added once at the end, so
    // repeating an input does not lengthen the remarks. A note with other figures is kept beside
    // the first.
    EXPECT_EQ(remarksWithNote(remarksWithNote(QStringLiteral("a"), n1), n1), QStringLiteral("a") + n1);
    EXPECT_EQ(remarksWithNote(QStringLiteral("a") + n1, n2), QStringLiteral("a") + n1 + n2);
    EXPECT_EQ(remarksWithNote(n1 + QStringLiteral("b") + n1, n1), QStringLiteral("b") + n1);
}

TEST(CompoundInput, Previews)
{
    const auto t = previewOf(QStringLiteral("油温_℃"), QStringLiteral("20/21/22.5"), QStringLiteral("T1"), 0, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->tip, 2);
    EXPECT_EQ(t->title, QStringLiteral("T1各点温度说明："));
    // The preview rounds to five decimals, while the value to be stored keeps 21.1666666666667.
    EXPECT_TRUE(t->text.endsWith(QStringLiteral("平均油温：21.16667 ℃")));
    EXPECT_TRUE(previewOf(QStringLiteral("油温_℃"), QStringLiteral("1/0/-0.4"), {}, 0, 0)
                    ->text.contains(QStringLiteral("第1点 1.0 ℃\n第2点 0.0 ℃\n第3点 -0.4 ℃\n\n平均油温：0.2 ℃")));

    // 12.345 - 10 + 0.128 = 2.473 m, which lies between zero and the 12 m maximum and is therefore
    // plausible.
    const auto u = previewOf(QStringLiteral("液位_m"), QStringLiteral("10-0.128"), QStringLiteral("T1"), 12345, 12000);
    ASSERT_TRUE(u);
    EXPECT_TRUE(u->plausible);
    EXPECT_EQ(u->title, QStringLiteral("T1空距测量说明："));
    EXPECT_EQ(u->text, QStringLiteral("参照高度：12.345米\n下尺高度：10.000米\n浸没高度：0.128米\n\n换算实高 = 2.473 米\n"));
    // 12.345 - 13 + 0.1 is below zero. The preview still exists, but its title and text turn into
    // the error message. "12.5-" fails in the same way with -0.155.
    const auto bad = previewOf(QStringLiteral("液位_m"), QStringLiteral("13-0.1"), QStringLiteral("T1"), 12345, 12000);
    EXPECT_FALSE(bad->plausible);
    EXPECT_EQ(bad->title, QStringLiteral("T1液位错误："));
    EXPECT_EQ(bad->text, QStringLiteral("\n液位的单位应为“米”"));
    EXPECT_EQ(previewOf(QStringLiteral("液位_m"), QStringLiteral("12.5-"), QStringLiteral("T"), 12345, 12000)->title,
              QStringLiteral("T液位错误："));
    // With nothing before the dash there is no preview at all, just as compoundInput returns no
    // value for it.
    EXPECT_FALSE(previewOf(QStringLiteral("液位_m"), QStringLiteral("-5"), {}, 12345, 12000));
}

TEST_F(EditBoxTest, ConfirmStoresTheValueAndOneNote)
{
    edit(1, QStringLiteral("7.5-0.25"));
    // The same input a second time commits the value again but must leave a single note in 备注.
    edit(1, QStringLiteral("7.5-0.25"));
    EXPECT_EQ(host.commits, (QStringList{QStringLiteral("液位_m|2.626|0"), QStringLiteral("液位_m|2.626|0")}));
    EXPECT_EQ(host.record.value(QStringLiteral("备注")).toString(), QStringLiteral("旧(☆下尺7.500m ☆浸尺0.250m)"));
    EXPECT_EQ(host.items[3].text, host.record.value(QStringLiteral("备注")).toString());
    // The cell now holds 2.626, so the tip is where the typed form can still be read.
    EXPECT_EQ(host.items[1].tip, QStringLiteral("7.5-0.25"));
    // The busy mark has to be released when the confirmation ends.
    EXPECT_FALSE(host.focusState.editBoxBusy);

    edit(2, QStringLiteral("20/21/22.5"));
    EXPECT_EQ(host.commits.last(), QStringLiteral("油温_℃|21.1666666666667|0"));
    ASSERT_FALSE(host.balloons.isEmpty());
    EXPECT_TRUE(host.balloons.last().text.endsWith(QStringLiteral("21.16667 ℃")));

    // Shift+Enter and Ctrl+Enter never confirm.
    const int before = int(host.commits.size());
    // The box holds a value that could be committed, so the unchanged count is due to the modifier
    // alone.
    host.editBox = QStringLiteral("1");
    box.Text2_KeyDown(13, 1);
    box.Text2_KeyDown(13, 2);
    EXPECT_EQ(host.commits.size(), before);
}

TEST_F(EditBoxTest, ARefusedConfirmationWritesNothing)
{
    // Counts the calls of combo1Save, to show that a refused confirmation does not get as far as
    // saving.
    struct Counting : FakeHost {
        int saves = 0;
        void combo1Save() override { ++saves; }
    } h;
    // The fixture's box is bound to the fixture's host, so this host gets a copy of its state and
    // its own cells and box.
    h.folder = host.folder;
    h.items = host.items;
    h.fieldSlots = host.fieldSlots;
    h.record = host.record;
    h.vesselState = host.vesselState;
    EntryCells c(h);
    EditBox b(h, c);
    // This is the condition for the refusal; the typed text itself is a valid level.
    h.recordVisible = false;
    h.focusState.currentItem = 1;
    h.focusState.editOrigin = -1;
    h.editBox = QStringLiteral("7.5-0.25");
    b.Text2_Change();
    b.Text2_KeyDown(13, 0);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(common::shownBoxes()[0].text.startsWith(QStringLiteral("当前记录被挤出可见区域！此时不能确认编辑框内容！")));
    EXPECT_EQ(h.record.value(QStringLiteral("备注")).toString(), QStringLiteral("旧"));
    EXPECT_EQ(h.record.value(QStringLiteral("液位_m")).toString(), QString());
    EXPECT_TRUE(h.commits.isEmpty());
    EXPECT_EQ(h.saves, 0);
    EXPECT_EQ(h.editBox, QStringLiteral("7.5-0.25"));   // the value waits in the box
}

// ---- automatic product and insulation --------------------------------------

TEST_F(EditBoxTest, PipelineFillsProductSilentlyAndAsksForInsulation)
{
    // The literals are split after each \x01 because a hex escape swallows the hex digits that
    // follow: "\x01100" would be read as one character. The line holds number, length, diameter,
    // product and insulation.
    writeBytes(dir.filePath("gxdat.dat"), text::toGbk(QStringLiteral("G7\x01" "100\x01" "0.3\x01" "柴油\x01" "有保温\r\n")));
    host.table = 2;
    host.focusState.editOrigin = 2;
    host.record = {{QStringLiteral("品名"), QString()}, {QStringLiteral("保温"), QStringLiteral("无")}};
    // One answer is queued, for the insulation question. The empty 品名 is filled without asking, so
    // one box in all is expected.
    common::scriptAnswers({{1}});
    judgeProduct(host, QStringLiteral("G7"));
    EXPECT_EQ(host.record.value(QStringLiteral("品名")).toString(), QStringLiteral("柴油"));
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text.section(u'\n', 0, 0), QStringLiteral("自动将保温改为“有”?"));
    EXPECT_EQ(host.record.value(QStringLiteral("保温")).toString(), QStringLiteral("有"));
    // The host's own copies of product and insulation must follow the record.
    EXPECT_EQ(host.recordProduct, QStringLiteral("柴油"));
    EXPECT_TRUE(host.recordInsulated);
}

TEST_F(EditBoxTest, ProductByKindAndItsLimits)
{
    // FM1 is listed in flowmeter1.dat, which is enough to make its product 柴油.
    writeBytes(dir.filePath("flowmeter1.dat"), text::toGbk(QStringLiteral("FM1\r\n")));
    host.table = 3;
    host.record = {{QStringLiteral("品名"), QString()}, {QStringLiteral("保温"), QString()}};
    judgeProduct(host, QStringLiteral("FM1"));
    EXPECT_EQ(host.record.value(QStringLiteral("品名")).toString(), QStringLiteral("柴油"));
    EXPECT_EQ(host.record.value(QStringLiteral("保温")).toString(), QString());   // flow meters: not touched

    host.table = 1;
    // For table 1 the product comes from host.oil and the insulation from host.shell, without a
    // list file.
    host.oil = QStringLiteral("0#柴油");
    host.shell = QStringLiteral("保温");
    // The recorded product already contains the tank's 0#柴油, so the more exact text is kept and no
    // question is asked. An empty 保温 is filled silently, whereas the 无 in the pipeline test led to
    // a question.
    host.record = {{QStringLiteral("品名"), QStringLiteral("0#柴油(国四)")}, {QStringLiteral("保温"), QString()}};
    judgeProduct(host, QStringLiteral("T1"));
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    EXPECT_EQ(host.record.value(QStringLiteral("保温")).toString(), QStringLiteral("有"));

    host.oil = QStringLiteral("六个汉字品名");   // 12 bytes
    judgeProduct(host, QStringLiteral("T1"));
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(common::shownBoxes()[0].text.startsWith(QStringLiteral("明细表的<品名>不许超过10个字符")));
    // The refused name, at two bytes per character, leaves the old product in place.
    EXPECT_EQ(host.record.value(QStringLiteral("品名")).toString(), QStringLiteral("0#柴油(国四)"));
}

// ---- memory lists and groups -----------------------------------------------

TEST_F(EditBoxTest, ProductListOfAGroupSortedAndGrownByOneLine)
{
    const QString oil1 = dir.filePath("oil1.dat");
    // Text after \x01 is a remark that the list leaves out. The two lines stand in the opposite of
    // their sorted order, so the expectation below shows that the sort took place.
    writeBytes(oil1, text::toGbk(QStringLiteral("0#柴油\r\n-10#柴油\x01说明\r\n")));
    MemoryLists lists(dir.path());
    MemoryLists::Request r;
    r.caption = QStringLiteral("品名");
    r.group = 1;
    r.groupCaption = QStringLiteral("柴油");
    r.sort = true;
    // Two fixed names and an empty line come before the sorted entries of the group's file.
    EXPECT_EQ(lists.fill(r).entries, (QStringList{QStringLiteral("原油"), QStringLiteral("成品油"), QString(),
                                                  QStringLiteral("-10#柴油"), QStringLiteral("0#柴油")}));
    EXPECT_EQ(lists.fill(r).tabIndex, 3);

    const QByteArray before = readBytes(oil1);
    lists.save(QStringLiteral("品名"), QStringLiteral("5#柴油"), 1, 4, 1, QStringLiteral("柴油"));
    // This value is in the file already and must not be added. The file therefore grows by the one
    // line from the call above, with its old bytes, order and remark unchanged.
    lists.save(QStringLiteral("品名"), QStringLiteral("0#柴油"), 1, 4, 1, QStringLiteral("柴油"));
    EXPECT_EQ(readBytes(oil1), before + text::toGbk(QStringLiteral("5#柴油\r\n")));

    // A last line without its line end is closed first; other groups' files are untouched.
    writeBytes(dir.filePath("sqd.dat"), "A");
    lists.save(QStringLiteral("地点"), QStringLiteral("B"), 1, 5, 1, QStringLiteral("柴油"));
    EXPECT_EQ(readBytes(dir.filePath("sqd.dat")), QByteArray("A\r\nB\r\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath("oil0.dat")));

    // 全部: every group file, and a store into each that lacks the value.
    r.groupCaption = QStringLiteral("全部");
    r.sort = false;
    writeBytes(dir.filePath("oil3.dat"), text::toGbk(QStringLiteral("0#柴油\r\n")));
    // The value stands in oil1.dat and oil3.dat and is listed twice: joining the group files does
    // not remove duplicates.
    EXPECT_EQ(lists.fill(r).entries.count(QStringLiteral("0#柴油")), 2);
    // Under 全部 the group number 2 does not restrict the store. All five files must end with the
    // new line, including those that did not exist before.
    lists.save(QStringLiteral("品名"), QStringLiteral("航煤"), 1, 4, 2, QStringLiteral("全部"));
    for (int g = 0; g < 5; ++g)
        EXPECT_TRUE(readBytes(dir.filePath(QStringLiteral("oil%1.dat").arg(g))).endsWith(text::toGbk(QStringLiteral("航煤\r\n")))) << g;

    // Fields without a file remember values for the run, in storing order.
    lists.save(QStringLiteral("开始时间"), QStringLiteral("x"), 0, 2, 0, {});
    lists.save(QStringLiteral("开始时间"), QStringLiteral("x"), 0, 2, 0, {});
    r.caption = QStringLiteral("开始时间");
    // Table kind and column repeat those of the two saves above. The value appears twice, since
    // this list does not drop duplicates as the file lists do, and the hint stays last.
    r.tableKind = 0;
    r.column = 2;
    EXPECT_EQ(lists.fill(r).entries, (QStringList{QStringLiteral("x"), QStringLiteral("x"),
                                                  QStringLiteral("(切换时间  ——可按 Ctrl+t)")}));
}

TEST_F(EditBoxTest, ListFilesWithBadBytesStillGiveAList)
{
    // Starts with a byte pair that is no GBK character, then mixes a lone CR, a lone LF, a quoted
    // comma and a leading comma, and ends in 100000 characters without a line end.
    writeBytes(dir.filePath("name.dat"), QByteArray("\x81\xff") + text::toGbk(QStringLiteral("张三\r李四\n\"王,五\"\r\n,赵六"))
                                             + QByteArray(100000, 'y'));
    const QStringList e = listFileEntries(dir.filePath("name.dat"), true);
    EXPECT_GE(e.size(), 3);
    // The quotes hold the comma inside one entry and are removed from it.
    EXPECT_TRUE(e.contains(QStringLiteral("王,五")));
    EXPECT_TRUE(listFileEntries(dir.filePath("missing.dat"), false).isEmpty());
    // Asking for a missing list gives no entries but creates the file.
    EXPECT_TRUE(QFile::exists(dir.filePath("missing.dat")));
}

TEST_F(EditBoxTest, CompartmentTablesOfAVehicleOrGeneric)
{
    // Names are built as vehicle, underscore, table. A name without an underscore is generic, and
    // the bare ".cc.dat" yields no entry.
    for (const char* f : {"V1_2.cc.dat", "V1_1.cc.dat", "A.cc.dat", "V2_9.cc.dat", "B.cc.dat", ".cc.dat"})
        writeBytes(dir.filePath(QString::fromUtf8(f)), "x");
    // The result is sorted, although the file for table 2 was written first.
    EXPECT_EQ(compartmentTables(dir.path(), QStringLiteral("V1"), false), (QStringList{"1", "2"}));
    // V3 has no table of its own, so the generic ones are offered under a heading.
    EXPECT_EQ(compartmentTables(dir.path(), QStringLiteral("V3"), false),
              (QStringList{QStringLiteral("【以下通用】:"), "A", "B"}));
    // An empty vehicle gives the generic tables and then those of all vehicles, without the
    // heading. No vehicle at all, as nullopt, gives an empty list.
    EXPECT_EQ(compartmentTables(dir.path(), QString(), false), (QStringList{"A", "B", "1", "2", "9"}));
    EXPECT_TRUE(compartmentTables(dir.path(), std::nullopt, false).isEmpty());
}

TEST(MemoryGroups, ChoiceRenameAndWidth)
{
    std::array<QString, kGroups> names{QStringLiteral("原油"), QStringLiteral("柴油"), QStringLiteral("汽油"),
                                       QStringLiteral("A组"), QStringLiteral("B组")};
    // A group is chosen when the product contains its name: -10#柴油 contains 柴油, so group 1.
    // Without a match, or without a product, group 0 is used.
    EXPECT_EQ(memoryGroupOf(names, QStringLiteral("-10#柴油")), 1);
    EXPECT_EQ(memoryGroupOf(names, QStringLiteral("航煤")), 0);
    EXPECT_EQ(memoryGroupOf(names, QString()), 0);
    names[3] = QStringLiteral("全部");
    // A name may hold several parts divided by "，". 航煤 does not contain 煤油, so the part 全部 makes
    // group 4 match. Group 3, named just 全部, comes earlier but is passed over.
    names[4] = QStringLiteral("煤油，全部");
    EXPECT_EQ(memoryGroupOf(names, QStringLiteral("航煤")), 4);
    names[2] = QStringLiteral("汽油，");   // an empty part occurs in every product
    EXPECT_EQ(memoryGroupOf(names, QStringLiteral("航煤")), 2);

    // The typed ASCII comma becomes the full-width one, which is the divider used inside group
    // names.
    const auto renamed = renamedGroupName(QStringLiteral("航煤,煤油"));
    ASSERT_TRUE(renamed);
    names[4] = *renamed;
    // The names are joined with character 1, so the commas inside a name do not split it.
    EXPECT_EQ(memoryGroupNamesText(names).split(QChar(1)).value(4), QStringLiteral("航煤，煤油"));
    // The button shows the first part only, with dots for the rest.
    EXPECT_EQ(velk6::entrybar::groupButtonCaption(names[4]), QStringLiteral("航煤..."));
    // A text of a single zero character is refused just like an empty one.
    EXPECT_FALSE(renamedGroupName(QString(QChar(0))));
    EXPECT_FALSE(renamedGroupName(QString()));
    EXPECT_TRUE(renamePrompt(QStringLiteral("B组")).startsWith(QStringLiteral("请为“B组”组记忆列表重新命名\n\n")));

    // Measuring text needs a running application, and this test has no fixture to create one.
    velk6::entrycells::test::ensureApp();
    const QStringList entries{QStringLiteral("短"), QStringLiteral("一个很长很长的名字"), QStringLiteral("另一个很长很长名字")};
    const int w = dropDownWidth(entries, 1000);
    EXPECT_GT(w, dropDownWidth({QStringLiteral("短")}, 1000));
    // The widest entry decides the width, but the second argument is the upper limit.
    EXPECT_EQ(dropDownWidth(entries, 60), 60);
}

// ---- dropping items ---------------------------------------------------------

TEST(ItemDrop, SpanKeptWhereTheRowIsFree)
{
    // The function returned answers whether item i is free, not whether it is taken.
    auto takenAt = [](std::initializer_list<int> taken) {
        return [taken](int i) { return std::find(taken.begin(), taken.end(), i) == taken.end(); };
    };
    struct Case { int target, cols, span; std::initializer_list<int> taken; int expected; };
    // The result counts the cells to the right of the target that the item can also cover, up to
    // its old span. Target 2 of 5 columns with item 5 taken leaves 3 and 4, so 2. A target in the
    // last column gives 0, and a span of 9 from item 1 is cut at the row's end to 4.
    const Case cases[] = {
        {2, 5, 3, {5}, 2}, {5, 5, 3, {}, 0}, {6, 4, 2, {}, 2}, {6, 4, 2, {7}, 0}, {8, 4, 2, {}, 0}, {1, 5, 9, {}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dropSpan(c.target, c.cols, c.span, takenAt(c.taken)), c.expected) << c.target << "/" << c.cols;
    EXPECT_EQ(dropRefusal(QStringLiteral("罐号")), QStringLiteral("拖放失败！\n原因是目标位置已经有《罐号》"));
}

} // namespace

namespace {

// ---- the edit bar's handle and buttons --------------------------------------

struct BarHost : FakeHost {
    EditBarSizes z{1000, 700, 1750, 850, 9000, 1, false};
    QList<double> grown;
    // Stays at -1 until a height is remembered, which lets the test tell "not called" from a real
    // value.
    double extra = -1;
    int lineBreaks = 0;
    EditBarSizes editBarSizes() const override { return z; }
    // Changes the three sizes together, as the real bar would, so the next step is judged against
    // the new layout.
    void growEditBar(double d) override
    {
        grown << d;
        z.boxHeight += d;
        z.handleTop += d;
        z.barHeight += d;
    }
    void setEditBarExtraHeight(double t) override { extra = t; }
    void insertLineBreak() override { ++lineBreaks; }
};

TEST(EditBar, HandleDragKeepsItsLimitsAndRemembersTheHeight)
{
    BarHost h;
    EntryCells c(h);
    EditBox box(h, c);
    box.Label2_MouseDown(3, 100);
    box.Label2_MouseMove(3, 1, 150);    // grows by 50
    box.Label2_MouseMove(3, 1, 500);    // a jump of more than 200 re-anchors
    // Measured from 500, where the jump put the anchor, so the change is -100. Measured from 150
    // it would have been +250.
    box.Label2_MouseMove(3, 1, 400);    // shrinks by 100
    box.Label2_MouseMove(3, 2, 450);    // right button: nothing
    EXPECT_EQ(h.grown, (QList<double>{50, -100}));
    box.Label2_MouseUp(3);
    // The remembered height is the net result of the drag: 50 - 100 = -50.
    EXPECT_EQ(h.extra, -50);
    EXPECT_EQ(h.entry().resizeAnchorY, 0);

    // The window is 9000 high, so the limit is 6000 and 6001 is just past it.
    h.z.boxHeight = 6001;               // taller than two thirds of the window
    EXPECT_FALSE(box.stepEditBar(100));
    h.z.handleTop = h.z.boxTop + 499;   // the handle within 500 twips of the box's top
    EXPECT_FALSE(box.stepEditBar(-100));
    h.z.boxHeight = 700;
    // The handle is still too close to the top, but that limit only stops shrinking. Growing is
    // allowed again once the box is low enough.
    EXPECT_TRUE(box.stepEditBar(100));

    h.extra = -1;
    // A minimised window must not overwrite the remembered height.
    h.z.minimised = true;
    box.Label2_MouseUp(3);
    EXPECT_EQ(h.extra, -1);
}

} // namespace
