// The input assistant of the query window: column lists from the template,
// typical values, tank names from the demo tank database, the document's
// values, SQL words and functions, insertion and the tips.
#include "tests/common/menuinput.h"
#include "sqlbench/assistant.h"
#include "sqlbench/form3.h"

#include "platform/winui/widgets/balloontip.h"

#include <QListWidget>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QTest>

#include "tests/sqlbench/benchfixture.h"

using namespace sqlbench;

namespace {

// Every test starts with a fresh form on the program folder that BenchFolder built, its editing
// part already open. The tests drive the form through uitest clicks, where an empty string means
// the click went through. Option3 picks the table, List2[0] then lists its columns, Option2 picks
// the kind of entries and List2[1] shows them.
class Assistant : public sqlbenchtest::BenchFolder {
protected:
    void SetUp() override
    {
        // The base comes first: the form is built on folder, which is empty until the base has set
        // it and filled it with files.
        BenchFolder::SetUp();
        form = std::make_unique<Form3>(folder);
        form->Form_Load();
        form->activateWindow();
        QApplication::processEvents();
        // Loading must not raise a message box. If one was shown, the failure prints its title and
        // text.
        ASSERT_TRUE(common::shownBoxes().isEmpty()) << boxes().join('\n').toStdString();
        // The assistant stands in the editing part of the window, which
        // 修改 shows.
        ASSERT_EQ(uitest::clicked(form->Command3[2]), QString());
        ASSERT_TRUE(form->editExpanded());
    }
    void TearDown() override
    {
        // The form goes while the box script, the fixed clock and the program folder are still in
        // place; the base clears them afterwards.
        form.reset();
        BenchFolder::TearDown();
    }
    static QStringList texts(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Clicks the column named item in List2[0]. It must be there exactly once. A failed ASSERT
    // ends only this helper, and the calling test goes on.
    void chooseItem(const QString& item)
    {
        QListWidget* items = form->List2[0];
        const QList<QListWidgetItem*> found = items->findItems(item, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << item.toStdString();
        ASSERT_EQ(uitest::clickedEntry(items, items->row(found[0])), QString());
    }
    std::unique_ptr<Form3> form;
};

} // namespace

TEST_F(Assistant, ColumnListsOfSummaryAndDetailTables)
{
    for (int i = 0; i < 5; ++i) {
        // The index ties the radio button to its table definition: Option3[i] stands for
        // recordTableDefs()[i].
        const db::TableDef& table = db::recordTableDefs()[i];
        EXPECT_EQ(form->Option3[i]->toolTip(), table.name);
        EXPECT_EQ(uitest::clicked(form->Option3[i]), QString());
        const QStringList items = texts(form->List2[0]);
        QStringList all;
        for (const db::ColumnDef& c : table.columns)
            all << c.name;
        // The first table lists all its columns; the other four leave out the last two of their
        // definition, so n columns give n - 2 entries.
        EXPECT_EQ(items, i == 0 ? all : all.mid(0, all.size() - 2)) << table.name.toStdString();
        EXPECT_FALSE(items.contains("io"));
        EXPECT_FALSE(items.contains("opt"));
    }
}

TEST_F(Assistant, DataValuesTankNamesAndNameLists)
{
    // With the clock fixed, the entries for the time columns are predictable: 8:05:09 must come
    // out zero-padded as 08:05:09. The base's TearDown releases the clock.
    text::clock::setFixed(QDateTime(QDate(2008, 10, 31), QTime(8, 5, 9)));
    // A name twice gives one entry; a name inside a longer one is still listed.
    sqlbenchtest::writeBytes(path("name.dat"), text::toGbk(QStringLiteral("张三丰\r\n张三\r\n张三丰\r\n")));
    sqlbenchtest::writeBytes(path("ship2.dat"), text::toGbk(QStringLiteral("江油1号\r\n")));
    EXPECT_EQ(uitest::clicked(form->Option2[0]), QString());
    // table is the index of the Option3 button, item the column to click, entries the complete
    // expected list in its order.
    struct Case { int table; QString item; QStringList entries; };
    const Case cases[] = {
        {1, "罐号", {"'1#罐'", "'2#罐'", "'3#罐'", "'4#罐'", "'5#罐'"}},
        {1, "时间", {"#2008-10-31 08:05:09#"}},
        {1, "首／末", {"'首次'", "'末次'", "'盘点'"}},
        {1, "★", {"'%★%'", "'%作废%'"}},
        {1, "明细号", {}},
        {1, "液位_m", {}},
        {0, "开始时间", {"#2008-10-31 08:05:09#"}},
        {0, "计量", {"'张三丰'", "'张三'"}},
        {0, "船名", {"'江油1号'"}},
        {0, "申请人", {}},
    };
    for (const Case& c : cases) {
        // The table has to be picked before the column, because chooseItem searches the list this
        // click fills.
        EXPECT_EQ(uitest::clicked(form->Option3[c.table]), QString());
        chooseItem(c.item);
        EXPECT_EQ(texts(form->List2[1]), c.entries) << c.item.toStdString();
    }
    // Missing lists are made empty.
    for (const char* f : {"ship0.dat", "ship4.dat", "sqr.dat"})
        EXPECT_TRUE(QFile::exists(path(f))) << f;
    // Without enabled tanks nothing is listed for 罐号.
    EXPECT_EQ(assistantValues("罐号", "'", QDateTime(), [] { return QStringList(); }), QStringList());
}

TEST_F(Assistant, DocumentValuesWordsAndFunctions)
{
    // This mode depends on a chosen table. Clicked before there is one, it must leave the list
    // empty.
    EXPECT_EQ(uitest::clicked(form->Option2[2]), QString());
    EXPECT_EQ(form->List2[1]->count(), 0) << "FILE before any table";
    EXPECT_EQ(uitest::clicked(form->Option3[1]), QString());
    EXPECT_EQ(uitest::clicked(form->Option2[2]), QString());
    chooseItem("罐号");
    // The three fixture rows hold 1#罐, 2#罐 and 1#罐 again, so the repeated name drops out and two
    // entries remain.
    EXPECT_EQ(texts(form->List2[1]), (QStringList{"'1#罐'", "'2#罐'"})) << "once each, in row order";
    chooseItem("时间");
    // Dates from the document carry no leading zeros: 2008-01-05 08:00:00 becomes #2008-1-5
    // 8:0:0#. The clock entry among the typical values does have them.
    EXPECT_EQ(texts(form->List2[1]), (QStringList{"#2008-1-5 8:0:0#", "#2008-2-5 9:30:0#", "#2008-3-5 10:0:0#"}));
    // A column empty in every row: one entry.
    chooseItem("液位_m");
    EXPECT_EQ(texts(form->List2[1]), QStringList{"''"});

    EXPECT_EQ(uitest::clicked(form->Option2[1]), QString());
    EXPECT_EQ(texts(form->List2[1]), assistantSqlWords());
    // The line above only shows that the window lists what the function returns; the count and
    // both ends pin down the words themselves, with their surrounding blanks.
    EXPECT_EQ(assistantSqlWords().size(), 21);
    EXPECT_EQ(assistantSqlWords().first(), QStringLiteral(" select * from "));
    EXPECT_EQ(assistantSqlWords().last(), QStringLiteral(" like "));
    EXPECT_EQ(uitest::clicked(form->Option2[3]), QString());
    EXPECT_EQ(texts(form->List2[1]).first(), QStringLiteral("CASE(|||)CEND"));
    EXPECT_EQ(form->List2[1]->count(), 12);

    // 粘贴 inserts the selected entry at the caret, framed by blanks.
    EXPECT_EQ(uitest::typedOver(form->Text1, "select * from 罐明细 where 罐号 ="), QString());
    // Index 2 is the third function, left(). The entry has no blanks of its own, so those around
    // it in the result come from the insertion.
    EXPECT_EQ(uitest::clickedEntry(form->List2[1], 2), QString());
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command2(1)")), QString());
    EXPECT_EQ(form->Text1->toPlainText(), QStringLiteral("select * from 罐明细 where 罐号 = left() "));
}

TEST_F(Assistant, TipTexts)
{
    const QString q(QChar(34));
    struct Case { QString entry, title, text; };
    // The title is the entry, blanks included, followed by 的说明：. An entry without an explanation,
    // such as '1#罐', repeats itself as the text. A macro is rewritten in both title and text: "
    // @a@ " becomes " 宏 a 的展开 ". An empty entry leaves only the title's ending.
    const Case cases[] = {
        {" select * from ", " select * from 的说明：", "SQL查询语句，从数据库表中检索数据行和列。"},
        {" having in ", " having in 的说明：", "SQL筛选条件"},
        {" asc ", " asc 的说明：", "求绝对值"},
        {" desc ", " desc 的说明：", "由大到小排序，降序"},
        {" like ", " like 的说明：", " like "},
        {" exists ", " exists 的说明：", "是否存在指定条件的记录.\n\n用法举例： select * from aaa where exists(select * from bbb where b.id=a.id)"},
        {"left()", "left()的说明：", "获得字符串左端若干字符\n\n例如：left(" + q + "@a@" + q + ",3)表示取宏a左端3个字符\n如果宏a展开内容为A币c的EFG ，那么left(" + q + "@a@" + q + ",3)就等于" + q + "A币c" + q},
        {"val()", "val()的说明：", "将文本转换成数值\n例如：val(液位_m)表示输出液位为数值型"},
        {"'1#罐'", "'1#罐'的说明：", "'1#罐'"},
        {" @a@ ", " 宏 a 的展开 的说明：", " 宏 a 的展开 "},
        {"", "的说明：", ""},
    };
    for (const Case& c : cases) {
        const reportpick::Tip tip = assistantTip(c.entry);
        EXPECT_EQ(tip.title, c.title) << c.entry.toStdString();
        EXPECT_EQ(tip.text, c.text) << c.entry.toStdString();
    }
    // Hovering: the first row gives no tip until another row was shown.
    EXPECT_EQ(uitest::clicked(form->Option2[1]), QString());
    QListWidget* list = form->List2[1];
    form->show();
    list->show();
    const int rowHeight = list->sizeHintForRow(0);
    // Aims at the middle of a row, taking all rows to be as high as the first: row 1 is hit at one
    // and a half row heights.
    auto hover = [&](int row) { QTest::mouseMove(list->viewport(), QPoint(5, row * rowHeight + rowHeight / 2)); };
    winui::BalloonTip* tip = form->tipObject();
    ASSERT_TRUE(tip);
    hover(0);
    EXPECT_EQ(tip->Title, QString());
    hover(1);
    EXPECT_EQ(tip->Title, QStringLiteral(" from 的说明："));
    // One balloon object belongs to the form, so the test also checks that it is attached to the
    // list under the pointer.
    EXPECT_EQ(tip->control(), list);
    hover(0);
    EXPECT_EQ(tip->TipText, QStringLiteral("SQL查询语句，从数据库表中检索数据行和列。"));
    // Rows count from 0, so this is the twelfth of the 21 words. The title must stay that of row
    // 0, the last one shown.
    hover(11);   // below the tenth row: no change
    EXPECT_EQ(tip->Title, QStringLiteral(" select * from 的说明："));
}
