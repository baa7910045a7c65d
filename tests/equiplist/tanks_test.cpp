// The tank commands of the 罐容积 tab and the tank record editor on real
// tank databases: listing, 打开, 新建, 删除 with awkward names, voiding, the
// export workbook, compaction, and what a capacity-table object reads after
// a save.
#include "tests/common/menuinput.h"
#include "tests/common/standinprogram.h"
#include "equiplist/formgb.h"
#include "equiplist/tanktab.h"
#include "gaugetab/tankdb.h"
#include "gaugetab/tankpack.h"
#include "gaugetab/velktank.h"
#include "platform/text/clock.h"
#include "platform/workbook/xlsx.h"

#include "fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

using namespace equiplist;
using common::ScriptedAnswer;

namespace {

// Midnight local time, the form in which the tests expect dates back: day(2008, 5, 1) is compared
// with a stored dateA for equality, so a time of day left in either would fail.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Lets a test prove that a refused or failed action left the database byte for byte as it was. A
// file that cannot be opened gives an empty array, which differs from the 32 bytes of a real
// digest.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class EquiplistTanks : public equiptest::Folder {
protected:
    void SetUp() override
    {
        Folder::SetUp();
        // Dates and file names taken from the clock become predictable: a new row is dated
        // 2025-3-4 and the text export is named TKDV20250304102030.txt.
        text::clock::setFixed(QDateTime(QDate(2025, 3, 4), QTime(10, 20, 30)));
    }
    void TearDown() override
    {
        // The fixed time is not a member of the fixture, so it would outlast this test and reach
        // the next ones if it were not cleared here.
        text::clock::clearFixed();
        Folder::TearDown();
    }
    QString dbPath() const { return path(QStringLiteral("tkdt6.tkb")); }
    // Builds the database from name, verification date and validity; the end date is derived as
    // four years later, so 2004-5-1 gives 2008-5-1. A failed ASSERT leaves just this helper, and
    // the calling test goes on.
    void makeDatabase(const QList<std::tuple<QString, QDateTime, bool>>& rows)
    {
        db::Connection c;
        ASSERT_TRUE(c.open(dbPath(), db::Connection::Mode::Create));
        ASSERT_TRUE(gaugetab::createTankTable(c));
        for (const auto& [name, date, valid] : rows) {
            gaugetab::TankRow r;
            r.tkname = name;
            r.dateA = date;
            r.dateZ = date.addYears(4);
            r.enable = valid;
            r.Vb1 = gaugetab::encodePackedTable({0, 10, 20});
            ASSERT_TRUE(gaugetab::insertTankRow(c, r));
        }
    }
    void copyDemo()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/tkdt6.tkb"), dbPath()));
        // QFile::copy carries the permissions of the source over. From a read-only build file the
        // copy would be read-only too, and saving the new row would fail.
        QFile(dbPath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // A click on the window's control, as a user clicks it.
    static void press(QWidget& window, const char* control)
    {
        QString why;
        ASSERT_TRUE(uitest::click(window, QString::fromUtf8(control), &why)) << why.toStdString();
    }
    // Index 0 is the name list and index 1 the date list. The lookup goes by object name, so
    // renaming the control makes this return null.
    static QComboBox* combo(TankTab& t, int i) { return t.findChild<QComboBox*>(QStringLiteral("Combo1(%1)").arg(i)); }
    static QStringList entries(QComboBox* c)
    {
        QStringList s;
        for (int i = 0; i < c->count(); ++i)
            s.append(c->itemText(i));
        return s;
    }
    // The tank chosen from the name list, then its date from the date list.
    static void pick(TankTab& t, const QString& name, int dateRow)
    {
        // The name has to come first because the date list is filled for the chosen name. dateRow
        // counts from 0 within that list: for T1 with dates 2004-5-1 and 2008-5-1, row 1 is the
        // later one.
        QString why;
        ASSERT_TRUE(uitest::choose(combo(t, 0), combo(t, 0)->findText(name), &why)) << why.toStdString();
        ASSERT_TRUE(uitest::choose(combo(t, 1), dateRow, &why)) << why.toStdString();
    }
    // A check box or option button of the editor clicked on its page.
    template <class Control>
    static void tick(QWidget& window, const char* control)
    {
        // The helper returns the reason a click failed, empty on success. A click toggles a check
        // box, so ticking Check2 on a valid tank clears it.
        EXPECT_EQ(uitest::clicked(window.findChild<Control*>(QString::fromUtf8(control))), QString()) << control;
    }
    // A line box or an editable drop-down of the window filled as a clerk
    // fills it (clicked, typed over, left with Tab).
    static void fill(QWidget& window, const char* control, const QString& text)
    {
        ASSERT_EQ(uitest::filledIn(window.findChild<QWidget*>(QString::fromUtf8(control)), text), QString()) << control;
    }
    static void typeOver(QPlainTextEdit* box, const QString& text) { ASSERT_EQ(uitest::typedOver(box, text), QString()); }
    // The caret put on a line of a table box with the keys.
    static void toLine(QPlainTextEdit* box, int line)
    {
        ASSERT_EQ(uitest::clicked(box), QString());
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < line; ++i)
            QTest::keyClick(box, Qt::Key_Down);
    }
    testsupport::XdgOpenStandIn desktop;   // the spreadsheet program and the text editor
};

} // namespace

// T1 has two valid records and V1 is void, so this covers the merging of equal names, the choice
// between dates of one name, and the switch between the valid and the void list.
TEST_F(EquiplistTanks, ListingNamesAndDatesAndOpeningByNameAndDate)
{
    makeDatabase({{QStringLiteral("T1"), day(2004, 5, 1), true},
                  {QStringLiteral("T2"), day(2006, 1, 1), true},
                  {QStringLiteral("T1"), day(2008, 5, 1), true},
                  {QStringLiteral("V1"), day(2001, 1, 1), false}});
    TankTab tab(dir.path());
    tab.openDatabase();
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    EXPECT_EQ(entries(combo(tab, 0)), (QStringList{QStringLiteral("T1"), QStringLiteral("T2")}));
    // Opening leaves no tank chosen, which is what makes the next click run into the warning.
    EXPECT_EQ(combo(tab, 0)->currentIndex(), -1);

    press(tab, "Command1(0)");   // nothing chosen
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text, QStringLiteral("请选择罐号和检定日期，以免出错！"));

    QString editedName;
    QDateTime editedDate;
    // The runner takes the place of the modal editor, which would otherwise block the test. It
    // notes which row the tab handed over.
    tab.setEditorRunner([&](db::Recordset& rs, bool isNew, QWidget*) {
        EXPECT_FALSE(isNew);
        editedName = rs.text(QStringLiteral("tkname"));
        editedDate = rs.value(QStringLiteral("dateA")).toDateTime();
    });
    // The second date is taken on purpose: a lookup by name alone could stop at the 2004 record
    // and still look right.
    pick(tab, QStringLiteral("T1"), 1);
    EXPECT_EQ(entries(combo(tab, 1)), (QStringList{QStringLiteral("2004-5-1"), QStringLiteral("2008-5-1")}));
    press(tab, "Command1(0)");
    EXPECT_EQ(editedName, QStringLiteral("T1"));
    EXPECT_EQ(editedDate, day(2008, 5, 1));
    // Afterwards the boxes show the first valid record.
    EXPECT_EQ(combo(tab, 0)->currentText(), QStringLiteral("T1"));
    EXPECT_EQ(combo(tab, 1)->currentText(), QStringLiteral("2004-5-1"));

    // Option1(0) shows the void tanks, so the list changes from T1 and T2 to V1 alone.
    press(tab, "Option1(0)");
    EXPECT_EQ(entries(combo(tab, 0)), QStringList{QStringLiteral("V1")});
}

// The names contain quotes that would break a statement put together as text, and the second one
// would turn its condition into one that matches all rows. Four rows go in, one deletion is
// cancelled and two are confirmed, so two rows must remain.
TEST_F(EquiplistTanks, DeleteBindsTheNameAndRemovesThatRowOnly)
{
    makeDatabase({{QStringLiteral("O'Brien"), day(2004, 5, 1), true},
                  {QStringLiteral("x' or '1'='1"), day(2004, 5, 1), true},
                  {QStringLiteral("T2"), day(2006, 1, 1), true},
                  {QStringLiteral("O'Brien"), day(2009, 5, 1), true}});
    TankTab tab(dir.path());
    tab.openDatabase();
    pick(tab, QStringLiteral("O'Brien"), 0);
    answers({{2, std::nullopt}});
    press(tab, "Command11(3)");   // 取消 deletes nothing
    // Four rows give three distinct names. Had the cancelled command removed the 2004 record, the
    // next pick would find no second date for O'Brien.
    EXPECT_EQ(entries(combo(tab, 0)).size(), 3);

    pick(tab, QStringLiteral("O'Brien"), 1);
    answers({{1, std::nullopt}});
    press(tab, "Command11(3)");
    EXPECT_EQ(common::shownBoxes().back().text,
              QStringLiteral("删除后不可恢复！真的删除“O'Brien”检定日期2009-5-1这个罐表？！"));
    pick(tab, QStringLiteral("x' or '1'='1"), 0);
    answers({{1, std::nullopt}});
    press(tab, "Command11(3)");   // a single row of its state: chosen by name alone

    db::Connection c;
    ASSERT_TRUE(c.open(dbPath()));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from tk")).value().toInt(), 2);
    // O'Brien is still listed through its 2004 record; the 2009 one went, as the text of the box
    // announced.
    EXPECT_EQ(gaugetab::tankNamesOfState(c, true).value(), (QStringList{QStringLiteral("O'Brien"), QStringLiteral("T2")}));
}

// Follows a new row through the whole chain: the tab creates it with a provisional name, the
// editor fills it and saves, the tab selects it under its new name, and a reader with a connection
// of its own looks up volumes in it.
TEST_F(EquiplistTanks, NewRowOnTheDemoDatabaseAndATableAnotherReaderSees)
{
    copyDemo();
    TankTab tab(dir.path());
    tab.openDatabase();
    qint64 newId = 0;
    tab.setEditorRunner([&](db::Recordset& rs, bool isNew, QWidget* owner) {
        EXPECT_TRUE(isNew);
        newId = rs.value(QStringLiteral("id")).toLongLong();
        // The row already has its id when the editor opens, and the provisional name is built from
        // it: id 12 gives new12. The date is the fixed clock's day with the time dropped.
        EXPECT_EQ(rs.text(QStringLiteral("tkname")), QStringLiteral("new%1").arg(newId));
        EXPECT_EQ(rs.value(QStringLiteral("dateA")).toDateTime(), day(2025, 3, 4));

        FormGB editor(rs, isNew, owner);
        auto* name = editor.findChild<QLineEdit*>(QStringLiteral("Text2(0)"));
        EXPECT_EQ(name->text(), QStringLiteral("new%1").arg(newId));
        EXPECT_TRUE(editor.findChild<QCheckBox*>(QStringLiteral("Check2"))->isChecked());
        // Filling the controls from the record must not count as an edit, or closing an untouched
        // window would ask about changes.
        EXPECT_FALSE(editor.changed());
        fill(editor, "Text2(0)", QStringLiteral("测试罐"));
        fill(editor, "Text2(2)", QStringLiteral("2020-1-1"));
        fill(editor, "Text2(3)", QStringLiteral("2030-1-1"));
        fill(editor, "Combo2(0)", QStringLiteral("1"));
        QStringList values;
        // Entry i holds i * 7 and the height step is 1, so the index of a line equals its height
        // and the expected volume can be worked out for any height.
        for (int i = 0; i < gaugetab::kMaxPackedValues; ++i)
            values.append(QString::number(i * 7));
        // A table this long comes pasted.
        ASSERT_EQ(uitest::pastedOver(editor.findChild<QPlainTextEdit*>(QStringLiteral("Text1")), values.join(QLatin1Char('\n'))), QString());
        tick<QCheckBox>(editor, "Check3");
        typeOver(editor.findChild<QPlainTextEdit*>(QStringLiteral("Text4")), QStringLiteral("0,0\n10000,50\n20000,200"));
        // Clears the boxes and answers gathered so far, so that titles() below holds just what
        // this save shows.
        common::clearScript();
        common::scriptAnswers({});
        press(editor, "Command3(0)");
        EXPECT_EQ(titles(), QStringList{QStringLiteral("罐表更新")}) << "a new row is saved without the overwrite question";
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    });
    press(tab, "Command1(1)");
    // Also proves that the runner was called. Without this check, a tab that never opened the
    // editor would skip the expectations inside the lambda unnoticed.
    ASSERT_GT(newId, 0);
    EXPECT_EQ(combo(tab, 0)->currentText(), QStringLiteral("测试罐"));

    // A capacity-table object with its own connection reads the new table.
    gaugetab::velktankRdqn reader(dbPath());
    // This work date lies between 2020-1-1 and 2030-1-1, the two dates typed into the editor
    // above.
    reader.setWorkDate(day(2025, 1, 1));
    reader.setTankName(QStringLiteral("测试罐"));
    reader.setHy(QStringLiteral("32765"));
    EXPECT_EQ(reader.getV(), QString());
    // Height 32765 with step 1 is entry 32765, and 32765 * 7 = 229355. Vy is read after getV,
    // whose empty result stands for success.
    EXPECT_EQ(reader.Vy(), QStringLiteral("229355"));
    reader.setHy(QStringLiteral("10000"));
    EXPECT_EQ(reader.getVp(), QString());
}

TEST_F(EquiplistTanks, OverlongAndOddNumbersInTheNewTableEndNothingAndTheRowIsSavedOnce)
{
    makeDatabase({{QStringLiteral("T1"), day(2004, 5, 1), true}});
    TankTab tab(dir.path());
    tab.openDatabase();
    // 320 nines are more than a double can hold, whose largest value is about 1.8E308, so the
    // conversion overflows just as 1E999 does.
    const QString digits(320, QLatin1Char('9'));
    tab.setEditorRunner([&](db::Recordset& rs, bool isNew, QWidget* owner) {
        FormGB editor(rs, isNew, owner);
        auto* table = editor.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        auto* info = editor.findChild<QLabel*>(QStringLiteral("Label1"));
        // Typed in the complete form and in the summary form, the caret
        // walking over each line: a line beyond the range of a number shows
        // no height or volume, the others show theirs.
        struct Case {
            // The option button that selects the form of the table, and five lines to type in that
            // form.
            const char* mode;
            QString lines;
        };
        for (const Case& c : {Case {"Option2(1)", QStringLiteral("0\n") + digits + QStringLiteral("\n1E999\nabc\n40")},
                              Case {"Option2(0)", QStringLiteral("0,0\n") + digits + QStringLiteral(",5\n10,1E999\nx,y\n40,1")}}) {
            tick<QRadioButton>(editor, c.mode);
            common::scriptAnswers({});
            typeOver(table, c.lines);
            for (int line = 0; line < 5; ++line) {
                toLine(table, line);
                EXPECT_EQ(info->isVisibleTo(&editor), line != 1 && line != 2) << c.mode << " line " << line;
            }
            EXPECT_TRUE(common::shownBoxes().isEmpty()) << c.mode;
        }
        // 确定 refuses the table with its box; the row stays as it was.
        fill(editor, "Text2(0)", QStringLiteral("测试罐"));
        // This field overflows as well, but the save stops at the table, so exactly one box
        // appears. The field gets its turn in the next attempt, once the table is good.
        fill(editor, "Text2(4)", digits);
        common::scriptAnswers({});
        press(editor, "Command3(0)");
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("编辑错误"));
        EXPECT_TRUE(editor.isVisible());
        // A volume beyond the range of a number is refused in the field too.
        typeOver(table, QStringLiteral("0,0\n100,50"));
        common::scriptAnswers({});
        press(editor, "Command3(0)");
        ASSERT_FALSE(common::shownBoxes().isEmpty());
        EXPECT_NE(common::shownBoxes()[0].title, QStringLiteral("罐表更新成功"));
        // With the table and the field both valid, the third click saves. The two refused attempts
        // before it left the window open on the same row.
        fill(editor, "Text2(4)", QStringLiteral("50"));
        common::scriptAnswers({});
        press(editor, "Command3(0)");
        EXPECT_EQ(titles(), QStringList{QStringLiteral("罐表更新")});
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    });
    press(tab, "Command1(1)");
    db::Connection c;
    ASSERT_TRUE(c.open(dbPath()));
    // T1 and the one new row: three clicks on the save button did not add more. The next check
    // shows that the provisional name was replaced as well.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from tk")).value().toInt(), 2);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from tk where tkname like 'new%'")).value().toInt(), 0);
    EXPECT_EQ(c.scalar(QStringLiteral("select Vmax from tk where tkname = '测试罐'")).value().toString(), QStringLiteral("50"));
}

TEST_F(EquiplistTanks, VoidingMovesTheTankToTheVoidListAndClosingUnchangedAsksNothing)
{
    makeDatabase({{QStringLiteral("T1"), day(2004, 5, 1), true}, {QStringLiteral("T2"), day(2006, 1, 1), true}});
    TankTab tab(dir.path());
    tab.openDatabase();
    tab.setEditorRunner([&](db::Recordset& rs, bool isNew, QWidget* owner) {
        FormGB editor(rs, isNew, owner);
        // The tank is valid, so Check2 starts ticked and this click clears it, which voids the
        // record.
        tick<QCheckBox>(editor, "Check2");
        // Two answers, one for the overwrite question, which an existing row gets, and one for the
        // notice after the save.
        answers({{1, std::nullopt}, {1, std::nullopt}});
        press(editor, "Command3(0)");
        EXPECT_EQ(titles(), (QStringList{QStringLiteral("确定"), QStringLiteral("罐表更新")}));
    });
    pick(tab, QStringLiteral("T2"), 0);
    press(tab, "Command1(0)");
    // The tab follows the saved record into the other state: it switches to the void list by
    // itself and selects T2 with its date there.
    EXPECT_TRUE(tab.findChild<QRadioButton*>(QStringLiteral("Option1(0)"))->isChecked());
    EXPECT_EQ(entries(combo(tab, 0)), QStringList{QStringLiteral("T2")});
    EXPECT_EQ(combo(tab, 1)->currentText(), QStringLiteral("2006-1-1"));

    common::scriptAnswers({});
    db::Connection c;
    ASSERT_TRUE(c.open(dbPath()));
    db::Recordset rs;
    // Of the valid tanks T1 alone is left, and its editor is closed without a change.
    ASSERT_TRUE(gaugetab::openTankRows(rs, c, true));
    FormGB editor(rs, false, nullptr);
    press(editor, "Command3(1)");
    EXPECT_TRUE(common::shownBoxes().isEmpty());
}

// Each wrong input must be stopped with a single box before anything is written. The hash of the
// file is compared after each attempt, so even a partial write would show.
TEST_F(EquiplistTanks, EditorChecksEverythingBeforeItAssigns)
{
    makeDatabase({{QStringLiteral("T1"), day(2004, 5, 1), true}});
    db::Connection c;
    ASSERT_TRUE(c.open(dbPath()));
    {   // a stored height step of 1000 is warned about when the row opens
        ASSERT_TRUE(c.execute(QStringLiteral("update tk set Hb1Step=1000, Vb1Mod=1")));
    }
    // Taken after the update above, so the hash already includes the step of 1000 and later
    // differences can come from the editor alone.
    const QByteArray before = fileHash(dbPath());
    db::Recordset rs;
    ASSERT_TRUE(gaugetab::openTankRows(rs, c, true));
    FormGB editor(rs, false, nullptr);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("编辑")});
    // The warning about the stored step leaves the record unchanged, so it does not mark the
    // window as edited.
    EXPECT_FALSE(editor.changed());

    struct Case {
        const char* what;
        std::function<void()> edit;
        QString title;
    };
    auto* text1 = editor.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    // The cases run on one editor and build on each other, so their order matters. The last one
    // needs the summary form that the third has selected.
    const Case cases[] = {
        {"not a date", [&] { fill(editor, "Text2(2)", QStringLiteral("2004-13-45")); }, QStringLiteral("编辑")},
        {"empty date", [&] { fill(editor, "Text2(2)", QString()); }, QStringLiteral("编辑")},
        {"mode switched over an unchanged table",
         [&] {
             // Puts a valid date back first; otherwise the empty one from the case before would be
             // reported and the switched mode would never be reached.
             fill(editor, "Text2(2)", QStringLiteral("2004-5-1"));
             tick<QRadioButton>(editor, "Option2(0)");
         },
         QStringLiteral("编辑")},
        {"summary line without a comma", [&] { typeOver(text1, QStringLiteral("0,0\n100 200")); }, QStringLiteral("编辑错误")},
    };
    for (const Case& k : cases) {
        k.edit();
        common::scriptAnswers({});
        press(editor, "Command3(0)");
        ASSERT_FALSE(common::shownBoxes().isEmpty()) << k.what;
        EXPECT_EQ(common::shownBoxes().front().title, k.title) << k.what;
        EXPECT_EQ(common::shownBoxes().size(), 1) << k.what << ": no overwrite question before the checks pass";
        EXPECT_TRUE(editor.changed()) << k.what;
        EXPECT_EQ(fileHash(dbPath()), before) << k.what;
    }

    // Steps, checked as they are typed: a letter, or a value beyond 32,767,
    // is 非法 and the box goes back to 1.
    auto* step = editor.findChild<QComboBox*>(QStringLiteral("Combo2(0)"));
    // One value is no number and the other is above 32,767. Both must bring the box back to 1, so
    // a bad step cannot stay in the field until the save.
    for (const char* bad : {"abc", "40000"}) {
        common::scriptAnswers({});
        fill(editor, "Combo2(0)", QString::fromLatin1(bad));
        EXPECT_EQ(step->currentText(), QStringLiteral("1")) << bad;
        ASSERT_FALSE(common::shownBoxes().isEmpty()) << bad;
        EXPECT_TRUE(common::shownBoxes().back().text.endsWith(QStringLiteral("非法"))) << bad;
    }
    common::scriptAnswers({});
    // 600 lies above the warning limit of 500 but within the range of the field, so it is kept and
    // merely warned about.
    fill(editor, "Combo2(0)", QStringLiteral("600"));
    EXPECT_EQ(step->currentText(), QStringLiteral("600"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("编辑")});
    EXPECT_EQ(common::shownBoxes().front().text, QStringLiteral("高度单位大于500mm可能会出错"));

    // Line information: complete form, fourth line, height step 10.
    tick<QRadioButton>(editor, "Option2(1)");
    typeOver(text1, QStringLiteral("0\n10\n20\n30\n40"));
    fill(editor, "Combo2(0)", QStringLiteral("10"));
    toLine(text1, 3);
    // The caret is on line index 3, so the height is 3 * 10 = 30 mm, and the volume is the 30
    // written on that line.
    EXPECT_EQ(editor.lineInformation(), QStringLiteral("当前高度 \n30mm\n当前容积 \n30L"));
}

TEST_F(EquiplistTanks, ANameTheTankListCannotCarryIsRefusedAndAStoredOneNamedAtTheStart)
{
    // Stored before: "T'1,A" comes back from the tank list as "T'1" and "A".
    makeDatabase({{QStringLiteral("T'1,A"), day(2004, 5, 1), true}, {QStringLiteral("T2"), day(2004, 5, 1), false}});
    {
        gaugetab::velktankRdqn tables(dbPath());
        // The void T2 is missing from this list. The commas around the names are the separators,
        // so the comma inside the name cannot be told from them.
        EXPECT_EQ(tables.getAllTanksName(), QStringLiteral(",T'1,A,"));
    }
    TankTab tab(dir.path());
    tab.openDatabase();
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("罐容积"));
    EXPECT_TRUE(common::shownBoxes()[0].text.contains(QStringLiteral("“T'1,A”"))) << common::shownBoxes()[0].text.toStdString();

    // Typed into the editor: refused with its reason, nothing stored; a
    // name without the comma is taken.
    const QByteArray before = fileHash(dbPath());
    db::Connection c;
    ASSERT_TRUE(c.open(dbPath()));
    db::Recordset rs;
    // Opens the void rows, so the editor works on T2 and not on the badly named tank.
    ASSERT_TRUE(gaugetab::openTankRows(rs, c, false));
    FormGB editor(rs, false, nullptr);
    auto* name = editor.findChild<QLineEdit*>(QStringLiteral("Text2(0)"));
    auto* ok = editor.findChild<QPushButton*>(QStringLiteral("Command3(0)"));
    // Blanks alone, half or full width, are no name either: the empty name's box.
    const struct {
        QString typed, box;
    } refused[] = {
        {QStringLiteral("T3,B"), unlistableNameText(QStringLiteral("T3,B"))},
        {QString(), unlistableNameText(QString())},
        {QStringLiteral("  "), unlistableNameText(QString())},
        {QStringLiteral(" 　 "), unlistableNameText(QString())},
    };
    for (const auto& bad : refused) {
        fill(editor, "Text2(0)", bad.typed);
        // The field keeps what was typed, blanks included. The refusal therefore comes from the
        // save and not from a field that had trimmed its text.
        ASSERT_EQ(name->text(), bad.typed);
        common::scriptAnswers({});
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_EQ(common::shownBoxes().size(), 1) << bad.typed.toStdString();
        EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("编辑"));
        EXPECT_EQ(common::shownBoxes()[0].text, bad.box) << "'" << bad.typed.toStdString() << "'";
        EXPECT_EQ(fileHash(dbPath()), before);
    }
    EXPECT_TRUE(unlistableNameText(QStringLiteral("T3,B")).contains(QStringLiteral("罐号“T3,B”中含有英文逗号")));
    // The full-width comma is a different character from the separator of the list, so this name
    // can be carried and is accepted.
    fill(editor, "Text2(0)", QStringLiteral("T3，B"));
    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
    QTest::mouseClick(ok, Qt::LeftButton);
    // The void row now has the new name and is still void. The stored name with the comma is still
    // reported next, since saving another row does not touch it.
    EXPECT_EQ(*gaugetab::tankNamesOfState(c, false), QStringList {QStringLiteral("T3，B")});
    EXPECT_EQ(*gaugetab::unlistableTankNames(c), QStringList {QStringLiteral("T'1,A")});
}

TEST_F(EquiplistTanks, HydrostaticExportWritesTheStoredTable)
{
    makeDatabase({{QStringLiteral("T1"), day(2004, 5, 1), true}});
    db::Connection c;
    ASSERT_TRUE(c.open(dbPath()));
    // Character 4 separates the pairs in the stored text. The literal is split after each \x04
    // because a hex escape takes in all hex digits that follow: \x04100 would be read as one
    // character code.
    ASSERT_TRUE(c.execute(QStringLiteral("update tk set Vb2Mod=1, Vb2=?"), {QStringLiteral("0,0\x04" "100,5\x04" "200,12")}));
    db::Recordset rs;
    ASSERT_TRUE(gaugetab::openTankRows(rs, c, true));
    FormGB editor(rs, false, nullptr);
    // 导出 on the 静压力修正容积表 page, enabled while the stored table is chosen.
    EXPECT_EQ(uitest::clicked(editor, QStringLiteral("Command2")), QString());
    EXPECT_EQ(desktop.opened(), QStringList {path(QStringLiteral("TKDV20250304102030.txt"))});
    // Each stored pair becomes a line ending in CR LF, the last one included, although no
    // separator follows it in the database.
    EXPECT_EQ(read(QStringLiteral("TKDV20250304102030.txt")), QByteArray("0,0\r\n100,5\r\n200,12\r\n"));
}

TEST_F(EquiplistTanks, ExportWritesTheNextFreeBook)
{
    makeDatabase({{QStringLiteral("T1"), day(2004, 5, 1), true}, {QStringLiteral("作废罐"), day(2001, 1, 1), false}});
    // With book2 taken and book1 free, the next name is book1. Once book1 exists too, it is book3:
    // the lowest free number counts, not the highest used plus one.
    write(QStringLiteral("book2.xlsx"), "x");
    TankTab tab(dir.path());
    tab.openDatabase();
    EXPECT_EQ(tab.nextBookPath(), path(QStringLiteral("book1.xlsx")));
    write(QStringLiteral("book1.xlsx"), "x");
    press(tab, "Command11(1)");
    ASSERT_EQ(desktop.opened(), QStringList{path(QStringLiteral("book3.xlsx"))});
    const auto book = workbook::openWorkbook(path(QStringLiteral("book3.xlsx")));
    ASSERT_TRUE(book) << book.error.toStdString();
    const workbook::Worksheet& sheet = book.book->sheet(0);
    // A cell that was never written comes back as null and is read as empty text, which lets the
    // checks look past the last column and row.
    const auto at = [&sheet](int r, int c) {
        const workbook::Cell* cell = sheet.cell(r, c);
        return cell ? workbook::valueText(cell->value) : QString();
    };
    EXPECT_EQ(sheet.name(), QStringLiteral("Sheet1"));
    EXPECT_EQ(at(0, 0), QStringLiteral("罐号"));
    EXPECT_EQ(at(0, 22), QStringLiteral("有效"));
    // The headings fill columns 0 to 22, that is 23 columns, and nothing follows them.
    EXPECT_EQ(at(0, 23), QString());
    // Row 1 is T1 and row 2 the void tank: the export takes both states, whichever list the tab is
    // showing.
    EXPECT_EQ(at(2, 0), QStringLiteral("作废罐"));
    EXPECT_EQ(at(3, 0), QString());
}

TEST_F(EquiplistTanks, CompactionPurgesVoidRowsOrFailsLeavingTheFileAsItWas)
{
    makeDatabase({{QStringLiteral("T1"), day(2004, 5, 1), true}, {QStringLiteral("V"), day(2001, 1, 1), false}});
    TankTab tab(dir.path());
    tab.openDatabase();
    // The tab gives up on a locked file after 50 ms, so the failure below comes quickly.
    tab.tankConnection().setBusyTimeout(50);

    // Another program is reading: the compaction fails and says so.
    db::Connection other;
    ASSERT_TRUE(other.open(dbPath()));
    ASSERT_TRUE(other.beginTransaction());
    // The read matters: inside the open transaction SQLite holds a shared lock from this query
    // until the rollback, and that lock is what stops the compaction.
    ASSERT_TRUE(other.scalar(QStringLiteral("select count(*) from tk")));
    const QByteArray before = fileHash(dbPath());
    answers({{1, std::nullopt}});
    press(tab, "Command11(4)");
    EXPECT_EQ(fileHash(dbPath()), before);
    // The question and the failure message. The message says that the file was not changed, and
    // the hash above confirms it.
    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_EQ(common::shownBoxes()[1].style, 16);
    EXPECT_TRUE(common::shownBoxes()[1].text.contains(QStringLiteral("文件未被改动")));
    ASSERT_TRUE(other.rollback());
    other.close();

    // The reader has gone, so the same command now succeeds.
    answers({{1, std::nullopt}});
    press(tab, "Command11(4)");
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("压缩"), QStringLiteral("文件修复"), QStringLiteral("文件修复"),
                                     QStringLiteral("文件修复")}));
    EXPECT_TRUE(common::shownBoxes()[3].text.startsWith(QStringLiteral("压缩率 = ")));
    db::Connection c;
    ASSERT_TRUE(c.open(dbPath()));
    // Two rows went in; the void V was purged and the valid T1 kept.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from tk")).value().toInt(), 1);
    EXPECT_TRUE(c.checkIntegrity());
}

TEST_F(EquiplistTanks, MissingDatabaseGivesEmptyBoxesAndOneMessage)
{
    TankTab tab(dir.path());
    tab.openDatabase();
    EXPECT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(combo(tab, 0)->count(), 0);
    EXPECT_FALSE(tab.findChild<QPushButton*>(QStringLiteral("Command1(1)"))->isEnabled());
    // SQLite can create a missing file on opening, which would leave an empty database in place of
    // the missing one. The tab must not do so.
    EXPECT_FALSE(QFile::exists(dbPath()));
}

TEST_F(EquiplistTanks, GrabTheEditor)
{
    const QString out = qEnvironmentVariable("VELK_GRAB_DIR");
    // Writes pictures for a person to look at, so an ordinary run without the variable skips it.
    if (out.isEmpty())
        GTEST_SKIP() << "set VELK_GRAB_DIR to write the window pictures";
    copyDemo();
    db::Connection c;
    ASSERT_TRUE(c.open(dbPath()));
    db::Recordset rs;
    ASSERT_TRUE(gaugetab::openTankRows(rs, c, true));
    FormGB editor(rs, false, nullptr);
    editor.show();
    auto* tabs = editor.findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    for (int t = 0; t < 3; ++t) {
        // Clicks the middle of the tab as a user would, so the page changes through the window's
        // own handling.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(t).center());
        if (t == 1)
            toLine(editor.findChild<QPlainTextEdit*>(QStringLiteral("Text1")), 3);
        // Lets pending layout and paint events run before the window is grabbed.
        QApplication::processEvents();
        EXPECT_TRUE(editor.grab().save(out + QStringLiteral("/formgb_tab%1.png").arg(t)));
    }
    tick<QCheckBox>(editor, "Check3");
    QApplication::processEvents();
    EXPECT_TRUE(editor.grab().save(out + QStringLiteral("/formgb_tab2_table.png")));
    common::scriptAnswers({{1, std::nullopt}});
}

// The row vanishes between opening and saving, so the update finds nothing to write to. The editor
// must report this, keep what was typed and leave the record set usable.
TEST_F(EquiplistTanks, AFailedUpdateIsCancelledAndTheWindowKeepsItsChanges)
{
    makeDatabase({{QStringLiteral("T1"), day(2004, 5, 1), true}});
    db::Connection c;
    ASSERT_TRUE(c.open(dbPath()));
    db::Recordset rs;
    ASSERT_TRUE(gaugetab::openTankRows(rs, c, true));
    FormGB editor(rs, false, nullptr);
    fill(editor, "Text2(1)", QStringLiteral("新的描述"));
    // Another program deletes the row meanwhile.
    db::Connection other;
    ASSERT_TRUE(other.open(dbPath()));
    ASSERT_TRUE(other.execute(QStringLiteral("delete from tk")));
    // Answers for the overwrite question and for the failure message that takes the place of the
    // success notice.
    answers({{1, std::nullopt}, {1, std::nullopt}});
    press(editor, "Command3(0)");
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("确定"), QStringLiteral("罐表更新")}));
    EXPECT_TRUE(common::shownBoxes().back().text.startsWith(QStringLiteral("保存失败！")));
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_TRUE(editor.changed());
    EXPECT_EQ(editor.findChild<QLineEdit*>(QStringLiteral("Text2(1)"))->text(), QStringLiteral("新的描述"));
    // No edit is left pending on the record set, so the failed values cannot slip into a later
    // update.
    EXPECT_EQ(rs.editMode(), db::EditMode::None);
}
