// 沿袭前期, the automatic fill of an entry cell and 向下填充.
#include "tests/velk6/editing/editingfixture.h"
#include "tests/velk6/otheruser.h"

#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QPlainTextEdit>

using namespace editingtest;
using tablewindow::Form12;

namespace {
// Key of the one summary row SetUp inserts. Detail keys are this text plus a hyphen and four
// digits, so the first detail row of a test is 080501080000001-0000.
const QString batch = "080501080000001";

// One detail row to insert. columns and values pair up by position and must be equally long; the
// key and the time column are left out of columns because rows() puts them in front.
struct Row {
    QString time;
    QStringList columns;
    QVariantList values;
};
} // namespace

// Each test gets a started velk6 with a new document holding one batch of the ship 海丰6. A test
// adds detail rows with rows(), which leaves the view on the latest one, then carries values into
// that record either by menu command or through entry cells made with cell().
class CarryTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        start();
        newDocument();
        insert(1, "汇总", {"汇总号", "★", "开始时间", "结束时间", "船名", "品名"},
               {batch, "", "2008-5-1 8:00:00", "2008-5-1 18:00:00", "海丰6", "柴油"});
        // Clears the record of boxes, so that the counts and texts a test checks come from its own
        // steps.
        common::scriptAnswers({});
    }

    // Rows of one table in time order, keyed -0000, -0001 ...; the view of
    // the table stands on the last one.
    Form12* rows(int table, const QString& tableName, const QList<Row>& list)
    {
        // The counter follows the list, not the times: the caller has to list rows by time for key
        // order and time order to agree.
        int n = 0;
        for (const Row& r : list)
            insert(1, tableName, QStringList {"明细号", "时间"} + r.columns,
                   QVariantList {batch + QStringLiteral("-%1").arg(n++, 4, 10, QLatin1Char('0')), r.time} + r.values);
        return detailView(table, batch);
    }

    // Entry cell Text1(item) bound to field.
    QLineEdit* cell(int item, const QString& field)
    {
        // The main window owns the cell, so tests never delete it. carryForward is given the same
        // item number that stands in the object name and that indexes itemFields.
        auto* c = new QLineEdit(&app->mainWindow());
        c->setObjectName(QStringLiteral("Text1(%1)").arg(item));
        // Pads the list with empty names until the index exists: for item 3 on an empty list four
        // entries are added, 0 to 3.
        while (app->listing.itemFields.size() <= item)
            app->listing.itemFields << QString();
        app->listing.itemFields[item] = field;
        return c;
    }

    // Reads the window's own recordset, so a value still being edited shows here before
    // commitRecord has run; stored() is the check on what was written.
    QString current(Form12* w, const QString& field) { return w->recordset()->text(field); }

    QStringList boxTexts() const
    {
        QStringList out;
        for (const common::ShownBox& b : common::shownBoxes())
            out << b.title + "|" + b.text;
        return out;
    }
};

// The blank T7 record of 11:00 looks back. The void 10:00 record and T17's of 9:30 must be passed
// over, which leaves 21.5 from 9:00 and then 20.0 from 8:00. Two presses of No turn both down, and
// the third box says nothing earlier is left.
TEST_F(CarryTest, CarryingForwardOffersTheEarlierNonVoidRecordsOfTheTank)
{
    Form12* w = rows(1, "罐明细",
                     {{"2008-5-1 8:00:00", {"罐号", "★", "油温_℃"}, {"T7", "", "20.0"}},
                      {"2008-5-1 9:00:00", {"罐号", "★", "油温_℃"}, {"T7", "", "21.5"}},
                      {"2008-5-1 9:30:00", {"罐号", "★", "油温_℃"}, {"T17", "", "30.0"}},
                      {"2008-5-1 10:00:00", {"罐号", "★", "油温_℃"}, {"T7", "作废", "99.9"}},
                      {"2008-5-1 11:00:00", {"罐号", "★", "油温_℃"}, {"T7", "", ""}}});
    goToColumn(w, "油温_℃");
    common::scriptAnswers({{7, {}}, {7, {}}});
    trigger("Edit_搜索上次数据");
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 3) << texts.join('\n').toStdString();
    EXPECT_EQ(texts[0], "沿袭|找到了罐号是 “T7” 的记录。\n时间: 2008-5-1 9:0:0\n标记: \n首末: \n油温_℃ = 21.5\n\n"
                        "是用21.5替换当前单元格内容还是继续寻找更早的记录 ");
    EXPECT_TRUE(texts[1].contains("油温_℃ = 20.0"));
    EXPECT_EQ(texts[2], "沿袭|没找到罐号是 “T7” 的更早的记录");
    // Captions are indexed by button number less one: entry 5 belongs to button 6 (Yes, replace)
    // and entry 6 to button 7 (No, search on).
    EXPECT_EQ(common::shownBoxes()[0].captions.value(5), "立即替换 &Y");
    EXPECT_EQ(common::shownBoxes()[0].captions.value(6), "继续查找 &N");
    // Turning down all offers must leave the cell empty and the document unmodified.
    EXPECT_EQ(current(w, "油温_℃"), "");
    EXPECT_FALSE(slot(1).modified);

    // 立即替换 puts the offered value into the record as an edit in progress
    common::scriptAnswers({{7, {}}, {6, {}}});
    // No to 21.5, then Yes to 20.0: the value taken is that of the box answered, not the newest
    // one. Grid, recordset and the edit box Text2 must then agree.
    trigger("Edit_搜索上次数据");
    EXPECT_EQ(current(w, "油温_℃"), "20.0");
    EXPECT_EQ(w->DataGrid1->cellText(0, w->DataGrid1->col()), "20.0");
    EXPECT_EQ(app->mainWindow().Text2->toPlainText(), "20.0");
    EXPECT_TRUE(slot(1).modified);
    EXPECT_EQ(slot(1).statusText, "...");
    ASSERT_TRUE(app->services.grid->commitRecord(1));
    EXPECT_EQ(stored(1, "罐明细", "油温_℃", "明细号 = ?", {batch + "-0004"}), QStringList {"20.0"});
}

// An apostrophe would end a quoted SQL text early, so this name checks that the search still finds
// its rows. A ship's record is matched on two fields, 车船号 and 表号／舱号, and the box names both; the
// 9:00 record with '1' supplies 1.234.
TEST_F(CarryTest, AShipWhoseNameHoldsAnApostropheCarriesForward)
{
    Form12* w = rows(4, "车船明细",
                     {{"2008-5-1 8:00:00", {"车船号", "表号／舱号", "★", "液位_m"}, {"O'Neil 1", "2", "", "1.111"}},
                      {"2008-5-1 9:00:00", {"车船号", "表号／舱号", "★", "液位_m"}, {"O'Neil 1", "1", "", "1.234"}},
                      {"2008-5-1 10:00:00", {"车船号", "表号／舱号", "★", "液位_m"}, {"O'Neil 1", "1", "", ""}}});
    goToColumn(w, "液位_m");
    common::scriptAnswers({{6, {}}});
    trigger("Edit_搜索上次数据");
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith("沿袭|找到了车船号是 “O'Neil 1” and 表号／舱号 = '1' 的记录。"))
        << boxTexts()[0].toStdString();
    EXPECT_EQ(current(w, "液位_m"), "1.234");
}

// Both cases reuse the same record, so each sets time and tank together; the second puts back a
// time that the first had emptied.
TEST_F(CarryTest, WhatStopsACarryIsSaid)
{
    struct Case {
        const char* name;
        QString time, tank;
        QString message;
    } cases[] = {
        {"no time", "", "T7", "沿袭|时间为空，导致搜索失败！"},
        {"no tank", "2008-5-1 9:00:00", "", "沿袭|计量设备号不完整，沿袭失败"},
    };
    Form12* w = rows(1, "罐明细", {{"2008-5-1 8:00:00", {"罐号", "★"}, {"T7", ""}}});
    goToColumn(w, "油温_℃");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::Recordset* rs = w->recordset();
        ASSERT_TRUE(rs->setValue("时间", c.time));
        ASSERT_TRUE(rs->setValue("罐号", c.tank));
        // Writes the edited record before the carry, so the search starts from a record with no
        // edit in progress.
        ASSERT_TRUE(rs->update());
        common::scriptAnswers({});
        // No entry cell exists here and item 0 is passed. This carry tells its failure in a box,
        // while the fills of items 3 to 6 in the next test show none.
        app->services.editing->carryForward(0, false);
        EXPECT_EQ(boxTexts(), QStringList {c.message});
    }
}

// The void 9:00 record is skipped, so the temperature comes from 8:00. What is filled depends on
// the field: 首／末 is not copied but turned from the earlier 首次 into 末次.
TEST_F(CarryTest, TheEnterFillTakesTheLatestEarlierRecordOfTheTank)
{
    Form12* w = rows(1, "罐明细",
                     {{"2008-5-1 8:00:00", {"罐号", "★", "油温_℃", "首／末"}, {"T7", "", "20.0", "首次"}},
                      {"2008-5-1 9:00:00", {"罐号", "★", "油温_℃", "首／末"}, {"T7", "作废", "99.9", ""}},
                      {"2008-5-1 11:00:00", {"罐号", "★", "油温_℃", "首／末"}, {"T7", "", "", ""}}});
    QLineEdit* temperature = cell(3, "油温_℃");
    QLineEdit* firstLast = cell(4, "首／末");
    QLineEdit* key = cell(5, "明细号");
    QLineEdit* mark = cell(6, "★");
    app->services.editing->carryForward(3, false);
    app->services.editing->carryForward(4, false);
    app->services.editing->carryForward(5, false);
    app->services.editing->carryForward(6, false);
    EXPECT_EQ(temperature->text(), "20.0");
    EXPECT_EQ(current(w, "油温_℃"), "20.0");
    EXPECT_EQ(firstLast->text(), "末次");
    EXPECT_EQ(key->text(), "");                 // keys are never filled
    EXPECT_EQ(mark->text(), "海丰6");            // ★ takes the batch's ship
    ASSERT_TRUE(app->services.grid->commitRecord(1));
    EXPECT_EQ(stored(1, "罐明细", "油温_℃", "明细号 = ?", {batch + "-0002"}), QStringList {"20.0"});
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    // a cell that holds text keeps it
    temperature->setText("25");
    // Cell and record are both set to 25, so that the two agree when the fill is tried again.
    ASSERT_TRUE(w->recordset()->setValue("油温_℃", "25"));
    app->services.editing->carryForward(3, false);
    EXPECT_EQ(temperature->text(), "25");
}

// The current record has no meter yet, so the fill has to choose one as well as a reading.
TEST_F(CarryTest, AFlowMeterTakesItsPreviousReadingAndAnOpenVesselIsFound)
{
    Form12* w = rows(3, "流量计明细",
                     {{"2008-5-1 8:00:00", {"流量计号", "★", "首次读数_m3", "末次读数_m3", "首／末"}, {"FM1", "", "100", "150", "首次"}},
                      {"2008-5-1 8:30:00", {"流量计号", "★", "首次读数_m3", "末次读数_m3", "首／末"}, {"FM2", "", "7", "", "首次"}},
                      {"2008-5-1 9:00:00", {"流量计号", "★", "首次读数_m3", "末次读数_m3", "首／末"}, {"", "", "", "", ""}}});
    QLineEdit* meter = cell(2, "流量计号");
    QLineEdit* first = cell(3, "首次读数_m3");
    QLineEdit* last = cell(4, "末次读数_m3");
    // The order matters: item 2 puts the meter number into the record before the readings, which
    // belong to a meter, are filled.
    for (int item : {2, 3, 4})
        app->services.editing->carryForward(item, false);
    // FM2's latest record lacks its last reading: FM1 is the meter
    EXPECT_EQ(meter->text(), "FM1");
    // The new first reading is FM1's previous last reading, 150, not its first reading of 100. The
    // last reading has nothing to continue from and stays empty.
    EXPECT_EQ(first->text(), "150");
    EXPECT_EQ(last->text(), "");
    EXPECT_EQ(current(w, "首次读数_m3"), "150");
}

// Tank 12 has both 首次 and 末次 and is finished, while tank 1 has only 首次 and is still open. The two
// numbers must be compared whole, since 1 is also the beginning of 12. Tank 1 is then filled in,
// and its level 5.000 follows rather than the later 6.500.
TEST_F(CarryTest, AFinishedOperationOnTank12LeavesTank1Open)
{
    Form12* w = rows(1, "罐明细",
                     {{"2008-5-1 8:00:00", {"罐号", "★", "首／末", "液位_m"}, {"1", "", "首次", "5.000"}},
                      {"2008-5-1 8:10:00", {"罐号", "★", "首／末", "液位_m"}, {"12", "", "首次", "6.000"}},
                      {"2008-5-1 8:20:00", {"罐号", "★", "首／末", "液位_m"}, {"12", "", "末次", "6.500"}},
                      {"2008-5-1 9:00:00", {"罐号", "★", "首／末", "液位_m"}, {"", "", "", ""}}});
    QLineEdit* tank = cell(2, "罐号");
    QLineEdit* level = cell(3, "液位_m");
    app->services.editing->carryForward(2, false);
    app->services.editing->carryForward(3, false);
    EXPECT_EQ(tank->text(), "1");
    EXPECT_EQ(level->text(), "5.000");
    EXPECT_EQ(current(w, "罐号"), "1");
}

TEST_F(CarryTest, TheEnterFillKeepsItsReadingOpenUntilSwitchedOff)
{
    Form12* w = rows(1, "罐明细",
                     {{"2008-5-1 8:00:00", {"罐号", "★", "油温_℃"}, {"T7", "", "20.0"}},
                      {"2008-5-1 11:00:00", {"罐号", "★", "油温_℃"}, {"T7", "", ""}}});
    QLineEdit* temperature = cell(3, "油温_℃");
    // The reference form of dynamic_cast throws std::bad_cast if the service is of another type,
    // so the test cannot go on with a wrong object.
    auto& editing = dynamic_cast<editing::RecordEditing&>(*app->services.editing);
    editing.carryForward(3, false);
    EXPECT_EQ(temperature->text(), "20.0");
    EXPECT_TRUE(editing.fillConnectionOpen());
    // A record written since is read through the connection kept open.
    insert(1, "罐明细", {"明细号", "时间", "罐号", "★", "油温_℃"}, {batch + "-0009", "2008-5-1 10:00:00", "T7", "", "21.5"});
    // A cell with text keeps it, so both the entry cell and the record's field are emptied before
    // the fill is repeated.
    temperature->clear();
    ASSERT_TRUE(w->recordset()->setValue("油温_℃", ""));
    editing.carryForward(3, false);
    // The added 10:00 record lies between 8:00 and the current 11:00, so it is now the latest
    // earlier one, although its key -0009 sorts after the current record's -0001.
    EXPECT_EQ(temperature->text(), "21.5");
    editing.closeFillConnection();
    EXPECT_FALSE(editing.fillConnectionOpen());
    // The next fill opens it again.
    temperature->clear();
    ASSERT_TRUE(w->recordset()->setValue("油温_℃", ""));
    editing.carryForward(3, false);
    EXPECT_EQ(temperature->text(), "21.5");
    EXPECT_TRUE(editing.fillConnectionOpen());
}

// The view stands on the second row, so the row above is T7's. An ordinary field is copied as an
// edit in progress and stored by commitRecord; copying the key would give two records the same
// one, so that is refused with a box.
TEST_F(CarryTest, FillDownCopiesTheRowAboveButNeverAnotherRecordsKey)
{
    Form12* w = rows(1, "罐明细",
                     {{"2008-5-1 8:00:00", {"罐号", "★", "油温_℃"}, {"T7", "", "20.0"}},
                      {"2008-5-1 9:00:00", {"罐号", "★", "油温_℃"}, {"T8", "", ""}}});
    goToColumn(w, "油温_℃");
    trigger("Edit_沿用上行数据");
    EXPECT_EQ(current(w, "油温_℃"), "20.0");
    EXPECT_EQ(slot(1).statusText, "...");
    EXPECT_TRUE(slot(1).modified);
    ASSERT_TRUE(app->services.grid->commitRecord(1));
    EXPECT_EQ(stored(1, "罐明细", "油温_℃", "明细号 = ?", {batch + "-0001"}), QStringList {"20.0"});
    EXPECT_TRUE(common::shownBoxes().isEmpty());

    goToColumn(w, "明细号");
    app->services.editing->fillDown();
    EXPECT_EQ(boxTexts(), QStringList {"向下填充|“" + batch + "-0000”已是其它记录的明细号，不能重复。"});
    EXPECT_EQ(stored(1, "罐明细", "明细号"), (QStringList {batch + "-0000", batch + "-0001"}));

    // on the first row nothing happens
    common::scriptAnswers({});
    // Bookmarks count from 1, so this is the first row, with no row above to copy from.
    ASSERT_TRUE(w->DataGrid1->setBookmark(1));
    goToColumn(w, "罐号");
    app->services.editing->fillDown();
    EXPECT_EQ(stored(1, "罐明细", "罐号"), (QStringList {"T7", "T8"}));
    EXPECT_TRUE(common::shownBoxes().isEmpty());
}

// 向下填充 over a cell range while another program holds the working copy
// locked: no record takes the value, and the window's busy notice tells it
// instead of the fill passing for done.
TEST_F(CarryTest, AFillOfACellRangeTheLockedCopyRefusesIsTold)
{
    Form12* w = rows(1, "罐明细",
                     {{"2008-5-1 8:00:00", {"罐号", "★"}, {"T7", ""}},
                      {"2008-5-1 9:00:00", {"罐号", "★"}, {"T8", ""}},
                      {"2008-5-1 10:00:00", {"罐号", "★"}, {"T9", ""}}});
    tablewindow::RecordGrid* g = w->DataGrid1;
    const int tank = g->columnIndex("罐号");
    QWidget* cells = g->split(0)->viewport();
    // Rows are counted from 1 here and from 0 in the model, hence row - 1. The point is in the
    // coordinates of the viewport that receives the mouse events.
    auto centre = [&](int row) { return g->split(0)->visualRect(g->model()->index(row - 1, tank)).center(); };
    clickCell(w, 1, "罐号");
    // Drags from row 1 to row 3 with a move over each row between press and release, as the
    // selection of a cell range is made by hand.
    QTest::mousePress(cells, Qt::LeftButton, {}, centre(1));
    for (int row = 1; row <= 3; ++row)
        QTest::mouseMove(cells, centre(row));
    QTest::mouseRelease(cells, Qt::LeftButton, {}, centre(3));
    QApplication::processEvents();
    // Without a range of rows 1 to 3 the command would not be tried as a range fill, so the test
    // stops here if the drag failed.
    ASSERT_EQ(slot(1).rangeFirstRow, 1);
    ASSERT_EQ(slot(1).rangeLastRow, 3);
    {
        // The lock lasts until the end of this block, so the stored values below are read after it
        // has been released.
        velk6test::OtherUserLock other(slot(1).workPath);
        ASSERT_TRUE(other.held());
        common::scriptAnswers({{1}});
        trigger("Edit_沿用上行数据");
        const QStringList boxes = boxTexts();
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes[0].startsWith("向下填充|文档正被其他程序占用")) << boxes[0].toStdString();
    }
    EXPECT_EQ(stored(1, "罐明细", "罐号"), (QStringList {"T7", "T8", "T9"}));
    // Nothing of the failed fill waits to be written by a later move.
    EXPECT_EQ(w->recordset()->pendingCount(), 0);
}
