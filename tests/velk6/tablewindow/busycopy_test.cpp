// The grid window while another process holds the working copy under BEGIN
// EXCLUSIVE, with the window's own busy timeout: each action answers while
// the lock still stands, with one box that says the document is busy, shows
// what it has (a row not read is marked) and reads again once the file is
// free. Rows another process deletes or changes under a painted view show
// as such, and an edit of a deleted record is told as that.
#include "tests/velk6/tablewindow/gridworkfixture.h"
#include "tests/common/menuinput.h"
#include "tests/platform/db/dbwriterprocess.h"

#include "common/msgbox.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/busygate.h"
#include "velk6/tablewindow/recordmodel.h"
#include "velk6/tablewindow/tableviews.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace gridtest;
using tablewindow::Form12;

namespace {

// Another process that holds the working copy under BEGIN EXCLUSIVE from its
// start until it is let go, or until `seconds` have passed, whichever comes
// first: an action of the window that waited for the lock to end would find
// the file free and have nothing to tell, so a box that says "busy" while
// held() is still true is an answer given before the lock ended.
class TimedLock {
public:
    TimedLock(const QString& path, int seconds)
    {
        m_thread = std::thread([this, path, seconds] {
            DbWriterProcess other({path});
            const bool held = other.started() && other.run("BEGIN EXCLUSIVE");
            {
                std::unique_lock lock(m_mutex);
                m_held = held;
                m_started = true;
                m_changed.notify_all();
                m_changed.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_letGo; });
            }
            if (held)
                (void)other.run("COMMIT");
            m_held = false;
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_started; });
    }
    ~TimedLock() { release(); }
    TimedLock(const TimedLock&) = delete;
    TimedLock& operator=(const TimedLock&) = delete;

    bool held() const { return m_held; }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_letGo = false;
    std::atomic<bool> m_held {false};
};

constexpr int kLockSeconds = 4;

const QString kBusy = QStringLiteral("文档正被其他程序占用");

void clickHeader(tablewindow::RecordGrid* g, int col, Qt::KeyboardModifiers held = {})
{
    QHeaderView* header = g->split(0)->horizontalHeader();
    uitest::HeldKeys keys(held, header);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, held,
                      QPoint(header->sectionViewportPosition(col) + 5, header->height() / 2));
}

// The events an action left behind (its paint, the box told after it).
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

TEST_F(GridWork, EachActionOnABusyCopyAnswersWithOneBoxAndRowsReadOnceItIsFree)
{
    Form12* w = detailView(300);
    ASSERT_TRUE(w);
    showWindow();
    // The window's own busy timeout, as velk6 opens the copy.
    ASSERT_GE(w->connection().busyTimeout(), 5000);
    tablewindow::RecordGrid* g = w->DataGrid1;
    tablewindow::GridView* view = g->split(0);
    tablewindow::RecordModel* model = g->model();
    const int mark = g->columnIndex(QStringLiteral("★"));
    clickCell(w, 1, QStringLiteral("★"));
    (void)view->grab();

    // One action under a lock of its own, the file seen free again since the
    // last: one box, titled as told, that came while the lock still stood.
    const tablewindow::BusyGate& gate = w->tableView().busyGate();
    auto underLock = [&](const char* what, const QString& title, const std::function<void()>& action) {
        SCOPED_TRACE(what);
        QTRY_VERIFY_WITH_TIMEOUT(!gate.busy(), shelltest::kWaitMs);
        TimedLock other(slot(1).workPath, kLockSeconds);
        ASSERT_TRUE(other.held());
        const qsizetype before = boxes().size();
        action();
        settle();
        EXPECT_TRUE(other.held()) << "the action waited for the lock to end";
        const QStringList told = boxes().mid(before);
        ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
        EXPECT_TRUE(told[0].startsWith(title + u'|')) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(kBusy) || told[0].contains(QStringLiteral("文档忙"))) << told[0].toStdString();
    };

    // Ctrl+End: the last rows, never read, show marked; the entry bar too.
    underLock("Ctrl+End", QStringLiteral("罐明细"), [&] {
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        (void)view->grab();
    });
    EXPECT_EQ(g->bookmark(), 300);
    EXPECT_TRUE(panel(4).startsWith(QStringLiteral("第 300行"))) << panel(4).toStdString();
    EXPECT_TRUE(model->index(299, mark).data(tablewindow::kUnreadRole).toBool());
    EXPECT_FALSE(model->index(299, mark).data(Qt::DisplayRole).isValid());
    ASSERT_TRUE(entryCellOf(*this, QStringLiteral("★")));
    // The mark shows in the cell, which holds no text of the record's.
    EXPECT_EQ(entryCellOf(*this, QStringLiteral("★"))->placeholderText(), tablewindow::kUnreadText);
    EXPECT_EQ(entryCellOf(*this, QStringLiteral("★"))->text(), QString());
    if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty()) {
        app->mainWindow().resize(1024, 768);
        QApplication::processEvents();
        EXPECT_TRUE(app->mainWindow().grab().save(out + "/busycopy_unread.png"));
    }

    underLock("PgUp", QStringLiteral("罐明细"), [&] {
        QTest::keyClick(view, Qt::Key_PageUp);
        (void)view->grab();
    });
    const qint64 afterPageUp = g->bookmark();
    EXPECT_LT(afterPageUp, 300);

    underLock("header click", QStringLiteral("记录表"), [&] { clickHeader(g, g->columnIndex(QStringLiteral("液位_m"))); });

    // A failed Ctrl+header sort: the sort, panel 6, the caption and the
    // record stay as they were.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    clickCell(w, 12, QStringLiteral("★"));
    ASSERT_EQ(g->bookmark(), 12);
    const QString sortBefore = slot(1).sortClause, panel6 = panel(6), caption = g->caption();
    underLock("Ctrl+header sort", QStringLiteral("排序"), [&] { clickHeader(g, mark, Qt::ControlModifier); });
    EXPECT_EQ(slot(1).sortClause, sortBefore);
    EXPECT_EQ(panel(6), panel6);
    EXPECT_EQ(g->caption(), caption);
    EXPECT_EQ(g->bookmark(), 12);
    EXPECT_EQ(qint64(w->tableView().rs()->bookmark()), 12);

    underLock("F12", QStringLiteral("快速筛选"), [&] { useItem("qUery_快速筛选(0)"); });
    EXPECT_TRUE(slot(1).userFilter.isEmpty()) << slot(1).userFilter.toStdString();
    EXPECT_EQ(g->recordCount(), 300);

    underLock("刷新", QStringLiteral("刷新"), [&] { useItem("qUery_刷新记录"); });
    underLock("隐藏作废", QStringLiteral("隐藏作废的记录"), [&] { useItem("qUery_隐藏作废"); });
    EXPECT_FALSE(app->options.flag(velk6::flagHideVoid));
    EXPECT_EQ(g->recordCount(), 300);
    EXPECT_EQ(g->bookmark(), 12);

    // An edit: not written, told, and written by the next Enter once the
    // lock is gone.
    QLineEdit* cell = entryCellOf(*this, QStringLiteral("★"));
    ASSERT_TRUE(cell);
    underLock("edit", QStringLiteral("录入"), [&] {
        QTest::mouseClick(cell, Qt::LeftButton);
        cell->selectAll();
        QTest::keyClicks(cell, QStringLiteral("edited"));
        QTest::keyClick(cell, Qt::Key_Return);
    });

    // Free again: every row reads right, without a move of the user's.
    QTRY_VERIFY_WITH_TIMEOUT(!model->index(299, mark).data(tablewindow::kUnreadRole).toBool(), shelltest::kWaitMs);
    (void)view->grab();
    for (qint64 row : {qint64(1), qint64(11), qint64(13), afterPageUp, qint64(299), qint64(300)}) {
        EXPECT_FALSE(model->index(int(row - 1), mark).data(tablewindow::kUnreadRole).toBool()) << row;
        EXPECT_EQ(g->cellText(row, mark), QStringLiteral("m%1").arg(row)) << row;
    }
    cell->setFocus();
    QTest::keyClick(cell, Qt::Key_Return);
    clickCell(w, 20, QStringLiteral("★"));
    EXPECT_EQ(g->bookmark(), 20);
    EXPECT_EQ(g->cellText(12, mark), QStringLiteral("edited"));
    EXPECT_EQ(cell->text(), QStringLiteral("m20"));
}

// While the file stays busy it is told once, whatever meets the lock: keys
// that move the record, a header click, 刷新 and the paints between them; each key does its work meanwhile, and panel 4 names an unread cell
// as such. Once the file was seen free, the next lock is told again.
TEST_F(GridWork, ABusyFileIsToldOnceWhileItStaysBusy)
{
    Form12* w = detailView(300);
    ASSERT_TRUE(w);
    showWindow();
    tablewindow::RecordGrid* g = w->DataGrid1;
    tablewindow::GridView* view = g->split(0);
    const tablewindow::BusyGate& gate = w->tableView().busyGate();
    clickCell(w, 1, QStringLiteral("★"));
    (void)view->grab();

    for (int episode = 0; episode < 2; ++episode) {
        SCOPED_TRACE(episode);
        TimedLock other(slot(1).workPath, 60);
        ASSERT_TRUE(other.held());
        const qsizetype before = boxes().size();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        (void)view->grab();
        settle();
        EXPECT_EQ(g->recordCount(), 300);
        EXPECT_EQ(g->bookmark(), 300);
        // (the rows at the end, never read before the first lock, were read
        // once the file was free)
        if (episode == 0) {
            EXPECT_TRUE(panel(4).endsWith(QStringLiteral("【#未读】"))) << panel(4).toStdString();
        }
        for (int k = 0; k < 5; ++k) {
            QTest::keyClick(view, Qt::Key_Up);
            (void)view->grab();
            settle();
            EXPECT_EQ(g->bookmark(), 299 - k);
        }
        clickHeader(g, g->columnIndex(QStringLiteral("液位_m")));
        settle();
        useItem("qUery_刷新记录");
        settle();
        EXPECT_TRUE(other.held());
        const QStringList told = boxes().mid(before);
        ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
        EXPECT_TRUE(told[0].contains(kBusy)) << told[0].toStdString();
        other.release();
        QTRY_VERIFY_WITH_TIMEOUT(!gate.busy(), shelltest::kWaitMs);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        settle();
        ASSERT_EQ(g->bookmark(), 1);
    }
}

// Rows the grid painted, then deleted or changed by another process: the
// grid shows them so without a move of the user's, and a click on the
// deleted one names that record in the grid, panel 4 and the entry bar.
TEST_F(GridWork, PaintedRowsAnotherProcessDeletesOrChangesShowAsSuch)
{
    Form12* w = detailView(30);
    ASSERT_TRUE(w);
    showWindow();
    tablewindow::RecordGrid* g = w->DataGrid1;
    tablewindow::RecordModel* model = g->model();
    const int mark = g->columnIndex(QStringLiteral("★"));
    clickCell(w, 2, QStringLiteral("★"));
    (void)g->split(0)->grab();
    ASSERT_EQ(model->index(3, mark).data(Qt::DisplayRole).toString(), QStringLiteral("m4"));
    {
        DbWriterProcess other({slot(1).workPath});
        ASSERT_TRUE(other.started());
        ASSERT_TRUE(other.run("delete from 罐明细 where 明细号 = '" + detailKey(4).toUtf8() + "'"));
        ASSERT_TRUE(other.run("update 罐明细 set ★ = 'changed' where 明细号 = '" + detailKey(6).toUtf8() + "'"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(model->index(3, mark).data(tablewindow::kGoneRole).toBool(), shelltest::kWaitMs);
    (void)g->split(0)->grab();
    EXPECT_EQ(model->index(5, mark).data(Qt::DisplayRole).toString(), QStringLiteral("changed"));
    EXPECT_FALSE(model->index(4, mark).data(tablewindow::kGoneRole).toBool());
    EXPECT_EQ(g->recordCount(), 30);

    const qsizetype before = boxes().size();
    clickCell(w, 4, QStringLiteral("★"));
    EXPECT_EQ(g->bookmark(), 4);
    EXPECT_TRUE(panel(4).startsWith(QStringLiteral("第 4行"))) << panel(4).toStdString();
    ASSERT_TRUE(entryCellOf(*this, QStringLiteral("★")));
    EXPECT_EQ(entryCellOf(*this, QStringLiteral("★"))->text(), tablewindow::kGoneText);
    clickCell(w, 6, QStringLiteral("★"));
    EXPECT_EQ(entryCellOf(*this, QStringLiteral("★"))->text(), QStringLiteral("changed"));
    EXPECT_EQ(boxes().size(), before) << boxes().mid(before).join(u'\n').toStdString();
}

// An edit of a record another process deleted: the user is told that, Esc
// drops the edit, and the grid moves on to other records without a box.
TEST_F(GridWork, AnEditOfARecordAnotherProcessDeletedIsToldAndEscDropsIt)
{
    Form12* w = detailView(8);
    ASSERT_TRUE(w);
    showWindow();
    tablewindow::RecordGrid* g = w->DataGrid1;
    clickCell(w, 3, QStringLiteral("★"));
    {
        DbWriterProcess other({slot(1).workPath});
        ASSERT_TRUE(other.started());
        ASSERT_TRUE(other.run("delete from 罐明细 where 明细号 = '" + detailKey(3).toUtf8() + "'"));
    }
    QLineEdit* cell = entryCellOf(*this, QStringLiteral("★"));
    ASSERT_TRUE(cell);
    qsizetype before = boxes().size();
    QTest::mouseClick(cell, Qt::LeftButton);
    cell->selectAll();
    QTest::keyClicks(cell, QStringLiteral("lost"));
    QTest::keyClick(cell, Qt::Key_Return);
    settle();
    QStringList told = boxes().mid(before);
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("该记录已被其他程序删除"))) << told[0].toStdString();
    EXPECT_FALSE(told[0].contains(QStringLiteral("文档忙或磁盘已满")));

    // Esc where the focus went after Enter.
    before = boxes().size();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(focus));
    QTest::keyClick(focus, Qt::Key_Escape);
    settle();
    EXPECT_EQ(cell->text(), tablewindow::kGoneText);
    for (qint64 row : {5, 7, 2}) {
        clickCell(w, row, QStringLiteral("★"));
        EXPECT_EQ(g->bookmark(), row);
        EXPECT_EQ(qint64(w->tableView().rs()->bookmark()), row);
        EXPECT_TRUE(panel(4).startsWith(QStringLiteral("第 %1行").arg(row))) << panel(4).toStdString();
        EXPECT_EQ(cell->text(), QStringLiteral("m%1").arg(row));
    }
    EXPECT_EQ(boxes().size(), before) << boxes().mid(before).join(u'\n').toStdString();
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath));
    EXPECT_EQ(conn.scalar(QStringLiteral("select count(*) from 罐明细 where ★ = 'lost'"))->toInt(), 0);
    EXPECT_EQ(conn.scalar(QStringLiteral("select count(*) from 罐明细"))->toInt(), 7);
}

} // namespace
