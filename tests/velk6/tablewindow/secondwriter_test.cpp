// A view of 100,000 detail rows while another user writes the working copy:
// the grid keeps the rows of the view, a row gone shows as deleted, the
// status panel, the grid and the entry bar name one record, and a cut that
// meets a row gone stops with the box instead of reporting itself done.
// While another process holds the copy locked, an edit that cannot be
// written keeps the grid on its record, and finds tell the error instead of
// "not found".
#include "tests/velk6/tablewindow/gridworkfixture.h"
#include "tests/velk6/otheruser.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/busygate.h"
#include "velk6/tablewindow/recordmodel.h"
#include "velk6/tablewindow/tableviews.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QProcess>
#include <QLineEdit>
#include <QTest>
#include <sqlite3.h>

using namespace gridtest;
using tablewindow::Form12;

namespace {

// The key of row n of a view too large for four digits: the batch, "-" and
// n in base 36 (the key column holds 20 characters).
QString rowKey(int n) { return GridWork::batch + u'-' + QString::number(n, 36).toUpper().rightJustified(4, u'0'); }

TEST_F(GridWork, AHundredThousandRowsKeepTheirPlacesWhileAnotherUserWrites)
{
    constexpr int kRows = 100000;
    start();
    Form12* w = newDocumentWithBatch(batch, QStringLiteral("2008-5-1 8:00:00"), QStringLiteral("长江1"));
    ASSERT_TRUE(w);
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        db::Transaction tx(conn);
        for (int n = 1; n <= kRows; ++n)
            ASSERT_TRUE(conn.execute(QStringLiteral("insert into 罐明细 (明细号, ★, 时间, 品名) values (?, ?, ?, ?)"),
                                     {rowKey(n), QStringLiteral("m%1").arg(n), QStringLiteral("2008-5-1 8:00:00"),
                                      QStringLiteral("柴油")}));
        ASSERT_TRUE(tx.commit());
    }
    showTable(0);
    showTable(1);
    w = current();
    ASSERT_EQ(w->DataGrid1->recordCount(), kRows);
    showWindow();
    tablewindow::RecordGrid* g = w->DataGrid1;
    tablewindow::GridView* view = g->split(0);

    // Another user adds 2 rows and deletes 25: the last 23 and two between.
    db::Connection other;
    ASSERT_TRUE(other.open(slot(1).workPath));
    for (const char* suffix : {"-X001", "-X002"})
        ASSERT_TRUE(other.execute(QStringLiteral("insert into 罐明细 (明细号, ★) values (?, 'new')"), {batch + QLatin1String(suffix)}));
    db::Params gone;
    QStringList marks;
    for (int n = kRows - 22; n <= kRows; ++n)
        gone << rowKey(n);
    gone << rowKey(10) << rowKey(50000);
    for (int i = 0; i < gone.size(); ++i)
        marks << QStringLiteral("?");
    ASSERT_TRUE(other.execute(QStringLiteral("delete from 罐明细 where 明细号 in (%1)").arg(marks.join(u',')), gone));

    // Ctrl+End: the last row of the view, gone from the file, shown deleted.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(g->recordCount(), kRows);
    EXPECT_EQ(g->bookmark(), kRows);
    EXPECT_EQ(w->recordset()->recordCount(), kRows);
    EXPECT_EQ(w->recordset()->bookmark(), kRows);
    EXPECT_TRUE(panel(4).startsWith(QStringLiteral("第 %1行").arg(kRows))) << panel(4).toStdString();
    tablewindow::RecordModel* model = g->model();
    const int mark = g->columnIndex(QStringLiteral("★"));
    // (rows the first paint read stay as read until the view is refreshed)
    for (int row : {kRows - 1, kRows - 23, 49999})
        EXPECT_TRUE(model->index(row, mark).data(tablewindow::kGoneRole).toBool()) << row;
    for (int row : {kRows - 24, 10, 0})
        EXPECT_FALSE(model->index(row, mark).data(tablewindow::kGoneRole).toBool()) << row;
    EXPECT_EQ(g->cellText(kRows - 23, mark), QStringLiteral("m%1").arg(kRows - 23));
    if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty()) {
        app->mainWindow().resize(1024, 768);
        w->subWindow()->showMaximized();
        QApplication::processEvents();
        EXPECT_TRUE(app->mainWindow().grab().save(out + "/gridwork_rows_gone.png"));
    }

    // A click on the last row still there: panel 4, the grid and the entry
    // bar name that record.
    for (int i = 0; i < 23; ++i)
        QTest::keyClick(view, Qt::Key_Up);
    clickCell(w, kRows - 23, QStringLiteral("★"));
    EXPECT_EQ(g->bookmark(), kRows - 23);
    EXPECT_TRUE(panel(4).startsWith(QStringLiteral("第 %1行").arg(kRows - 23))) << panel(4).toStdString();
    EXPECT_EQ(w->recordset()->text(QStringLiteral("明细号")), rowKey(kRows - 23));
    QStringList barTexts;
    for (QLineEdit* cell : app->mainWindow().findChildren<QLineEdit*>())
        if (cell->objectName().startsWith(QStringLiteral("Text1(")))
            barTexts << cell->text();
    EXPECT_TRUE(barTexts.contains(QStringLiteral("m%1").arg(kRows - 23))) << barTexts.join(u',').toStdString();

    // A cut of the whole column ★ meets the rows gone: the box, nothing
    // written, and the panel does not say it is done.
    QHeaderView* header = view->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(mark) + 5, header->height() / 2));
    QApplication::processEvents();
    const qsizetype boxesBefore = boxes().size();
    useItem("Edit_剪切");
    QApplication::processEvents();
    const QStringList shownBoxes = boxes().mid(boxesBefore);
    ASSERT_FALSE(shownBoxes.isEmpty());
    EXPECT_TRUE(shownBoxes.last().startsWith(QStringLiteral("剪切|错误号："))) << shownBoxes.last().toStdString();
    EXPECT_FALSE(panel(4).contains(QStringLiteral("完毕"))) << panel(4).toStdString();
    db::Recordset left(other);
    ASSERT_TRUE(left.open(QStringLiteral("select count(*) as n from 罐明细 where ★ like 'm%'")).ok());
    EXPECT_EQ(left.value(0).toLongLong(), kRows - 25);
}

// Another process holding the working copy locked: 刷新 and a quick filter
// are told in the usual box, the grid keeps its rows (and the caption the
// filter they were read with), and once the lock ends the same commands work.
TEST_F(GridWork, ARequeryAgainstAnotherProcessLockIsToldAndTheRowsStay)
{
    Form12* w = detailView(300);
    ASSERT_TRUE(w);
    showWindow();
    QProcess other;
    other.start(QStringLiteral(DBWRITER_PATH), {slot(1).workPath});
    auto answer = [&other] {
        while (!other.canReadLine())
            if (!other.waitForReadyRead(10000))
                return QByteArray();
        return other.readLine().trimmed();
    };
    auto run = [&](const QByteArray& sql) {
        other.write(sql + '\n');
        return answer();
    };
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_EQ(answer(), "ready");
    ASSERT_EQ(run("insert into 罐明细 (明细号, ★) values ('" + detailKey(301).toUtf8() + "', 'm301')"), "ok");
    tablewindow::RecordGrid* g = w->DataGrid1;
    const int mark = g->columnIndex(QStringLiteral("★"));
    clickCell(w, 7, QStringLiteral("★"));
    (void)g->grab();
    ASSERT_EQ(run("BEGIN EXCLUSIVE"), "ok");

    qsizetype before = boxes().size();
    useItem("qUery_刷新记录");
    QStringList told = boxes().mid(before);
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("刷新|文档正被其他程序占用"))) << told[0].toStdString();
    EXPECT_EQ(g->recordCount(), 300);
    EXPECT_EQ(g->bookmark(), 7);
    EXPECT_EQ(g->cellText(7, mark), QStringLiteral("m7"));

    // The same lock: the busy file was told, the filter's own input box is
    // the one box.
    common::scriptAnswers({{1, QStringLiteral("★ = 'm5'")}});
    before = boxes().size();
    useItem("qUery_快速筛选(3)");
    told = boxes().mid(before);
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_FALSE(told[0].contains(QStringLiteral("文档正被其他程序占用"))) << told[0].toStdString();
    EXPECT_EQ(g->recordCount(), 300);
    EXPECT_TRUE(slot(1).userFilter.isEmpty()) << slot(1).userFilter.toStdString();
    EXPECT_FALSE(g->caption().contains(QStringLiteral("快速筛选"))) << g->caption().toStdString();

    ASSERT_EQ(run("COMMIT"), "ok");
    before = boxes().size();
    useItem("qUery_刷新记录");
    EXPECT_EQ(boxes().size(), before) << boxes().mid(before).join(u'\n').toStdString();
    EXPECT_EQ(g->recordCount(), 301);
    EXPECT_EQ(g->cellText(301, mark), QStringLiteral("m301"));
    common::scriptAnswers({{1, QStringLiteral("★ = 'm5'")}});
    useItem("qUery_快速筛选(3)");
    EXPECT_EQ(g->recordCount(), 1);
    EXPECT_TRUE(g->caption().contains(QStringLiteral("快速筛选"))) << g->caption().toStdString();
    other.closeWriteChannel();
    other.waitForFinished(5000);
}

// Rows that cannot be read (another user holds the working copy locked)
// show marked as not read, and the failure is told once, not once a row.
TEST_F(GridWork, RowsThatCannotBeReadAreToldOnce)
{
    Form12* w = detailView(300);
    ASSERT_TRUE(w);
    showWindow();
    tablewindow::GridView* view = w->DataGrid1->split(0);
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open_v2(slot(1).workPath.toUtf8().constData(), &locker, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const qsizetype before = boxes().size();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    (void)view->grab();
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes().size() > before; }, 20000));
    const QStringList told = boxes().mid(before);
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("文档正被其他程序占用"))) << told[0].toStdString();
    EXPECT_TRUE(w->DataGrid1->model()->index(299, 1).data(tablewindow::kUnreadRole).toBool());
    sqlite3_exec(locker, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(locker);
}

} // namespace

namespace {

// The entry item bound to a field of the record, and the text typed into it
// by the keyboard (the cell clicked first), without Enter.
void typeIntoEntryCell(QLineEdit* c, const QString& text)
{
    QTest::mouseClick(c, Qt::LeftButton);
    QApplication::processEvents();
    c->selectAll();
    QTest::keyClicks(c, text);
    QApplication::processEvents();
}

QString storedMark(const QString& path, int n)
{
    db::Connection conn;
    EXPECT_TRUE(conn.open(path));
    return conn.scalar(QStringLiteral("select ★ from 罐明细 where 明细号 = ?"), {GridWork::detailKey(n)})->toString();
}

// A value typed into the entry bar while another process holds the working
// copy locked cannot be written; the grid cannot leave that record for
// another while the edit stays pending: the user is told, and the grid,
// status panel 4, the record set and the entry bar stay on the record the
// edit belongs to, so that nothing typed next lands on a record the user did
// not mean. Once the lock ends each value reaches its own record.
TEST_F(GridWork, AnEditTheLockedCopyRefusesKeepsGridPanelAndEntryBarOnItsRecord)
{
    Form12* w = detailView(8);
    ASSERT_TRUE(w);
    showWindow();
    tablewindow::RecordGrid* g = w->DataGrid1;
    const QString mark = QStringLiteral("★");
    auto oneRecord = [&](qint64 row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(g->bookmark(), row);
        EXPECT_EQ(qint64(w->tableView().rs()->bookmark()), row);
        EXPECT_TRUE(panel(4).startsWith(QStringLiteral("第 %1行").arg(row))) << panel(4).toStdString();
    };
    clickCell(w, 2, mark);
    QLineEdit* cell = entryCellOf(*this, mark);
    ASSERT_TRUE(cell);
    {
        velk6test::OtherUserLock other(slot(1).workPath);
        ASSERT_TRUE(other.held());
        const qsizetype before = boxes().size();
        typeIntoEntryCell(cell, QStringLiteral("for2"));
        // The click on row 5 would write the edit of row 2: it cannot. The
        // busy file is told once.
        clickCell(w, 5, mark);
        const QStringList told = boxes().mid(before);
        EXPECT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
        oneRecord(2);
        EXPECT_EQ(cell->text(), QStringLiteral("for2"));
        // No cell of row 5 is left marked as if it were where the grid stands.
        for (int c = 0; c < g->columnCount(); ++c)
            EXPECT_FALSE(g->selectionModel()->isSelected(g->model()->index(4, c))) << c;
        if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty()) {
            app->mainWindow().resize(1024, 768);
            QApplication::processEvents();
            EXPECT_TRUE(app->mainWindow().grab().save(out + "/gridwork_edit_kept.png"));
        }
        // The same by the keyboard.
        g->split(0)->setFocus();
        QTest::keyClick(g->split(0), Qt::Key_Down);
        QApplication::processEvents();
        {
            SCOPED_TRACE("down");
            oneRecord(2);
        }
        // What is typed next belongs to the record all of them show.
        typeIntoEntryCell(cell, QStringLiteral("next"));
        EXPECT_EQ(g->bookmark(), 2);
        EXPECT_EQ(qint64(w->tableView().rs()->bookmark()), 2);
    }
    // The lock gone, the move writes row 2's edit to row 2; what is typed on
    // row 5 goes to row 5.
    clickCell(w, 5, mark);
    oneRecord(5);
    EXPECT_EQ(storedMark(slot(1).workPath, 2), QStringLiteral("next"));
    EXPECT_EQ(storedMark(slot(1).workPath, 3), QStringLiteral("m3"));
    EXPECT_EQ(cell->text(), QStringLiteral("m5"));
    typeIntoEntryCell(cell, QStringLiteral("for5"));
    clickCell(w, 7, mark);
    oneRecord(7);
    EXPECT_EQ(storedMark(slot(1).workPath, 2), QStringLiteral("next"));
    EXPECT_EQ(storedMark(slot(1).workPath, 5), QStringLiteral("for5"));
}

} // namespace

namespace {

// Finds that meet another process's lock on the working copy: 查找 and
// 突出显示上次编辑 tell the error in the usual box instead of "not found" (or
// an offer to look in another table), and the grid keeps its rows, its
// record and the set's record. Once the lock ends the same finds work.
TEST_F(GridWork, FindsThatMeetALockAreToldAndTheGridKeepsItsRecord)
{
    Form12* w = detailView(300);
    ASSERT_TRUE(w);
    showWindow();
    tablewindow::RecordGrid* g = w->DataGrid1;
    const QString mark = QStringLiteral("★");
    // An edit of row 250 in its cell: the record 突出显示上次编辑 looks for.
    app->options.optionFlags[25] = true;
    clickCell(w, 250, mark);
    QTest::keyClick(g->split(0), Qt::Key_F2);
    QLineEdit* edit = g->split(0)->cellEditor();
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("m7"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(slot(1).lastEditKey, detailKey(250));
    clickCell(w, 7, mark);
    auto stays = [&](const char* what) {
        EXPECT_EQ(g->recordCount(), 300) << what;
        EXPECT_EQ(g->bookmark(), 7) << what;
        EXPECT_EQ(qint64(w->tableView().rs()->bookmark()), 7) << what;
        EXPECT_TRUE(panel(4).startsWith(QStringLiteral("第 7行"))) << what << panel(4).toStdString();
    };
    // Each find under a lock of its own, the file seen free in between: the
    // busy file is told again, in the find's box.
    const tablewindow::BusyGate& gate = w->tableView().busyGate();
    const std::pair<const char*, QString> finds[] = {{"qUery_光标定位(2)", QStringLiteral("向下寻找|")},
                                                     {"qUery_突出显示上次编辑", QString()},
                                                     {"qUery_突出显示当前批次", QStringLiteral("突出显示批次|")}};
    for (const auto& [item, title] : finds) {
        {
            velk6test::OtherUserLock other(slot(1).workPath);
            ASSERT_TRUE(other.held());
            const qsizetype before = boxes().size();
            useItem(item);
            const QStringList told = boxes().mid(before);
            ASSERT_EQ(told.size(), 1) << item << told.join(u'\n').toStdString();
            EXPECT_TRUE(told[0].startsWith(title)) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains(QStringLiteral("|文档正被其他程序占用"))) << told[0].toStdString();
            stays(item);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!gate.busy(), shelltest::kWaitMs);
    }
    EXPECT_TRUE(g->selBookmarks().isEmpty());
    const qsizetype before = boxes().size();
    useItem("qUery_光标定位(2)");
    EXPECT_EQ(g->bookmark(), 250);
    useItem("qUery_突出显示上次编辑");
    EXPECT_EQ(g->bookmark(), 250);
    EXPECT_EQ(qint64(w->tableView().rs()->bookmark()), 250);
    useItem("qUery_突出显示当前批次");
    EXPECT_EQ(g->selBookmarks().size(), 300);
    EXPECT_EQ(boxes().size(), before) << boxes().mid(before).join(u'\n').toStdString();
}

} // namespace
