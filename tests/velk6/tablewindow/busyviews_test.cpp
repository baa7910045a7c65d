// Opening a view while another process holds the working copy, and reading
// a schema that another process changed: a view that cannot be opened is
// told in the window's one busy notice and the window stays on the view it
// showed, as the slot describes it; a table another program added while it
// held the file is read again at 刷新 and at the next opening, without a
// new start of velk6.
#include "tests/velk6/tablewindow/gridworkfixture.h"
#include "tests/velk6/otheruser.h"
#include "tests/platform/db/dbwriterprocess.h"

#include "common/msgbox.h"
#include "platform/db/connectionimpl.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/busygate.h"
#include "velk6/tablewindow/tableviews.h"

#include <QApplication>
#include <QTest>
#include <sqlite3.h>

using namespace gridtest;
using tablewindow::Form12;

namespace {

const QString kBusy = QStringLiteral("文档正被其他程序占用");

// 所有批次岸罐明细 and 汇总 under the lock: one busy notice, titled as the
// opening of a view, and the window on the view of the batch's tanks as it
// was (rows, record, caption, the slot's table, filter and batch). Once the
// file is free the same items open their views. 取消筛选 likewise keeps the
// filter the rows were read with.
TEST_F(GridWork, AViewOpenedUnderALockIsToldOnceAndTheShownViewStays)
{
    Form12* w = detailView(300);
    ASSERT_TRUE(w);
    showWindow();
    tablewindow::RecordGrid* g = w->DataGrid1;
    clickCell(w, 7, QStringLiteral("★"));
    struct {
        QString tableName, batchFilter, mainBatch;
    } const before {slot(1).tableName, slot(1).batchFilter, slot(1).mainBatch};
    const QString caption = g->caption();
    auto stays = [&](const char* item) {
        SCOPED_TRACE(item);
        EXPECT_EQ(slot(1).currentTable, 1);
        EXPECT_EQ(slot(1).tableName, before.tableName);
        EXPECT_EQ(slot(1).batchFilter, before.batchFilter);
        EXPECT_EQ(slot(1).mainBatch, before.mainBatch);
        EXPECT_EQ(g->recordCount(), 300);
        EXPECT_EQ(g->bookmark(), 7);
        EXPECT_EQ(qint64(w->tableView().rs()->bookmark()), 7);
        EXPECT_EQ(g->caption(), caption);
        EXPECT_EQ(g->cellText(7, g->columnIndex(QStringLiteral("★"))), QStringLiteral("m7"));
    };
    const tablewindow::BusyGate& gate = w->tableView().busyGate();
    {
        velk6test::OtherUserLock other(slot(1).workPath);
        ASSERT_TRUE(other.held());
        qsizetype at = boxes().size();
        useItem("qUery_浏览明细(1)");
        QStringList told = boxes().mid(at);
        ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("打开明细表|") + kBusy)) << told[0].toStdString();
        stays("qUery_浏览明细(1)");
        // The file still busy: told already.
        at = boxes().size();
        useItem("qUery_汇总表");
        told = boxes().mid(at);
        EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
        stays("qUery_汇总表");
    }
    QTRY_VERIFY_WITH_TIMEOUT(!gate.busy(), shelltest::kWaitMs);
    const qsizetype at = boxes().size();
    useItem("qUery_浏览明细(1)");
    EXPECT_EQ(slot(1).currentTable, -1);
    EXPECT_EQ(g->recordCount(), 300);
    useItem("qUery_汇总表");
    EXPECT_EQ(slot(1).currentTable, 0);
    EXPECT_EQ(g->recordCount(), 1);
    EXPECT_EQ(boxes().mid(at), QStringList());

    // 取消筛选 under a lock: the rows are still the filtered ones, and the
    // filter stays in force, in the slot and in the caption.
    useItem("qUery_汇总明细(1)");
    common::scriptAnswers({{1, QStringLiteral("★ = 'm5'")}});
    useItem("qUery_快速筛选(3)");
    ASSERT_EQ(g->recordCount(), 1);
    const QString filter = slot(1).userFilter;
    {
        velk6test::OtherUserLock other(slot(1).workPath);
        ASSERT_TRUE(other.held());
        const qsizetype before = boxes().size();
        useItem("qUery_取消筛选");
        const QStringList told = boxes().mid(before);
        ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("取消筛选|") + kBusy)) << told[0].toStdString();
        EXPECT_EQ(g->recordCount(), 1);
        EXPECT_EQ(slot(1).userFilter, filter);
        EXPECT_TRUE(g->caption().contains(QStringLiteral("快速筛选"))) << g->caption().toStdString();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!gate.busy(), shelltest::kWaitMs);
    useItem("qUery_取消筛选");
    EXPECT_EQ(g->recordCount(), 300);
    EXPECT_TRUE(slot(1).userFilter.isEmpty());
}

// Another program adds a table and takes the file while velk6 reads the
// schema again (after its version, at the list of tables): the busy notice,
// the rows shown stay; once the file is free 刷新 and opening the view again
// show every row with its columns, where the schema read in part was kept
// until velk6 was started again ("找不到输入表").
TEST_F(GridWork, ATableAnotherProgramAddsIsReadAgainAtRefreshAndReopening)
{
    Form12* w = detailView(300);
    ASSERT_TRUE(w);
    showWindow();
    tablewindow::RecordGrid* g = w->DataGrid1;
    const int columns = g->columnCount();
    ASSERT_GT(columns, 10);
    const tablewindow::BusyGate& gate = w->tableView().busyGate();
    DbWriterProcess other({slot(1).workPath}, 0);
    ASSERT_TRUE(other.started());
    {
        const char* step = "FROM sqlite_master";
        ASSERT_TRUE(other.run("create table 新表 (b text)"));
        // The other program takes the file as velk6 comes to that step.
        struct Trigger {
            const char* step;
            DbWriterProcess* other;
            int held = -1;
        } trigger {step, &other};
        sqlite3* handle = w->tableView().connection().impl()->db();
        sqlite3_trace_v2(
            handle, SQLITE_TRACE_STMT,
            [](unsigned, void* ctx, void*, void* x) {
                auto* t = static_cast<Trigger*>(ctx);
                if (t->held < 0 && QByteArray(static_cast<const char*>(x)).contains(t->step))
                    t->held = t->other->run("BEGIN EXCLUSIVE") ? 1 : 0;
                return 0;
            },
            &trigger);
        qsizetype at = boxes().size();
        useItem("qUery_刷新记录");
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        ASSERT_EQ(trigger.held, 1);
        QStringList told = boxes().mid(at);
        ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("刷新|") + kBusy)) << told[0].toStdString();
        EXPECT_EQ(g->recordCount(), 300);
        ASSERT_TRUE(other.run("COMMIT"));
        QTRY_VERIFY_WITH_TIMEOUT(!gate.busy(), shelltest::kWaitMs);

        at = boxes().size();
        useItem("qUery_刷新记录");
        EXPECT_EQ(g->recordCount(), 300);
        EXPECT_EQ(g->columnCount(), columns);
        EXPECT_EQ(g->cellText(7, g->columnIndex(QStringLiteral("★"))), QStringLiteral("m7"));
        useItem("qUery_汇总表");
        useItem("qUery_汇总明细(1)");
        EXPECT_EQ(slot(1).currentTable, 1);
        EXPECT_EQ(g->recordCount(), 300);
        EXPECT_EQ(g->columnCount(), columns);
        EXPECT_EQ(g->cellText(300, g->columnIndex(QStringLiteral("★"))), QStringLiteral("m300"));
        told = boxes().mid(at);
        EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
    }
}

} // namespace
