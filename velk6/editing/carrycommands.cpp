// carryForward and fillDown: values of earlier records or of the row above
// into the current record of the active window.
#include "velk6/editing/recordediting.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "platform/db/recordtables.h"
#include "platform/text/clock.h"
#include "platform/text/vbdate.h"
#include "velk6/program/docslot.h"
#include "velk6/program/entrybarstate.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/editing/carryforward.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QPlainTextEdit>

namespace editing {

namespace {
const QString carryTitle = QStringLiteral("沿袭");
const QString fillTitle = QStringLiteral("向下填充");
} // namespace

void RecordEditing::carryMessage(const QString& text)
{
    common::myMsgBox(owner(), text, carryTitle, common::Critical, QStringLiteral("知道了"));
}

void RecordEditing::carryFailure(const db::Error& e)
{
    tablewindow::Form12* w = activeWindow();
    if (!w || !w->tableView().tellBusy(e, carryTitle))
        carryMessage(QStringLiteral("错误：") + e.description);
}

bool RecordEditing::keyValueFree(tablewindow::Form12& w, const QString& field, const QString& value,
                                 const QString& title)
{
    db::Recordset* rs = w.recordset();
    if (!rs || rs->fieldNames().value(0).compare(field, Qt::CaseInsensitive) != 0)
        return true;
    const QString own = rs->text(0);
    const auto n = w.connection().scalar(QStringLiteral("select count(*) from ") + activeSlot().tableName
                                             + QStringLiteral(" where ") + field + QStringLiteral(" = ? and ")
                                             + field + QStringLiteral(" <> ?"),
                                         {value, own});
    if (n && n->toLongLong() == 0)
        return true;
    common::myMsgBox(&w,
                     n ? QStringLiteral("“") + value + QStringLiteral("”已是其它记录的") + field
                             + QStringLiteral("，不能重复。")
                       : QStringLiteral("错误：") + n.description(),
                     title, common::Critical, QStringLiteral("知道了"));
    return false;
}

db::Status RecordEditing::putValue(tablewindow::Form12& w, const QString& field, const QString& value)
{
    db::Recordset* rs = w.recordset();
    if (!rs || rs->eof() || rs->bof())
        return db::Error::make(db::err::NoCurrentRecord);
    // The value is an edit of the current record, as a typed one is: written
    // when the record is left or confirmed.
    if (db::Status st = rs->setValue(field, value); !st)
        return st;
    w.DataGrid1->model()->forgetRows();
    m_host.records().markEdited();
    if (QPlainTextEdit* box = m_host.editBox())
        box->setPlainText(value);
    setCellText(m_host.focus().currentItem, value);
    return {};
}

db::Connection& RecordEditing::fillConnection(const documents::DocSlot& slot, db::Status& status)
{
    // Only the window it was opened for may reuse it: a working copy's name
    // is given again to the next document opened in its slot.
    if (!m_fillConnection.isOpen() || !m_fillWindow || m_fillWindow != slot.window || m_fillPath != slot.workPath) {
        closeFillConnection();
        status = m_fillConnection.open(slot.workPath, db::Connection::Mode::ReadOnly);
        if (status) {
            m_fillWindow = slot.window;
            m_fillPath = slot.workPath;
        }
    }
    return m_fillConnection;
}

void RecordEditing::closeFillConnection()
{
    m_fillConnection.close();
    m_fillWindow = nullptr;
    m_fillPath.clear();
}

bool RecordEditing::fillConnectionOpen() const { return m_fillConnection.isOpen(); }

void RecordEditing::carryForward(int item, bool currentBatchOnly)
{
    tablewindow::Form12* w = activeWindow();
    db::Recordset* rs = w ? w->recordset() : nullptr;
    if (!w || !rs || rs->eof() || rs->bof())
        return;
    const documents::DocSlot& s = activeSlot();
    if (item == 0) {
        if (currentBatchOnly && s.currentTable == 0)
            return;
        const CarryQuery q = carryQuery(s.tableName, s.currentTable, [rs](const QString& c) { return rs->text(c); },
                                        currentBatchOnly);
        // The reading connection is closed when this returns, whatever happened.
        db::Connection conn;
        if (db::Status st = conn.open(s.workPath, db::Connection::Mode::ReadOnly); !st) {
            carryFailure(st.error());
            return;
        }
        const QString field = rs->fieldNames().value(m_host.focus().currentColumn);
        interactiveCarry(*w, conn, q, field);
        return;
    }
    // The automatic fill of entry cell `item`, in the record the entry bar
    // shows: the one it is locked to while the grid's cursor stands on
    // another record (read and written through the lock), else the grid's
    // current record.
    velk6::entrybar::EntryBarLock& lock = m_host.listing().lock;
    if (lock.isLocked() && !lock.isLockedRecord(s.tableName, rs->text(0))) {
        db::Connection conn;
        if (db::Status st = conn.open(lock.workPath(), db::Connection::Mode::ReadOnly); !st) {
            carryFailure(st.error());
            return;
        }
        FilledRecord locked{lock.table(), int(db::recordTableNames().indexOf(lock.table())),
                            [&lock](const QString& c) { return lock.value(c).value_or(QString()); },
                            [&lock](const QString& c, const QString& v) {
                                return lock.writeField(c, v) == velk6::entrybar::EntryBarLock::Write::Written
                                    ? db::Status()
                                    : db::Status::failure(db::err::NotSupported);
                            },
                            lock.lockedField(item)};
        fillCell(item, currentBatchOnly, conn, locked);
        return;
    }
    db::Status opened;
    db::Connection& conn = fillConnection(s, opened);
    if (!opened) {
        carryFailure(opened.error());
        return;
    }
    FilledRecord current{s.tableName, s.currentTable, [rs](const QString& c) { return rs->text(c); },
                         [rs, w](const QString& c, const QString& v) {
                             db::Status st = rs->setValue(c, v);
                             if (st)
                                 w->DataGrid1->model()->forgetRows();
                             return st;
                         },
                         m_host.listing().itemFields.value(item)};
    fillCell(item, currentBatchOnly, conn, current);
}

CarryQuery RecordEditing::carryQuery(const QString& table, int currentTable,
                                     const std::function<QString(const QString&)>& value, bool currentBatchOnly)
{
    CarryQuery q;
    q.tableName = table;
    q.currentTable = currentTable;
    q.time = value(timeColumn(currentTable));
    q.vessel = value(vesselColumn(table));
    if (isShipTable(table))
        q.compartment = value(QStringLiteral("表号／舱号"));
    if (currentBatchOnly)
        q.batch = activeSlot().mainBatch;
    return q;
}

void RecordEditing::fillCell(int item, bool currentBatchOnly, const db::Connection& conn, const FilledRecord& r)
{
    const bool summary = r.currentTable == 0;
    if (currentBatchOnly && summary)
        return;
    CarryQuery q = carryQuery(r.table, r.currentTable, r.value, currentBatchOnly);
    if (q.time.isEmpty()) {
        q.time = text::plainDateTimeText(text::clock::now());
        (void)r.write(timeColumn(r.currentTable), q.time);
    }
    if (q.vessel.isEmpty() || q.compartmentMissing()) {
        if (summary)
            return;
        if (db::Status st = findOpenVessel(conn, q); !st) {
            carryFailure(st.error());
            return;
        }
    }
    if (q.compartmentMissing()) {
        carryMessage(QStringLiteral("计量设备号不完整，沿袭失败"));
        return;
    }
    db::Recordset found;
    if (db::Status st = openEarlierRecords(found, conn, q, QStringLiteral("<")); !st) {
        carryFailure(st.error());
        return;
    }
    if (found.recordCount() <= 0 || !found.moveLast())
        return;
    if (skippedByAutoFill(r.field) || !cellText(item).isEmpty())
        return;
    const QString value = autoFillValue(r.field, found, summary, activeSlot().batchSummaryText);
    // The cell's own change handling follows the new text.
    if (db::Status st = r.write(r.field, value); !st) {
        carryFailure(st.error());
        return;
    }
    setCellText(item, value);
}

void RecordEditing::interactiveCarry(tablewindow::Form12& w, const db::Connection& conn, const CarryQuery& q,
                                     const QString& field)
{
    const bool summary = q.currentTable == 0;
    if (q.time.isEmpty()) {
        carryMessage(QStringLiteral("时间为空，导致搜索失败！"));
        return;
    }
    if (q.vessel.isEmpty() || q.compartmentMissing()) {
        carryMessage(summary ? QStringLiteral("请输入运输工具名（即船名）") : QStringLiteral("计量设备号不完整，沿袭失败"));
        return;
    }
    const QString from = carriedFrom(field);
    db::Recordset found;
    if (db::Status st = openEarlierRecords(found, conn, q, carryOperator(field)); !st) {
        carryFailure(st.error());
        return;
    }
    const QString vesselCol = vesselColumn(q.tableName);
    const QString timeCol = timeColumn(q.currentTable);
    const QString lf(u'\n');
    const QString which = vesselCol + QStringLiteral("是 “") + q.vessel + QStringLiteral("”") + q.compartmentClause();
    // A read-only set with rows always reaches its last one.
    if (found.recordCount() > 0)
        (void)found.moveLast();
    bool keepPosition = false;
    for (;;) {
        if (found.recordCount() <= 0 || found.bof()) {
            carryMessage(QStringLiteral("没找到") + which + QStringLiteral(" 的更早的记录"));
            return;
        }
        const QString value = found.text(from);
        const QString text = QStringLiteral("找到了") + which + QStringLiteral(" 的记录。") + lf
                           + QStringLiteral("时间: ") + found.text(timeCol) + lf + QStringLiteral("标记: ")
                           + found.text(1) + lf + QStringLiteral("首末: ") + found.text(QStringLiteral("首／末")) + lf
                           + from + QStringLiteral(" = ") + value + lf + lf + QStringLiteral("是用") + value
                           + QStringLiteral("替换当前单元格内容还是继续寻找更早的记录 ");
        const QString answer = common::myMsgBox(&w, text, carryTitle, common::Information | common::YesNoCancel, {},
                                                {}, {}, {}, {}, QStringLiteral("立即替换 &Y"),
                                                QStringLiteral("继续查找 &N"), {}, keepPosition);
        if (answer == QLatin1String("6")) {
            if (!keyValueFree(w, field, value, carryTitle))
                return;
            if (db::Status st = putValue(w, field, value); !st)
                carryFailure(st.error());
            return;
        }
        if (answer != QLatin1String("7"))
            return;
        keepPosition = true;
        // Before the first row the move fails and leaves the set at BOF, which the loop reports.
        (void)found.movePrevious();
    }
}

void RecordEditing::fillDown()
{
    tablewindow::Form12* w = activeWindow();
    db::Recordset* rs = w ? w->recordset() : nullptr;
    if (!w || !rs)
        return;
    if (fillColumnRange(*w))
        return;
    const qint64 bm = w->DataGrid1->bookmark();
    if (bm <= 1)
        return;
    const int col = m_host.focus().currentColumn;
    const QString field = rs->fieldNames().value(col);
    if (field.isEmpty())
        return;
    const QString value = w->DataGrid1->cellText(bm - 1, col);
    if (!keyValueFree(*w, field, value, fillTitle))
        return;
    if (db::Status st = putValue(*w, field, value); !st)
        w->tableView().tellFailure(st.number(), st.error().description, fillTitle);
}

bool RecordEditing::fillColumnRange(tablewindow::Form12& w)
{
    // Cells of one column spanned as the cell range: each record below the
    // first takes the text the grid shows in the row above it, from the top
    // down, so that all take the first one's.
    const documents::DocSlot& s = activeSlot();
    if (s.rangeFrameState == 0 || s.rangeLastRow <= s.rangeFirstRow || s.rangeFirstRow < 1 || s.rangeLastCol != s.rangeFirstCol
        || m_host.focus().selectedUpper >= 0)
        return false;
    // Taken before the walk: the record set's moves may move the grid's cell.
    const qint64 first = s.rangeFirstRow, last = s.rangeLastRow;
    db::Recordset* rs = w.recordset();
    const int col = s.rangeFirstCol;
    const QString field = rs->fieldNames().value(col);
    if (field.isEmpty() || col == 0)
        return true;   // the key column is never filled from a range: every key would be the same
    const QString value = w.DataGrid1->cellText(first, col);
    const double back = rs->bookmark();
    bool wrote = false;
    // A failing record is passed over, its edit dropped so that it does not
    // hold up the records after it; the first failure is told at the end.
    db::Status failed;
    for (qint64 r = first + 1; r <= last && r <= rs->recordCount(); ++r) {
        db::Status st = rs->setBookmark(double(r));
        if (st)
            st = rs->setValue(field, value);
        if (st)
            st = rs->update();
        if (!st) {
            if (failed)
                failed = st;
            // Dropping an edit fails only on a closed set.
            (void)rs->cancelUpdate();
            continue;
        }
        wrote = true;
    }
    // Back on the record the fill started from; a record since gone leaves the set where the fill ended.
    if (back >= 1)
        (void)rs->setBookmark(back);
    w.DataGrid1->model()->forgetRows();
    if (wrote) {
        activeSlot().modified = true;
        if (QPlainTextEdit* box = m_host.editBox())
            box->setPlainText(w.DataGrid1->cellText(w.DataGrid1->bookmark(), m_host.focus().currentColumn));
    }
    if (!failed)
        w.tableView().tellFailure(failed.number(), failed.error().description, fillTitle);
    return true;
}

} // namespace editing
