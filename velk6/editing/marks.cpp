// 标记: the void mark, the batch's ship name, a mark of the user's own, or
// a text removed, in the ★ column of the selected records.
#include "velk6/editing/bulkediting.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "velk6/program/docslot.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/recordgrid.h"

namespace editing {

namespace {
bool cancelled(const QString& answer) { return answer.isEmpty() || answer == QString(QChar(0)); }
} // namespace

void BulkEditing::markRecords(int index)
{
    tablewindow::Form12* w = window();
    if (!w)
        return;
    documents::DocSlot& s = m_host.docTable().current();
    db::Recordset* rs = w->recordset();
    if (!rs)
        return;
    QString m;
    switch (index) {
    case 0: {
        QString text = QStringLiteral("作废的记录不能成为其它记录的计算参数，如：“交接的首次”、“汇总的明细”等。\n"
                                      "作废的记录也不能成为其它记录的编辑参数，如：“沿袭前期”、“自动填空”、“预录入”等。");
        if (s.currentTable == 0)
            text += QStringLiteral("\n\n【本次操作仅为选定的汇总记录标记了作废，不会对其明细自动标记。若明细记录也需作废，则请手动处理。】");
        common::myMsgBox(w, text, QStringLiteral("作废"), 64);
        m = QStringLiteral("作废");
        break;
    }
    case 2: {
        const QString after = QStringLiteral(" 船名:");
        const qsizetype at = s.batchSummaryText.indexOf(after);
        if (at >= 0) {
            m = s.batchSummaryText.mid(at + after.size());
            m = m.left(m.indexOf(u'\n') < 0 ? m.size() : m.indexOf(u'\n'));
        }
        break;
    }
    case 3:
        m = common::myMsgBox(w, QStringLiteral("要插入的标记内容："), QStringLiteral("书签"), -1, {}, {}, {}, {}, {}, {}, {},
                             QStringLiteral("★"));
        if (cancelled(m))
            return;
        break;
    case 4: {
        m = common::myMsgBox(w, QStringLiteral("要清除的标记内容："), QStringLiteral("清除"), -1, {}, {}, {}, {}, {}, {}, {},
                             rs->text(1));
        if (cancelled(m))
            return;
        const QString answer = common::myMsgBox(w, QStringLiteral("在选定的记录或区域中清除“") + m + QStringLiteral("”？"),
                                                QStringLiteral("清除"), 65, QStringLiteral("清除"));
        if (answer != QStringLiteral("1"))
            return;
        break;
    }
    default:
        return;
    }

    // Entering batch mode writes nothing, so it cannot fail.
    (void)rs->setLockType(db::LockType::BatchOptimistic);
    // A mark a record cannot take passes that record over; the first such
    // failure, or a write that fails, is told once at the end.
    db::Status done;
    const double current = rs->bookmark();
    for (double bm : selection()) {
        // A record that cannot be reached is passed over: its mark would
        // land on whatever record the set stands on.
        if (bm >= 1) {
            if (!rs->setBookmark(bm))
                continue;
        } else if (current < 1 || !rs->setBookmark(current)) {
            continue;
        }
        QString star = rs->text(1);
        switch (index) {
        case 0: star = QStringLiteral("作废 ") + star.remove(QStringLiteral("作废")); break;
        case 2: star = m + u' ' + (m.isEmpty() ? star : star.remove(m)); break;
        case 3: star = star.remove(m) + m; break;
        case 4: star.remove(m); break;
        }
        if (db::Status st = rs->setValue(1, star); !st && done)
            done = st;
    }
    if (db::Status st = rs->updateBatch(); !st) {
        done = st;
        // Changes that could not be written are dropped, not kept pending:
        // the cancel fails only on a closed set, and then nothing is left to
        // write when batch mode ends.
        (void)rs->cancelBatch();
    }
    // Nothing is pending here any more, so leaving batch mode writes nothing.
    (void)rs->setLockType(db::LockType::Optimistic);
    w->DataGrid1->model()->forgetRows();
    if (m_host.focus().editOrigin != 1)
        m_host.services().entryBar->refreshListing(s.tableName, s.currentTable);
    s.modified = true;
    if (!done && !w->tableView().tellBusy(done.error(), QStringLiteral("标记")))
        common::myMsgBox(w, QStringLiteral("错误：") + done.error().description, QStringLiteral("标记"), common::Critical);
}

} // namespace editing
