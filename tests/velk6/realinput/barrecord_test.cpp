// Every value typed into the entry bar reaches the record the bar shows and
// no other, through velk6 as its main puts it together and driven by clicks
// and keys on its own widgets: the bar free or locked to a record while the
// grid's cursor stands on another, the typing ended by Enter, Tab, Esc, a
// click elsewhere, a record move, a record selector, F5 or a table switch,
// each sequence checked against every row of the working copy. A record
// another program deleted while it was edited is told once, and the next
// click goes where it points.
#include "tests/velk6/app/deskfixture.h"
#include "tests/velk6/realinput/entrycell.h"
#include "tests/platform/db/dbwriterprocess.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/text/vbdate.h"
#include "velk6/program/docslot.h"
#include "velk6/program/optionstore.h"
#include "velk6/program/shellstate.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/recordmodel.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QTest>

using namespace desktest;

namespace {

using Rows = QMap<QString, QStringList>;   // key -> the row's values as text

// A time as one form ("yyyy-MM-dd hh:mm:ss"); any other text as it is.
QString timeOf(const QString& text)
{
    const auto t = text::parseDate(text);
    return t ? t->toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : text;
}

// How the typing in the cell ends.
enum class End { Enter, Tab, Esc, GridClick, CtrlHome, CtrlEnd, CtrlPgDn, Selector, F5, TableSwitch, Companion };

const char* endName(End e)
{
    static const char* const names[] = {"Enter", "Tab", "Esc", "a grid click", "Ctrl+Home", "Ctrl+End",
                                        "Ctrl+PgDn", "a record selector", "F5", "Alt+PgDn",
                                        "a companion started and back"};
    return names[int(e)];
}

class BarRecord : public Desk {
protected:
    QString key(int n) const { return batch + QStringLiteral("-000%1").arg(n); }

    // velk6 at 1024x768 on five gauges of one batch, -0001 to -0005 an hour
    // apart from 08:15.
    tablewindow::Form12* fiveGauges()
    {
        startAt({1024, 768});
        QList<QStringList> rows;
        for (int n = 1; n <= 5; ++n)
            rows << QStringList{key(n), u8("首次"), QStringLiteral("2008-6-3 %1:15:00").arg(7 + n),
                                QString::number(20 + n)};
        return tankDocument(rows);
    }
    // Every row of 罐明细 as the working copy holds it.
    Rows rows() const
    {
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(1).workPath, db::Connection::Mode::ReadOnly));
        db::Recordset rs;
        EXPECT_TRUE(rs.open(conn, u8("select * from 罐明细"), {}, db::CursorType::Static, db::LockType::ReadOnly));
        Rows out;
        for (; rs.isOpen() && !rs.eof(); (void)rs.moveNext()) {
            QStringList values;
            for (int c = 0; c < rs.fieldCount(); ++c)
                values << (rs.fieldNames()[c].contains(u8("时间")) ? timeOf(rs.text(c)) : rs.text(c));
            out.insert(rs.text(0), values);
        }
        return out;
    }
    int columnOf(const QString& field) const
    {
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(1).workPath, db::Connection::Mode::ReadOnly));
        db::Recordset rs;
        EXPECT_TRUE(rs.open(conn, u8("select * from 罐明细"), {}, db::CursorType::Static, db::LockType::ReadOnly));
        return int(rs.fieldNames().indexOf(field));
    }
    int oilColumnOf() const { return columnOf(u8("油温_℃")); }
    void toggleLock()
    {
        common::scriptAnswers({});
        pick({"View_视图", "View_清单项目设置", "View_锁定清单"});
    }
    QLineEdit* cellOf(const QString& field) { return realinput::entryCellOf(*app, field); }
    // A click into the cell, its text selected by Ctrl+A and typed over.
    void typeOver(QLineEdit* cell, const QString& text)
    {
        clickInto(cell);
        ASSERT_TRUE(cell->hasFocus()) << cell->objectName().toStdString();
        QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(cell, Qt::Key_Delete);
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(cell, c.toLatin1());
            } else {   // through the input method, one character a key
                QTest::sendKeyEvent(QTest::Press, cell, Qt::Key_unknown, QString(c), {});
                QTest::sendKeyEvent(QTest::Release, cell, Qt::Key_unknown, QString(c), {});
            }
        }
        QApplication::processEvents();
    }
    void end(tablewindow::Form12* w, End e)
    {
        switch (e) {
        case End::Enter: press(Qt::Key_Return); break;
        case End::Tab: press(Qt::Key_Tab); break;
        case End::Esc: press(Qt::Key_Escape); break;
        case End::GridClick: clickCell(w, rowOf(w, key(3)), u8("液位_m")); break;
        case End::CtrlHome: press(Qt::Key_Home, Qt::ControlModifier); break;
        case End::CtrlEnd: press(Qt::Key_End, Qt::ControlModifier); break;
        case End::CtrlPgDn: press(Qt::Key_PageDown, Qt::ControlModifier); break;
        case End::Selector: clickRowHeader(w, rowOf(w, key(2))); break;
        case End::F5: press(Qt::Key_F5); break;
        case End::TableSwitch:
            press(Qt::Key_PageDown, Qt::AltModifier);
            press(Qt::Key_PageUp, Qt::AltModifier);
            break;
        case End::Companion: {
            // docwarden from 文件 > 文档管理员, its reply signing nobody in.
            QJsonObject reply;
            reply[QStringLiteral("mode")] = QStringLiteral("reply");
            reply[QStringLiteral("reply")] =
                QStringLiteral("\x08" "2 ") + app->options.text(velk6::textAdministrators);
            writeFile(QStringLiteral("docwarden.reply"), QJsonDocument(reply).toJson());
            pick({"File_文件", "File_管理员"});
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return app->state.toolTasks[velk6::toolDocwarden] == 0 && form().isEnabled(); }, 20000))
                << "docwarden's reply was not taken";
            QApplication::processEvents();
            break;
        }
        }
    }
};

// A time or a temperature typed for -0005, shown in the bar (free: its
// record selector clicked; locked: the bar locked on it and -0001's selector
// clicked), reaches -0005 alone, whatever ends the typing; Esc changes
// nothing. With 录入栏自动修改相同时间 on, a time another record holds moves
// on by a second, one that only -0005 holds by now does not.
TEST_F(BarRecord, TypedValuesReachTheRecordTheBarShowsAlone)
{
    tablewindow::Form12* w = fiveGauges();
    ASSERT_TRUE(w);
    const int timeColumn = columnOf(u8("时间")), oilColumn = columnOf(u8("油温_℃"));
    ASSERT_GT(timeColumn, 0);
    ASSERT_GT(oilColumn, 0);
    const Rows before = rows();
    ASSERT_EQ(before.size(), 5);

    const struct {
        bool locked;
        bool uniqueTimes;   // option 32
        const char* field;
        const char* typed;
        End end;
        const char* stored;   // -0005's value after it; nullptr: unchanged
    } cases[] = {
        {true, false, "时间", "2008-6-3 12:30", End::GridClick, "2008-6-3 12:30:00"},
        {true, false, "时间", "2008-6-3 12:30", End::Enter, "2008-6-3 12:30:00"},
        {true, true, "时间", "2008-6-3 12:30", End::GridClick, "2008-6-3 12:30:00"},
        {true, true, "时间", "2008-6-3 12:30", End::Enter, "2008-6-3 12:30:00"},
        {true, true, "时间", "2008-6-3 10:15", End::Enter, "2008-6-3 10:15:01"},
        {true, true, "时间", "2008-6-3 12:30", End::Tab, "2008-6-3 12:30:00"},
        {true, false, "时间", "2008-6-3 12:30", End::Esc, nullptr},
        {true, true, "时间", "2008-6-3 12:30", End::CtrlHome, "2008-6-3 12:30:00"},
        {true, true, "时间", "2008-6-3 12:30", End::CtrlEnd, "2008-6-3 12:30:00"},
        {true, true, "时间", "2008-6-3 12:30", End::CtrlPgDn, "2008-6-3 12:30:00"},
        {true, true, "时间", "2008-6-3 12:30", End::Selector, "2008-6-3 12:30:00"},
        {true, true, "时间", "2008-6-3 12:30", End::F5, "2008-6-3 12:30:00"},
        {true, true, "时间", "2008-6-3 12:30", End::TableSwitch, "2008-6-3 12:30:00"},
        {true, true, "时间", "2008-6-3 12:30", End::Companion, "2008-6-3 12:30:00"},
        {true, true, "时间", "", End::Enter, ""},
        {true, true, "油温_℃", "31.5", End::GridClick, "31.5"},
        {true, true, "油温_℃", "31.5", End::Enter, "31.5"},
        {true, true, "油温_℃", "31.5", End::Esc, nullptr},
        {true, true, "油温_℃", "", End::Selector, ""},
        {false, false, "时间", "2008-6-3 12:30", End::GridClick, "2008-6-3 12:30:00"},
        {false, true, "时间", "2008-6-3 12:30", End::Enter, "2008-6-3 12:30:00"},
        {false, true, "时间", "2008-6-3 10:15", End::Enter, "2008-6-3 10:15:01"},
        {false, true, "时间", "2008-6-3 12:30", End::Tab, "2008-6-3 12:30:00"},
        {false, true, "时间", "2008-6-3 12:30", End::Esc, nullptr},
        {false, true, "时间", "2008-6-3 12:30", End::Selector, "2008-6-3 12:30:00"},
        {false, true, "油温_℃", "31.5", End::CtrlHome, "31.5"},
        {false, true, "油温_℃", "31.5", End::CtrlPgDn, "31.5"},
        {false, true, "油温_℃", "31.5", End::TableSwitch, "31.5"},
        {false, true, "油温_℃", "31.5", End::F5, "31.5"},
        {false, true, "时间", "2008-6-3 12:30", End::Companion, "2008-6-3 12:30:00"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.locked ? "locked, " : "free, ") + (t.uniqueTimes ? "option 32 on, " : "")
                     + t.field + " typed " + t.typed + ", ended by " + endName(t.end));
        // The rows as they were, shown afresh.
        {
            db::Connection conn;
            ASSERT_TRUE(conn.open(slot(1).workPath));
            for (int n = 1; n <= 5; ++n)
                ASSERT_TRUE(conn.execute(u8("update 罐明细 set 时间 = ?, 油温_℃ = ? where 明细号 = ?"),
                                         {before[key(n)][timeColumn], before[key(n)][oilColumn], key(n)}));
        }
        ASSERT_EQ(w->requeryTable(), 0);
        ASSERT_EQ(rows(), before);
        app->options.optionFlags[32] = t.uniqueTimes;
        common::scriptAnswers({});

        clickRowHeader(w, rowOf(w, key(5)));
        if (t.locked) {
            toggleLock();
            clickRowHeader(w, rowOf(w, key(1)));
            ASSERT_EQ(w->currentKey().value_or(QString()), key(1));
        }
        QLineEdit* cell = cellOf(u8(t.field));
        ASSERT_TRUE(cell);
        const bool time = t.field == std::string("时间");
        const int column = time ? timeColumn : oilColumn;
        ASSERT_EQ(time ? timeOf(cell->text()) : cell->text(), before[key(5)][column]);
        typeOver(cell, u8(t.typed));
        end(w, t.end);
        // Whatever still has the focus in the bar is left.
        clickCell(w, rowOf(w, key(4)), u8("液位_m"));
        if (t.locked)
            toggleLock();

        Rows expected = before;
        if (t.stored)
            expected[key(5)][column] = time ? timeOf(u8(t.stored)) : u8(t.stored);
        const Rows now = rows();
        for (int n = 1; n <= 5; ++n) {
            if (n == 5 && t.end == End::F5 && !t.locked) {   // computed: the typed value and more
                EXPECT_EQ(now[key(5)][column], expected[key(5)][column]);
                continue;
            }
            EXPECT_EQ(now[key(n)], expected[key(n)]) << key(n).toStdString();
        }
        for (const common::ShownBox& box : common::shownBoxes())
            EXPECT_FALSE(box.text.contains(u8("注意时间格式"))) << box.text.toStdString();
    }
}

// What Enter brings after a typed value, for the record the locked bar
// shows while the grid stands on another: the product of the tank typed
// into 罐号, and the fill of the empty cell Enter reaches (录入栏回车填空)
// from the latest earlier record of the same tank.
TEST_F(BarRecord, TheProductAndTheEnterFillGoToTheLockedRecord)
{
    tablewindow::Form12* w = fiveGauges();
    ASSERT_TRUE(w);
    app->options.optionFlags[33] = true;
    // The cell Enter reaches from the temperature's.
    QLineEdit* oil = cellOf(u8("油温_℃"));
    ASSERT_TRUE(oil);
    clickInto(oil);
    press(Qt::Key_Return);
    const QString reached = app->listing.itemFields.value(
        QApplication::focusWidget()->objectName().mid(6).chopped(1).toInt());
    ASSERT_FALSE(reached.isEmpty());
    ASSERT_NE(reached, u8("油温_℃"));
    const int reachedColumn = columnOf(reached), productColumn = columnOf(u8("品名"));

    for (const char* field : {"罐号", "油温_℃"}) {
        SCOPED_TRACE(field);
        const bool product = field == std::string("罐号");
        {
            db::Connection conn;
            ASSERT_TRUE(conn.open(slot(1).workPath));
            const QString emptied = product ? u8("品名") : reached;
            for (int n : {1, 5})
                ASSERT_TRUE(conn.execute(QStringLiteral("update 罐明细 set [%1] = '' where 明细号 = ?").arg(emptied),
                                         {key(n)}));
            // The latest earlier record of the tank has a value to fill from.
            ASSERT_TRUE(conn.execute(QStringLiteral("update 罐明细 set [%1] = '18' where 明细号 = ?").arg(reached),
                                     {key(4)}));
        }
        ASSERT_EQ(w->requeryTable(), 0);
        const Rows before = rows();
        common::scriptAnswers({});
        clickRowHeader(w, rowOf(w, key(5)));
        toggleLock();
        clickRowHeader(w, rowOf(w, key(1)));
        QLineEdit* cell = cellOf(u8(field));
        ASSERT_TRUE(cell);
        typeOver(cell, product ? u8("1#罐") : u8("31.5"));
        press(Qt::Key_Return);
        clickCell(w, rowOf(w, key(4)), u8("液位_m"));
        toggleLock();

        Rows expected = before;
        if (product) {
            // The demo tank 1#罐 is filed for 柴油, without insulation.
            expected[key(5)][columnOf(u8("罐号"))] = u8("1#罐");
            expected[key(5)][productColumn] = u8("柴油");
            expected[key(5)][columnOf(u8("保温"))] = u8("无");
        } else {
            expected[key(5)][oilColumnOf()] = u8("31.5");
            expected[key(5)][reachedColumn] = u8("18");
        }
        EXPECT_EQ(rows(), expected);
    }
}

// An edit of a record another program deleted: one box at its leave; the
// next click on another row goes there, and the bar shows that row.
TEST_F(BarRecord, LeavingARecordAnotherProgramDeletedTellsOnceAndTheNextClickGoesWhereItPoints)
{
    tablewindow::Form12* w = fiveGauges();
    ASSERT_TRUE(w);
    for (const char* field : {"油温_℃", "时间"}) {
        SCOPED_TRACE(field);
        const int n = field == std::string("时间") ? 3 : 2;
        const qint64 row = rowOf(w, key(n));
        clickCell(w, row, u8("液位_m"));
        QLineEdit* cell = cellOf(u8(field));
        QLineEdit* time = cellOf(u8("时间"));
        ASSERT_TRUE(cell && time);
        typeOver(cell, field == std::string("时间") ? u8("2008-6-3 12:30") : u8("31.5"));
        {
            DbWriterProcess other({slot(1).workPath});
            ASSERT_TRUE(other.started());
            ASSERT_TRUE(other.run("delete from 罐明细 where 明细号 = '" + key(n).toUtf8() + "'"));
        }
        common::scriptAnswers({});
        // Leaving for the time cell (or from it for the temperature's).
        clickInto(field == std::string("时间") ? cellOf(u8("油温_℃")) : time);
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_TRUE(common::shownBoxes().first().text.contains(u8("该记录已被其他程序删除")));
        // The periodic look at the file shows the record as deleted.
        QTRY_COMPARE_WITH_TIMEOUT(w->DataGrid1->model()->index(int(row - 1), 1)
                                      .data(tablewindow::kGoneRole).toBool(),
                                  true, shelltest::kWaitMs);

        common::scriptAnswers({});
        const qint64 target = rowOf(w, key(5));
        clickCell(w, target, u8("液位_m"));
        EXPECT_EQ(w->DataGrid1->bookmark(), target);
        EXPECT_EQ(w->currentKey().value_or(QString()), key(5));
        EXPECT_EQ(timeOf(time->text()), u8("2008-06-03 12:15:00"));
        EXPECT_NE(slot(1).statusText, u8("..."));   // no edit stays pending
        for (const common::ShownBox& box : common::shownBoxes())
            ADD_FAILURE() << box.text.toStdString();
        const Rows now = rows();
        EXPECT_FALSE(now.contains(key(n)));
        EXPECT_EQ(now.size(), n == 2 ? 4 : 3);
    }
}

} // namespace
