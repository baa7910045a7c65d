// 删除记录: selected detail rows, or selected batches with every detail
// record of theirs, deleted from the working copy under the administrator rule.
#include "velk6/editing/batchpaste.h"
#include "velk6/editing/bulkediting.h"
#include "velk6/editing/bulkframe.h"

#include "common/msgbox.h"
#include "platform/db/jetvalue.h"
#include "platform/db/recordset.h"
#include "velk6/program/docslot.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tableviews.h"

#include <optional>

namespace editing {

namespace {

// The administrator test of a batch: every detail table is looked at before
// anything is deleted, so a refusal leaves the batch whole.
BatchDelete testBatch(db::Connection& conn, const QString& pattern, QChar adminLetter)
{
    BatchDelete out;
    if (adminLetter == u'A')
        return out;
    for (const QString& table : batchTables().mid(1)) {
        db::Recordset rs(conn);
        if (auto st = rs.open(QStringLiteral("select 明细号 from ") + table + QStringLiteral(" where 明细号 like ?"),
                              {pattern}, db::CursorType::Static, db::LockType::ReadOnly);
            !st)
            return BatchDelete {BatchDelete::Failed, {}, 0, st.error()};
        // A read-only set holds its keys from the open: a move fails only at the end.
        for (; !rs.eof(); (void)rs.moveNext()) {
            const QString key = rs.text(0);
            const QChar c = key.size() >= 17 ? key[16] : QChar();
            if (c != adminLetter && !c.isDigit())
                ++out.others;
        }
        if (out.others > 0) {
            out.outcome = BatchDelete::Refused;
            out.table = table;
            return out;
        }
    }
    return out;
}

// The batch's details and its summary row, inside the caller's transaction.
BatchDelete deleteTestedBatch(db::Connection& conn, const QString& batchKey, QChar adminLetter)
{
    const QString pattern = batchKey + u'%';
    BatchDelete out = testBatch(conn, pattern, adminLetter);
    if (out.outcome != BatchDelete::Deleted)
        return out;
    for (const QString& table : batchTables().mid(1))
        if (auto n = conn.execute(QStringLiteral("delete from ") + table + QStringLiteral(" where 明细号 like ?"), {pattern});
            !n)
            return BatchDelete {BatchDelete::Failed, {}, 0, n.error()};
    if (auto n = conn.execute(QStringLiteral("delete from 汇总 where 汇总号 = ?"), {batchKey}); !n)
        return BatchDelete {BatchDelete::Failed, {}, 0, n.error()};
    return out;
}

} // namespace

BatchDelete deleteBatchRows(db::Connection& conn, const QString& batchKey, QChar adminLetter)
{
    db::Transaction tx(conn);
    if (!tx.status())
        return BatchDelete {BatchDelete::Failed, {}, 0, tx.status().error()};
    BatchDelete out = deleteTestedBatch(conn, batchKey, adminLetter);
    if (out.outcome != BatchDelete::Deleted)
        return out;
    if (auto st = tx.commit(); !st)
        return BatchDelete {BatchDelete::Failed, {}, 0, st.error()};
    return out;
}

bool BulkEditing::deleteBatch(db::Connection& conn, const QString& batchKey)
{
    tablewindow::Form12* w = window();
    const documents::DocSlot& s = m_host.docTable().current();
    // An empty key would name every detail record of the document.
    if (!w || s.currentTable != 0 || batchKey.trimmed().isEmpty())
        return false;
    const QString title = QStringLiteral("删除记录");
    const BatchDelete d = deleteTestedBatch(conn, batchKey, s.adminLetter);
    if (d.outcome == BatchDelete::Refused)
        common::myMsgBox(w,
                         QStringLiteral("无权删除其他管理员的") + d.table + QStringLiteral("记录(共") + QString::number(d.others)
                             + QStringLiteral("条)！"),
                         title, 16, QStringLiteral("知道了"));
    else if (d.outcome == BatchDelete::Failed)
        if (!w->tableView().tellBusy(d.error, title))
            common::myMsgBox(w, d.error.description + QStringLiteral("\n无法删除汇总下的明细记录！"), title, 16,
                             QStringLiteral("知道了"));
    return d.outcome == BatchDelete::Deleted;
}

void BulkEditing::deleteRecords()
{
    tablewindow::Form12* w = window();
    if (!w)
        return;
    documents::DocSlot& s = m_host.docTable().current();
    const QString title = QStringLiteral("删除记录");
    // 1
    if (s.formatVersion < 5) {
        common::myMsgBox(w, QStringLiteral("不能删除旧版本（velk") + QString::number(s.formatVersion) + QStringLiteral("）的内容"),
                         title, 48, QStringLiteral("知道了"));
        return;
    }
    tablewindow::RecordGrid* g = w->DataGrid1;
    db::Recordset* rs = w->recordset();
    // 2-4
    const qint64 viewCount = rs ? rs->recordCount() : 0;
    // The window's own connection to the working copy: its pages are in
    // memory already, and the view's query at the end finds them still
    // valid (a second connection's writes would make it read the file anew).
    db::Connection own;
    db::Connection& conn = w->connection().isOpen() ? w->connection() : own;
    // A connection that did not open fails the transaction below, which says so.
    if (!conn.isOpen())
        (void)conn.open(s.workPath);
    const qint64 remembered = g->bookmark();
    g->show();
    const int upper = m_host.focus().selectedUpper;
    const bool summary = s.currentTable == 0;
    // 5-6
    QString question;
    if (upper <= 0) {
        if (summary) {
            const int ship = g->columnIndex(QStringLiteral("船名"));
            question = QStringLiteral("删除这条船名为《") + (ship >= 0 ? g->cellText(0, ship) : QString())
                       + QStringLiteral("》的汇总记录及其所属明细？");
            question.replace(QStringLiteral("船名为《》"), QStringLiteral("没有船名"));
        } else {
            question = QStringLiteral("删除第 ") + QString::number(remembered) + QStringLiteral(" 条明细记录？");
        }
    } else {
        question = QStringLiteral("确定要删除这 ") + QString::number(upper + 1)
                   + (summary ? QStringLiteral(" 条汇总记录及其所属明细吗？") : QStringLiteral(" 条明细记录吗？"));
    }
    const QString answer = common::myMsgBox(
        w,
        question + QStringLiteral("\n\n\n警告： 被删除的记录无法再恢复！\n\n温馨提示：明细记录标记为“作废”既可不参与汇总又可保留记录,废记录还可隐藏。"),
        title, 1 + 48 + 256, QStringLiteral("删除"));
    if (answer == QStringLiteral("2"))
        return;

    // 7-10
    const int n = upper >= 1 ? upper : 0;
    const QList<double> marks = m_host.focus().selectedBookmarks;
    int notDeleted = 0;
    {
        BulkFrame frame(m_host, *w,
                        BulkFrame::Look {{QStringLiteral("删除记录......"), QStringLiteral("按 [Esc] 键可中止操作。")},
                                         QStringLiteral("删除记录(按 ESC 中止)......"), 0, false, false});
        QStringList keys;
        // A failure of the work on the file: the busy notice when another
        // program holds it, else its error.
        auto failed = [&](const db::Error& e) {
            if (!w->tableView().tellBusy(e, title))
                common::myMsgBox(w, e.description, title, 16, QStringLiteral("知道了"));
        };
        // Field 0 of the selected rows, read from the record set itself a
        // stretch of rows at a time (scattered rows each read alone cost a
        // statement apiece).
        constexpr int kKeyStretch = 256;
        QVariantList stretch;
        bool complete = [&] {
            for (int i = 0; i <= n; ++i) {
                if (escapeHeld()) {
                    common::myMsgBox(w, QStringLiteral("删除被取消"), title, 64);
                    return false;
                }
                frame.progress(std::max(1, int(double(i + 1) / double(n + 1) * 100)));
                if (upper >= 1) {
                    if (i % kKeyStretch == 0) {
                        QList<double> bookmarks;
                        for (int j = i; j <= n && j < i + kKeyStretch; ++j)
                            bookmarks << (j < marks.size() && marks[j] >= 1 ? marks[j] : 0.0);
                        auto read = rs ? rs->valuesAt(bookmarks, 0) : db::Result<QVariantList>(QVariantList());
                        if (!read) {
                            failed(read.error());
                            return false;
                        }
                        stretch = *read;
                    }
                    keys << db::value::vbText(stretch.value(i % kKeyStretch));
                } else {
                    keys << w->currentKey().value_or(QString());
                }
            }
            // One transaction for the whole selection: a record at a time
            // each committed on its own cost a flush per record. Esc keeps
            // what was deleted before it; a refused batch undoes the whole.
            db::Transaction tx(conn);
            if (!tx.status()) {
                failed(tx.status().error());
                return false;
            }
            auto commit = [&] {
                if (auto st = tx.commit(); !st) {
                    failed(st.error());
                    return false;
                }
                return true;
            };
            const QString deleteDetail = QStringLiteral("delete from ") + s.tableName + QStringLiteral(" where 明细号 = ?");
            for (int i = 0; i <= n; ++i) {
                if (escapeHeld()) {
                    if (commit())
                        common::myMsgBox(w, QStringLiteral("删除被中断"), title, 64);
                    return false;
                }
                frame.progress(std::max(1, int(double(i + 1) / double(n + 1) * 100)));
                if (!summary) {
                    const auto done = conn.execute(deleteDetail, {keys[i]});
                    if (!done) {
                        // A statement that failed (a lock) undoes the run.
                        failed(done.error());
                        return false;
                    }
                    if (*done == 0)
                        ++notDeleted;
                } else if (!deleteBatch(conn, keys[i])) {
                    common::myMsgBox(w, QStringLiteral("批次") + keys[i] + QStringLiteral("的明细记录未能删除。删除失败！"),
                                     QStringLiteral("删除汇总记录"), 16, QStringLiteral("知道了"));
                    return false;
                }
            }
            return commit();
        }();
        if (complete) {
            if (notDeleted == 0)
                common::myMsgBox(w, QStringLiteral("记录删除完毕。"), title, 64);
            else
                common::myMsgBox(w,
                                 QStringLiteral("记录删除完毕。\n其中") + QString::number(notDeleted)
                                     + QStringLiteral("条记录未能删除。"),
                                 title, 48);
            if (viewCount - upper == 1 || viewCount == 1)
                m_host.services().editing->addRecord(1, false);
        }
    }
    // 11
    setPanel(4, QString());
    w->requeryTableOrTell(title);
    if (db::Recordset* after = w->recordset(); after && after->recordCount() > 0) {
        if (remembered > viewCount - 1) {
            // The last row; a set that cannot reach it says why, and the
            // grid stays on the row the requery put it on.
            if (const db::Status last = after->moveLast(); last)
                g->setBookmark(qint64(after->bookmark()));
            else
                w->tableView().tellFailure(last.number(), last.error().description, title);
        } else {
            g->setBookmark(remembered);
        }
    }
    s.modified = true;
}

} // namespace editing
