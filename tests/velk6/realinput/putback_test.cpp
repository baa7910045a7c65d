// Values put back by the entry cells' checks, through velk6 as its main puts
// it together and driven by clicks and keys on its own widgets: a time that
// does not read, answered 取消, leaves the record's time exactly as it is
// stored, in the stored form its neighbours hold.
#include "tests/velk6/app/deskfixture.h"
#include "tests/velk6/realinput/entrycell.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/text/gbk.h"
#include "platform/winui/widgets/balloontip.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <sqlite3.h>

using namespace desktest;

namespace {

class PutBack : public Desk {
protected:
    // The bytes the working copy holds for a detail's time, read and written
    // past the record-set layer.
    QString rawTime(const QString& key)
    {
        QString out = u8("<none>");
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(slot(1).workPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, u8("select 时间 from 罐明细 where 明细号 = ?").toUtf8().constData(), -1, &st, nullptr)
                == SQLITE_OK) {
                const QByteArray k = key.toUtf8();
                sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW)
                    out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
    void setRawTime(const QString& key, const QString& time)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(slot(1).workPath.toUtf8().constData(), &db), SQLITE_OK);
        const QString sql = u8("update 罐明细 set 时间 = '") + time + u8("' where 明细号 = '") + key + u8("'");
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    void setRaw(const QString& key, const QString& column, const QString& value)
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        EXPECT_TRUE(conn.execute(QStringLiteral("update 罐明细 set [%1] = ? where 明细号 = ?").arg(column), {value, key}));
    }
    QLineEdit* cellOf(const QString& field) { return realinput::entryCellOf(*app, field); }
    // velk6 at 1024x768 on one gauge of 1#罐 (2024-6-3 13:15), its row clicked.
    tablewindow::Form12* oneGaugeShown(const QString& key)
    {
        startAt({1024, 768});
        tablewindow::Form12* w = tankDocument({{key, u8("首次"), u8("2024-6-3 13:15:00"), u8("25.3")}});
        if (w)
            clickCell(w, rowOf(w, key), u8("液位_m"));
        return w;
    }
    // The cell clicked, its text replaced by typing.
    void typeInto(QLineEdit* cell, const QString& text)
    {
        QApplication::setActiveWindow(&form());
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        QApplication::processEvents();
        ASSERT_TRUE(cell->hasFocus()) << cell->objectName().toStdString() << " visible " << cell->isVisible();
        QTest::keyClick(cell, Qt::Key_End);
        QTest::keyClick(cell, Qt::Key_Home, Qt::ShiftModifier);
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(cell, c.toLatin1());
            } else {   // typed through the input method, one character a key
                QTest::sendKeyEvent(QTest::Press, cell, Qt::Key_unknown, QString(c), {});
                QTest::sendKeyEvent(QTest::Release, cell, Qt::Key_unknown, QString(c), {});
            }
        }
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(PutBack, AnUnreadableTimeAnsweredCancelLeavesTheStoredTimeAsStored)
{
    startAt({1024, 768});
    const QString first = batch + u8("-0001"), second = batch + u8("-0002");
    tablewindow::Form12* w = tankDocument({{first, u8("首次"), u8("2008-5-3 8:32:00"), u8("25.3")},
                                           {second, u8("末次"), u8("2008-5-3 8:59:00"), u8("25.1")}});
    ASSERT_TRUE(w);
    // The times in the form a document made elsewhere stores them.
    setRawTime(first, u8("2008-5-3 8:32:00"));
    setRawTime(second, u8("2008-5-3 8:59:00"));
    ASSERT_EQ(w->requeryTable(), 0);
    ASSERT_EQ(rawTime(second), u8("2008-5-3 8:59:00"));
    clickCell(w, rowOf(w, second), u8("液位_m"));
    QLineEdit* time = cellOf(u8("时间"));
    QLineEdit* tank = cellOf(u8("罐号"));
    ASSERT_TRUE(time && tank);

    for (const char* typed : {"明天", "2008-5-33 8:59"}) {
        SCOPED_TRACE(typed);
        common::scriptAnswers({});   // the time box answered 取消
        typeInto(time, u8(typed));
        typeInto(tank, u8("2#罐"));   // leaving the time cell brings the box
        ASSERT_FALSE(common::shownBoxes().isEmpty());
        EXPECT_TRUE(common::shownBoxes().first().text.contains(u8("注意时间格式")));
        EXPECT_TRUE(time->text().startsWith(u8("2008-5-3 8:59"))) << time->text().toStdString();
        // Leaving the tank cell writes the record: the time stays as stored.
        common::scriptAnswers({});
        QTest::mouseClick(time, Qt::LeftButton, {}, time->rect().center());
        QApplication::processEvents();
        for (const common::ShownBox& box : common::shownBoxes())
            EXPECT_FALSE(box.text.contains(u8("时间"))) << box.text.toStdString();
        EXPECT_EQ(stored(u8("罐明细"), second, u8("罐号")), u8("2#罐"));
        EXPECT_EQ(rawTime(second), u8("2008-5-3 8:59:00"));
        EXPECT_EQ(rawTime(first), u8("2008-5-3 8:32:00"));
    }
}

// Typing key by key over the completion: after each key the cell holds what
// was typed followed by the offered rest of an earlier value, all of that
// rest selected; Delete drops the offer and Enter stores the typed text, or,
// with the offer kept, the value accepted.
TEST_F(PutBack, TypingOverTheCompletionStoresWhatWasTypedOrAccepted)
{
    startAt({1024, 768});
    const QString a = batch + u8("-0001"), b = batch + u8("-0002"), c = batch + u8("-0003");
    tablewindow::Form12* w = tankDocument({{a, u8("首次"), u8("2008-5-3 8:00:00"), u8("25.3")},
                                           {b, u8("首次"), u8("2008-5-3 9:00:00"), u8("25.1")},
                                           {c, u8("末次"), u8("2008-5-3 10:00:00"), u8("25.0")}});
    ASSERT_TRUE(w);
    const QString density = u8("视密度_g／cm3");
    ASSERT_TRUE(app->options.optionFlags[27]);   // 录入栏自动预装入, on as shipped
    const struct {
        const char* before;   // the current record's value
        const char* typed;
        bool dropOffer;       // Delete before Enter
        const char* stored;   // "" = what the cell shows at Enter
    } cases[] = {
        {"", "0", false, ""},
        {"", "0.862", false, "0.862"},
        {"0.839500", "0.8395", true, "0.8395"},
        {"0.839500", "0.8395", false, ""},
        {"", "0.83", true, "0.83"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.typed) + " over " + t.before);
        setRaw(a, density, u8("0.83950000"));
        setRaw(b, density, u8("0.8395"));
        setRaw(c, density, u8(t.before));
        ASSERT_EQ(w->requeryTable(), 0);
        clickCell(w, rowOf(w, c), u8("液位_m"));
        QLineEdit* cell = cellOf(density);
        ASSERT_TRUE(cell);
        QApplication::setActiveWindow(&form());
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        QApplication::processEvents();
        ASSERT_TRUE(cell->hasFocus());
        QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
        const QString typed = u8(t.typed);
        for (int i = 0; i < typed.size(); ++i) {
            QTest::keyClick(cell, typed[i].toLatin1());
            const QString head = typed.left(i + 1);
            EXPECT_TRUE(cell->text().startsWith(head)) << cell->text().toStdString();
            EXPECT_EQ(cell->selectedText(), cell->text().mid(head.size())) << cell->text().toStdString();
        }
        const QString shown = cell->text();
        if (t.dropOffer)
            QTest::keyClick(cell, Qt::Key_Delete);
        QTest::keyClick(cell, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(stored(u8("罐明细"), c, density), *t.stored ? u8(t.stored) : shown);
    }
}

// A value too long for its field: one box for the fault, its line once; the
// cell is put back or left to correct, and the next click, key or command
// is free of boxes.
TEST_F(PutBack, ATooLongValueGivesOneBoxAndLeavesTheNextActionFree)
{
    startAt({1024, 768});
    const QString a = batch + u8("-0001"), b = batch + u8("-0002");
    tablewindow::Form12* w = tankDocument({{a, u8("首次"), u8("2008-5-3 8:00:00"), u8("25.3")},
                                           {b, u8("末次"), u8("2008-5-3 10:00:00"), u8("25.0")}});
    ASSERT_TRUE(w);
    const struct {
        const char* field;
        const char* typed;
    } cases[] = {
        {"视密度_g／cm3", "0.865000000"},   // 11 characters, 10 allowed
        {"品名", "中国石油天然气"},          // 7 characters but 14 bytes, 10 allowed
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.field);
        clickCell(w, rowOf(w, b), u8("液位_m"));
        const QString before = stored(u8("罐明细"), b, u8(t.field));
        QLineEdit* cell = cellOf(u8(t.field));
        QLineEdit* level = cellOf(u8("液位_m"));
        ASSERT_TRUE(cell && level);
        common::scriptAnswers({});
        typeInto(cell, u8(t.typed));
        QTest::keyClick(cell, Qt::Key_Return);
        QApplication::processEvents();
        QList<common::ShownBox> boxes = common::shownBoxes();
        QStringList texts;
        for (const common::ShownBox& box : boxes)
            texts << box.text;
        ASSERT_EQ(boxes.size(), 1) << texts.join(u8("\n----\n")).toStdString();
        for (const char* line : {"内容超长", "的内容不许超过"}) {
            const QString text = boxes.first().text;
            EXPECT_LE(text.count(u8(line)), 1) << text.toStdString();
        }
        // The next actions: a click into another cell, Esc, Enter, a click on the grid.
        common::scriptAnswers({});
        QTest::mouseClick(level, Qt::LeftButton, {}, level->rect().center());
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        clickCell(w, rowOf(w, a), u8("液位_m"));
        for (const common::ShownBox& box : common::shownBoxes())
            ADD_FAILURE() << "another box: " << box.text.toStdString();
        // What is stored is the value from before or a value the field takes whole.
        const QString now = stored(u8("罐明细"), b, u8(t.field));
        EXPECT_TRUE(now == before || u8(t.typed).startsWith(now)) << now.toStdString();
        EXPECT_LE(text::gbkLength(now), 10) << now.toStdString();
    }
}

// An impossible time typed after the unit box of a level: the time box puts
// back the stored time, and the record keeps it.
TEST_F(PutBack, AnImpossibleTimeAfterAUnitBoxLeavesTheStoredTime)
{
    const QString a = batch + u8("-0001");
    tablewindow::Form12* w = oneGaugeShown(a);
    ASSERT_TRUE(w);
    const QString before = rawTime(a);
    QLineEdit* time = cellOf(u8("时间"));
    QLineEdit* level = cellOf(u8("液位_m"));
    ASSERT_TRUE(time && level);
    QStringList seen;
    withRealBoxes(
        [&] {
            typeInto(level, u8("98"));   // above the tank's height
            QTest::keyClick(level, Qt::Key_Return);
            QApplication::processEvents();
            typeInto(time, u8("2024-2-30 8:00"));
            QTest::keyClick(time, Qt::Key_Return);
            QApplication::processEvents();
        },
        [&](QWidget* box) {
            seen << static_cast<QMessageBox*>(box)->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
    EXPECT_EQ(seen.filter(u8("液位的单位应为")).size(), 1) << seen.join(u8("\n--\n")).toStdString();
    EXPECT_EQ(seen.filter(u8("注意时间格式")).size(), 1) << seen.join(u8("\n--\n")).toStdString();
    EXPECT_TRUE(time->text().startsWith(u8("2024-6-3 13:15"))) << time->text().toStdString();
    // The record is written by the next leave: the time stays as stored.
    clickCell(w, rowOf(w, a), u8("罐号"));
    EXPECT_EQ(rawTime(a), before);
    EXPECT_EQ(stored(u8("罐明细"), a, u8("液位_m")), u8("98"));
}

// A level typed for a tank that has no filed table (none named, or a name not
// on file): the tip says that the tank is not filed, no box blames the unit,
// and the keys typed on into the next cell reach it.
TEST_F(PutBack, ALevelOfAnUnfiledTankIsNotBlamedOnItsUnit)
{
    startAt({1024, 768});
    const QString a = batch + u8("-0001");
    tablewindow::Form12* w = tankDocument({{a, u8("首次"), u8("2024-6-1 9:00:00"), u8("25.3")}});
    ASSERT_TRUE(w);
    const struct {
        const char* tank;
        const char* note;
    } cases[] = {{"", "未填罐号"}, {"99#罐", "罐号“99#罐”没有备案的容积表"}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.tank);
        setRaw(a, u8("罐号"), u8(t.tank));
        ASSERT_EQ(w->requeryTable(), 0);
        clickCell(w, rowOf(w, a), u8("液位_m"));
        QLineEdit* level = cellOf(u8("液位_m"));
        ASSERT_TRUE(level);
        common::scriptAnswers({});
        typeInto(level, u8("9.8"));
        const winui::BalloonTip* tip = form().balloonTips[0];
        ASSERT_TRUE(tip);
        EXPECT_TRUE(tip->TipText.contains(u8(t.note))) << tip->TipText.toStdString();
        QTest::keyClick(level, Qt::Key_Return);
        QApplication::processEvents();
        QString next;
        for (const QString& field : app->listing.itemFields)
            if (!field.isEmpty() && cellOf(field) == QApplication::focusWidget())
                next = field;
        ASSERT_FALSE(next.isEmpty()) << "Enter left no entry cell with the focus";
        QTest::keyClicks(QApplication::focusWidget(), u8("1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        for (const common::ShownBox& box : common::shownBoxes())
            ADD_FAILURE() << "a box: " << box.text.toStdString();
        EXPECT_EQ(stored(u8("罐明细"), a, u8("液位_m")), u8("9.8"));
        EXPECT_EQ(stored(u8("罐明细"), a, next), u8("1")) << next.toStdString();
    }
}

// 还原 with the focus in an entry cell: the cell shows the saved value the
// record got back, not the text typed since.
TEST_F(PutBack, RestoreShowsTheSavedValueInTheEntryCell)
{
    startAt({1024, 768});
    const QString a = batch + u8("-0001");
    ASSERT_TRUE(tankDocument({{a, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")}}));
    setRaw(a, u8("备注"), u8("r94181"));
    tablewindow::Form12* w = open(saveAsAndClose(u8("还原.rcdf")));
    ASSERT_TRUE(w);
    pick({"qUery_查看", "qUery_汇总表"});
    clickCell(w, rowOf(w, batch), u8("船名"));
    pick({"qUery_查看", "qUery_明细表", "qUery_汇总明细(1)"});
    clickCell(w, rowOf(w, a), u8("液位_m"));
    QLineEdit* remark = cellOf(u8("备注"));
    ASSERT_TRUE(remark);
    typeInto(remark, u8("P0"));
    QTest::keyClick(remark, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(stored(u8("罐明细"), a, u8("备注")), u8("P0"));
    QTest::mouseClick(remark, Qt::LeftButton, {}, remark->rect().center());
    QApplication::processEvents();
    ASSERT_TRUE(remark->hasFocus());
    common::scriptAnswers({});
    QTest::keyClick(remark, Qt::Key_B, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    EXPECT_EQ(remark->text(), u8("r94181"));
    EXPECT_EQ(w->recordset()->text(u8("备注")), u8("r94181"));
    // Leaving the cell writes what it shows.
    clickCell(w, rowOf(w, a), u8("液位_m"));
    EXPECT_EQ(stored(u8("罐明细"), a, u8("备注")), u8("r94181"));
}

// Ctrl+D in an entry cell is the menu's 向下填充 (the row above's text, which
// Esc takes back), never the text box's own deleting key; no key of that
// kind (Ctrl+D, Ctrl+K, Ctrl+U) blanks the cell.
TEST_F(PutBack, CtrlDInAnEntryCellFillsDownAndEscTakesItBack)
{
    startAt({1024, 768});
    const QString a = batch + u8("-0001"), b = batch + u8("-0002");
    tablewindow::Form12* w = tankDocument({{a, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")},
                                           {b, u8("末次"), u8("2024-6-1 8:00:00"), u8("25.1")}});
    ASSERT_TRUE(w);
    setRaw(a, u8("备注"), u8("xyz"));
    setRaw(b, u8("备注"), u8("abc"));
    ASSERT_EQ(w->requeryTable(), 0);
    ASSERT_EQ(rowOf(w, b), rowOf(w, a) + 1);
    clickCell(w, rowOf(w, b), u8("液位_m"));
    QLineEdit* remark = cellOf(u8("备注"));
    ASSERT_TRUE(remark);
    QApplication::setActiveWindow(&form());
    QTest::mouseClick(remark, Qt::LeftButton, {}, remark->rect().center());
    QApplication::processEvents();
    ASSERT_TRUE(remark->hasFocus());
    common::scriptAnswers({});
    for (const Qt::Key key : {Qt::Key_K, Qt::Key_U}) {
        remark->selectAll();
        QTest::keyClick(remark, key, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(remark->text(), u8("abc")) << key;
        // Ctrl+K switches the Enter fill; put it back.
        if (key == Qt::Key_K)
            QTest::keyClick(remark, key, Qt::ControlModifier);
    }
    remark->selectAll();
    QTest::keyClick(remark, Qt::Key_D, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(remark->text(), u8("xyz"));
    EXPECT_EQ(w->recordset()->text(u8("备注")), u8("xyz"));
    QTest::keyClick(remark, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(remark->text(), u8("abc"));
    clickCell(w, rowOf(w, a), u8("液位_m"));
    EXPECT_EQ(stored(u8("罐明细"), b, u8("备注")), u8("abc"));
    EXPECT_EQ(stored(u8("罐明细"), a, u8("备注")), u8("xyz"));
}

// The clerk types on while the unit box of a level is up: the box takes no
// character, and they reach the next cell once it is closed.
TEST_F(PutBack, KeysTypedWhileTheUnitBoxIsUpReachTheNextCell)
{
    const QString a = batch + u8("-0001");
    tablewindow::Form12* w = oneGaugeShown(a);
    ASSERT_TRUE(w);
    QLineEdit* level = cellOf(u8("液位_m"));
    ASSERT_TRUE(level);
    QStringList seen;
    QString next;
    withRealBoxes(
        [&] {
            typeInto(level, u8("98"));   // above the tank's height
            QTest::keyClick(level, Qt::Key_Return);
            QApplication::processEvents();
        },
        [&](QWidget* box) {
            seen << static_cast<QMessageBox*>(box)->text();
            QTest::keyClicks(box, u8("12"));
            EXPECT_TRUE(box->isVisible());
            QTest::keyClick(box, Qt::Key_Escape);
        });
    EXPECT_EQ(seen.filter(u8("液位的单位应为")).size(), 1) << seen.join(u8("\n--\n")).toStdString();
    for (const QString& field : app->listing.itemFields)
        if (!field.isEmpty() && cellOf(field) == form().focusWidget())
            next = field;
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(cellOf(next)->text(), u8("12")) << next.toStdString();
}
