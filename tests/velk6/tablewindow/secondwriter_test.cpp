// A view of 100,000 detail rows while another user writes the working copy:
// the grid keeps the rows of the view, a row gone shows as deleted, the
// status panel, the grid and the entry bar name one record, and a cut that
// meets a row gone stops with the box instead of reporting itself done.
#include "tests/velk6/tablewindow/gridworkfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "velk6/documents/docslot.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/recordmodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiSubWindow>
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

// Rows that cannot be read (another user holds the working copy locked)
// show empty, and the failure is told once, not once a row.
TEST_F(GridWork, RowsThatCannotBeReadAreToldOnce)
{
    Form12* w = detailView(300);
    ASSERT_TRUE(w);
    showWindow();
    w->connection().setBusyTimeout(0);
    tablewindow::GridView* view = w->DataGrid1->split(0);
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open_v2(slot(1).workPath.toUtf8().constData(), &locker, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const qsizetype before = boxes().size();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    (void)view->grab();
    QTest::qWait(50);
    QStringList told;
    for (const QString& box : boxes().mid(before))
        if (box.contains(QStringLiteral("错误号：")))
            told << box;
    EXPECT_EQ(told.size(), 1) << boxes().mid(before).join(u'\n').toStdString();
    EXPECT_TRUE(w->DataGrid1->cellText(300, 1).isEmpty());
    sqlite3_exec(locker, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(locker);
}

} // namespace
