// The query and view commands of a document window on documents made from
// the template: header sort, caption and quick filters, find, document
// information, the custom-query hand-over, the Excel analysis, selection
// statistics and the view commands.
#include "tests/velk6/tablewindow/tankrows.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/text/gbk.h"
#include "tests/common/menuinput.h"
#include "platform/winui/settings.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/tablecommands.h"

#include <QAction>
#include <QHeaderView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

#include <sqlite3.h>

using namespace gridtest;
using tablewindow::Form12;

// ---- header sort and caption filter ------------------------------------------------------

TEST_F(Commands, CtrlClickOnAHeaderSortsAndKeepsTheRecordAPlainClickDoesNothing)
{
    Form12* w = tankRows();
    at(w, 3, kTank);   // T3
    const QString before = app->options.optionTexts[45];
    cmds().headClick(*w, kTank, false);
    EXPECT_EQ(slot(1).sortClause, "");
    EXPECT_EQ(app->options.optionTexts[45], before);

    // a real Ctrl+click: the header press moves the grid onto the column first
    QHeaderView* header = w->DataGrid1->split(0)->horizontalHeader();
    {
        uitest::HeldKeys ctrl(Qt::ControlModifier, header);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          QPoint(header->sectionViewportPosition(kTank) + 5, header->height() / 2));
    }
    EXPECT_EQ(slot(1).sortClause, "罐号");
    // ascending by the stored text; the former record is current again
    QStringList sorted = column(w, kTank);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
    EXPECT_EQ(w->DataGrid1->cellText(0, kTank), "T3");
    EXPECT_EQ(tablewindow::storedSort(app->options.optionTexts[45], 1), "罐号");
    EXPECT_EQ(w->viewCopy().texts.at(45), app->options.optionTexts[45]);
    EXPECT_TRUE(slot(1).modified);
    // the header sort cancels exactly the next selection change
    w->cancelNextSelChange = true;
    w->DataGrid1->split(0)->selectRow(1);
    EXPECT_TRUE(w->DataGrid1->selBookmarks().isEmpty());
    EXPECT_FALSE(w->cancelNextSelChange);
    w->DataGrid1->split(0)->selectRow(1);
    EXPECT_EQ(w->DataGrid1->selBookmarks(), QList<qint64>({2}));
}

TEST_F(Commands, TheCaptionEditsTheQuickFilterOnlyWhileOneIsInForce)
{
    Form12* w = tankRows();
    QLabel* band = w->DataGrid1->captionLabel();
    QTest::mouseClick(band, Qt::LeftButton);
    EXPECT_TRUE(common::shownBoxes().isEmpty());

    at(w, 1, kProduct);
    quickFilter(0);   // 品名='柴油'
    ASSERT_EQ(w->DataGrid1->recordCount(), 3);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(band, &move);
    EXPECT_EQ(band->toolTip(), "点击标题可编辑快速筛选条件");

    // cancel leaves the filter; an answer replaces it
    common::scriptAnswers({{1, std::nullopt}, {1, QString("罐号 like '%1%'  ")}});
    QTest::mouseClick(band, Qt::LeftButton);
    EXPECT_EQ(lastBox().title, "快速筛选");
    EXPECT_EQ(lastBox().defaultInput, " 品名='柴油'");
    EXPECT_EQ(slot(1).userFilter, " And 品名='柴油'");
    QTest::mouseClick(band, Qt::LeftButton);
    EXPECT_EQ(slot(1).userFilter, " And 罐号 like '%1%'");
    EXPECT_EQ(w->DataGrid1->recordCount(), 3);
    EXPECT_TRUE(w->DataGrid1->caption().contains("快速筛选")) << w->DataGrid1->caption().toStdString();
}

// ---- quick filters -----------------------------------------------------------------------------

TEST_F(Commands, QuickFiltersFrameTheCellValueAndCombine)
{
    Form12* w = tankRows();
    // a ' in the cell filters exactly its rows
    at(w, 2, kProduct);
    quickFilter(0);
    EXPECT_EQ(slot(1).userFilter, " And 品名='o''k'");
    EXPECT_EQ(column(w, kProduct), QStringList({"o'k"}));

    // cancelled or empty answers of 包含 and 排除 change nothing
    common::scriptAnswers({{1, std::nullopt}, {1, QString()}});
    quickFilter(1);
    quickFilter(2);
    EXPECT_EQ(slot(1).userFilter, " And 品名='o''k'");

    // 编辑 shows the conditions without the first " And " and replaces them
    common::scriptAnswers({{1, QString(" 品名 <> 'ABC' ")}});
    quickFilter(3);
    EXPECT_EQ(lastBox().defaultInput, "品名='o''k'");
    EXPECT_EQ(slot(1).userFilter, " And 品名 <> 'ABC'");
    ASSERT_EQ(w->DataGrid1->recordCount(), 5);

    // 排除 appends after " And "; the pattern is quoted too
    at(w, 1, kTank);
    common::scriptAnswers({{1, QString("T'")}, {1, QString("T")}});
    quickFilter(2);
    EXPECT_EQ(slot(1).userFilter, " And 品名 <> 'ABC' And 罐号 not like '%T''%'");
    at(w, 1, kTank);
    quickFilter(1);
    EXPECT_EQ(lastBox().title, "快速筛选包含");
    EXPECT_EQ(slot(1).userFilter, " And 品名 <> 'ABC' And 罐号 not like '%T''%' And 罐号 like '%T%'");
    EXPECT_EQ(column(w, kTank), QStringList({"T1", "T2", "T3", "T1"}));

    // a time value is framed by "#"
    at(w, 1, 2);
    quickFilter(0);
    EXPECT_TRUE(slot(1).userFilter.endsWith(" And 时间=#2008-5-1 8:00:00#") || slot(1).userFilter.endsWith("#"))
        << slot(1).userFilter.toStdString();
    EXPECT_EQ(w->DataGrid1->recordCount(), 4);

    // an empty 编辑 answer cancels the filter rather than leaving " And " alone
    common::scriptAnswers({{1, QString("   ")}});
    quickFilter(3);
    EXPECT_EQ(slot(1).userFilter, "");
    EXPECT_EQ(w->DataGrid1->recordCount(), 6);
}

TEST_F(Commands, HidingVoidRecordsTwiceRestoresTheTableAndBothTicksFollow)
{
    Form12* w = tankRows();
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath));
    ASSERT_TRUE(conn.execute("update 罐明细 set ★='作废' where 罐号='T2'"));
    w->requeryTable();
    trigger("qUery_隐藏作废");
    EXPECT_EQ(w->DataGrid1->recordCount(), 5);
    EXPECT_TRUE(app->mainWindow().action("qUery_隐藏作废")->isChecked());
    EXPECT_TRUE(app->mainWindow().action("RK_Format_隐藏废记录")->isChecked());
    trigger("qUery_隐藏作废");
    EXPECT_EQ(w->DataGrid1->recordCount(), 6);
    EXPECT_FALSE(app->mainWindow().action("RK_Format_隐藏废记录")->isChecked());
}

// ---- find ----------------------------------------------------------------------------------------

TEST_F(Commands, FindGoesRowByRowWithoutWrappingAndRemembersItsText)
{
    Form12* w = tankRows();
    // the very first 查找 searches upward
    at(w, 6, kTank);
    common::scriptAnswers({{1, QString("T")}});
    find(0, -1);
    EXPECT_EQ(lastBox().title, "向上查找指定内容");
    EXPECT_EQ(w->DataGrid1->bookmark(), 5);
    // Ctrl+F7 on the found cell searches on without asking
    const int boxes = int(common::shownBoxes().size());
    find(-1, 1);
    EXPECT_EQ(w->DataGrid1->bookmark(), 3);
    EXPECT_EQ(common::shownBoxes().size(), boxes);
    // after leaving the cell it asks again
    at(w, 6, kTank);
    common::scriptAnswers({{1, QString("T2")}});
    find(-1, 1);
    EXPECT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(w->DataGrid1->bookmark(), 2);

    // F7 on row 5 (T1) goes to row 1; exact in case: t1 is not T1
    at(w, 6, kTank);
    common::scriptAnswers({});
    find(1, 0);   // t1 below row 6: none
    EXPECT_EQ(lastBox().title, "向下寻找");
    EXPECT_EQ(lastBox().text, "向下没找到罐号为“t1”的记录");
    EXPECT_EQ(w->DataGrid1->bookmark(), 6);
    at(w, 5, kTank);
    find(-1, 0);
    EXPECT_EQ(w->DataGrid1->bookmark(), 1);
    // an empty cell finds the nearest empty cell above
    insert(1, "罐明细", {"明细号", "★", "时间", "罐号"}, {B1 + "-0007", "", "2008-5-1 8:0:0", ""});
    w->requeryTable();
    at(w, 7, kTank);
    find(-1, 0);
    EXPECT_EQ(w->DataGrid1->bookmark(), 4);
    // after a downward search 查找 searches downward
    common::scriptAnswers({{1, QString("T")}});
    at(w, 1, kTank);
    find(1, 1);
    EXPECT_EQ(w->DataGrid1->bookmark(), 2);
    common::scriptAnswers({{1, QString("t")}});
    find(0, -1);
    EXPECT_EQ(lastBox().title, "向下查找指定内容");
    EXPECT_EQ(w->DataGrid1->bookmark(), 6);
}

TEST_F(Commands, FindNotFoundOffersANewSearchAndCancelDoesNothing)
{
    Form12* w = tankRows();
    at(w, 1, kProduct);
    // not found: "找" forgets the column and asks again; "不找了" ends
    common::scriptAnswers({{1, QString("煤油")}, {6, std::nullopt}, {1, QString("汽油")}});
    find(1, 1);
    QStringList titles;
    for (const auto& b : common::shownBoxes())
        titles << b.title;
    EXPECT_EQ(titles, QStringList({"向下查找指定内容", "向下寻找", "向下查找指定内容"}));
    EXPECT_EQ(common::shownBoxes()[1].style, 276);
    EXPECT_EQ(common::shownBoxes()[1].captions.mid(0, 2), QStringList({"找", "不找了"}));
    EXPECT_EQ(w->DataGrid1->bookmark(), 4);
    // a cancelled or empty box moves nothing
    common::scriptAnswers({{1, std::nullopt}, {1, QString()}});
    find(0, -1);
    find(-1, 2);
    EXPECT_EQ(w->DataGrid1->bookmark(), 4);
    EXPECT_EQ(common::shownBoxes().size(), 2);
}

TEST_F(Commands, FindAllSelectsEveryHitBelowAndCountsThem)
{
    Form12* w = tankRows();
    at(w, 1, kProduct);   // the menu offers the search on a single cell, no row selected
    common::scriptAnswers({{1, QString("油")}});
    find(1, 2);
    // rows 1, 3, 4, 5 hold 油 (row 1 itself is examined)
    EXPECT_EQ(w->DataGrid1->bookmark(), 1);
    QList<double> sel = app->focus.selectedBookmarks;
    EXPECT_EQ(sel, QList<double>({1, 3, 4, 5}));
    EXPECT_EQ(panel(4), "向下找到4个品名含有“油”的记录");
    EXPECT_EQ(cmds().find.text, "");   // mode 2 keeps the remembered text

    // in a sorted view the hits are the rows as shown
    slot(1).sortClause = "液位_m DESC";
    w->requeryTable();
    const QStringList levels = column(w, kLevel);
    QList<double> expected;
    for (int r = 0; r < levels.size(); ++r)
        if (levels[r].contains("1"))
            expected << r + 1;
    ASSERT_EQ(expected.size(), 2);   // 100 and 10
    at(w, 1, kLevel);
    common::scriptAnswers({{1, QString("1")}});
    find(1, 2);
    EXPECT_EQ(app->focus.selectedBookmarks, expected);
}

// SQL run on a working copy by another writer, as SQLite itself reads it.
void runSql(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// n details of batch B1 written in the reverse order of their keys k, 罐号
// "T" + 11 × k and 液位_m "19.99" for k % 2500 = 7 (else k % 97, no point),
// the first and the last key alike (T0, 0) so that both orders have the same
// ends; then shown as the grid window's detail table, the main window active.
Form12* reverseRows(GridTest& t, int n)
{
    t.start();
    Form12* w = t.newDocument();
    runSql(t.slot(1).workPath, QStringLiteral(
        "delete from 汇总; delete from 罐明细;"
        "insert into 汇总 (汇总号, ★, 开始时间, 结束时间) values ('%1', '', '2008-05-01 08:00:00', '2008-05-01 08:00:00');"
        "with recursive k(i) as (select %2 union all select i - 1 from k where i > 1) "
        "insert into 罐明细 (明细号, ★, 时间, 罐号, 品名, 液位_m) "
        "select '%1-' || printf('%06d', i), '', '2008-05-01 08:00:00', "
        "case when i in (1, %2) then 'T0' else 'T' || (11 * i) end, '柴油', "
        "case when i in (1, %2) then '0' when i % 2500 = 7 then '19.99' else cast(i % 97 as text) end from k;")
                               .arg(B1)
                               .arg(n));
    w->requeryTable();
    t.showTable(0);
    t.showTable(1);
    velk6::MDIForm1& form = t.app->mainWindow();
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    return w;
}

// A key on the grid as the user gives it, the find's input box answered.
void findKey(Form12* w, Qt::KeyboardModifiers mods, const QString& answer)
{
    common::scriptAnswers({{1, answer}});
    QWidget* grid = w->DataGrid1->split(0);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F8, mods);
    QApplication::processEvents();
}

TEST_F(Commands, FindReadsTheRowsAsTheGridShowsThem)
{
    Form12* w = reverseRows(*this, 10);
    const QStringList tanks = column(w, kTank);
    ASSERT_EQ(tanks.size(), 10);
    ASSERT_NE(tanks.first(), "T110");   // the grid does not show them in writing order
    at(w, 1, kTank);
    findKey(w, Qt::ControlModifier, "T33");
    EXPECT_EQ(lastBox().title, "向下查找指定内容");
    EXPECT_EQ(w->DataGrid1->cellText(0, kTank), "T33");
    EXPECT_EQ(w->DataGrid1->bookmark(), tanks.indexOf("T33") + 1);

    // Sorted by 液位_m, then the levels of keys 2 to 9 turned round by
    // another writer: the window keeps its rows in place, a fresh query of
    // the same view would give keys 1, 9, 8 ... 2, 10.
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath));
    ASSERT_TRUE(conn.execute("update 罐明细 set 液位_m = right('0' & val(mid(明细号, 17)), 2)"));
    slot(1).sortClause = "液位_m";
    w->requeryTable();
    ASSERT_EQ(column(w, kTank).mid(1, 8), QStringList({"T22", "T33", "T44", "T55", "T66", "T77", "T88", "T99"}));
    ASSERT_TRUE(conn.execute("update 罐明细 set 液位_m = right('0' & (11 - val(mid(明细号, 17))), 2) "
                             "where val(mid(明细号, 17)) between 2 and 9"));
    at(w, 1, kTank);
    findKey(w, Qt::ControlModifier, "T33");
    EXPECT_EQ(w->DataGrid1->cellText(0, kTank), "T33");
    EXPECT_EQ(w->DataGrid1->bookmark(), 3);
}

TEST_F(Commands, FindAllSelectsExactlyTheRowsHoldingTheText)
{
    for (int n : {30, 100000}) {
        SCOPED_TRACE(n);
        Form12* w = reverseRows(*this, n);
        ASSERT_EQ(w->DataGrid1->recordCount(), n);
        // Shown by 时间, one minute apart in key order; then another writer
        // turns the times of the inner keys round: the window keeps its rows
        // in place, a fresh query of the view would give 1, n - 1 ... 2, n.
        const QString minutes = QStringLiteral("datetime('2008-01-01', '+' || (%1) || ' minutes')");
        const QString k = QStringLiteral("cast(substr(明细号, 17) as integer)");
        runSql(slot(1).workPath, QStringLiteral("update 罐明细 set 时间 = ") + minutes.arg(k));
        slot(1).sortClause = "时间";
        w->requeryTable();
        ASSERT_EQ(w->DataGrid1->cellText(2, kTank), "T22");
        runSql(slot(1).workPath, QStringLiteral("update 罐明细 set 时间 = ") + minutes.arg(QString::number(n + 1) + " - " + k)
                                     + QStringLiteral(" where ") + k + QStringLiteral(" between 2 and %1").arg(n - 1));
        at(w, 1, kLevel);
        findKey(w, Qt::ControlModifier | Qt::ShiftModifier, "19.99");
        const QList<double> sel = app->focus.selectedBookmarks;
        const int holding = (n - 7) / 2500 + 1;   // k = 7, 2507, ...
        EXPECT_EQ(sel.size(), holding);
        for (double bm : sel)
            EXPECT_EQ(w->DataGrid1->cellText(qint64(bm), kLevel), "19.99") << bm;
        EXPECT_EQ(panel(4), QStringLiteral("向下找到%1个液位_m含有“19.99”的记录").arg(holding));
        app.reset();
    }
}

// ---- document information ---------------------------------------------------------------------

TEST_F(Commands, DocumentInformationListsTheUsersAndLeavesTheLockFileAsItIs)
{
    start();
    newDocument();
    const QString doc = saveAsAndClose("信息.rcdf");
    Form12* w = open(doc);
    ASSERT_TRUE(w);
    const QString lock = slot(1).lockPath;
    ASSERT_TRUE(QFile::exists(lock));
    ASSERT_TRUE(slot(1).lockFile.isOpen());
    // a second user's line beside this opening's
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(text::toGbk(QString(" 张三 2008-05-01 08:00:00\r\n")));
    f.close();
    const QByteArray before = readFileBytes(lock);

    common::scriptAnswers({{1, std::nullopt}});   // 字段说明
    app->options.optionTexts[9] = "汇总号说明" + QString(QChar(4)) + QString(QChar(4)) + "开始说明";
    trigger("qUery_显示文档版本");
    ASSERT_EQ(common::shownBoxes().size(), 2);
    const common::ShownBox& info = common::shownBoxes()[0];
    EXPECT_EQ(info.title, "文档信息");
    EXPECT_EQ(info.style, 65);
    EXPECT_EQ(info.captions.mid(0, 2), QStringList({"字段说明", "关闭"}));
    const QStringList lines = info.text.split(QChar(10));
    const int heading = int(lines.indexOf("以下用户正在使用本文档（包括 用户名 和 打开的时间）："));
    ASSERT_GE(heading, 0) << info.text.toStdString();
    EXPECT_TRUE(lines.value(heading + 2).endsWith(slot(1).openTime + QChar(1))) << lines.value(heading + 2).toStdString();
    EXPECT_EQ(lines.value(heading + 3), " 张三 2008-05-01 08:00:00");
    EXPECT_TRUE(info.text.contains("文档管理员：　 \n"));
    EXPECT_TRUE(info.text.contains("当前记录批次：　" + slot(1).mainBatch));
    EXPECT_TRUE(info.text.contains(QString(30, QChar(0x2014))));
    // the descriptions of the shown table's columns
    EXPECT_EQ(common::shownBoxes()[1].text, "\n【汇总号】：汇总号说明\n【开始时间】：开始说明");
    // the lock file and the slot's hold on it are as they were
    EXPECT_EQ(readFileBytes(lock), before);
    EXPECT_TRUE(slot(1).lockFile.isOpen());

    // a lock file that vanished is not made again
    ASSERT_TRUE(QFile::remove(lock));
    common::scriptAnswers({{2, std::nullopt}});
    trigger("qUery_显示文档版本");
    EXPECT_FALSE(QFile::exists(lock));
}

TEST_F(Commands, DocumentInformationBlocksFollowTheDocumentsState)
{
    Form12* w = tankRows();
    struct Case {
        int format;
        bool modified;
        bool unsummarised;
        QStringList contains, lacks;
    };
    const QList<Case> cases {
        {4, false, false, {"该文档系早期格式", "   4.在新文档中，点击主菜单： [编辑] - [批粘贴] 。", "已保存到磁盘", "已进行汇总计算"}, {}},
        {5, true, true, {"未保存到磁盘", "未进行汇总计算", "当前计算品种：　按"}, {"该文档系早期格式"}},
    };
    showWindow();
    clickCell(w, 1, QStringLiteral("明细号"));
    for (const Case& c : cases) {
        slot(1).formatVersion = c.format;
        slot(1).modified = c.modified;
        slot(1).unsummarisedBatches = c.unsummarised ? slot(1).mainBatch + " " : QString();
        common::scriptAnswers({{2, std::nullopt}});
        trigger("qUery_显示文档版本");
        for (const QString& t : c.contains)
            EXPECT_TRUE(lastBox().text.contains(t)) << t.toStdString();
        for (const QString& t : c.lacks)
            EXPECT_FALSE(lastBox().text.contains(t)) << t.toStdString();
    }
    // a record outside the main batch: block 3 is 非主线 alone. Batch B2
    // joins; both batches are selected on the summary by a click and a
    // shift click that leaves B2 current, the details of both are shown,
    // and a record of B1 is clicked.
    addBatch(1, B2, "2008-5-2 8:0:0", "长江2");
    insert(1, "罐明细", {"明细号", "★", "时间"}, {B2 + "-0001", "", "2008-5-2 8:0:0"});
    showTable(0);
    const QStringList batches = shownKeys(w);
    clickRowHeader(w, batches.indexOf(B1) + 1);
    clickRowHeader(w, batches.indexOf(B2) + 1, Qt::ShiftModifier);
    showTable(1);
    EXPECT_EQ(slot(1).mainBatch, B2);
    ASSERT_TRUE(shownKeys(w).contains(B2 + "-0001")) << shownKeys(w).join(u' ').toStdString();
    clickCell(w, shownKeys(w).indexOf(B1 + "-0001") + 1, kTank, {});
    EXPECT_EQ(w->DataGrid1->cellText(0, 0), B1 + "-0001");
    common::scriptAnswers({{2, std::nullopt}});
    trigger("qUery_显示文档版本");
    EXPECT_TRUE(lastBox().text.contains(QString(30, QChar(0x2014)) + "\n\n非主线\n\n" + QString(30, QChar(0x2014))))
        << lastBox().text.toStdString();
}

// ---- hand-over and analysis --------------------------------------------------------------------

TEST_F(Commands, CustomQueryWritesTheHandOverInGbkBeforeStartingTheQueryProgram)
{
    Form12* w = tankRows();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QFile::link(QStringLiteral(VELK_STANDIN), programFile("sqlbench")));
    writeFile("sqlbench.reply", R"({"mode": "silent"})");
    slot(1).fullPath = docs + "/油库记录.rcdf";
    trigger("qUery_自定义查询");
    const QByteArray expected = text::toGbk(slot(1).workPath + "\r\n" + slot(1).fullPath + "\r\n");
    EXPECT_EQ(readFile("usercdf.tmp"), expected);
    // the stand-in makes its file before it writes the line: wait for the line
    QTRY_VERIFY_WITH_TIMEOUT(readFile("sqlbench.got").contains("usercdf.tmp"), shelltest::kWaitMs);

    // a path GBK cannot hold is refused: no hand-over, no start
    QFile::remove(programFile("usercdf.tmp"));
    QFile::remove(programFile("sqlbench.got"));
    app->state.toolTasks.fill(0);
    slot(1).fullPath = docs + "/记录\U0001F600.rcdf";
    trigger("qUery_自定义查询");
    EXPECT_EQ(lastBox().title, "自定义查询");
    EXPECT_FALSE(QFile::exists(programFile("usercdf.tmp")));
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(programFile("sqlbench.got")));
}

TEST_F(Commands, AnalysingTheMainBatchGivesOneSheetPerTable)
{
    Form12* w = tankRows();
    addDetail(1, "管线明细", B1 + "-0001");
    // the spreadsheet program: a stand-in that records what it opens and
    // keeps the book open until the test has read it (velk6 deletes the
    // book once the program started on it has ended); it ends at the latest
    // when the test's folder, itself included, is gone
    const QString sheet = m_dir.filePath("sheet");
    QFile f(sheet);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho \"$*\" >> \"$0.log\"\n"
            "n=0; while [ ! -e \"$0.done\" ] && [ -e \"$0\" ] && [ $n -lt 6000 ]; do sleep 0.05; n=$((n+1)); done\n");
    f.close();
    const auto letItEnd = qScopeGuard([&sheet] {
        QFile done(sheet + ".done");
        (void)done.open(QIODevice::WriteOnly);
    });
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    winui::settings::saveSetting("velkX", "programs", "Spreadsheet", sheet);
    writeFile("temp.xlsx", "old");
    at(w, 1, 0);
    trigger("qUery_用Excel分析(2)");
    EXPECT_FALSE(QFile::exists(programFile("temp.xlsx")));
    const QStringList books = QDir(m_program).entryList({"book*.xlsx"});
    ASSERT_EQ(books.size(), 1) << boxes().join(u'\n').toStdString();
    workbook::Opened opened = workbook::openWorkbook(m_program + "/" + books[0]);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(opened.book->sheetCount(), 5);
}

// ---- selection statistics ------------------------------------------------------------------------

TEST_F(Commands, SelectionStatisticsOfRowsRangesAndColumns)
{
    Form12* w = tankRows();
    // rows selected in the order 5, 2, 4 through the window's command
    // channel, then its selection change
    w->command("addSel5,2,4");
    EXPECT_EQ(app->focus.selectedBookmarks, QList<double>({2, 4, 5}));
    EXPECT_EQ(slot(1).statusText, "共3行");
    w->command("DataGrid1_SelChange");
    EXPECT_EQ(panel(4), "3条记录（2-5）");
    EXPECT_FALSE(app->mainWindow().Combo1->isEnabled());

    // a range of rows 1-3 × 罐号..液位_m: texts T1 柴油 9 T2 o'k 100 T3 柴油 10
    w->DataGrid1->clearSelBookmarks();
    app->focus.selectedUpper = -1;
    slot(1).rangeFirstRow = 1;
    slot(1).rangeLastRow = 3;
    slot(1).rangeFirstCol = kTank;
    slot(1).rangeLastCol = kLevel;
    w->selection().selectionStats();
    EXPECT_EQ(panel(4), "选择9个单元格 ");
    EXPECT_EQ(panel(6), "9个数据中有3个数值\n 求和=119\n 平均=39.6666666666667\n 最大=100\n 最小=9");
    EXPECT_EQ(app->focus.selectedBookmarks, QList<double>({1, 2, 3}));
    EXPECT_FALSE(app->mainWindow().Combo1->isEnabled());

    // nothing selected: the memory list is enabled again
    slot(1).rangeLastRow = -1;
    w->selection().selectionStats();
    EXPECT_TRUE(app->mainWindow().Combo1->isEnabled());
}

// ---- view commands ------------------------------------------------------------------------------

// What each cursor style paints, with the current cell at row 3 of 品名
// (selected by its click): inside the cell right of its text, on its top
// edge, and inside the next cell of its row; P the look of a plain cell, H
// the selection's highlight, O anything else.
TEST_F(Commands, TheCursorStyleDecidesHowTheCurrentCellAndItsRowLook)
{
    Form12* w = tankRows();
    app->mainWindow().show();
    tablewindow::RecordGrid* g = w->DataGrid1;
    g->split(0)->setColumnWidth(kProduct, 160);
    g->split(0)->setColumnWidth(kLevel, 160);
    const int kEmpty = kLevel + 1;   // no row has a value there
    at(w, 3, kProduct);
    g->clearSelBookmarks();
    g->split(0)->selectionModel()->select(g->model()->index(2, kProduct), QItemSelectionModel::ClearAndSelect);
    const QPalette pal = g->split(0)->palette();
    auto looks = [&] {
        const QImage img = g->split(0)->viewport()->grab().toImage();
        auto at = [&](int row, int col, bool edge) {
            const QRect r = g->split(0)->visualRect(g->model()->index(row, col));
            return edge ? img.pixel(r.center().x() + 40, r.top() + 1) : img.pixel(r.right() - 6, r.center().y());
        };
        const QRgb plain = at(4, kLevel, false);
        auto kind = [&](QRgb c) {
            if (c == plain)
                return 'P';
            if (c == pal.color(QPalette::Active, QPalette::Highlight).rgb()
                || c == pal.color(QPalette::Inactive, QPalette::Highlight).rgb())
                return 'H';
            return 'O';
        };
        return QString(QLatin1Char(kind(at(2, kProduct, false)))) + QLatin1Char(kind(at(2, kProduct, true)))
               + QLatin1Char(kind(at(2, kLevel, false))) + QLatin1Char(kind(at(0, kProduct, false)))
               + QLatin1Char(kind(at(2, kEmpty, false)));
    };
    // The last mark: an empty cell of the current row.
    const QList<std::pair<int, QString>> cases {
        {1, "POPPP"},   // a solid border round the cell, nothing filled
        {2, "HHPPP"},   // the cell filled
        {3, "HHHPH"},   // the row filled, the cell with it
        {4, "OOHPH"},   // the row filled, the cell raised
        {5, "PPPPP"},   // no cursor: the click's own selection does not show either
    };
    for (const auto& [style, expected] : cases) {
        g->setMarqueeStyle(style);
        EXPECT_EQ(looks(), expected) << style;
    }
    // a whole row selected keeps its highlight under every cursor
    g->addSelBookmark(3);
    EXPECT_EQ(looks(), "HHHPH");
}

TEST_F(Commands, ViewCommandsCycleTheCursorSplitThePanesAndToggleThePanel)
{
    Form12* w = tankRows();
    QList<int> styles;
    for (int i = 0; i < 5; ++i) {
        trigger("View_改变记录表光标");
        styles << w->DataGrid1->marqueeStyle();
    }
    EXPECT_EQ(styles, QList<int>({4, 1, 3, 5, 2}));

    // F6 on one split: two equal panes, the left one current; again: the right one
    trigger("View_splits(2)");
    EXPECT_EQ(w->DataGrid1->splitCount(), 1);
    w->DataGrid1->setLeftCol(0, 3);
    trigger("View_splits(1)");
    ASSERT_EQ(w->DataGrid1->splitCount(), 2);
    EXPECT_EQ(w->DataGrid1->currentSplit(), 0);
    EXPECT_EQ(w->DataGrid1->splitSize(0), w->DataGrid1->splitSize(1));
    trigger("View_splits(1)");
    EXPECT_EQ(w->DataGrid1->currentSplit(), 1);
    EXPECT_EQ(w->DataGrid1->col(), w->DataGrid1->leftCol(1));
    trigger("View_splits(1)");
    EXPECT_EQ(w->DataGrid1->currentSplit(), 0);
    // a third pane: it and its right neighbour end with equal sizes
    w->DataGrid1->setSplitSize(1, 3);
    trigger("View_splits(0)");
    ASSERT_EQ(w->DataGrid1->splitCount(), 3);
    const int c = w->DataGrid1->currentSplit();
    EXPECT_EQ(w->DataGrid1->splitSize(c), w->DataGrid1->splitSize(c + 1));
    trigger("View_splits(2)");
    EXPECT_EQ(w->DataGrid1->splitCount(), 2);

    // 记录信息 twice; the ticks follow, 视图's item has none
    trigger("View_记录信息");
    EXPECT_TRUE(w->Frame2->isVisibleTo(w));
    EXPECT_TRUE(app->mainWindow().action("qUery_计算信息")->isChecked());
    EXPECT_TRUE(app->mainWindow().action("RK_Format_计算信息r")->isChecked());
    EXPECT_FALSE(app->mainWindow().action("View_记录信息")->isChecked());
    trigger("qUery_计算信息");
    EXPECT_FALSE(w->Frame2->isVisibleTo(w));
    EXPECT_FALSE(app->mainWindow().action("RK_Format_计算信息r")->isChecked());

    // 滚动跟踪 toggles both ticks and marks the options changed
    const bool was = app->options.flag(velk6::flagScrollTracking);
    app->options.optionsChanged = false;
    showWindow();   // with the entry bar, which the tracking follows
    trigger("View_记录表行首显示");
    EXPECT_NE(app->options.flag(velk6::flagScrollTracking), was);
    EXPECT_EQ(app->mainWindow().action("View_记录表行首显示")->isChecked(), !was);
    EXPECT_EQ(app->mainWindow().action("RK_Format_首列跟踪")->isChecked(), !was);
    EXPECT_TRUE(app->options.optionsChanged);
}
