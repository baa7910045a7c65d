// What a clerk types, pastes and cancels, through velk6 as its main puts it
// together and driven by clicks and keys on its own widgets: an entry cell
// takes at most its field's size in GBK bytes, one box tells so and nothing
// is appended after it; a time that does not read never stands in the record
// nor in the memory list; the File menu lists no seed row; the question after
// the document file changed names a saver only for a save.
#include "tests/velk6/app/deskfixture.h"
#include "tests/velk6/realinput/entrycell.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/text/gbk.h"
#include "velk6/documents/doclist.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QThread>

#include <functional>

using namespace desktest;

namespace {

class ClerkEntries : public Desk {
protected:
    void setRaw(const QString& key, const QString& column, const QString& value)
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        EXPECT_TRUE(conn.execute(QStringLiteral("update 罐明细 set [%1] = ? where 明细号 = ?").arg(column), {value, key}));
    }
    QLineEdit* cellOf(const QString& field) { return realinput::entryCellOf(*app, field); }
    // A click into the cell; its text all selected (to be typed over) or the
    // caret at its end.
    void focusCell(QLineEdit* cell, bool selectAll)
    {
        QApplication::setActiveWindow(&form());
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        QApplication::processEvents();
        ASSERT_TRUE(cell->hasFocus()) << cell->objectName().toStdString();
        QTest::keyClick(cell, Qt::Key_End);
        if (selectAll)
            QTest::keyClick(cell, Qt::Key_Home, Qt::ShiftModifier);
    }
    // Key by key; a character beyond ASCII through the input method.
    void type(QLineEdit* cell, const QString& text)
    {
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
    // The memory list of a cell's field as it opens from the cell.
    QStringList memoryOf(QLineEdit* cell)
    {
        focusCell(cell, true);
        QComboBox* list = form().Combo1;
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rect().center());
        QApplication::processEvents();
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        list->hidePopup();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        return entries;
    }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const common::ShownBox& b : common::shownBoxes())
            out << b.text;
        return out;
    }
    tablewindow::Form12* oneGauge(const QString& key)
    {
        startAt({1024, 768});
        tablewindow::Form12* w = tankDocument({{key, u8("首次"), u8("2024-6-3 13:15:00"), u8("25.3")}});
        if (w)
            clickCell(w, rowOf(w, key), u8("液位_m"));
        return w;
    }
};

} // namespace

// Each entry cell takes its field's size as the record table counts it (GBK
// bytes): typing on past it is not taken, one box says so, and what the cell
// shows at Enter is what is stored. 品名 is a text field of 10 bytes,
// 视密度_g／cm3 a number field of 10.
TEST_F(ClerkEntries, AnEntryCellTakesItsFieldsSizeInBytes)
{
    const QString a = batch + u8("-0001");
    tablewindow::Form12* w = oneGauge(a);
    ASSERT_TRUE(w);
    const struct {
        const char* field;
        const char* before;   // the record's value; the typing goes on after it
        const char* typed;
        const char* stored;
    } cases[] = {
        {"品名", "柴油", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "柴油ABCDEF"},   // the 26 letters of the fault
        {"品名", "", "中国石油天然气", "中国石油天"},                     // 7 characters, 14 bytes
        {"品名", "", "ABCDEFGHI中国", "ABCDEFGHI"},                       // a Chinese character does not fit in 1 byte
        {"视密度_g／cm3", "", "0.8650000001234", "0.86500000"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.typed);
        setRaw(a, u8(t.field), u8(t.before));
        ASSERT_EQ(w->requeryTable(), 0);
        clickCell(w, rowOf(w, a), u8("液位_m"));
        QLineEdit* cell = cellOf(u8(t.field));
        ASSERT_TRUE(cell);
        focusCell(cell, false);
        common::scriptAnswers({});
        type(cell, u8(t.typed));
        EXPECT_EQ(cell->text(), u8(t.stored));
        QTest::keyClick(cell, Qt::Key_Return);
        QApplication::processEvents();
        const QStringList boxes = boxTexts();
        ASSERT_EQ(boxes.size(), 1) << boxes.join(u8("\n----\n")).toStdString();
        EXPECT_EQ(boxes.first(), u8("《") + u8(t.field) + u8("》内容超长！其允许字符数 = 10"));
        clickCell(w, rowOf(w, a), u8("液位_m"));
        EXPECT_EQ(stored(u8("罐明细"), a, u8(t.field)), u8(t.stored));
    }
}

// A pasted text too long for the cell is cut where it ends, once, with one
// box; keys typed on after the box are not appended.
TEST_F(ClerkEntries, APastedTextTooLongIsCutOnceWithOneBox)
{
    const QString a = batch + u8("-0001");
    tablewindow::Form12* w = oneGauge(a);
    ASSERT_TRUE(w);
    QLineEdit* cell = cellOf(u8("品名"));
    ASSERT_TRUE(cell);
    QGuiApplication::clipboard()->setText(u8("汽油ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    focusCell(cell, true);
    common::scriptAnswers({});
    QTest::keyClick(cell, Qt::Key_Insert, Qt::ShiftModifier);   // the paste that writes the record
    QApplication::processEvents();
    EXPECT_EQ(cell->text(), u8("汽油ABCDEF"));
    // The box comes with the paste itself, before any further key.
    EXPECT_EQ(boxTexts(), QStringList{u8("《品名》内容超长！其允许字符数 = 10")});
    type(cell, u8("UVW"));
    EXPECT_EQ(cell->text(), u8("汽油ABCDEF"));
    QTest::keyClick(cell, Qt::Key_Return);
    QApplication::processEvents();
    const QStringList boxes = boxTexts();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u8("\n----\n")).toStdString();
    EXPECT_TRUE(boxes.first().contains(u8("内容超长"))) << boxes.first().toStdString();
    // Written at Enter, as a typed value is: the working copy has it before
    // the row changes.
    EXPECT_EQ(stored(u8("罐明细"), a, u8("品名")), u8("汽油ABCDEF"));
    EXPECT_NE(slot(1).statusText, u8("..."));
    clickCell(w, rowOf(w, a), u8("液位_m"));
    EXPECT_EQ(stored(u8("罐明细"), a, u8("品名")), u8("汽油ABCDEF"));

    // Pasted into a cell that has room: taken whole, no box.
    QGuiApplication::clipboard()->setText(u8("92#"));
    focusCell(cell, true);
    common::scriptAnswers({});
    QTest::keyClick(cell, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(cell, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(u8("\n")).toStdString();
    EXPECT_EQ(stored(u8("罐明细"), a, u8("品名")), u8("92#"));
}

// "25:61" typed into 时间: the partial "25" (a day count) never stands in the
// record while typing, the time box answered 取消 leaves the record as it
// was, and the memory list of 时间 gets nothing of it; a time that reads is
// stored and remembered.
TEST_F(ClerkEntries, APartialTimeNeverReachesTheRecordOrTheMemoryList)
{
    const QString a = batch + u8("-0001");
    tablewindow::Form12* w = oneGauge(a);
    ASSERT_TRUE(w);
    QLineEdit* time = cellOf(u8("时间"));
    ASSERT_TRUE(time);
    const QString before = stored(u8("罐明细"), a, u8("时间"));
    const QString shownBefore = w->recordset()->text(u8("时间"));
    focusCell(time, true);
    common::scriptAnswers({});   // the time box: 取消
    type(time, u8("25"));
    EXPECT_EQ(w->recordset()->text(u8("时间")), shownBefore);
    type(time, u8(":61"));
    EXPECT_EQ(w->recordset()->text(u8("时间")), shownBefore);
    QTest::keyClick(time, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(boxTexts().filter(u8("注意时间格式")).size(), 1) << boxTexts().join(u8("\n")).toStdString();
    EXPECT_TRUE(time->text().startsWith(u8("2024-6-3 13:15"))) << time->text().toStdString();
    clickCell(w, rowOf(w, a), u8("液位_m"));
    EXPECT_EQ(stored(u8("罐明细"), a, u8("时间")), before);

    auto memoryEntries = [&] { return memoryOf(time); };
    for (const QString& entry : memoryEntries()) {
        EXPECT_FALSE(entry.startsWith(u8("1900"))) << entry.toStdString();
        EXPECT_FALSE(entry.startsWith(u8("25"))) << entry.toStdString();
    }

    // A time that reads: stored, and remembered.
    focusCell(time, true);
    common::scriptAnswers({});
    type(time, u8("2024-6-4 9:30"));
    QTest::keyClick(time, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(boxTexts().filter(u8("注意时间格式")).isEmpty()) << boxTexts().join(u8("\n")).toStdString();
    clickCell(w, rowOf(w, a), u8("液位_m"));
    EXPECT_TRUE(stored(u8("罐明细"), a, u8("时间")).startsWith(u8("2024-6-4 9:30")))
        << stored(u8("罐明细"), a, u8("时间")).toStdString();
    EXPECT_EQ(memoryEntries().filter(u8("2024-6-4 9:30")).size(), 1) << memoryEntries().join(u8("|")).toStdString();
}

// A value typed into a grid cell and ended by Enter enters the memory list
// of its field once the record took it: one the record refuses (too long for
// 品名, 10 bytes) is not remembered, and the record keeps its value.
TEST_F(ClerkEntries, AGridCellsEnterRemembersOnlyWhatTheRecordTook)
{
    const QString a = batch + u8("-0001");
    tablewindow::Form12* w = oneGauge(a);
    ASSERT_TRUE(w);
    app->options.optionFlags[25] = true;   // cells editable in the grid
    setRaw(a, u8("品名"), u8("OLD1"));   // the value before: never remembered
    ASSERT_EQ(w->requeryTable(), 0);
    const struct {
        const char* typed;
        const char* stored;
        bool remembered;
    } cases[] = {
        {"92#", "92#", true},
        {"ABCDEFGHIJKL", "92#", false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.typed);
        QApplication::setActiveWindow(&form());
        clickCell(w, rowOf(w, a), u8("品名"));
        ASSERT_TRUE(QApplication::focusWidget());
        ASSERT_TRUE(w->DataGrid1->allowUpdate());
        common::scriptAnswers({});
        // Typed on the grid: the first key opens the cell's editor.
        for (const char c : std::string(t.typed))
            QTest::keyClick(QApplication::focusWidget(), c);
        ASSERT_TRUE(w->DataGrid1->editActive());
        ASSERT_EQ(w->DataGrid1->editText(), u8(t.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxTexts().size(), t.remembered ? 0 : 1) << boxTexts().join(u8("\n")).toStdString();
        EXPECT_EQ(stored(u8("罐明细"), a, u8("品名")), u8(t.stored));
        QLineEdit* cell = cellOf(u8("品名"));
        ASSERT_TRUE(cell);
        const QStringList memory = memoryOf(cell);
        EXPECT_EQ(memory.contains(u8(t.typed)), t.remembered) << memory.join(u8("|")).toStdString();
        EXPECT_FALSE(memory.contains(u8("OLD1"))) << memory.join(u8("|")).toStdString();
    }
}

// A text the document cannot hold as written (U+FFFF, which the file would
// keep as other characters; no key types it, a paste brings it) is refused
// in an entry cell with the box the grid gives for it in a cell of its own,
// as it is pasted or as the cell is left: the record keeps its value, and
// the cell shows it again.
TEST_F(ClerkEntries, ATextTheDocumentCannotHoldIsRefusedAsTheGridRefusesIt)
{
    const QString a = batch + u8("-0001");
    tablewindow::Form12* w = oneGauge(a);
    ASSERT_TRUE(w);
    app->options.optionFlags[25] = true;   // cells editable in the grid
    setRaw(a, u8("品名"), u8("OLD1"));
    ASSERT_EQ(w->requeryTable(), 0);
    const QString unheld = QString::fromUtf16(u"\uffff");

    // The grid's own refusal: 9 typed on its cell, the rest pasted.
    QApplication::setActiveWindow(&form());
    clickCell(w, rowOf(w, a), u8("品名"));
    ASSERT_TRUE(QApplication::focusWidget());
    common::scriptAnswers({});
    QTest::keyClick(QApplication::focusWidget(), '9');
    ASSERT_TRUE(w->DataGrid1->editActive());
    QGuiApplication::clipboard()->setText(unheld);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_EQ(w->DataGrid1->editText(), u8("9") + unheld);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    const QStringList gridBoxes = boxTexts();
    ASSERT_EQ(gridBoxes.size(), 1) << gridBoxes.join(u8("\n")).toStdString();
    EXPECT_TRUE(gridBoxes.first().contains(u8("U+FFFF"))) << gridBoxes.first().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(stored(u8("罐明细"), a, u8("品名")), u8("OLD1"));

    // Pasted into the entry cell: Shift+Insert writes the record as it
    // pastes, Ctrl+V once the cell is left.
    for (const bool shiftInsert : {true, false}) {
        SCOPED_TRACE(shiftInsert ? "Shift+Insert" : "Ctrl+V");
        clickCell(w, rowOf(w, a), u8("液位_m"));
        QLineEdit* cell = cellOf(u8("品名"));
        ASSERT_TRUE(cell);
        QGuiApplication::clipboard()->setText(u8("9") + unheld);
        focusCell(cell, true);
        common::scriptAnswers({});
        if (shiftInsert) {
            QTest::keyClick(cell, Qt::Key_Insert, Qt::ShiftModifier);
            EXPECT_EQ(boxTexts(), gridBoxes);
            EXPECT_EQ(cell->text(), u8("OLD1"));
        } else {
            QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
        }
        QTest::keyClick(cell, Qt::Key_Return);
        QApplication::processEvents();
        // (Ctrl+V tells first that it does not write the record.)
        EXPECT_EQ(boxTexts().filter(u8("错误")), gridBoxes) << boxTexts().join(u8("\n")).toStdString();
        EXPECT_EQ(boxTexts().size(), shiftInsert ? 1 : 2);
        EXPECT_EQ(cell->text(), u8("OLD1"));
        clickCell(w, rowOf(w, a), u8("液位_m"));
        EXPECT_EQ(stored(u8("罐明细"), a, u8("品名")), u8("OLD1"));
    }
}

// A new program folder's document list holds its seed row (blank folder and
// name): the File menu lists documents only.
TEST_F(ClerkEntries, TheFileMenuListsNoSeedRow)
{
    ASSERT_EQ(documents::ensureListDatabase().state, documents::ListState::Created);
    startAt({1024, 768});
    QMenuBar* bar = form().menuBar();
    QMenu* file = form().menu(u8("File_文件"));
    ASSERT_TRUE(bar && file);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    QApplication::processEvents();
    ASSERT_TRUE(file->isVisible());
    QStringList items;
    for (QAction* a : file->actions())
        if (a->isVisible() && a->objectName().startsWith(u8("File_常用记录文件(")))
            items << a->text();
    file->hide();
    EXPECT_EQ(items, QStringList {u8("文档管理器(&G)...")});

    // A document opened is listed, and only it.
    common::scriptAnswers({});
    ASSERT_TRUE(tankDocument({{batch + u8("-0001"), u8("首次"), u8("2024-6-3 13:15:00"), u8("25.3")}}));
    const QString doc = saveAsAndClose(u8("一号.rcdf"));
    app.reset();
    startAt({1024, 768});
    items.clear();
    file = form().menu(u8("File_文件"));
    ASSERT_TRUE(file);
    for (QAction* a : file->actions())
        if (a->isVisible() && a->objectName().startsWith(u8("File_常用记录文件(")))
            items << documents::menuItemText(a->text());
    EXPECT_TRUE(items.contains(doc)) << items.join(u8("|")).toStdString();
    for (const QString& path : items)
        EXPECT_FALSE(path.trimmed() == u8("/")) << items.join(u8("|")).toStdString();
}

// The question of a save after the document file changed since its opening
// names the user the saver file holds and the file's time, whatever changed
// the file: a user who saved and left has left that file as it was.
TEST_F(ClerkEntries, TheChangedFileQuestionNamesTheSaverOfTheSaverFile)
{
    startAt({1024, 768});
    const QString a = batch + u8("-0001");
    ASSERT_TRUE(tankDocument({{a, u8("首次"), u8("2024-6-3 13:15:00"), u8("25.3")}}));
    const QString doc = saveAsAndClose(u8("变更.rcdf"));
    {
        // The saver file of an earlier save.
        QFile svd(doc + u8(".svd"));
        ASSERT_TRUE(svd.open(QIODevice::WriteOnly));
        svd.write(text::toGbk(u8("王五\r\n")));
    }
    QThread::msleep(20);
    tablewindow::Form12* w = open(doc);
    ASSERT_TRUE(w);
    const struct {
        const char* what;
        std::function<void()> change;
        QString head;
    } cases[] = {
        {"chmod", [&] { QFile::setPermissions(doc, QFile::permissions(doc) ^ QFileDevice::ReadGroup); },
         u8("这个文件被王五保存过，保存时间为：")},
        {"another user's save", [&] {
             // The file written again, then the saver file as a save writes it.
             QFile f(doc);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const QByteArray bytes = f.readAll();
             f.seek(0);
             f.write(bytes);
             f.close();
             QThread::msleep(20);
             QFile svd(doc + u8(".svd"));
             ASSERT_TRUE(svd.open(QIODevice::WriteOnly | QIODevice::Truncate));
             svd.write(text::toGbk(u8("李四\r\n")));
         }, u8("这个文件被李四保存过，保存时间为：")},
        {"touch", [&] {
             QThread::msleep(20);
             QFile f(doc);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
         }, u8("这个文件被李四保存过，保存时间为：")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clickCell(w, rowOf(w, a), u8("液位_m"));
        QLineEdit* remark = cellOf(u8("备注"));
        ASSERT_TRUE(remark);
        focusCell(remark, true);
        type(remark, u8(c.what).left(3));
        QTest::keyClick(remark, Qt::Key_Return);
        clickCell(w, rowOf(w, a), u8("液位_m"));
        c.change();
        common::scriptAnswers({{2}});   // 取消: not saved
        pick({"File_文件", "File_保存"});
        const QStringList boxes = boxTexts();
        ASSERT_EQ(boxes.size(), 1) << boxes.join(u8("\n----\n")).toStdString();
        EXPECT_TRUE(boxes.first().startsWith(c.head)) << boxes.first().toStdString();
    }
}
