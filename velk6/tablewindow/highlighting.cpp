// Highlighting the records the user works on: every record of the main
// batch (F9) or of the current record's batch (F11) becomes a selected row,
// and the last edited record is found again (Ctrl+F9), in another table if
// need be. A highlighting run yields to the event loop; meanwhile its window
// and document may not be closed or left.
#include "velk6/tablewindow/highlighting.h"

#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include "common/msgbox.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/busyrun.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tableviews.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tablewindow {

namespace {
const QStringList kTableNames {QStringLiteral("汇总"), QStringLiteral("罐明细"), QStringLiteral("管线明细"),
                               QStringLiteral("流量计明细"), QStringLiteral("车船明细")};
} // namespace

Highlighting::Highlighting(Form12& window, TableWindowHost& host) : m_window(window), m_host(host) {}

void Highlighting::highlightBatch(QString batchKey)
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    documents::DocSlot& s = m_window.docSlot();
    TableView& view = m_window.tableView();
    const std::unique_ptr<db::Recordset>& rs = view.current();
    // 1-2
    if (s.batchSummaryText.isEmpty() || !view.rs() || m_window.busyRunning())
        return;
    const BusyRun busy = m_window.busyRun();
    const QString keyColumn = s.tableName.right(2) + QStringLiteral("号");
    // 3-4
    m_host.focus().selectedBookmarks = {0};
    DataGrid1->clearSelBookmarks();
    QCoreApplication::processEvents();
    // 5-7
    view.syncRecordToGrid();
    if (batchKey.isEmpty())
        batchKey = rs->text(0).left(15);
    const double origin = rs->bookmark();
    m_window.command(QString());
    // Only moves the pointer past the origin; the search below starts from the first row.
    (void)rs->moveNext();
    m_window.command(QStringLiteral("exitRowColChange"));
    // An empty set stays at its end and the search finds nothing, which the box below says.
    (void)rs->moveFirst();
    // 8: one look-up from each found row on
    const QString criterion = keyColumn + QStringLiteral(" like ") + quoted(batchKey + u'%');
    qint64 found = 0;
    db::Status failed;
    while (!rs->eof()) {
        failed = rs->find(criterion);
        if (!failed || rs->eof())
            break;
        const qint64 bm = qint64(rs->bookmark());
        DataGrid1->addSelBookmark(bm);
        m_host.focus().selectedBookmarks = {double(bm)};
        found = bm;
        if (failed = rs->moveNext(); !failed)
            break;
    }
    // 9-12
    if (!failed) {
        // The search could not go on (the copy locked): told as the error it
        // is, the selection of the rows found so far dropped, and the grid and
        // the set back on the record they were on.
        m_window.tableView().tellFailure(failed.number(), failed.error().description, QStringLiteral("突出显示批次"));
        DataGrid1->clearSelBookmarks();
        m_host.focus().selectedBookmarks = {0};
        if (origin > 0) {
            (void)rs->setBookmark(origin);
            DataGrid1->setBookmark(qint64(origin));
        }
        // The grid is followed again, and the status bar names its record.
        m_window.command(QString());
        m_window.reRowCol(false, false, true, true, -1, -1, false, false);
        m_host.services().entryBar->refreshListing(s.tableName, s.currentTable);
        return;
    } else if (found == 0) {
        common::myMsgBox(&m_window, QStringLiteral(" 没找到符合“汇总信息”的记录！"), QStringLiteral("突出显示批次"),
                         common::Critical, QStringLiteral("知道了"));
        if (origin > 0) {
            // A row that is gone leaves the set where the search ended; the grid goes back on its own.
            (void)rs->setBookmark(origin);
            DataGrid1->setBookmark(qint64(origin));
        }
    } else {
        // The row was just found, so it can be reached again.
        (void)rs->setBookmark(double(found));
        DataGrid1->setBookmark(found);
    }
    m_window.command(QStringLiteral("DataGrid1_SelChange"));
    m_host.services().entryBar->refreshListing(s.tableName, s.currentTable);
}

void Highlighting::highlightLastEdit()
{
    documents::DocSlot& s = m_window.docSlot();
    TableView& view = m_window.tableView();
    const QString title = QStringLiteral("定位到最新修改记录");
    if (s.lastEditKey.isEmpty()) {
        common::myMsgBox(&m_window, QStringLiteral("您没有修改任何记录"), title, common::Critical);
        return;
    }
    const db::Recordset* rs = view.recordset();
    const double bookmark = rs ? rs->bookmark() : 0;
    const int table = s.currentTable;
    const QString mainBatch = s.mainBatch, batchFilter = s.batchFilter, key = s.lastEditKey;
    auto lookUp = [this, &view, &key] {
        return view.findRow(m_window.DataGrid1->model()->columnNames().value(0), QStringLiteral("="), key);
    };
    // A look-up that failed has been told; it is no "not found".
    if (const qint64 found = lookUp(); found != 0) {
        if (found > 0)
            m_window.command(QStringLiteral("addSel"));
        return;
    }
    const QString tableText = kTableNames.value(qAbs(s.lastEditTable));
    const QString answer = common::myMsgBox(
        &m_window,
        QStringLiteral("当前表中没找到最新修改记录（记录号=") + key + QStringLiteral("）") + QChar(10)
            + QStringLiteral("切换到") + tableText + QStringLiteral("浏览表继续查找吗？"),
        title, common::OkCancel | common::Information, QStringLiteral("继续查找"));
    if (answer != QLatin1String("1"))
        return;
    // A view that could not be read (a busy file) has been told.
    if (!view.openTableView(-qAbs(s.lastEditTable), false, 1, QString(), QString()))
        return;
    if (const qint64 found = lookUp(); found != 0) {
        if (found > 0)
            m_window.command(QStringLiteral("addSel"));
        return;
    }
    common::myMsgBox(&m_window,
                     QStringLiteral("没找到最新修改记录（记录号=") + key + QStringLiteral("）") + QChar(10)
                         + QStringLiteral("也许该记录已被删除或屏蔽") + QChar(10)
                         + QStringLiteral("建议使用无筛选条件的浏览表重新查找"),
                     title, common::Critical, QStringLiteral("知道了"));
    s.mainBatch = mainBatch;
    view.openTableView(table, true, bookmark, QString(), batchFilter);
}

} // namespace tablewindow
