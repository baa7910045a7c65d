// The entry cells in velk6's own main window: typing into the entry bar's
// cells Text1(i) on documents made from the template is checked against the
// filed data and written into the current record of the grid window; the
// leave, the Null mark, the Enter walk, the lock's write-through, the time
// switch and the Enter fill, the edit box's confirmation.
#include "tests/velk6/editing/editingfixture.h"
#include "tests/common/menuinput.h"

#include "velk6/entrycells/cellevents.h"
#include "velk6/entrycells/controls.h"
#include "velk6/shell/entry/installentrycells.h"
#include "velk6/shell/entry/windowhost.h"

#include "velk6/computation/computationhost.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrybarstate.h"
#include "velk6/entrybar/listingstrings.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include "platform/text/gbk.h"
#include "platform/winui/widgets/balloontip.h"
#include "platform/text/vbdate.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <sqlite3.h>

using namespace editingtest;
using velk6::entrybar::EntryBar;

namespace {

const QString B1 = QStringLiteral("080501080000001");

class CellWindow : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        start();
        showWindow();
        velk6::MDIForm1& form = app->mainWindow();
        form.resize(1024, 700);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        common::scriptAnswers({});
    }

    EntryBar& bar() { return *dynamic_cast<EntryBar*>(app->services.entryBar.get()); }
    velk6::entrycells::WindowHost& host() { return *velk6::entrycells::installedHost(*app); }
    QLineEdit* cell(int i) { return bar().items().text(i); }
    QLabel* label(int i) { return bar().items().label(i); }
    QString& option(int i) { return app->options.optionTexts[std::size_t(i)]; }
    computation::VesselState& vessel()
    {
        return dynamic_cast<computation::ComputationHost&>(*app->services.computation).vesselState();
    }

    // A new document with batch B1; rows of `tableName` written as given.
    void document(const QString& tableName, const QStringList& columns, const QList<QVariantList>& rows)
    {
        newDocument();
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        ASSERT_TRUE(conn.execute(QStringLiteral("delete from 汇总")));
        insert(1, QStringLiteral("汇总"), {QStringLiteral("汇总号"), QStringLiteral("★"), QStringLiteral("开始时间"),
                                         QStringLiteral("结束时间"), QStringLiteral("船名")},
               {B1, QString(), QStringLiteral("2008-5-1 9:00:00"), QStringLiteral("2008-5-1 17:30:00"),
                QStringLiteral("海丰6")});
        for (const QVariantList& r : rows)
            insert(1, tableName, columns, r);
        common::scriptAnswers({});
    }

    // The bar of table kind `table` laid out as `layout` with fields on
    // items, then the table shown on its last row (or the summary on B1).
    tablewindow::Form12* show(int table, const QString& layout, const QMap<int, QString>& fields)
    {
        tablewindow::Form12* w = current();
        const int k = std::abs(table);
        const QString name = app->state.tableNames.value(k);
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(1).workPath));
        db::Recordset rs;
        EXPECT_TRUE(rs.open(conn, QStringLiteral("select * from ") + name + QStringLiteral(" where 1 = 0")));
        const QStringList columns = rs.fieldNames();
        velk6::entrybar::EntryBarState st;
        const int n = velk6::entrybar::parseListingLayout(layout).itemCount();
        st.resize(n);
        for (auto f = fields.cbegin(); f != fields.cend(); ++f) {
            st.itemFields[f.key()] = f.value();
            setFieldSlot(st, f.value(), f.key());
        }
        option(velk6::entrybar::listingLayoutOption(k)) = layout;
        option(velk6::entrybar::listingItemsOption(k)) = velk6::entrybar::encodeListingItems(
            st.itemFields, st.itemSpans, n, slot(1).formatVersion, columns, {});
        option(velk6::entrybar::listingFieldSlotsOption(k)) = velk6::entrybar::encodeFieldSlots(st.fieldSlots);
        app->services.grid->viewG2m(1);
        if (table == 0) {
            showTable(0);
            clickCell(w, 1, QStringLiteral("汇总号"));
        } else {
            w = detailView(table, B1);
        }
        QApplication::processEvents();
        return w;
    }

    // A click into the cell, which takes the focus.
    void focusItem(int i)
    {
        ASSERT_TRUE(cell(i));
        QTest::mouseClick(cell(i), Qt::LeftButton, {}, cell(i)->rect().center());
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), cell(i)) << i;
    }
    // Types over the cell's whole text.
    void type(int i, const QString& text)
    {
        focusItem(i);
        cell(i)->selectAll();
        if (text.isEmpty())
            QTest::keyClick(cell(i), Qt::Key_Backspace);
        else
            typeKeys(cell(i), text);
    }
    // Key events for each character; characters beyond ASCII come as an
    // input method would deliver them through the keyboard, as text alone.
    static void typeKeys(QWidget* w, const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(w, char(c.unicode()));
                continue;
            }
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &down);
            QApplication::sendEvent(w, &up);
        }
    }
    void press(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(w, k, m);
        QApplication::processEvents();
    }
    QString storedIn(const QString& table, const QString& column, const QString& key)
    {
        const QStringList v = stored(1, table, column, (table == QStringLiteral("汇总") ? QStringLiteral("汇总号")
                                                                                       : QStringLiteral("明细号"))
                                                           + QStringLiteral(" = ?"),
                                     {key});
        return v.value(0, QStringLiteral("<none>"));
    }
    bool storedNull(const QString& table, const QString& column, const QString& key)
    {
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(1).workPath));
        const auto v = conn.scalar(QStringLiteral("select [") + column + QStringLiteral("] from ") + table
                                       + QStringLiteral(" where 汇总号 = ?"),
                                   {key});
        return v && v->isNull();
    }
    // SQL straight into the working copy, past the record-set layer (an
    // index that refuses a write).
    void rawSql(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(slot(1).workPath).constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const common::ShownBox& b : common::shownBoxes())
            out << b.title + u'|' + b.text;
        return out;
    }
    void grab(const QString& name)
    {
        const QString dir = QDir::temp().filePath(QStringLiteral("velk6-entrycells-shots"));
        QDir().mkpath(dir);
        app->mainWindow().grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }
};

TEST_F(CellWindow, PipelineChecksAndTheFiledProduct)
{
    writeFile(QStringLiteral("gxdat.dat"),
              text::toGbk(QStringLiteral("G1\x01" "8.25\x01" "0.3\x01" "柴油\x01" "有保温\x01\r\n")));
    const QString key = B1 + QStringLiteral("-0001");
    document(QStringLiteral("管线明细"), {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("保温")},
             {{key, QStringLiteral("2008-5-1 10:00:00"), QStringLiteral("无")}});
    show(2, QStringLiteral("1x4y1z0"),
         {{1, QStringLiteral("管线号")}, {2, QStringLiteral("管线长度_m")}, {3, QStringLiteral("品名")},
          {4, QStringLiteral("保温")}});

    // The pipeline entered: its product fills the empty 品名 silently, the
    // insulation is asked for.
    common::scriptAnswers({{1, std::nullopt}});
    type(1, QStringLiteral("G1"));
    press(cell(1), Qt::Key_Return);
    EXPECT_EQ(vessel().tankReferenceHeight, 8250);
    EXPECT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().value(0).contains(QStringLiteral("自动将保温改为“有”?"))) << boxTexts().join(u'\n').toStdString();
    EXPECT_EQ(storedIn(QStringLiteral("管线明细"), QStringLiteral("品名"), key), QStringLiteral("柴油"));
    EXPECT_EQ(storedIn(QStringLiteral("管线明细"), QStringLiteral("保温"), key), QStringLiteral("有"));

    struct Case {
        const char* typed;
        const char* warning;   // in front of the filing text, or none
    } cases[] = {{"8.3", "☆错误☆ 管线长度超出！"}, {"8.2", "☆错误☆ 管线长度不足！"}, {"1E999", nullptr}, {"8.25", nullptr}};
    for (const Case& c : cases) {
        type(2, QString::fromUtf8(c.typed));
        const QString filing = vessel().tankFilingText;
        if (c.warning)
            EXPECT_TRUE(filing.startsWith(QString::fromUtf8(c.warning))) << c.typed;
        else
            EXPECT_TRUE(filing.startsWith(QStringLiteral("总长度："))) << c.typed;
        EXPECT_EQ(filing.count(QStringLiteral("管线长度")), c.warning ? 1 : 0) << c.typed;
        // The typed text is the record's pending value, shown in the grid.
        EXPECT_EQ(current()->recordset()->text(QStringLiteral("管线长度_m")), QString::fromUtf8(c.typed));
        EXPECT_EQ(app->docTable.slot(1).statusText, QStringLiteral("..."));
    }
}

TEST_F(CellWindow, LeaveChecksAndStoredTimes)
{
    const QString key = B1 + QStringLiteral("-0001");
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("罐号")},
             {{key, QDateTime(QDate(2008, 5, 1), QTime(10, 0)), QStringLiteral("T1")}});
    show(1, QStringLiteral("1x4y1z0"),
         {{1, QStringLiteral("罐号")}, {2, QStringLiteral("时间")}, {3, QStringLiteral("明水高_m")}});

    // A water height in millimetres is doubted until it reads as metres.
    const QString water = QStringLiteral("明水高_m 的单位应为“米”");
    type(3, QStringLiteral("6"));
    EXPECT_TRUE(host().entry().unitWarnings.contains(water));
    EXPECT_EQ(velk6::entrycells::cellColourOf(cell(3)), velk6::entrycells::CellColour::red);
    grab(QStringLiteral("water-height-doubted"));
    type(3, QStringLiteral("0.3"));
    EXPECT_FALSE(host().entry().unitWarnings.contains(water));
    // A number beyond the range of a number takes no check and stops nothing.
    type(3, QStringLiteral("1E999"));
    EXPECT_FALSE(host().entry().unitWarnings.contains(water));
    EXPECT_EQ(current()->recordset()->text(QStringLiteral("明水高_m")), QStringLiteral("1E999"));
    type(3, QStringLiteral("0.3"));

    // 11 Chinese characters are 22 bytes for a field of 20: the cell takes
    // the first 10, one box says so, and the leave stores them.
    common::scriptAnswers({{1, std::nullopt}});
    type(1, QStringLiteral("一二三四五六七八九十百"));
    focusItem(3);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(boxTexts()[0], QStringLiteral("编辑|《罐号》内容超长！其允许字符数 = 20"));
    EXPECT_EQ(storedIn(QStringLiteral("罐明细"), QStringLiteral("罐号"), key), QStringLiteral("一二三四五六七八九十"));

    // A short time is this year's, the record's value after Enter; leaving
    // an edited text cell writes it.
    common::scriptAnswers({});
    type(1, QStringLiteral("T2"));
    focusItem(3);
    type(2, QStringLiteral("3-15 7.25"));
    press(cell(2), Qt::Key_Return);
    const QDateTime typed(QDate(text::clock::now().date().year(), 3, 15), QTime(7, 25));
    EXPECT_EQ(text::parseDate(current()->recordset()->text(QStringLiteral("时间"))), typed)
        << current()->recordset()->text(QStringLiteral("时间")).toStdString();
    ASSERT_EQ(QApplication::focusWidget(), cell(1));
    type(1, QStringLiteral("T3"));
    focusItem(3);
    const QDateTime stored = *text::parseDate(storedIn(QStringLiteral("罐明细"), QStringLiteral("时间"), key));
    EXPECT_EQ(stored, typed);
    EXPECT_EQ(storedIn(QStringLiteral("罐明细"), QStringLiteral("罐号"), key), QStringLiteral("T3"));
    EXPECT_TRUE(common::shownBoxes().isEmpty()) << boxTexts().join(u'\n').toStdString();

    // A time that is no date: warned, and the stored time comes back.
    common::scriptAnswers({{1, std::nullopt}});
    type(2, QStringLiteral("下午"));
    focusItem(1);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("编辑|注意时间格式")));
    EXPECT_EQ(*text::parseDate(cell(2)->text()), stored);
}

// A write the working copy refuses at the leave (here a unique index on the
// tank number that another record holds): the edit stays pending and the
// user is told; the next leave, with the working copy willing again, writes
// it.
TEST_F(CellWindow, ARefusedWriteStaysPendingUntilTheNextLeave)
{
    const QString key = B1 + QStringLiteral("-0001");
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("罐号")},
             {{B1 + QStringLiteral("-0000"), QDateTime(QDate(2008, 5, 1), QTime(9, 0)), QStringLiteral("T2")},
              {key, QDateTime(QDate(2008, 5, 1), QTime(10, 0)), QStringLiteral("T1")}});
    show(1, QStringLiteral("1x3y1z0"),
         {{1, QStringLiteral("罐号")}, {2, QStringLiteral("时间")}, {3, QStringLiteral("明水高_m")}});
    ASSERT_EQ(current()->DataGrid1->cellText(0, 0), key);
    ASSERT_NO_FATAL_FAILURE(rawSql("create unique index one_tank on 罐明细 (罐号)"));

    common::scriptAnswers({});
    type(1, QStringLiteral("T2"));
    focusItem(3);
    ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join(u'\n').toStdString();
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("录入|录入内容未能写入文档（文档忙或磁盘已满），修改仍待保存。")))
        << boxTexts()[0].toStdString();
    EXPECT_EQ(slot(1).statusText, QStringLiteral("..."));
    EXPECT_EQ(current()->recordset()->text(QStringLiteral("罐号")), QStringLiteral("T2"));
    EXPECT_EQ(storedIn(QStringLiteral("罐明细"), QStringLiteral("罐号"), key), QStringLiteral("T1"));

    ASSERT_NO_FATAL_FAILURE(rawSql("drop index one_tank"));
    common::scriptAnswers({});
    focusItem(1);
    focusItem(3);
    EXPECT_TRUE(common::shownBoxes().isEmpty()) << boxTexts().join(u'\n').toStdString();
    EXPECT_EQ(storedIn(QStringLiteral("罐明细"), QStringLiteral("罐号"), key), QStringLiteral("T2"));
    EXPECT_NE(slot(1).statusText, QStringLiteral("..."));
    EXPECT_TRUE(slot(1).modified);
}

// Leaving a detail's time: a time that reads is stored as this year's, one
// that does not is warned and the stored time comes back, an emptied one is
// stored Null; the leave itself writes nothing, the next committed cell does.
TEST_F(CellWindow, ADetailTimeLeftIsStoredWithTheNextCommit)
{
    const QString key = B1 + QStringLiteral("-0001");
    const QDateTime was(QDate(2008, 5, 1), QTime(10, 0));
    const QDateTime typed(QDate(text::clock::now().date().year(), 3, 15), QTime(7, 25));
    struct Case {
        const char* typed;
        bool warned;
        std::optional<QDateTime> stored;   // nullopt: Null
    } cases[] = {
        {"3-15 7.25", false, typed},
        {"下午", true, was},
        {"", false, std::nullopt},
    };
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("罐号")},
             {{key, was, QStringLiteral("T1")}});
    show(1, QStringLiteral("1x3y1z0"),
         {{1, QStringLiteral("罐号")}, {2, QStringLiteral("时间")}, {3, QStringLiteral("明水高_m")}});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        ASSERT_TRUE(conn.execute(QStringLiteral("update 罐明细 set 时间 = ? where 明细号 = ?"), {was, key}));
        ASSERT_EQ(current()->requeryTable(), 0);
        common::scriptAnswers({});
        type(2, QString::fromUtf8(c.typed));
        focusItem(1);
        EXPECT_EQ(common::shownBoxes().size(), c.warned ? 1 : 0) << boxTexts().join(u'\n').toStdString();
        if (c.warned) {
            EXPECT_TRUE(boxTexts().value(0).startsWith(QStringLiteral("编辑|注意时间格式")));
            EXPECT_EQ(text::parseDate(cell(2)->text()), was);
        }
        EXPECT_EQ(text::parseDate(storedIn(QStringLiteral("罐明细"), QStringLiteral("时间"), key)), was);
        EXPECT_EQ(label(2)->font().strikeOut(), !c.stored);   // the Null mark
        // The next committed cell writes the record.
        common::scriptAnswers({});
        type(1, QStringLiteral("T%1").arg(++n));
        focusItem(3);
        EXPECT_TRUE(common::shownBoxes().isEmpty()) << boxTexts().join(u'\n').toStdString();
        EXPECT_EQ(storedIn(QStringLiteral("罐明细"), QStringLiteral("罐号"), key), QStringLiteral("T%1").arg(n));
        db::Connection check;
        ASSERT_TRUE(check.open(slot(1).workPath));
        const auto v = check.scalar(QStringLiteral("select 时间 from 罐明细 where 明细号 = ?"), {key});
        ASSERT_TRUE(v);
        if (c.stored)
            EXPECT_EQ(text::parseDate(v->toString()), *c.stored);
        else
            EXPECT_TRUE(v->isNull()) << v->toString().toStdString();
    }
}

TEST_F(CellWindow, AnEmptiedEndTimeIsStoredNullWithTheNullMark)
{
    document(QStringLiteral("罐明细"), {}, {});
    show(0, QStringLiteral("1x3y1z0"),
         {{1, QStringLiteral("开始时间")}, {2, QStringLiteral("结束时间")}, {3, QStringLiteral("船名")}});
    ASSERT_EQ(*text::parseDate(cell(2)->text()), QDateTime(QDate(2008, 5, 1), QTime(17, 30)));
    type(2, QString());
    focusItem(1);
    EXPECT_TRUE(current()->recordset()->value(QStringLiteral("结束时间")).isNull());
    EXPECT_TRUE(label(2)->font().strikeOut());
    EXPECT_EQ(label(2)->text().trimmed(), QStringLiteral("结束时间"));
    // The record is written with the next committed cell.
    type(3, QStringLiteral("海丰7"));
    focusItem(1);
    EXPECT_TRUE(storedNull(QStringLiteral("汇总"), QStringLiteral("结束时间"), B1));
    EXPECT_FALSE(storedNull(QStringLiteral("汇总"), QStringLiteral("开始时间"), B1));
    EXPECT_EQ(storedIn(QStringLiteral("汇总"), QStringLiteral("船名"), B1), QStringLiteral("海丰7"));
    // Its focus names the mark in the status text.
    focusItem(2);
    EXPECT_TRUE(app->mainWindow().panelText(4).endsWith(QStringLiteral("【Null】")));
    grab(QStringLiteral("null-end-time"));
}

TEST_F(CellWindow, AnImpossibleTimeLeavesTheStoredTimeAsItWas)
{
    document(QStringLiteral("罐明细"), {}, {});
    show(0, QStringLiteral("1x3y1z0"),
         {{1, QStringLiteral("开始时间")}, {2, QStringLiteral("结束时间")}, {3, QStringLiteral("船名")}});
    const QDateTime start(QDate(2008, 5, 1), QTime(9, 0));
    ASSERT_EQ(*text::parseDate(cell(1)->text()), start);
    // Each beginning of these that reads as a time ("2024-02-3", "2024-2-29 2",
    // "13") went into the field while it was typed.
    for (const char* typed : {"2024-02-30", "2024-2-29 25:00", "13-45 7.25", "下午"}) {
        common::scriptAnswers({});
        type(1, QString::fromUtf8(typed));
        focusItem(3);
        ASSERT_EQ(boxTexts().size(), 1) << typed;
        EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("编辑|注意时间格式"))) << typed;
        EXPECT_EQ(text::parseDate(current()->recordset()->text(QStringLiteral("开始时间"))), start) << typed;
        EXPECT_EQ(text::parseDate(cell(1)->text()), start) << typed;
        EXPECT_EQ(current()->DataGrid1->cellText(0, current()->DataGrid1->columnIndex(QStringLiteral("开始时间"))),
                  current()->recordset()->text(QStringLiteral("开始时间")))
            << typed;
    }
    // The next commit writes the record with the time it had.
    common::scriptAnswers({});
    type(3, QStringLiteral("海丰7"));
    focusItem(2);
    EXPECT_TRUE(common::shownBoxes().isEmpty()) << boxTexts().join(u'\n').toStdString();
    EXPECT_EQ(storedIn(QStringLiteral("汇总"), QStringLiteral("船名"), B1), QStringLiteral("海丰7"));
    EXPECT_EQ(text::parseDate(storedIn(QStringLiteral("汇总"), QStringLiteral("开始时间"), B1)), start);
}

TEST_F(CellWindow, ATextLongerThanItsFieldIsCutAtItsSize)
{
    const QString key = B1 + QStringLiteral("-0001");
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("罐号")},
             {{key, QDateTime(QDate(2008, 5, 1), QTime(10, 0)), QStringLiteral("T1")}});
    show(1, QStringLiteral("1x3y1z0"),
         {{1, QStringLiteral("罐号")}, {2, QStringLiteral("时间")}, {3, QStringLiteral("明水高_m")}});
    ASSERT_EQ(host().definedSize(QStringLiteral("罐号")), 20);

    // More bytes than the field holds (11 Chinese characters take 22): the
    // cell takes the first 10 (20 bytes), one box names the field's size,
    // and the leave stores what the cell shows.
    const struct {
        QString typed, taken;
    } cases[] = {
        {QString::fromUtf8("一二三四五六七八九十百"), QString::fromUtf8("一二三四五六七八九十")},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"), QStringLiteral("ABCDEFGHIJKLMNOPQRST")},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRS一"), QStringLiteral("ABCDEFGHIJKLMNOPQRS")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        common::scriptAnswers({});
        type(1, c.typed);
        EXPECT_EQ(cell(1)->text(), c.taken);
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("编辑|《罐号》内容超长！其允许字符数 = 20")});
        common::scriptAnswers({});
        focusItem(3);
        EXPECT_TRUE(common::shownBoxes().isEmpty()) << boxTexts().join(u'\n').toStdString();
        EXPECT_EQ(storedIn(QStringLiteral("罐明细"), QStringLiteral("罐号"), key), c.taken);
        EXPECT_NE(app->docTable.slot(1).statusText, QStringLiteral("..."));
    }
    grab(QStringLiteral("too-long-tank-number"));
    // Exactly as many bytes as the field holds: taken whole, no box.
    common::scriptAnswers({});
    type(1, QString::fromUtf8("十九八七六五四三二一"));
    focusItem(3);
    EXPECT_TRUE(common::shownBoxes().isEmpty()) << boxTexts().join(u'\n').toStdString();
    EXPECT_EQ(storedIn(QStringLiteral("罐明细"), QStringLiteral("罐号"), key), QString::fromUtf8("十九八七六五四三二一"));
    EXPECT_TRUE(slot(1).modified);
}

TEST_F(CellWindow, ClosingAllLeavesNoRecordValuesInTheBar)
{
    const QString key = B1 + QStringLiteral("-0001");
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("罐号")},
             {{key, QDateTime(QDate(2008, 5, 1), QTime(10, 0)), QStringLiteral("T1")}});
    show(1, QStringLiteral("1x3y1z0"),
         {{1, QStringLiteral("罐号")}, {2, QStringLiteral("时间")}, {3, QStringLiteral("明水高_m")}});
    ASSERT_EQ(cell(1)->text(), QStringLiteral("T1"));
    ASSERT_FALSE(cell(2)->text().isEmpty());
    ASSERT_TRUE(label(3)->font().strikeOut());   // 明水高_m is Null
    type(3, QStringLiteral("6"));                // doubted: red
    ASSERT_EQ(velk6::entrycells::cellColourOf(cell(3)), velk6::entrycells::CellColour::red);
    focusItem(1);
    app->docTable.slot(1).modified = false;

    common::scriptAnswers({});   // 全部关闭 confirmed
    trigger("File_全部关闭");
    ASSERT_EQ(app->docTable.slotCount(), 0) << boxTexts().join(u'\n').toStdString();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(cell(i)->text().isEmpty()) << i << " " << cell(i)->text().toStdString();
        EXPECT_TRUE(cell(i)->toolTip().isEmpty()) << i;
        EXPECT_EQ(velk6::entrycells::cellColourOf(cell(i)), velk6::entrycells::CellColour::buttonFace) << i;
        EXPECT_FALSE(label(i)->font().strikeOut()) << i;
    }
    EXPECT_TRUE(app->mainWindow().Text2->toPlainText().isEmpty()) << app->mainWindow().Text2->toPlainText().toStdString();
    grab(QStringLiteral("closed-all"));
}

TEST_F(CellWindow, EnterWalksAColumnByColumnBar)
{
    const QString key = B1 + QStringLiteral("-0001");
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间")},
             {{key, QStringLiteral("2008-5-1 10:00:00")}});
    // Items 1 to 7 typed fields, 8 to 10 unnamed.
    const QStringList fields{QStringLiteral("罐号"), QStringLiteral("时间"),   QStringLiteral("品名"), QStringLiteral("保温"),
                             QStringLiteral("首／末"), QStringLiteral("★"), QStringLiteral("备注")};
    QMap<int, QString> bound;
    for (int i = 0; i < fields.size(); ++i)
        bound.insert(i + 1, fields[i]);
    show(1, QStringLiteral("2x5y2z0"), bound);
    ASSERT_EQ(host().listingMode(), 2);
    for (int i = 1; i <= 10; ++i)
        ASSERT_EQ(host().isInputItem(i), i <= 7) << i;

    struct Case {
        int from;
        Qt::KeyboardModifiers mods;
        int to;
    } cases[] = {{6, Qt::NoModifier, 2}, {10, Qt::NoModifier, 1}, {2, Qt::ShiftModifier, 6}, {1, Qt::ShiftModifier, 5}};
    for (const Case& c : cases) {
        if (c.from == 10) {   // the unnamed item is reached only by a click
            cell(10)->show();
        }
        focusItem(c.from);
        press(cell(c.from), Qt::Key_Return, c.mods);
        EXPECT_EQ(QApplication::focusWidget(), cell(c.to)) << c.from;
    }
    // A grey item is passed over.
    QPalette p = label(2)->palette();
    p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
    label(2)->setPalette(p);
    focusItem(6);
    press(cell(6), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), cell(7));
}

TEST_F(CellWindow, TheMemoryListFollowsTheFocusedCellAndKeepsANewProduct)
{
    writeFile(QStringLiteral("oil1.dat"), text::toGbk(QStringLiteral("0#柴油\r\n-10#柴油\r\n")));
    const QString key = B1 + QStringLiteral("-0001");
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间")},
             {{key, QStringLiteral("2008-5-1 10:00:00")}});
    show(1, QStringLiteral("1x2y1z0"), {{1, QStringLiteral("品名")}, {2, QStringLiteral("保温")}});
    app->docTable.slot(1).memoryGroup = 1;   // 柴油
    app->options.optionFlags[0] = true;      // sorted lists
    velk6::MDIForm1& form = app->mainWindow();
    auto entries = [&] {
        QStringList out;
        for (int i = 0; i < form.Combo1->count(); ++i)
            out << form.Combo1->itemText(i);
        return out;
    };
    focusItem(1);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("原油"), QStringLiteral("成品油"), QString(),
                                      QStringLiteral("-10#柴油"), QStringLiteral("0#柴油")}));
    focusItem(2);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("有"), QStringLiteral("无")}));

    type(1, QStringLiteral("5#柴油"));
    press(cell(1), Qt::Key_Return);
    EXPECT_EQ(readFile(QStringLiteral("oil1.dat")), text::toGbk(QStringLiteral("0#柴油\r\n-10#柴油\r\n5#柴油\r\n")));

    // Arriving in the list from the cell (Alt+Down): filled for the cell's
    // field, showing the cell's text, its drop-down open, the grid disabled.
    focusItem(1);
    form.Combo1->clear();
    form.Combo1->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(entries().mid(0, 2), QStringList({QStringLiteral("原油"), QStringLiteral("成品油")}));
    EXPECT_EQ(form.Combo1->currentText(), cell(1)->text());
    EXPECT_TRUE(form.Combo1->view()->isVisible());
    EXPECT_FALSE(current()->DataGrid1->isEnabled());
    form.Combo1->hidePopup();
}

// The memory list's drop-down, opened from a cell with Alt+Down, is as wide
// as its longest entry in the items' face (at most the edit box's width),
// the width a plain list filled the same way takes at once; a list filled
// again for another cell opens at the width of its new entries.
TEST_F(CellWindow, TheMemoryListOpensAsWideAsItsLongestEntry)
{
    writeFile(QStringLiteral("oil1.dat"), text::toGbk(QStringLiteral("0#柴油(国四)乙醇汽油调和组分油\r\n-10#柴油\r\n")));
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间")},
             {{B1 + QStringLiteral("-0001"), QStringLiteral("2008-5-1 10:00:00")}});
    show(1, QStringLiteral("1x2y1z0"), {{1, QStringLiteral("品名")}, {2, QStringLiteral("保温")}});
    app->docTable.slot(1).memoryGroup = 1;   // 柴油
    velk6::MDIForm1& form = app->mainWindow();
    QComboBox plain;
    auto opened = [&](int item) {
        focusItem(item);
        QTest::keyClick(cell(item), Qt::Key_Down, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_TRUE(form.Combo1->view()->isVisible()) << item;
        QStringList entries;
        for (int i = 0; i < form.Combo1->count(); ++i)
            entries << form.Combo1->itemText(i);
        velk6::entrycells::fillMemoryList(&plain, entries, form.Text2->width());
        EXPECT_EQ(form.Combo1->view()->minimumWidth(), plain.view()->minimumWidth()) << item;
        EXPECT_EQ(form.Combo1->view()->minimumWidth(), velk6::entrycells::dropDownWidth(entries, form.Text2->width()));
        EXPECT_GE(form.Combo1->view()->window()->width(), form.Combo1->view()->minimumWidth()) << item;
        QTest::keyClick(form.Combo1->view(), Qt::Key_Escape);
        QApplication::processEvents();
        return entries;
    };
    const QStringList products = opened(1);
    EXPECT_TRUE(products.contains(QStringLiteral("0#柴油(国四)乙醇汽油调和组分油"))) << products.join(u'|').toStdString();
    const int wide = form.Combo1->view()->minimumWidth();
    EXPECT_EQ(opened(2), QStringList({QStringLiteral("有"), QStringLiteral("无")}));
    EXPECT_LT(form.Combo1->view()->minimumWidth(), wide);
}

TEST_F(CellWindow, CtrlAndAltKeysMoveRecordsAndGroups)
{
    const QString k1 = B1 + QStringLiteral("-0001"), k2 = B1 + QStringLiteral("-0002");
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("罐号")},
             {{k1, QStringLiteral("2008-5-1 10:00:00"), QStringLiteral("T1")},
              {k2, QStringLiteral("2008-5-1 11:00:00"), QStringLiteral("T2")}});
    tablewindow::Form12* w = show(1, QStringLiteral("1x2y1z0"), {{1, QStringLiteral("罐号")}});
    w->DataGrid1->setBookmark(1);
    QApplication::processEvents();
    focusItem(1);
    press(cell(1), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w->currentKey(), k2);
    EXPECT_EQ(cell(1)->text(), QStringLiteral("T2"));
    EXPECT_EQ(app->mainWindow().panelText(4), QStringLiteral("第2行"));
    press(cell(1), Qt::Key_PageDown, Qt::ControlModifier);   // past the last: stays
    EXPECT_EQ(w->currentKey(), k2);
    press(cell(1), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w->currentKey(), k1);
    EXPECT_EQ(storedIn(QStringLiteral("罐明细"), QStringLiteral("罐号"), k1), QStringLiteral("T1"));

    // Alt+Right and Alt+Left step the memory-list groups, wrapping.
    velk6::MDIForm1& form = app->mainWindow();
    form.Option1[4]->setChecked(true);
    press(cell(1), Qt::Key_Right, Qt::AltModifier);
    EXPECT_TRUE(form.Option1[0]->isChecked());
    press(cell(1), Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(form.Option1[4]->isChecked());
}

TEST_F(CellWindow, TheLockWritesIntoTheLockedRecordOnly)
{
    const QString k1 = B1 + QStringLiteral("-0001"), k2 = B1 + QStringLiteral("-0002");
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("油温_℃")},
             {{k1, QStringLiteral("2008-5-1 10:00:00"), QStringLiteral("12.5")},
              {k2, QStringLiteral("2008-5-1 11:00:00"), QStringLiteral("13.5")}});
    tablewindow::Form12* w =
        show(1, QStringLiteral("1x4y1z0"), {{1, QStringLiteral("时间")}, {4, QStringLiteral("油温_℃")}});
    w->DataGrid1->setBookmark(1);
    QApplication::processEvents();
    ASSERT_EQ(w->currentKey(), k1);
    app->focus.currentItem = 4;
    common::scriptAnswers({{1, std::nullopt}});
    trigger("View_锁定清单");
    ASSERT_TRUE(bar().locked());

    // The grid moves on; typing still goes into the locked record.
    w->DataGrid1->setBookmark(2);
    QApplication::processEvents();
    ASSERT_EQ(w->currentKey(), k2);
    const QString typed = QStringLiteral("1'2#3");
    type(4, typed);
    EXPECT_EQ(storedIn(QStringLiteral("罐明细"), QStringLiteral("油温_℃"), k1), typed);
    EXPECT_EQ(storedIn(QStringLiteral("罐明细"), QStringLiteral("油温_℃"), k2), QStringLiteral("13.5"));
    EXPECT_EQ(stored(1, QStringLiteral("罐明细"), QStringLiteral("时间")).size(), 2);

    // Another document activated and the locked one back: the same.
    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}, {1, std::nullopt}});
    newDocument();
    ASSERT_EQ(app->docTable.currentSlot(), 2);
    w->activate();
    QApplication::processEvents();
    ASSERT_EQ(app->docTable.currentSlot(), 1);
    type(4, QStringLiteral("#'"));
    EXPECT_EQ(storedIn(QStringLiteral("罐明细"), QStringLiteral("油温_℃"), k1), QStringLiteral("#'"));
    EXPECT_EQ(storedIn(QStringLiteral("罐明细"), QStringLiteral("油温_℃"), k2), QStringLiteral("13.5"));

    // Closing the document ends the lock.
    common::scriptAnswers({{7, std::nullopt}, {7, std::nullopt}, {7, std::nullopt}});
    app->records().closeWindow(1);
    EXPECT_FALSE(bar().locked());
}

TEST_F(CellWindow, TimeSwitchUniqueTimeAndEnterFill)
{
    fixClock(QStringLiteral("2008-05-02T07:08:09.000"));
    const QStringList columns{QStringLiteral("明细号"), QStringLiteral("★"), QStringLiteral("时间"),
                              QStringLiteral("罐号"), QStringLiteral("环境温度_℃")};
    document(QStringLiteral("罐明细"), columns,
             {{B1 + QStringLiteral("-0001"), QString(""), QDateTime(QDate(2008, 5, 1), QTime(10, 0)), QStringLiteral("T7"), QStringLiteral("21")},
              {B1 + QStringLiteral("-0002"), QString(""), QDateTime(QDate(2008, 5, 1), QTime(11, 0)), QStringLiteral("T8"), QStringLiteral("25")},
              {B1 + QStringLiteral("-0003"), QString(""), QDateTime(QDate(2008, 5, 1), QTime(12, 0)), QStringLiteral("T7"), QString()}});
    tablewindow::Form12* w = show(1, QStringLiteral("1x3y1z0"),
                                  {{1, QStringLiteral("罐号")}, {2, QStringLiteral("时间")},
                                   {3, QStringLiteral("环境温度_℃")}});
    ASSERT_EQ(w->currentKey(), B1 + QStringLiteral("-0003"));

    // Ctrl+T: the batch's start, its end, the present.
    focusItem(2);
    for (const char* expected : {"2008-5-1 9:0:0", "2008-5-1 17:30:0", "2008-5-2 7:8:9"}) {
        press(cell(2), Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(cell(2)->text(), QString::fromUtf8(expected));
        EXPECT_EQ(*text::parseDate(w->recordset()->text(QStringLiteral("时间"))),
                  *text::parseDate(QString::fromUtf8(expected)));
    }

    // The time of another record moves on by one second at the leave.
    app->options.optionFlags[32] = true;
    common::scriptAnswers({{1, std::nullopt}});
    type(2, QStringLiteral("2008-5-1 10:00:00"));
    focusItem(1);
    EXPECT_EQ(*text::parseDate(cell(2)->text()), QDateTime(QDate(2008, 5, 1), QTime(10, 0, 1)));
    EXPECT_TRUE(boxTexts().join(u'\n').contains(QStringLiteral("因输入时间与其它记录重复，所以自动增加1秒。")))
        << boxTexts().join(u'\n').toStdString();

    // Enter into the empty cell fills it from the tank's latest earlier record.
    common::scriptAnswers({});
    app->options.optionFlags[33] = true;
    focusItem(2);
    press(cell(2), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), cell(3));
    EXPECT_EQ(cell(3)->text(), QStringLiteral("21"));
    EXPECT_EQ(cell(3)->selectedText(), QStringLiteral("21"));
}

TEST_F(CellWindow, TheEditBoxConfirmsACompoundValueIntoTheRecord)
{
    const QString key = B1 + QStringLiteral("-0001");
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("备注")},
             {{key, QStringLiteral("2008-5-1 10:00:00"), QStringLiteral("旧")}});
    show(1, QStringLiteral("1x4y1z0"), {{1, QStringLiteral("罐号")}, {4, QStringLiteral("油温_℃")}});
    velk6::MDIForm1& form = app->mainWindow();
    focusItem(4);
    form.Text2->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(app->focus.editOrigin, -2);
    form.Text2->selectAll();
    typeKeys(form.Text2, QStringLiteral("20/21/22.5/22.5"));
    EXPECT_EQ(form.balloonTips[2]->Title.isEmpty(), false);
    press(form.Text2, Qt::Key_Return);
    EXPECT_EQ(form.Text2->toPlainText(), QStringLiteral("21.5"));
    EXPECT_EQ(cell(4)->text(), QStringLiteral("21.5"));
    EXPECT_EQ(current()->recordset()->text(QStringLiteral("油温_℃")), QStringLiteral("21.5"));
    EXPECT_EQ(current()->recordset()->text(QStringLiteral("备注")), QStringLiteral("旧(☆各点油温℃：20/21/22.5/22.5)"));
    grab(QStringLiteral("edit-box-confirmed"));

    // The edit box of cell 4 typed over and confirmed with Enter.
    const auto confirmTyped = [&](const QString& typed) {
        focusItem(4);
        form.Text2->setFocus();
        QApplication::processEvents();
        form.Text2->selectAll();
        typeKeys(form.Text2, typed);
        common::scriptAnswers({{1, {}}});
        press(form.Text2, Qt::Key_Return);
    };
    // A mean longer than the field's 8 characters is refused whole: no
    // note, no value, and a box that says why.
    confirmTyped(QStringLiteral("20/21/22.5"));
    ASSERT_FALSE(common::shownBoxes().isEmpty());
    EXPECT_TRUE(common::shownBoxes().last().text.contains(QStringLiteral("《油温_℃》内容超长！其允许字符数 = 8")))
        << common::shownBoxes().last().text.toStdString();
    EXPECT_EQ(current()->recordset()->text(QStringLiteral("油温_℃")), QStringLiteral("21.5"));
    EXPECT_EQ(current()->recordset()->text(QStringLiteral("备注")), QStringLiteral("旧(☆各点油温℃：20/21/22.5/22.5)"));

    // A point beyond the range of a number is no compound input: no tip, no
    // note, and nothing stops.
    confirmTyped(QStringLiteral("1E999/2"));
    EXPECT_EQ(current()->recordset()->text(QStringLiteral("备注")), QStringLiteral("旧(☆各点油温℃：20/21/22.5/22.5)"));
}

// The edit bar's buttons clicked with the mouse while the clerk types in
// the box: ↓ breaks the line at the caret and confirms nothing, × gives the
// cell its text back, √ confirms as Enter does.
TEST_F(CellWindow, TheEditBarButtonsClickedWithTheMouse)
{
    const QString key = B1 + QStringLiteral("-0001");
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("油温_℃")},
             {{key, QStringLiteral("2008-5-1 10:00:00"), QStringLiteral("18")}});
    show(1, QStringLiteral("1x4y1z0"), {{1, QStringLiteral("罐号")}, {4, QStringLiteral("油温_℃")}});
    velk6::MDIForm1& form = app->mainWindow();
    auto button = [&](int i) { return form.Label4[std::size_t(i)]; };
    auto typeInBox = [&](const QString& text) {
        QTest::mouseClick(cell(4), Qt::LeftButton);
        QTest::mouseClick(form.Text2->viewport(), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(app->focus.editOrigin, -2);
        QTest::keyClick(form.Text2, Qt::Key_A, Qt::ControlModifier);
        typeKeys(form.Text2, text);
    };
    typeInBox(QStringLiteral("20/21"));
    for (int i : {0, 1, 3})
        EXPECT_TRUE(button(i)->isEnabled()) << i;

    EXPECT_EQ(uitest::clicked(button(3)), QString());   // ↓
    typeKeys(form.Text2, QStringLiteral("/22"));
    EXPECT_EQ(form.Text2->toPlainText(), QStringLiteral("20/21\n/22"));
    EXPECT_EQ(QApplication::focusWidget(), form.Text2);
    EXPECT_EQ(current()->recordset()->text(QStringLiteral("油温_℃")), QStringLiteral("18"));

    EXPECT_EQ(uitest::clicked(button(0)), QString());   // ×
    EXPECT_EQ(cell(4)->text(), QStringLiteral("18"));
    EXPECT_EQ(current()->recordset()->text(QStringLiteral("油温_℃")), QStringLiteral("18"));
    for (int i : {0, 1, 3})
        EXPECT_FALSE(button(i)->isEnabled()) << i;

    typeInBox(QStringLiteral("20/22"));
    EXPECT_EQ(uitest::clicked(button(1)), QString());   // √
    EXPECT_EQ(cell(4)->text(), QStringLiteral("21"));
    EXPECT_EQ(current()->recordset()->text(QStringLiteral("油温_℃")), QStringLiteral("21"));
    for (int i : {0, 1, 3})
        EXPECT_FALSE(button(i)->isEnabled()) << i;
}

TEST_F(CellWindow, GroupsSortingRenamingAndGripsThroughTheWindow)
{
    const QString key = B1 + QStringLiteral("-0001");
    document(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("品名")},
             {{key, QStringLiteral("2008-5-1 10:00:00"), QStringLiteral("0#柴油")}});
    show(1, QStringLiteral("1x2y1z0"), {{1, QStringLiteral("品名")}});
    velk6::MDIForm1& form = app->mainWindow();
    focusItem(1);

    // A group button chosen by the user becomes the document's group.
    QTest::mouseClick(form.Option1[2], Qt::LeftButton);
    EXPECT_EQ(app->docTable.slot(1).memoryGroup, 2);

    // 列表排序 switches the option and its check mark.
    const bool sorted = app->options.optionFlags[0];
    app->options.optionsChanged = false;
    trigger("View_列表排序");
    EXPECT_EQ(app->options.optionFlags[0], !sorted);
    EXPECT_EQ(form.action(QStringLiteral("View_列表排序"))->isChecked(), !sorted);
    EXPECT_TRUE(app->options.optionsChanged);

    // Renaming group 4: the button's name and caption, and the stored names.
    common::scriptAnswers({{1, QStringLiteral("航煤,煤油")}});
    trigger("View_列表分组(4)");
    EXPECT_EQ(form.Option1[4]->toolTip(), QStringLiteral("航煤，煤油"));
    EXPECT_EQ(form.Option1[4]->text(), QStringLiteral("航煤..."));
    EXPECT_TRUE(option(37).endsWith(QStringLiteral("航煤，煤油"))) << option(37).toStdString();

    // 自动选组 picks the group of the record's product.
    QTest::mouseClick(form.Option1[0], Qt::LeftButton);
    ASSERT_TRUE(form.Option1[0]->isChecked());
    trigger("View_自动分组");
    if (!form.Check1->isChecked())
        trigger("View_自动分组");
    ASSERT_TRUE(form.Check1->isChecked());
    EXPECT_TRUE(form.Option1[1]->isChecked());
    EXPECT_TRUE(form.action(QStringLiteral("View_自动分组"))->isChecked());

    // The edit bar's grip pulled downwards docks the bar at the bottom.
    option(18) = QStringLiteral("11_0");
    for (double y : {4.0, 30.0}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(1, y), QPointF(1, y), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(form.Label3[2], &move);
    }
    EXPECT_TRUE(option(18).startsWith(QStringLiteral("12"))) << option(18).toStdString();
    EXPECT_EQ(form.barPlacementText(2).left(2), QStringLiteral("12"));
}

} // namespace
