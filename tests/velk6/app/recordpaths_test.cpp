// Record work through velk6's own windows, as a new user does it: an empty
// measurement computed with F5, a record copied onto a new one, long runs
// stopped with Esc held down, text pasted from another program, the status
// bar under a long message, and 还原 on a document never saved.
#include "tests/velk6/app/deskfixture.h"

#include "common/msgbox.h"
#include "common/optionsfile.h"
#include "platform/db/connection.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace desktest;

namespace {

class RecordPaths : public Desk {
protected:
    QStringList detailKeys(tablewindow::Form12* w) const
    {
        QStringList keys = shownKeys(w);
        keys.sort();
        return keys;
    }
    QStringList columnsOf(const QString& table) const
    {
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(1).workPath, db::Connection::Mode::ReadOnly));
        db::Recordset rs(conn);
        EXPECT_TRUE(rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" where 1 = 0"), {},
                            db::CursorType::Static, db::LockType::ReadOnly));
        return rs.fieldNames();
    }
};

} // namespace

// An oil temperature nobody typed is computed at 0 ℃, as the loading reads
// it, but stays empty in the record: the ★ line that names it is in the
// status bar and in the box that ends the computation, and the second F5
// says it again.
TEST_F(RecordPaths, AnEmptyMeasurementStaysEmptyAndIsNamedAtEveryF5)
{
    startAt({1024, 768});
    const QString first = batch + u8("-0001"), last = batch + u8("-0002");
    tablewindow::Form12* w = tankDocument({{first, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")},
                                           {last, u8("末次"), u8("2024-6-1 8:00:00"), u8("")}});
    ASSERT_TRUE(w);
    // A measured one is written as entered, and nothing is named.
    clickCell(w, rowOf(w, first), u8("液位_m"));
    common::scriptAnswers({});
    pick({"Run_计算运行", "Run_自动计算"});
    EXPECT_EQ(stored(u8("罐明细"), first, u8("油温_℃")), u8("25.3"));
    EXPECT_FALSE(stored(u8("罐明细"), first, u8("环境温度_℃")).isEmpty());
    EXPECT_FALSE(form().panelText(4).contains(u8("★"))) << form().panelText(4).toStdString();
    // The shipped 常用 scheme sums up at once: the 末次 record asks. (The
    // first click after a computation does not move the record yet.)
    clickCell(w, rowOf(w, last), u8("罐号"));
    clickCell(w, rowOf(w, last), u8("液位_m"));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        common::scriptAnswers({common::ScriptedAnswer{2, std::nullopt}});
        pick({"Run_计算运行", "Run_自动计算"});
        EXPECT_EQ(stored(u8("罐明细"), last, u8("油温_℃")), QString());
        EXPECT_EQ(stored(u8("罐明细"), last, u8("环境温度_℃")), QString());
        EXPECT_FALSE(stored(u8("罐明细"), last, u8("标准体积_m3")).isEmpty()) << boxes().join(u'\n').toStdString();
        const QString line = u8("★油温_℃未输入，已按0计算");
        EXPECT_TRUE(form().panelText(4).startsWith(line)) << form().panelText(4).toStdString();
        const QStringList asked = boxes().filter(u8("汇总吗？"));
        ASSERT_EQ(asked.size(), 1) << boxes().join(u'\n').toStdString();
        EXPECT_TRUE(asked[0].contains(line)) << asked[0].toStdString();
    }
}

// With the immediate summary on and the flow meters' totals chosen (digit 1
// of every scheme = 3), the 末次 record of a tank batch asks to sum up; 汇总 fails,
// since the batch's flow-meter columns are empty, and its box says so. The
// end of the computation then says the summary was not updated, the totals
// stay as they were, and the batch counts as computed but not summed: the summary
// table reminds of it.
TEST_F(RecordPaths, AFailedImmediateSummaryIsNotToldAsDone)
{
    std::optional<QStringList> items = common::readOptionsFile(programFile(u8("Options.dat")));
    ASSERT_TRUE(items && items->size() > 189 + 32);
    (*items)[189 + 32].replace(0, 4, u8("3333"));   // digit 1 of each scheme
    ASSERT_TRUE(common::writeOptionsFile(programFile(u8("Options.dat")), *items));
    startAt({1024, 768});
    const QString first = batch + u8("-0001"), last = batch + u8("-0002");
    tablewindow::Form12* w = tankDocument({{first, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")},
                                           {last, u8("末次"), u8("2024-6-1 8:00:00"), u8("24.1")}});
    ASSERT_TRUE(w);
    clickCell(w, rowOf(w, last), u8("罐号"));
    clickCell(w, rowOf(w, last), u8("液位_m"));
    common::scriptAnswers({common::ScriptedAnswer{1, std::nullopt}});
    pick({"Run_计算运行", "Run_自动计算"});
    const QString all = boxes().join(u'\n');
    ASSERT_EQ(boxes().filter(u8("汇总吗？")).size(), 1) << all.toStdString();
    EXPECT_EQ(boxes().filter(batch + u8("明细记录不全")).size(), 1) << all.toStdString();
    const QString end = form().panelText(4);
    EXPECT_TRUE(end.endsWith(u8("记录计算完毕，汇总未更新。"))) << end.toStdString();
    EXPECT_FALSE(stored(u8("罐明细"), last, u8("收付净量_t")).isEmpty()) << all.toStdString();
    EXPECT_EQ(stored(u8("汇总"), batch, u8("合计净量_t")), u8("12.5"));   // as the batch was made

    common::scriptAnswers({});
    pick({"qUery_查看", "qUery_汇总表"});
    EXPECT_EQ(boxes().filter(u8("提醒：计算后未汇总")).size(), 1) << boxes().join(u'\n').toStdString();
}

// A computation started from an entry cell and summed up at once, then the
// summary table: the batch's times are drawn as plain values. A struck-through
// caption marks an item whose value is Null; the value itself is never drawn
// struck through, whatever the captions were marked before the table changed.
TEST_F(RecordPaths, EntryValuesAreNeverDrawnStruckThroughAfterAnImmediateSummary)
{
    startAt({1024, 768});
    const QString first = batch + u8("-0001"), last = batch + u8("-0002");
    tablewindow::Form12* w = tankDocument({{first, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")},
                                           {last, u8("末次"), u8("2024-6-1 8:00:00"), u8("24.1")}});
    ASSERT_TRUE(w);
    clickCell(w, rowOf(w, last), u8("罐号"));
    clickCell(w, rowOf(w, last), u8("液位_m"));
    auto item = [&](const char* caption) -> int {
        for (int i = 1; i < 64; ++i) {
            auto* label = form().findChild<QLabel*>(QStringLiteral("Label1(%1)").arg(i));
            if (label && label->isVisible() && label->text().trimmed() == u8(caption))
                return i;
        }
        return 0;
    };
    auto cell = [&](int i) { return form().findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(i)); };
    const int level = item("液位_m");
    ASSERT_GT(level, 0);
    clickInto(cell(level));
    ASSERT_EQ(QApplication::focusWidget(), cell(level));

    common::scriptAnswers({common::ScriptedAnswer{1, std::nullopt}});   // 汇总
    pick({"Run_计算运行", "Run_自动计算"});
    ASSERT_EQ(boxes().filter(u8("汇总吗？")).size(), 1) << boxes().join(u'\n').toStdString();
    common::scriptAnswers({});
    pick({"qUery_查看", "qUery_汇总表"});

    for (const char* caption : {"开始时间", "结束时间", "船名"}) {
        SCOPED_TRACE(caption);
        const int i = item(caption);
        ASSERT_GT(i, 0) << "the summary's bar has no such item";
        ASSERT_FALSE(cell(i)->text().isEmpty());
        EXPECT_FALSE(cell(i)->font().strikeOut()) << cell(i)->text().toStdString();
        EXPECT_FALSE(form().findChild<QLabel*>(QStringLiteral("Label1(%1)").arg(i))->font().strikeOut());
    }
}

// Copy a whole row, add a record, select it, paste: the new record holds
// every field of the copied one but its key, and the menus are back.
TEST_F(RecordPaths, ARecordCopiedOntoANewOneHoldsEveryFieldButTheKey)
{
    startAt({1024, 768});
    const QString source = batch + u8("-0001");
    tablewindow::Form12* w = tankDocument({{source, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")}});
    ASSERT_TRUE(w);
    clickRowHeader(w, rowOf(w, source));
    pick({"Edit_编辑", "Edit_复制"});
    ASSERT_FALSE(QGuiApplication::clipboard()->text().isEmpty()) << boxes().join(u'\n').toStdString();

    const QStringList before = detailKeys(w);
    pick({"Edit_编辑", "Edit_新建记录"});
    QStringList after = detailKeys(w);
    for (const QString& k : before)
        after.removeOne(k);
    ASSERT_EQ(after.size(), 1) << boxes().join(u'\n').toStdString();
    const QString added = after[0];
    clickRowHeader(w, rowOf(w, added));
    ASSERT_TRUE(enabledInMenu({"Edit_编辑", "Edit_粘贴"}));
    pick({"Edit_编辑", "Edit_粘贴"});

    for (const QString& column : columnsOf(u8("罐明细"))) {
        if (column == u8("明细号"))
            continue;
        EXPECT_EQ(stored(u8("罐明细"), added, column), stored(u8("罐明细"), source, column)) << column.toStdString();
    }
    EXPECT_EQ(stored(u8("罐明细"), added, u8("明细号")), added);
    for (const char* menu : {"Edit_编辑", "Run_计算运行", "qUery_查看", "View_视图", "Tool_工具"})
        EXPECT_TRUE(form().action(u8(menu))->isEnabled()) << menu;
}

// Lines from another program end in CR LF: the values carry no CR.
TEST_F(RecordPaths, PastedTextFromAnotherProgramKeepsNoCarriageReturn)
{
    startAt({1024, 768});
    const QString a = batch + u8("-0001"), b = batch + u8("-0002");
    tablewindow::Form12* w = tankDocument({{a, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")},
                                           {b, u8("末次"), u8("2024-6-1 8:00:00"), u8("25.3")}});
    ASSERT_TRUE(w);
    QGuiApplication::clipboard()->setText(u8("8.1\t0.01\r\n8.2\t0.02\r\n"));
    clickCell(w, rowOf(w, a), u8("液位_m"));
    common::scriptAnswers({common::ScriptedAnswer{1, std::nullopt}});
    pick({"Edit_编辑", "Edit_粘贴"});
    EXPECT_EQ(stored(u8("罐明细"), a, u8("液位_m")), u8("8.1"));
    EXPECT_EQ(stored(u8("罐明细"), a, u8("明水高_m")), u8("0.01"));
    EXPECT_EQ(stored(u8("罐明细"), b, u8("明水高_m")), u8("0.02"));

    // One value, as a spreadsheet puts a single cell.
    QGuiApplication::clipboard()->setText(u8("8.3\r\n"));
    clickCell(w, rowOf(w, b), u8("液位_m"));
    pick({"Edit_编辑", "Edit_粘贴"});
    EXPECT_EQ(stored(u8("罐明细"), b, u8("液位_m")), u8("8.3"));
}

namespace {

// A long run stopped with Esc held down: the key goes down once the run says
// "按 ESC", and keeps repeating while the box is up.
struct EscCase {
    const char* name;
    bool summaryTable;
    std::initializer_list<const char*> path;
    const char* box;
};

} // namespace

TEST_F(RecordPaths, EscHeldStopsTheRunAndItsBoxStaysUp)
{
    const EscCase cases[] = {
        {"cut", false, {"Edit_编辑", "Edit_剪切"}, "剪切被终止。"},
        {"batch copy", true, {"Edit_编辑", "Edit_记录导出"}, "批复制运行到第0条记录时被终止。"},
        {"serial numbers", false, {"Edit_编辑", "Edit_记录标记", "Edit_标记(1)", "Edit_标记_序号(0)"}, "您中断了对序号的编辑"},
    };
    startAt({1024, 768});
    const QString key = batch + u8("-0001");
    tablewindow::Form12* w = tankDocument({{key, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")}});
    ASSERT_TRUE(w);
    for (const EscCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.summaryTable) {
            pick({"qUery_查看", "qUery_汇总表"});
            clickRowHeader(w, rowOf(w, batch));
        } else {
            pick({"qUery_查看", "qUery_明细表", "qUery_汇总明细(1)"});
            clickCell(w, rowOf(w, key), u8("罐号"));
            clickCell(w, rowOf(w, key), u8("备注"));
        }
        bool pressed = false;
        QTimer esc;
        esc.setInterval(0);
        QObject::connect(&esc, &QTimer::timeout, [&] {
            if (pressed || !form().panelText(4).contains(u8("按 ESC")))
                return;
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &form(), &down);
            pressed = true;
        });
        QStringList seen;
        esc.start();
        withRealBoxes([&] { pick(c.path); }, [&](QWidget* box) {
            auto* m = static_cast<QMessageBox*>(box);
            // The key repeats into the box.
            for (int i = 0; i < 3; ++i) {
                QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : box, &repeat);
                QApplication::processEvents();
            }
            seen << m->text() + (m->isVisible() ? QString() : u8("<closed by the held key>"));
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &up);
            if (m->isVisible() && !m->buttons().isEmpty())
                QTest::mouseClick(m->buttons().first(), Qt::LeftButton);
        });
        esc.stop();
        ASSERT_TRUE(pressed);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_TRUE(seen[0].startsWith(u8(c.box))) << seen.join(u'\n').toStdString();
        EXPECT_FALSE(seen[0].contains(u8("<closed by the held key>"))) << seen.join(u'\n').toStdString();
    }
}

// A long message leaves the main window as wide as the screen: the panel
// shows its beginning, and the tip and the clipboard the whole of it.
TEST_F(RecordPaths, ALongStatusMessageIsCutToItsPanel)
{
    for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024)}) {
        startAt(screen);
        const int width = form().frameGeometry().width();
        const QString message = u8("执行了常用方案，罐明细B20240601000001-0002记录计算完毕，未算出表载体积_m3、标准体积_m3、毛油量_t、净油量_t、毛桶、净桶、收付毛量_t、收付净量_t。");
        form().setPanelText(4, message);
        QApplication::processEvents();
        EXPECT_EQ(form().frameGeometry().width(), width);
        EXPECT_EQ(form().panelText(4), message);
        QLabel* panel = form().panel(4);
        EXPECT_LE(panel->geometry().right(), form().width());
        app.reset();
    }
}

// 还原 on a document that was never saved says so, whole.
TEST_F(RecordPaths, RestoreOnANeverSavedDocumentSaysSo)
{
    startAt({1024, 768});
    const QString key = batch + u8("-0001");
    tablewindow::Form12* w = tankDocument({{key, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")}});
    ASSERT_TRUE(w);
    clickCell(w, rowOf(w, key), u8("液位_m"));
    common::scriptAnswers({});
    pick({"Edit_编辑", "Edit_还原"});
    EXPECT_EQ(boxes(), QStringList{u8("还原|本文档尚未保存过，没有可还原的内容。")});
    EXPECT_EQ(stored(u8("罐明细"), key, u8("液位_m")), u8("8.5"));
}

// An Options.dat that is missing, empty or cut short is named, and velk6
// goes on with the shipped options: its caption and its bars.
TEST_F(RecordPaths, ADamagedOptionsFileIsNamedAndTheShippedOptionsUsed)
{
    const struct {
        const char* name;
        QByteArray bytes;   // empty name: no file
        const char* fault;
    } cases[] = {
        {"missing", {}, "不存在"},
        {"empty", "", "是空文件"},
        {"ten lines", "True\r\nFalse\r\nTrue\r\nFalse\r\nTrue\r\nFalse\r\nTrue\r\nFalse\r\nTrue\r\nFalse\r\n", "不完整(只有10行，应有255行)"},
    };
    const auto shipped = common::readOptionsFile(programFile(u8("Options0.dat")));
    ASSERT_TRUE(shipped && shipped->size() == 255);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(programFile(u8("Options.dat")));
        QFile::remove(programFile(u8("Options.dat.bak")));
        if (std::string(c.name) != "missing")
            writeFile(u8("Options.dat"), c.bytes);
        common::scriptAnswers({});
        startAt({1024, 768});
        const QStringList named = boxes().filter(u8("选项文件|"));
        ASSERT_EQ(named.size(), 1) << boxes().join(u'\n').toStdString();
        EXPECT_TRUE(named[0].contains(programFile(u8("Options.dat")) + u8(c.fault))) << named[0].toStdString();
        EXPECT_EQ(form().windowTitle(), shipped->at(189 + 4));
        EXPECT_TRUE(form().action(u8("View_记录清单"))->isChecked());
        EXPECT_EQ(common::readOptionsFile(programFile(u8("Options.dat")))->size(), 255);
        EXPECT_EQ(QFile::exists(programFile(u8("Options.dat.bak"))), !c.bytes.isEmpty());
        if (!c.bytes.isEmpty()) {
            EXPECT_EQ(readFile(u8("Options.dat.bak")), c.bytes);
        }
        app.reset();
    }
    // A whole file says nothing.
    common::scriptAnswers({});
    startAt({1024, 768});
    EXPECT_TRUE(boxes().filter(u8("选项文件|")).isEmpty());
}
