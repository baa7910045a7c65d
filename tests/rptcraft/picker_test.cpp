// The content picker and the preview grid over a fixture: a template and a
// record document made with the record tables, the demo tank database
// through gaugetab, name lists with commas and quotes, a script with marks;
// a second host that has only the controls the picker asks for.
#include "rptcraft/picker/contentpicker.h"
#include "rptcraft/picker/previewgrid.h"
#include "rptcraft/picker/recordsetmodel.h"

#include "common/msgbox.h"
#include "platform/db/recordtables.h"
#include "platform/db/recordset.h"
#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qtprint.h"
#include "qtstream.h"
#include "testapp.h"

using namespace reportpick;

namespace {

// Runs the content picker, its rule functions and the preview grid against real widgets and small
// databases made for the test. A host object hands the picker its lists, condition box and
// connections; a test then loads the picker, chooses a mode or table, selects an item and reads
// the result back from the host's own widgets. The grid tests fill a PreviewGrid from the same
// record connection and compare its model with the data or a second query. The program folder,
// settings folder and box script live outside the fixture object, so SetUp has to place them
// before a picker or grid is built.
const QString kBuiltFolder = QStringLiteral(VELK_PROGRAM_DIR_BUILD);


// Writes the bytes as encoded, with no text mode, so the "\r\n" in the lists stays as given. The
// file closes when the helper returns, and the picker can then read it whole. A failed assertion
// here leaves the helper, not the calling test.
void writeGbk(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text::toGbk(text));
}

// The program folder with gaugetab and its demo database, the template
// database and a record document copy with a few 罐明细 and 管线明细 rows.
class PickerFixture : public ::testing::Test {
protected:
    // Order matters: the folder must exist before the files are copied and the databases created
    // in it, and the tables before the rows go in.
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(folder.isValid());
        winui::setProgramFolder(folder.path());
        winui::settings::setStoreFolder(folder.filePath("store"));
        // A copy per test lets a test delete the tank library from its own folder without touching
        // the built one.
        for (const char* f : {"gaugetab.so", "tkdt6.tkb"})
            ASSERT_TRUE(QFile::copy(kBuiltFolder + "/" + f, folder.filePath(f)));
        ASSERT_TRUE(templ.open(folder.filePath("template.db"), db::Connection::Mode::Create));
        ASSERT_TRUE(db::createRecordTables(templ));
        ASSERT_TRUE(doc.open(folder.filePath("doc.rcdf.tmp"), db::Connection::Mode::Create));
        ASSERT_TRUE(db::createRecordTables(doc));
        const QVariant null;
        // 1#罐 stands in two rows so that duplicates show up in the value lists, and B1-2 has no
        // level so that a Null can be read back.
        const QList<QVariantList> tanks = {{"B1-1", "1#罐", "1.5"}, {"B1-2", "2#罐", null},
                                           {"B2-1", "1#罐", "2.25"}, {"B2-2", "3#罐", "0.8"}};
        for (const auto& r : tanks)
            ASSERT_TRUE(doc.execute("insert into 罐明细 (明细号, 罐号, 液位_m) values (?, ?, ?)", r));
        // A Null, a repeated value and a further one: quoted, they come down to '', '1' and '2'.
        for (const QVariant& v : {null, QVariant("1"), QVariant("1"), QVariant("2")})
            ASSERT_TRUE(doc.execute("insert into 管线明细 (管线号) values (?)", {v}));
        common::scriptAnswers({});
    }
    // The resets stand here and not at the end of a test because a failed ASSERT leaves the test
    // body early, while TearDown still runs.
    void TearDown() override
    {
        common::clearScript();
        text::clock::clearFixed();
        winui::setProgramFolder(QString());
    }

public:
    // Declared before the connections, so it is destroyed after them and the databases are closed
    // before their folder is deleted. Public because the hosts reach these members through a
    // reference.
    QTemporaryDir folder;
    db::Connection templ, doc;
};

// The designer's kind of host: sort boxes, source table and script marks.
class FullHost : public PickerHost {
public:
    // The boxes get no parent widget, so the host owns them and frees them in its destructor.
    // Declare the host before its picker: the picker then goes first and does not outlive the
    // widgets it was given.
    FullHost(PickerFixture& f) : fx(f)
    {
        for (int i = 0; i < 3; ++i) {
            auto* box = new QComboBox;
            box->setEditable(true);
            keys << box;
        }
    }
    ~FullHost() override { qDeleteAll(keys); }
    QListWidget* itemList() override { return &items; }
    QListWidget* contentList() override { return &content; }
    QPlainTextEdit* conditionBox() override { return &box; }
    QList<QComboBox*> sortKeyBoxes() override { return keys; }
    db::Connection templateConnection() override { return fx.templ; }
    // A default Connection is a closed one; it stands for a designer with no record document open.
    db::Connection recordConnection() override { return withDocument ? fx.doc : db::Connection(); }
    QString sourceTable() override { return source; }
    QStringList scriptLines() override { return lines; }

    PickerFixture& fx;
    QListWidget items, content;
    QPlainTextEdit box;
    QList<QComboBox*> keys;
    // Tests change source, lines and withDocument directly; the picker is not told and sees the
    // new value when it next asks the host.
    QString source = "罐明细";
    QStringList lines;
    bool withDocument = true;
};

// A second host with only what the picker asks for.
class BareHost : public PickerHost {
public:
    // Sort boxes, source table and script lines are left to PickerHost's defaults. With no source
    // table load() lists no items, so a test must call chooseTable first.
    BareHost(PickerFixture& f) : fx(f) {}
    QListWidget* itemList() override { return &items; }
    QListWidget* contentList() override { return &content; }
    QPlainTextEdit* conditionBox() override { return &box; }
    db::Connection templateConnection() override { return fx.templ; }
    db::Connection recordConnection() override { return fx.doc; }
    PickerFixture& fx;
    QListWidget items, content;
    QPlainTextEdit box;
};

// The condition 1=2 matches no row, so the result carries just the field names in table order. A
// query that fails to open gives an empty list.
QStringList columnsOf(const db::Connection& conn, const QString& table)
{
    db::Recordset rs;
    if (!rs.open(conn, "select * from " + table + " where 1=2", {}, db::CursorType::Static, db::LockType::ReadOnly))
        return {};
    return rs.fieldNames();
}

// Keeps the order shown, so comparing the result also checks the order unless the caller sorts it.
QStringList texts(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

// Setting the current item is all that happens here: the picker fills the content list in response
// to the widget's change, not through a call. Selecting the item that is already current causes no
// such change.
void selectItem(QListWidget& list, const QString& text)
{
    const auto found = list.findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text;
    list.setCurrentItem(found.first());
}

} // namespace

TEST_F(PickerFixture, ItemListsLeaveOutTheSchemeColumns)
{
    FullHost host(*this);
    ContentPicker picker(&host);
    picker.load();
    const QStringList cols = columnsOf(templ, "罐明细");
    // The last two columns of the record table must be missing, and the rest must keep the table's
    // order. 汇总 below is listed with all its columns.
    EXPECT_EQ(texts(host.items), cols.mid(0, cols.size() - 2));
    EXPECT_EQ(host.keys[0]->count(), cols.size() - 2);
    picker.fillItemList("汇总");
    EXPECT_EQ(texts(host.items), columnsOf(templ, "汇总"));
    picker.fillItemList("(插入字)");
    EXPECT_EQ(host.items.count(), 0);
    // The insert-text source has no columns, so the sort boxes must be emptied too, or they would
    // go on offering those of 汇总.
    EXPECT_EQ(host.keys[2]->count(), 0);
}

TEST_F(PickerFixture, ValueModeEntriesPerItem)
{
    QDateTime now(QDate(2008, 10, 31), QTime(8, 5, 9));
    // Fixed before the picker exists, so that the time entry checked further down has a known
    // value.
    text::clock::setFixed(now);
    writeGbk(folder.filePath("pipeline0.dat"), "A\r\nB\r\n");
    // Covers the list syntax: x,y is two names on one line, the quoted A repeats one from
    // pipeline0.dat and must appear once, and the comma inside quotes belongs to the name.
    writeGbk(folder.filePath("pipeline2.dat"), "x,y\r\n\"A\"\r\n\"有,逗号\"\r\n");
    writeGbk(folder.filePath("name.dat"), "张三\r\n");

    FullHost host(*this);
    // The character before the brace is the macro's name. The lines starting with a quote or a
    // blank give no macro, while a stands on two lines and is listed twice.
    host.lines = {"a{x}", "B{y}", "1{z}", "'{v}", " {w}", "a{u}"};
    ContentPicker picker(&host);
    picker.load();
    ASSERT_TRUE(picker.tankFailure().isEmpty()) << picker.tankFailure();
    struct Case { QString item; QStringList entries; };
    const QStringList macros = {"'@1@'", "'@a@'", "'@a@'", "'@B@'"};
    // Items the picker knows by name, whichever table lists them.
    for (const QString name : {"管线名", "计量"})
        if (host.items.findItems(name, Qt::MatchExactly).isEmpty())
            host.items.addItem(name);
    // The five tanks come from the demo tank database; the record document names just three. 液位_m
    // has no entries of its own and shows the macros alone.
    const Case cases[] = {
        {"罐号", QStringList{"'1#罐'", "'2#罐'", "'3#罐'", "'4#罐'", "'5#罐'"} + macros},
        {"明细号", QStringList{"≈ $主线批次$", "in $选定记录号$"} + macros},
        {"管线名", QStringList{"'A'", "'B'", "'x'", "'y'", "'有,逗号'"} + macros},
        {"计量", QStringList{"'张三'"} + macros},
        {"首／末", QStringList{"'末次'", "'盘点'", "'首次'"} + macros},
        {"液位_m", macros},
    };
    // Both sides are sorted because the order is not what is checked here. Repeats still count, so
    // '@a@' must be there twice.
    for (const Case& c : cases) {
        selectItem(host.items, c.item);
        QStringList got = texts(host.content), want = c.entries;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.item;
    }
    // A missing list is created empty; the time item quotes with "#".
    EXPECT_TRUE(QFile::exists(folder.filePath("pipeline4.dat")));
    EXPECT_TRUE(QFile::exists(folder.filePath("name.dat")));
    host.items.addItem("结束时间");
    selectItem(host.items, "结束时间");
    // Hour, minute and second are padded to two digits: the fixed 8:05:09 becomes 08:05:09.
    EXPECT_TRUE(texts(host.content).contains("#2008-10-31 08:05:09#"));
    EXPECT_TRUE(texts(host.content).contains("#@a@#"));
    // The insert-text source quotes name lists with double quotes, tanks keep "'".
    host.source = "(插入字)";
    // The source was changed on the host alone, so these selections also check that the picker
    // asks for it again and does not keep the earlier one.
    selectItem(host.items, "计量");
    selectItem(host.items, "管线名");
    EXPECT_TRUE(texts(host.content).contains("\"A\""));
}

TEST_F(PickerFixture, WithoutTheTankLibraryOtherEntriesStillCome)
{
    // The library has to be gone before load(), which is where the tank names are looked for.
    QFile::remove(folder.filePath("gaugetab.so"));
    FullHost host(*this);
    host.lines = {"a{x}"};
    ContentPicker picker(&host);
    picker.load();
    EXPECT_FALSE(picker.tankFailure().isEmpty());
    selectItem(host.items, "罐号");
    // A tank failure must not stop the rest: the macro from the script still comes, and nothing
    // else.
    EXPECT_EQ(texts(host.content), QStringList{"'@a@'"});
}

TEST_F(PickerFixture, RcdfValuesKeepTheSubstringRule)
{
    FullHost host(*this);
    host.source = "管线明细";
    ContentPicker picker(&host);
    picker.load();
    picker.chooseMode(PickerMode::Rcdf);
    EXPECT_EQ(host.content.count(), 0);   // no item selected
    selectItem(host.items, "管线号");
    // The rows hold Null, 1, 1, 2. The run starts empty, so '' is taken first, then '1'; the
    // second '1' is already in the run, and '2' is new.
    EXPECT_EQ(texts(host.content), (QStringList{"''", "'1'", "'2'"}));

    // 1, 2 and then a Null: '' is found across '1''2'.
    ASSERT_TRUE(doc.execute("delete from 管线明细"));
    for (const QVariant& v : {QVariant("1"), QVariant("2"), QVariant()})
        ASSERT_TRUE(doc.execute("insert into 管线明细 (管线号) values (?)", {v}));
    // Choosing the table again makes the picker read the changed rows; the mode stays Rcdf.
    picker.chooseTable("管线明细");
    selectItem(host.items, "管线号");
    EXPECT_EQ(texts(host.content), (QStringList{"'1'", "'2'"}));

    // Without a document the set stays closed: no entries.
    host.withDocument = false;
    picker.chooseTable("罐明细");
    selectItem(host.items, "罐号");
    EXPECT_EQ(host.content.count(), 0);
}

// Compares SeenText with a search in one growing string. Entries are appended even when they were
// found, so matches across two neighbours arise: '1' and '2' side by side hold both '' and '1''2'.
// A near miss is 'b''a', since the run has 'b''ab', which goes on with a b.
TEST(PickerRules, SeenTextMatchesAPlainSubstringSearch)
{
    SeenText seen;
    QString plain;
    const QStringList entries = {"'1'", "'2'", "''", "'12'", "'1''2'", "'a'", "'b'", "'ab'", "'b''a'", "''"};
    for (const QString& e : entries) {
        EXPECT_EQ(seen.contains(e), plain.contains(e)) << e;
        seen.append(e);
        plain += e;
    }
}

// The entries are those of the plain rule: each quoted value unless the run of
// the entries taken before holds it, also across two of them.
TEST(PickerRules, RcdfEntriesFollowTheRunOfTheEntriesTaken)
{
    // The reference: slow but plain, searching the whole run for each quoted value.
    auto plainRule = [](const QStringList& values, const QString& q) {
        QStringList out;
        QString run;
        for (const QString& v : values)
            if (!run.contains(q + v + q)) {
                out << q + v + q;
                run += q + v + q;
            }
        return out;
    };
    // The quote character changes the outcome. With "'" the value a'b becomes 'a'b', which already
    // holds 'b' and 'a', so the next two values are dropped; with "#" all three are taken.
    const QList<QStringList> cases = {
        {"1", "2", ""},              // '' between '1' and '2'
        {"", "1", "2", ""},          // first the empty one is taken
        {"1", "", "2", "1"},
        {"ab", "b", "a", "ab"},
        {"a'b", "b", "a", "", "b'", "'a"},   // quotes inside values: the whole run counts
        {"x", "y", "x'", "'y", "", "y"},
        {"T1", "T10", "T1", "1"},
    };
    for (const QStringList& values : cases)
        for (const QString& q : {QStringLiteral("'"), QStringLiteral("#"), QStringLiteral("\"")})
            EXPECT_EQ(rcdfEntries(values, q), plainRule(values, q)) << values.join('|').toStdString() << q.toStdString();
}

TEST(PickerRules, TipsTanksAndSorting)
{
    EXPECT_EQ(contentTip("'@a@'", "").title, "'宏 a 的展开'的说明：");
    EXPECT_EQ(contentTip("'@a@'", "").text, "'宏 a 的展开'");
    // An empty entry leaves just the fixed ending of the title.
    EXPECT_EQ(contentTip("", "").title, "的说明：");
    EXPECT_EQ(contentTip(" select * from 罐明细 ", "罐明细").text, "SQL筛选条件");
    EXPECT_EQ(contentTip(" desc ", "").text, "由大到小排序，降序");
    // Commas at either end must not give empty names.
    EXPECT_EQ(splitTankNames(",T1,T2,"), (QStringList{"T1", "T2"}));
    EXPECT_TRUE(splitTankNames(",").isEmpty());
    QStringList words = {"b", "B", "a", "C"};
    sortContent(words);
    // In code order the capitals would come first: B, C, a, b. Expecting a first and C last shows
    // that case does not decide, and leaves open how b and B stand to each other.
    EXPECT_EQ(words.first(), "a");
    EXPECT_EQ(words.last(), "C");
}

TEST_F(PickerFixture, SqlModeAndInsertingAtTheCaret)
{
    FullHost host(*this);
    ContentPicker picker(&host);
    picker.load();
    picker.chooseMode(PickerMode::Sql);
    EXPECT_EQ(host.content.count(), 17);
    EXPECT_TRUE(texts(host.content).contains(" select * from 罐明细 "));

    host.box.setPlainText("A>B");
    QTextCursor c = host.box.textCursor();
    c.setPosition(2);
    host.box.setTextCursor(c);
    insertAtCaret(&host.box, "'x'");
    // The text goes in between two blanks: A>, blank, 'x', blank, B. The caret stops after the
    // closing quote at 2 + 1 + 3 = 6, before the second blank.
    EXPECT_EQ(host.box.toPlainText(), "A> 'x' B");
    EXPECT_EQ(host.box.textCursor().position(), 6);
    host.box.setPlainText("A>B");
    c = host.box.textCursor();
    c.setPosition(2);
    // Selects the B, which the inserted text must replace and not push along.
    c.setPosition(3, QTextCursor::KeepAnchor);
    host.box.setTextCursor(c);
    insertAtCaret(&host.box, "'x'");
    EXPECT_EQ(host.box.toPlainText(), "A> 'x' ");
    EXPECT_TRUE(host.box.inputMethodHints() & Qt::ImhPreferLatin);
    // Paste with nothing selected inserts two blanks.
    host.box.setPlainText("");
    // With no current row the pasted entry is empty, and just the two surrounding blanks remain.
    host.content.setCurrentRow(-1);
    picker.paste();
    EXPECT_EQ(host.box.toPlainText(), "  ");
}

TEST_F(PickerFixture, SecondHostFillsTheSameLists)
{
    BareHost bare(*this);
    ContentPicker picker(&bare);
    picker.load();
    EXPECT_EQ(bare.items.count(), 0);   // it names no source table
    picker.chooseTable("罐明细");
    FullHost full(*this);
    ContentPicker designer(&full);
    designer.load();
    EXPECT_EQ(texts(bare.items), texts(full.items));
    picker.chooseMode(PickerMode::Rcdf);
    designer.chooseMode(PickerMode::Rcdf);
    selectItem(bare.items, "罐号");
    selectItem(full.items, "罐号");
    EXPECT_EQ(texts(bare.content), texts(full.content));
    // Four rows, but 1#罐 is in two of them, so three entries are left.
    EXPECT_EQ(texts(bare.content), (QStringList{"'1#罐'", "'2#罐'", "'3#罐'"}));
    picker.chooseMode(PickerMode::Functions);
    EXPECT_EQ(bare.content.count(), 12);
}

// ---- preview grid ---------------------------------------------------------

namespace {
// Counts the calls from the grid, to show that a refill does not report a new window and that
// closing reports once.
struct CountingHost : PreviewHost {
    int loaded = 0, closed = 0;
    void previewLoaded(PreviewGrid*) override { ++loaded; }
    void previewClosed(PreviewGrid*) override { ++closed; }
};
} // namespace

TEST_F(PickerFixture, GridShowsExactlyTheRowsOfTheQuery)
{
    CountingHost host;
    PreviewGrid grid(&host);
    const QString query = "select * from 罐明细 where 罐号 = '1#罐' order by 明细号";
    ASSERT_TRUE(grid.fill(doc, query, "罐明细", "/d/x.rcdf"));
    EXPECT_EQ(host.loaded, 1);
    EXPECT_EQ(grid.windowTitle(), "筛选自< /d/x.rcdf >");
    EXPECT_EQ(grid.gridCaption(), "罐明细");

    db::Recordset check;
    // A second, independent reading of the same query serves as the reference for the model.
    ASSERT_TRUE(check.open(doc, query, {}, db::CursorType::Static, db::LockType::ReadOnly));
    RecordsetModel* m = grid.model();
    ASSERT_EQ(m->rowCount(), check.recordCount());
    ASSERT_EQ(m->columnCount(), check.fieldCount());
    // The row number and the recordset advance together. The asserted row count above keeps the
    // index inside the model.
    for (int r = 0; !check.eof(); (void)check.moveNext(), ++r)
        for (int c = 0; c < check.fieldCount(); ++c)
            EXPECT_EQ(m->data(m->index(r, c)).toString(), check.text(c)) << r << " " << c;
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);

    // Null is empty.
    ASSERT_TRUE(grid.fill(doc, "select 液位_m from 罐明细 where 明细号 = 'B1-2'", "罐明细", "p"));
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 0)).toString(), "");
    EXPECT_EQ(host.loaded, 1);   // refilled in the same window
}

TEST_F(PickerFixture, LargeResultShowsItsFirstRowsAndReachesItsLastAsTheViewScrolls)
{
    {
        // One transaction for all the inserts, committed before the grid's query runs.
        db::Transaction tx(doc);
        // Padding to five digits makes text order equal number order, so sorting downwards starts
        // at C04999 and ends at C00000.
        for (int i = 0; i < 5000; ++i)
            ASSERT_TRUE(doc.execute("insert into 罐明细 (明细号, 罐号) values (?, '9#罐')",
                                    {QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'))}));
        ASSERT_TRUE(tx.commit());
    }
    PreviewGrid grid;
    ASSERT_TRUE(grid.fill(doc, "select 明细号 from 罐明细 where 罐号 = '9#罐' order by 明细号 desc", "罐明细", "p"));
    RecordsetModel* m = grid.model();
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "C04999");
    // Right after fill the model holds just part of the result; the rest comes through fetchMore,
    // as a scrolling view would ask for it.
    EXPECT_LT(m->rowCount(), 5000);
    // The view asks for rows until there are no more: every row, in order.
    while (m->canFetchMore({}))
        m->fetchMore({});
    ASSERT_EQ(m->rowCount(), 5000);
    EXPECT_EQ(m->totalRows(), 5000);
    // Row r must hold the number 4999 - r, for example C03000 in row 1999. A row lost or repeated
    // between two fetches would shift the ones after it.
    for (int r : {1999, 2000, 2047, 2048, 2049, 4999})
        EXPECT_EQ(m->data(m->index(r, 0)).toString(), QStringLiteral("C%1").arg(4999 - r, 5, 10, QLatin1Char('0'))) << r;
}

TEST_F(PickerFixture, RefusedQueryShowsTheErrorWithTheStatement)
{
    PreviewGrid grid;
    const QString broken = "select * from 罐明细 where 罐号 = = '1'";
    EXPECT_FALSE(grid.fill(doc, broken, "罐明细", "p"));
    EXPECT_EQ(grid.model()->rowCount(), 0);
    // the box stands alone: no empty window opens behind it
    EXPECT_FALSE(grid.isVisible());
    // Asserted, because the next line reads the first box.
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(common::shownBoxes()[0].text.contains(broken));
    // Writing statements cannot run through the preview.
    const qint64 before = doc.scalar("select count(*) from 罐明细")->toLongLong();
    // This statement begins like a harmless select yet would create a table, so the first word
    // alone cannot decide. The missing table and the unchanged row count below show that nothing
    // ran.
    EXPECT_FALSE(grid.fill(doc, "select * into 罐明细2 from 罐明细", "罐明细", "p"));
    EXPECT_FALSE(grid.fill(doc, "delete from 罐明细", "罐明细", "p"));
    EXPECT_EQ(doc.scalar("select count(*) from 罐明细")->toLongLong(), before);
    EXPECT_FALSE(doc.table("罐明细2").has_value());
}

TEST_F(PickerFixture, GridReopensWhereItOrASecondHostClosed)
{
    const QString s = PreviewGrid::settingsSection();
    {
        PreviewGrid grid;
        grid.ensureLoaded();
        EXPECT_TRUE(grid.windowState() & Qt::WindowMaximized);   // nothing stored yet
        // The stored state must differ from the maximized default, or the second grid could not
        // show that it was read back.
        grid.setWindowState(Qt::WindowNoState);
        grid.show();
        grid.move(80, 60);
        grid.close();
    }
    EXPECT_EQ(winui::settings::getSetting("kvor", s, "State", ""), "0");
    // Positions are stored as pixels times 15: 80 gives 1200 and 60 gives 900.
    EXPECT_EQ(winui::settings::getSetting("kvor", s, "Left", ""), "1200");
    EXPECT_EQ(winui::settings::getSetting("kvor", s, "Top", ""), "900");
    {
        CountingHost second;
        PreviewGrid grid(&second);
        grid.ensureLoaded();
        // Restored by ensureLoaded alone, before the window is shown, from what the first grid
        // stored on closing.
        EXPECT_EQ(grid.windowState(), Qt::WindowNoState);
        EXPECT_EQ(grid.pos(), QPoint(80, 60));
        grid.setWindowState(Qt::WindowMinimized);
        grid.close();
        EXPECT_EQ(second.closed, 1);
    }
    EXPECT_EQ(winui::settings::getSetting("kvor", s, "State", ""), "1");
    // Closing while minimized stores the new state but keeps the earlier position.
    EXPECT_EQ(winui::settings::getSetting("kvor", s, "Left", ""), "1200");
}
