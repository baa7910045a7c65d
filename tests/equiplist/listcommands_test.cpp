// The command layer over the 34 lists, driven without windows: the edits,
// the compartment-table bookkeeping, the clipboard, restore, save and the
// exit question.
#include "equiplist/listcommands.h"

#include "fixture.h"

#include <QClipboard>
#include <QDir>

using namespace equiplist;
using common::ScriptedAnswer;

namespace {

// Reply to an input box: button 1 together with the typed text. An empty string is still an
// answer, unlike the missing text of a plain button.
ScriptedAnswer input(const QString& text)
{
    return {1, text};
}
// Reply to a message box: the button number with no text. The tests queue replies in the order in
// which the boxes are expected to appear.
ScriptedAnswer button(int b)
{
    return {b, std::nullopt};
}

// Gives a test its own folder with one pipeline file and two compartment tables, already loaded.
// Lists 24 to 28 are the pipeline columns, 29 the table names and 33 their vehicles. Lists 30, 31
// and 32 hold the levels, trims and volumes of the table being shown.
class EquiplistLists : public equiptest::Folder {
protected:
    void SetUp() override
    {
        Folder::SetUp();
        // Two pipelines of five fields, each field ended by \x01. The literals are split before
        // digits because a hex escape takes in the hex digits that follow it: "\x01100" would be
        // one escape, not a separator and "100".
        write(QStringLiteral("gxdat.dat"), gbk("一号线\x01" "100\x01" "0.3\x01汽油\x01保温\x01\r\n"
                                               "二号线\x01" "50\x01" "0.2\x01原油\x01\x01\r\n"));
        // 2 trims, 3 levels
        write(QStringLiteral("T1.cc.dat"), " 2 \r\n 3 \r\n0\r\n1\r\n0.1\r\n0.2\r\n0.3\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
        // The part of the file name before "_" is the vehicle and the rest is the table, so this
        // one lists as 鲁A and T2. T1 has no underscore and gets an empty vehicle. The single
        // volume 9 makes this table easy to tell from T1 with its six.
        write(QStringLiteral("鲁A_T2.cc.dat"), " 1 \r\n 1 \r\n0\r\n0.1\r\n9\r\n");
        // The files have to be in the folder before loadAll, which takes the table names and the
        // pipelines from it.
        lists = std::make_unique<ListCommands>(dir.path());
        lists->loadAll();
    }
    void showTable(int row)
    {
        lists->select(29, row);
        common::shownBoxes();
    }
    std::unique_ptr<ListCommands> lists;
};

} // namespace

TEST_F(EquiplistLists, LoadSequenceFillsTheListsAndCreatesMissingFiles)
{
    EXPECT_EQ(lists->items(24), (QStringList{QStringLiteral("一号线"), QStringLiteral("二号线")}));
    EXPECT_EQ(lists->items(29), (QStringList{QStringLiteral("T1"), QStringLiteral("T2")}));
    // List 33 runs row by row beside list 29: T1 has no vehicle, so row 0 is empty rather than
    // left out.
    EXPECT_EQ(lists->items(33), (QStringList{QString(), QStringLiteral("鲁A")}));
    // The setup wrote no name list, so these files exist because loading made them.
    for (int i = 0; i < kNameListCount; ++i)
        EXPECT_TRUE(QFile::exists(dir.path() + nameListFile(i))) << i;
    EXPECT_TRUE(lists->exitQuestion().isEmpty());
    // With no list marked, closing needs no answer and the result is the character 3 alone. An
    // empty optional would mean that the window stays open.
    EXPECT_EQ(lists->queryUnload(), QString(QChar(3)));
}

TEST_F(EquiplistLists, SelectingAlignsPipelinesAndSwitchesTables)
{
    // The five pipeline columns are one table, so a click in one of them has to move the selection
    // of the other four to the same row.
    lists->listClick(26, 1);
    for (int c = 24; c <= 28; ++c)
        EXPECT_EQ(lists->selected(c), 1) << c;

    lists->listClick(33, 1);   // the vehicle row selects its table and shows it
    EXPECT_EQ(lists->selected(29), 1);
    // The shown row counts from 1, with 0 for no table shown, so row 1 of list 29 is reported as
    // 2.
    EXPECT_EQ(lists->shownTableRow(), 2);
    EXPECT_EQ(lists->items(32), QStringList{QStringLiteral("9")});

    lists->listClick(29, 0);
    EXPECT_EQ(lists->items(32).size(), 6);
    lists->listClick(30, 2);
    lists->listClick(31, 1);
    // Volumes lie level by level, so the volume row is level row * trims + trim row. With the two
    // trims of T1, level 2 and trim 1 give 2 * 2 + 1 = 5.
    EXPECT_EQ(lists->selected(32), 5);
    lists->listClick(32, 2);
    // The same rule backwards: volume row 2 with two trims is level 2 / 2 = 1 and trim 2 % 2 = 0.
    EXPECT_EQ(lists->selected(30), 1);
    EXPECT_EQ(lists->selected(31), 0);
    EXPECT_TRUE(common::shownBoxes().isEmpty());
}

TEST_F(EquiplistLists, SwitchingFromAnEditedTableAsksAndCancelKeepsIt)
{
    lists->listClick(29, 0);
    lists->listClick(32, 0);
    // No volume is changed here. The mark by itself is enough to make the switch ask.
    lists->setModified(32, true);
    // Queued before the click, because the question comes up while listClick is still running.
    // Button 2 refuses the switch.
    answers({button(2)});
    lists->listClick(29, 1);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("切换容积表"));
    EXPECT_EQ(common::shownBoxes()[0].style, 305);
    EXPECT_EQ(common::shownBoxes()[0].text, QStringLiteral("如果现在切换其他容积表，将放弃所作的修改！\n“T1”尚未保存，立即切换吗？"));
    // Refusing has to put the selection back as well as keep the volumes. Otherwise list 29 would
    // name T2 over the six volumes of T1.
    EXPECT_EQ(lists->selected(29), 0);
    EXPECT_EQ(lists->items(32).size(), 6);
}

TEST_F(EquiplistLists, ModifyChecksLimitsUnderscoresAndEmptyAnswers)
{
    // These two clicks give a selected row to the lists used below: the first to lists 24 to 28,
    // the second to 29 and, beside it, 33.
    lists->listClick(24, 0);
    lists->listClick(29, 0);
    struct Case {
        int list;
        QString answer;
        QString title;   // empty: accepted
    };
    // Lengths count in GBK bytes: six Chinese characters are 12 bytes and too long for list 24,
    // five are 10 and fit. A table name may not hold "_", which separates vehicle and table in the
    // file name. An empty answer is refused for a pipeline length but accepted for a vehicle, and
    // a trailing blank in a medium is kept.
    const Case cases[] = {
        {24, QStringLiteral("一二三四五六"), QStringLiteral("超长错误")},
        {24, QStringLiteral("一二三四五"), QString()},
        {29, QStringLiteral("A_1"), QStringLiteral("输入错误")},
        {25, QString(), QStringLiteral("错误")},
        {33, QString(), QString()},
        {28, QStringLiteral("有保温"), QStringLiteral("编辑错误")},
        {27, QStringLiteral("汽油 "), QString()},
    };
    for (const Case& c : cases) {
        // List 24 comes up twice, so the mark is cleared first and the check below sees the effect
        // of this case alone.
        lists->setModified(c.list, false);
        const QString before = lists->items(c.list)[lists->selected(c.list)];
        answers({input(c.answer)});
        lists->listKeyCommand(c.list, CodeModify);
        const auto& boxes = common::shownBoxes();
        // Stops before boxes[0] is read from an empty record. The exact count follows below: one
        // box for an accepted answer, two when a refusal is reported after the input box.
        ASSERT_GE(boxes.size(), 1) << c.list;
        EXPECT_TRUE(boxes[0].isInput);
        const QString now = lists->items(c.list)[lists->selected(c.list)];
        if (c.title.isEmpty()) {
            EXPECT_EQ(boxes.size(), 1) << c.list;
            EXPECT_EQ(now, c.answer) << c.list;
            EXPECT_TRUE(lists->modified(c.list));
        } else {
            ASSERT_EQ(boxes.size(), 2) << c.list;
            EXPECT_EQ(boxes[1].title, c.title) << c.list;
            // a refused medium or insulation leaves the item empty; the others are kept
            EXPECT_EQ(now, c.list == 28 ? QString() : before) << c.list;
            // Emptying the refused item of list 28 is itself a change and sets the mark. The other
            // refusals change nothing and leave it clear.
            EXPECT_EQ(lists->modified(c.list), c.list == 28) << c.list;
        }
    }
    // 插入 takes a text with "_" (no limit, no underscore rule)
    answers({button(1), input(QStringLiteral("A_1")), button(7)});   // list 33 is edited: 插入容积表 asks first
    // Uses the three replies in order: go on despite the edited list, the new name, and button 7
    // to place it behind the selected row 0.
    lists->insertCommand(29);
    EXPECT_EQ(common::shownBoxes().front().title, QStringLiteral("插入容积表"));
    EXPECT_EQ(lists->items(29).value(1), QStringLiteral("A_1"));
}

TEST_F(EquiplistLists, InsertingAndDeletingTrimsAndLevelsKeepsTheVolumesInStep)
{
    lists->listClick(29, 0);
    lists->listClick(31, 0);
    answers({input(QStringLiteral("0.5")), button(7)});   // 后面
    lists->listKeyCommand(31, CodeInsert);
    EXPECT_EQ(lists->items(31), (QStringList{QStringLiteral("0"), QStringLiteral("0.5"), QStringLiteral("1")}));
    // A new trim is a new column, so each of the three levels gets one empty volume behind its
    // first: rows 1, 4 and 7 of the nine.
    EXPECT_EQ(lists->items(32), (QStringList{QStringLiteral("1"), QString(), QStringLiteral("2"), QStringLiteral("3"),
                                             QString(), QStringLiteral("4"), QStringLiteral("5"), QString(),
                                             QStringLiteral("6")}));
    EXPECT_EQ(lists->selected(31), 1);

    // The new trim is still selected, so this deletes it with its three empty volumes and the six
    // old ones are back in their order.
    lists->listKeyCommand(31, CodeDelete, true);   // 连续删除: no question
    EXPECT_EQ(lists->items(32), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                             QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}));

    lists->listClick(30, 0);
    answers({button(1)});
    lists->listKeyCommand(30, CodeDelete);
    // A level owns one volume for each trim. Deleting level 0 therefore takes the first two
    // volumes, 1 and 2.
    EXPECT_EQ(lists->items(32), (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}));
    lists->listClick(30, 1);
    lists->listKeyCommand(30, CodeDelete, true);   // the last row: row 0 is selected after
    EXPECT_EQ(lists->selected(30), 0);
    EXPECT_EQ(lists->items(32), (QStringList{QStringLiteral("3"), QStringLiteral("4")}));

    // The edited table is saved as it stands.
    lists->currentList = 32;
    lists->saveList();
    // Two trims and one level are left: the counts, the trims 0 and 1, the level 0.2 and its
    // volumes 3 and 4.
    EXPECT_EQ(read(QStringLiteral("T1.cc.dat")), QByteArray(" 2 \r\n 1 \r\n0\r\n1\r\n0.2\r\n3\r\n4\r\n"));
    // The current list was 32, yet the mark of list 30 is gone too, because levels, trims and
    // volumes go into one file.
    EXPECT_FALSE(lists->modified(30));
}

TEST_F(EquiplistLists, InsertingATableShowsItEmptyAndDeletingATableDeletesItsFile)
{
    lists->listClick(29, 0);
    // Just two replies this time: no list is edited, so the insertion begins with the name. Button
    // 7 again means behind the selected row.
    answers({input(QStringLiteral("新表")), button(7)});
    lists->insertCommand(29);
    EXPECT_EQ(lists->items(29), (QStringList{QStringLiteral("T1"), QStringLiteral("新表"), QStringLiteral("T2")}));
    // The vehicle list gets an empty row at the same place. Without it 鲁A would move from T2 to
    // the new table.
    EXPECT_EQ(lists->items(33), (QStringList{QString(), QString(), QStringLiteral("鲁A")}));
    EXPECT_EQ(lists->selected(29), 1);
    EXPECT_EQ(lists->shownTableRow(), 2);
    EXPECT_TRUE(lists->items(30).isEmpty() && lists->items(31).isEmpty() && lists->items(32).isEmpty());
    lists->currentList = 29;
    lists->saveList();
    // An empty table is still written with its two zero counts. With no vehicle, the file name has
    // no underscore.
    EXPECT_EQ(read(QStringLiteral("新表.cc.dat")), QByteArray(" 0 \r\n 0 \r\n"));

    lists->listClick(29, 2);
    // Deleting a table also deletes its file, and two boxes are answered before that happens.
    answers({button(1), button(1)});
    lists->listKeyCommand(29, CodeDelete);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("鲁A_T2.cc.dat"))));
    EXPECT_EQ(lists->items(29), (QStringList{QStringLiteral("T1"), QStringLiteral("新表")}));
    // The selection falls back to row 0, and its table is loaded so that the name and the volumes
    // shown belong together.
    EXPECT_EQ(lists->selected(29), 0);
    EXPECT_EQ(lists->items(32).size(), 6);   // T1 is shown
    EXPECT_TRUE(lists->exitQuestion().isEmpty());
}

TEST_F(EquiplistLists, ClipboardCopyExportAndPaste)
{
    QClipboard* cb = QGuiApplication::clipboard();
    lists->listClick(29, 0);
    // With the last argument true the whole list is copied, one line per item and a line end after
    // the last. The copy also sets the mark of the list.
    lists->listKeyCommand(31, CodeCopy, true);
    EXPECT_EQ(cb->text(), QStringLiteral("0\n1\n"));
    EXPECT_TRUE(lists->modified(31));

    // Export lays the volumes out as a grid: a line for each level, a tab between trims and no
    // line end after the last row.
    lists->listKeyCommand(32, CodeExport);
    EXPECT_EQ(cb->text(), QStringLiteral("1\t2\n3\t4\n5\t6"));
    lists->listKeyCommand(33, CodeExport);
    EXPECT_EQ(common::shownBoxes().back().text, QStringLiteral("这不是舱容积表，不能导出。"));

    lists->listClick(32, 0);
    // The pasted grid fills from the selected volume, three levels by two trims. The CR LF at its
    // end adds no fourth row.
    cb->setText(QStringLiteral("7\t8\r\n9\t10\r\n11\t12\r\n"));
    lists->listKeyCommand(32, CodePaste);
    EXPECT_EQ(lists->items(32), (QStringList{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                                             QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")}));
    // Volume row 4 is the first trim of the last level, so "a" and "b" fit while "c" and "d" would
    // need rows 6 and 7.
    lists->listClick(32, 4);
    cb->setText(QStringLiteral("a\tb\r\nc\td\r\n"));
    lists->listKeyCommand(32, CodePaste);   // rows past the end are dropped
    EXPECT_EQ(lists->items(32).mid(4), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // One cell without a line end replaces the selected volume and leaves its neighbour alone.
    cb->setText(QStringLiteral("单"));
    lists->listKeyCommand(32, CodePaste);
    EXPECT_EQ(lists->items(32)[4], QStringLiteral("单"));
    EXPECT_EQ(lists->items(32)[5], QStringLiteral("b"));
}

TEST_F(EquiplistLists, PasteWithoutASelectedRowDoesNothing)
{
    // Loading selects no row, so the paste has no target: the text must not land in row 0 and the
    // list must not be marked.
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    lists->listKeyCommand(24, CodePaste);
    EXPECT_EQ(lists->items(24)[0], QStringLiteral("一号线"));
    EXPECT_FALSE(lists->modified(24));
}

TEST_F(EquiplistLists, RestoreAsksReloadsAndForgetsTheShownTable)
{
    lists->listClick(29, 0);
    lists->listClick(30, 0);
    // Leaves two levels on screen and three in the file, which shows below whether a reload took
    // place.
    lists->listKeyCommand(30, CodeDelete, true);
    lists->currentList = 30;
    answers({button(2)});
    lists->restoreList();
    EXPECT_EQ(lists->items(30).size(), 2);
    answers({button(1)});
    lists->restoreList();
    EXPECT_EQ(common::shownBoxes().back().text, QStringLiteral("用上次保存的内容覆盖全部车船数据？"));
    EXPECT_TRUE(lists->items(30).isEmpty());
    EXPECT_EQ(lists->items(29).size(), 2);
    // The shown row must go back to 0 along with the emptied lists. If it still named row 0,
    // selecting that row could pass for no change and leave them empty.
    EXPECT_EQ(lists->shownTableRow(), 0);
    lists->select(29, 0);   // the row shown before loads again
    // Three levels again: the deletion was not saved, so the file still has them.
    EXPECT_EQ(lists->items(30).size(), 3);
}

TEST_F(EquiplistLists, ExitQuestionSaveAndFailedSave)
{
    lists->nameTextEdited(15, QStringLiteral("新品名"));
    lists->listClick(25, 0);
    // Copying marks the list, which is how the pipeline columns get into the question without a
    // changed value.
    lists->listKeyCommand(25, CodeCopy);
    const QString q = QStringLiteral("退出前是否保存以下列表的修改:原油品名\n管线总长(米)\n");
    EXPECT_EQ(lists->exitQuestion(), q);

    // Button 2 stays: the result is empty and the marks remain, so the next call asks the same
    // question again.
    answers({button(2)});   // 暂不退出
    EXPECT_FALSE(lists->queryUnload().has_value());
    answers({button(7)});   // 不保存
    // Leaving without saving returns the question text behind the character 3, and the file on
    // disk stays empty.
    EXPECT_EQ(lists->queryUnload(), QString(QChar(3)) + q);
    EXPECT_EQ(common::shownBoxes().back().captions.value(5), QStringLiteral("保存"));
    EXPECT_EQ(read(QStringLiteral("oil0.dat")), QByteArray());

    // A list that cannot be written keeps its mark, says so and keeps the window open.
    QFile::remove(path(QStringLiteral("oil0.dat")));
    // A folder in the place of the file makes the write fail whatever the user's rights are, so
    // this also holds for root.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("oil0.dat"))));
    answers({button(6)});
    EXPECT_FALSE(lists->queryUnload().has_value());
    EXPECT_TRUE(titles().contains(QStringLiteral("保存")));
    EXPECT_TRUE(lists->modified(15));
    // One failed list does not stop the others: the pipelines are saved and unmarked, while list
    // 15 keeps its mark for another try.
    EXPECT_FALSE(lists->modified(25));   // the pipeline table was written
    QDir(path(QStringLiteral("oil0.dat"))).removeRecursively();
    answers({button(6)});
    // The text names list 15 alone, as the pipelines were saved on the failed try. It is the
    // question as asked, although the list has been saved by now.
    EXPECT_EQ(lists->queryUnload(), QString(QChar(3)) + QStringLiteral("退出前是否保存以下列表的修改:原油品名\n"));
    EXPECT_EQ(read(QStringLiteral("oil0.dat")), gbk("新品名\r\n"));
    EXPECT_EQ(common::shownBoxes().back().text, QStringLiteral("所有列表保存完毕"));
}

TEST_F(EquiplistLists, MenuEnabling)
{
    // No table is shown and list 30 has no selected row, so there is nothing to modify.
    lists->menuEnabled(30);
    EXPECT_FALSE(lists->menuState().modify);
    lists->listClick(29, 0);
    lists->listClick(30, 1);
    EXPECT_TRUE(lists->menuState().insert);
    EXPECT_TRUE(lists->menuState().removeContinuous);
    lists->listClick(32, 1);
    EXPECT_TRUE(lists->menuState().modify);
    // A single volume can be changed but not inserted or deleted, since the count must stay trims
    // * levels. Volumes come and go with a whole trim or level.
    EXPECT_FALSE(lists->menuState().insert);
    EXPECT_FALSE(lists->menuState().remove);
}

// Files read ahead on their own thread (as the window starts) load the lists
// as the load sequence reads them itself: the same names, tables, pipelines
// and marks, the same files made where they were missing, an unreadable list
// passed over alike; a list restored afterwards is read from its file again.
TEST_F(EquiplistLists, FilesReadAheadLoadAsTheLoadSequenceReadsThem)
{
    // What one load leaves behind, copied out so that it outlives the folder and the lists. Lists
    // 24 to 33 are stored at index 0 to 9.
    struct Loaded {
        std::array<QStringList, 10> items;
        std::array<QString, kNameListCount> names;
        std::array<bool, kListCount> marks{};
        QStringList files;
    };
    // Each run has a folder of its own. In a shared one the second run would find the files the
    // first had created.
    const auto load = [this](bool ahead) {
        QTemporaryDir folder;
        const auto put = [&folder](const QString& name, const QByteArray& bytes) {
            QFile f(folder.filePath(name));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // The setup has already loaded this folder and so filled it with empty name lists. Copying
        // just the tables and the pipelines leaves those lists missing, so that their creation is
        // compared too.
        for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("*.cc.dat"), QStringLiteral("gxdat.dat")}))
            put(name, read(name));
        put(QStringLiteral("pipeline0.dat"), gbk("大庆线\r\n鲁宁线\r\n"));
        put(QStringLiteral("oil0.dat"), gbk("原油甲\r\n\r\n\r\n原油乙"));   // two blank lines: marked
        put(QStringLiteral("name.dat"), gbk("张三\r李四\r\n"));
        // A folder under the name of a list file: it exists but has no content to read.
        EXPECT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("ship0.dat")));   // cannot be read
        ListCommands lists(folder.path());
        if (ahead)
            lists.readAhead();
        // Called for both runs. Reading ahead comes before it and does not take its place.
        lists.loadAll();
        Loaded got;
        for (int i = 24; i < kListCount; ++i)
            got.items[size_t(i - 24)] = lists.items(i);
        for (int i = 0; i < kNameListCount; ++i)
            got.names[size_t(i)] = lists.nameText(i);
        for (int i = 0; i < kListCount; ++i)
            got.marks[size_t(i)] = lists.modified(i);
        got.files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);

        // Runs after the results are copied, so the changed file does not disturb the comparison.
        // It is rewritten after the early read, and a restore that reused those bytes would still
        // show the old names.
        if (ahead) {
            put(QStringLiteral("pipeline0.dat"), gbk("新线\r\n"));
            lists.currentList = 0;
            answers({button(1)});
            lists.restoreList();
            EXPECT_EQ(lists.nameText(0), QStringLiteral("新线"));
        }
        return got;
    };
    const Loaded plain = load(false);
    const Loaded ahead = load(true);
    // Fixed values for the plain load. Without them two loads that both came out empty would pass
    // as equal.
    EXPECT_EQ(plain.names[0], QStringLiteral("大庆线\r\n鲁宁线"));
    EXPECT_TRUE(plain.marks[15]);
    EXPECT_EQ(plain.items[0], (QStringList{QStringLiteral("一号线"), QStringLiteral("二号线")}));
    // The name lists without ship0.dat, plus gxdat.dat and the two compartment tables.
    EXPECT_EQ(plain.files.size(), kNameListCount - 1 + 3);   // ship0.dat is a folder
    EXPECT_EQ(ahead.items, plain.items);
    EXPECT_EQ(ahead.names, plain.names);
    EXPECT_EQ(ahead.marks, plain.marks);
    EXPECT_EQ(ahead.files, plain.files);
}
