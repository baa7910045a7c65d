// Highlighting the records the user works on: every record of the main
// batch (F9) or of the current record's batch (F11) becomes a selected row,
// and the last edited record is found again (Ctrl+F9), in another table if
// need be. A highlighting run yields to the event loop; meanwhile its window
// and document may not be closed or left.
#include "velk6/tablewindow/form12.h"

#include "common/msgbox.h"
#include "velk6/documents/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/busyrun.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tablewindow {

namespace {
const QStringList kTableNames {QStringLiteral("汇总"), QStringLiteral("罐明细"), QStringLiteral("管线明细"),
                               QStringLiteral("流量计明细"), QStringLiteral("车船明细")};
} // namespace

bool Form12::refuseWhileBusy()
{
    Form12* busy = m_windows.busyWindow;
    if (!busy || busy == this)
        return false;
    if (QMdiSubWindow* sub = busy->subWindow(); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    m_documents.docs().setCurrentSlot(busy->slotNumber());
    return true;
}

void Form12::highlightBatch(QString batchKey)
{
    documents::DocSlot& s = docSlot();
    // 1-2
    if (s.batchSummaryText.isEmpty() || !m_rs || !m_rs->isOpen() || m_busyRunning)
        return;
    BusyRun busy(*this, m_windows.busyWindow, m_busyRunning);
    const QString keyColumn = s.tableName.right(2) + QStringLiteral("号");
    // 3-4
    m_app.focus.selectedBookmarks = {0};
    DataGrid1->clearSelBookmarks();
    QCoreApplication::processEvents();
    // 5-7
    syncRecordToGrid();
    if (batchKey.isEmpty())
        batchKey = m_rs->text(0).left(15);
    const double origin = m_rs->bookmark();
    command(QString());
    (void)m_rs->moveNext();
    command(QStringLiteral("exitRowColChange"));
    (void)m_rs->moveFirst();
    // 8: one look-up from each found row on
    const QString criterion = keyColumn + QStringLiteral(" like ") + quoted(batchKey + u'%');
    qint64 found = 0;
    while (!m_rs->eof()) {
        if (!m_rs->find(criterion) || m_rs->eof())
            break;
        const qint64 bm = qint64(m_rs->bookmark());
        DataGrid1->addSelBookmark(bm);
        m_app.focus.selectedBookmarks = {double(bm)};
        found = bm;
        if (!m_rs->moveNext())
            break;
    }
    // 9-12
    if (found == 0) {
        common::myMsgBox(this, QStringLiteral(" 没找到符合“汇总信息”的记录！"), QStringLiteral("突出显示批次"),
                         common::Critical, QStringLiteral("知道了"));
        if (origin > 0) {
            (void)m_rs->setBookmark(origin);
            DataGrid1->setBookmark(qint64(origin));
        }
    } else {
        (void)m_rs->setBookmark(double(found));
        DataGrid1->setBookmark(found);
    }
    command(QStringLiteral("DataGrid1_SelChange"));
    m_app.services.entryBar->refreshListing(s.tableName, s.currentTable);
}

void Form12::highlightLastEdit()
{
    documents::DocSlot& s = docSlot();
    const QString title = QStringLiteral("定位到最新修改记录");
    if (s.lastEditKey.isEmpty()) {
        common::myMsgBox(this, QStringLiteral("您没有修改任何记录"), title, common::Critical);
        return;
    }
    syncRecordToGrid();
    const double bookmark = m_rs && m_rs->isOpen() ? m_rs->bookmark() : 0;
    const int table = s.currentTable;
    const QString mainBatch = s.mainBatch, batchFilter = s.batchFilter, key = s.lastEditKey;
    auto lookUp = [this, &key] {
        return findRow(DataGrid1->model()->columnNames().value(0), QStringLiteral("="), key) > 0;
    };
    if (lookUp()) {
        command(QStringLiteral("addSel"));
        return;
    }
    const QString tableText = kTableNames.value(qAbs(s.lastEditTable));
    const QString answer = common::myMsgBox(
        this,
        QStringLiteral("当前表中没找到最新修改记录（记录号=") + key + QStringLiteral("）") + QChar(10)
            + QStringLiteral("切换到") + tableText + QStringLiteral("浏览表继续查找吗？"),
        title, common::OkCancel | common::Information, QStringLiteral("继续查找"));
    if (answer != QLatin1String("1"))
        return;
    openTableView(-qAbs(s.lastEditTable), false, 1, QString(), QString());
    if (lookUp()) {
        command(QStringLiteral("addSel"));
        return;
    }
    common::myMsgBox(this,
                     QStringLiteral("没找到最新修改记录（记录号=") + key + QStringLiteral("）") + QChar(10)
                         + QStringLiteral("也许该记录已被删除或屏蔽") + QChar(10)
                         + QStringLiteral("建议使用无筛选条件的浏览表重新查找"),
                     title, common::Critical, QStringLiteral("知道了"));
    s.mainBatch = mainBatch;
    openTableView(table, true, bookmark, QString(), batchFilter);
}

} // namespace tablewindow
