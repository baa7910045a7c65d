// 批复制 and 批粘贴: whole batches become the export source, and the source's
// batches go into the active document under new batch keys.
#include "velk6/editing/batchpaste.h"
#include "velk6/editing/bulkediting.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "platform/text/clock.h"
#include "velk6/program/docslot.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tableviews.h"

namespace editing {

namespace {

// Builds the box text from the error number and description. A table name other than the first one
// means that pasteBatch had already committed the batch's rows of the tables before it, so the
// text says these are in and asks for a refresh. An empty name marks a failure before any batch
// was begun.
QString failureText(const PasteFailure& f)
{
    QString text = QStringLiteral("批粘贴失败！原因是：\nErr") + QString::number(f.number) + u':' + f.description + u'\n';
    if (!f.table.isEmpty() && f.table != batchTables().first())
        text += u'\n' + f.table + QStringLiteral("之前内容已导入完毕。\n") + f.table
                + QStringLiteral("表出现错误，导致其后的表未能导入。\n\n请刷新(右击文档空白处，点击弹出菜单中的“刷新”)。");
    if (f.number == 424 || f.number == 94)
        text += QStringLiteral("\n可能是某个源记录中字段没有数据(Null).");
    return text;
}

} // namespace

void BulkEditing::batchPasteCommand()
{
    tablewindow::Form12* w = window();
    if (!w)
        return;
    // The format of the receiving document is tested here only; batchCopyPaste does not test it
    // again, so another caller has to see to it.
    if (m_host.docTable().current().formatVersion < 5) {
        common::myMsgBox(w, QStringLiteral("只能批粘贴到velk") + QStringLiteral("5") + QStringLiteral("版本文档中"),
                         QStringLiteral("批粘贴"), 48, QStringLiteral("知道了"));
        return;
    }
    const QString answer = common::myMsgBox(w, QStringLiteral("建议批量导入前做好备份。\n立即开始批粘贴吗？"),
                                            QStringLiteral("批粘贴"), 65, QStringLiteral("立即开始"),
                                            QStringLiteral("以后再说"));
    if (answer != QStringLiteral("1"))
        return;
    // The version stored by the last completed copy goes along, because BatchPaster shapes the
    // rows by the source's format, not by the target's.
    batchCopyPaste(false, m_host.focus().batchCopyVersion);
}

// Copying stores only a path and a list of batch keys; pasting reads the rows behind those keys
// and writes them under new ones. In a copy sourceVersion merely picks the closing text, in a
// paste it goes to BatchPaster and decides whether the source may be kept. A paste stopped by ESC
// still answers true.
bool BulkEditing::batchCopyPaste(bool isCopy, int sourceVersion)
{
    tablewindow::Form12* w = window();
    if (!w)
        return false;
    documents::DocSlot& s = m_host.docTable().current();
    tablewindow::RecordGrid* g = w->DataGrid1;
    EditingHost& host = m_host;

    if (isCopy) {
        const QString title = QStringLiteral("批复制");
        // Batch keys are the summary keys; detail keys are not batches.
        if (s.currentTable != 0) {
            common::myMsgBox(w, QStringLiteral("批复制只能在汇总表中选择整行记录。"), title, 16, QStringLiteral("知道了"));
            return false;
        }
        // selectedUpper is the highest index of the selection, so below 0 nothing is selected and
        // the current row is offered instead. The bookmarks are fetched after this step, not
        // before.
        if (m_host.focus().selectedUpper < 0) {
            w->command(QStringLiteral("addSel") + QString::number(g->bookmark()));
            const QString answer = common::myMsgBox(
                w, QStringLiteral("批复制需要选一整行或若干整行，否则会“书签无效”\n是要对当前这一行进行批复制吗？"), title, 49);
            if (answer != QStringLiteral("1"))
                return false;
        }
        // An index is compared here, hence the minus 1. The 17576 of the message is 26 * 26 * 26,
        // the number of codes letterCode can form: index 17575 gives ZZZ, and 17576 would come
        // round to AAA again.
        if (m_host.focus().selectedUpper > kMaxBatchSources - 1) {
            common::myMsgBox(w, QStringLiteral("批复制的记录数量上限为17576条，超出无效！"), title, 16,
                             QStringLiteral("知道了"));
            return false;
        }
        const QList<double> marks = m_host.focus().selectedBookmarks;
        const int n = std::max(0, m_host.focus().selectedUpper);
        QStringList keys;
        setPanel(1, QString());
        setPanel(4, QStringLiteral("批复制(按 ESC 终止)......"));
        host.setProgress(1);
        host.setProgressVisible(true);
        // The destructor takes the progress bar away on every way out, also on the early returns
        // inside the loop.
        struct End {
            EditingHost& host;
            ~End()
            {
                host.setProgress(100);
                host.setProgressVisible(false);
            }
        } end {host};
        for (int i = 0; i <= n; ++i) {
            if (escapeHeld()) {
                common::myMsgBox(w, QStringLiteral("批复制运行到第") + QString::number(i) + QStringLiteral("条记录时被终止。"),
                                 title, 64);
                return false;
            }
            // Bookmarks count from 1. An index without a bookmark becomes 0 and so ends in the
            // same failure as a bookmark beyond the last row.
            const qint64 bm = i < marks.size() ? qint64(marks[i]) : 0;
            if (bm < 1 || bm > g->recordCount()) {
                common::myMsgBox(w,
                                 QStringLiteral("批复制失败！原因是：\n") + db::errorDescription(3001)
                                     + QStringLiteral("\n\n(提示：批复制需要选整行，否则会“书签无效”)"),
                                 title, 16, QStringLiteral("知道了"));
                return false;
            }
            keys << g->cellText(bm, 0);
            // Runs from just above 1 to 100: with four rows the first gives int(24.75) + 1 = 25
            // and the last 99 + 1 = 100.
            host.setProgress(int(double(i + 1) / double(n + 1) * 99) + 1);
        }
        // The source changes only with a copy that completed.
        batchSourcePath = s.workPath;
        // No row contents are kept. The paste reads them from the working copy at that path, so it
        // takes what the file holds at that time.
        batchSourceKeys = keys;
        common::myMsgBox(w,
                         QStringLiteral("批复制完毕。\n") + QString::number(n + 1)
                             + QStringLiteral("个汇总记录及其属下所有明细记录成为导出源。\n")
                             + (sourceVersion >= 5
                                    ? QStringLiteral("接下来，您可在其它文档的汇总表中使用“批粘贴”功能完整导入这些内容。")
                                    : QStringLiteral("接下来，将自动把旧文档另存为一个新文档。")),
                         title, 64);
        m_host.focus().batchCopyVersion = s.formatVersion;
        setPanel(4, QStringLiteral("批复制完毕"));
        host.refreshCommands();
        return true;
    }

    const QString title = QStringLiteral("批粘贴");
    // This is a count, not an index, so the limit itself is still allowed.
    if (batchSourceKeys.size() > kMaxBatchSources) {
        common::myMsgBox(w, QStringLiteral("批粘贴的记录数量上限为17576条，超出无效！"), title, 16);
        return false;
    }
    g->setEnabled(false);
    host.setProgressVisible(true);
    setPanel(1, QString());
    setPanel(4, QStringLiteral("批粘贴正在测试批号，稍候..."));
    db::Connection target;
    db::Connection source;
    // Declared after the two connections, so it is destroyed before them and closes them while
    // they still exist.
    struct End {
        EditingHost& host;
        tablewindow::RecordGrid* grid;
        db::Connection& target;
        db::Connection& source;
        ~End()
        {
            host.setProgress(100);
            grid->setEnabled(true);
            target.close();
            source.close();
            host.setProgressVisible(false);
        }
    } end {host, g, target, source};

    // Answers false in each case, so a caller can report and leave in one statement.
    auto fail = [&](const PasteFailure& f) {
        // Another program holds the document before anything was pasted:
        // the busy notice. What was pasted before a failure is named in the
        // paste's own box.
        const bool nothingPasted = f.table.isEmpty() || f.table == batchTables().first();
        if (nothingPasted && w->tableView().tellBusy(db::Error {f.number, f.description, {}}, title))
            return false;
        common::myMsgBox(w, failureText(f), title, 16, QStringLiteral("知道了"));
        if (!f.table.isEmpty() && f.table != batchTables().first())
            // The paste's failure box above already asks for a refresh; a view
            // that cannot be read again keeps its rows.
            (void)w->requeryTable();
        return false;
    };
    if (auto st = target.open(s.workPath); !st)
        return fail({st.number(), st.error().description, {}});
    // The stamp has twelve digits and letterCode adds three letters, which makes the 15 characters
    // that pasteBatch replaces at the front of a detail key. While the target has keys of the
    // current second, pasteStamp waits for the next one.
    const auto stamp = pasteStamp(target, text::clock::now);
    if (!stamp)
        return fail({stamp.error().number, stamp.error().description, {}});
    // The answer is dropped, so ESC seen here does not stop the paste.
    escapeHeld();
    setPanel(4, QStringLiteral("批粘贴开始导入记录(按 ESC 终止)......"));
    // The source is read, never written, and never made when it is gone.
    if (auto st = source.open(batchSourcePath, db::Connection::Mode::ReadOnly); !st)
        return fail({st.number(), st.error().description, {}});

    BatchPaster paster(source, target, *stamp, sourceVersion);
    const int n = int(batchSourceKeys.size()) - 1;
    int done = 0;
    // The position in the list becomes the letter code: AAA for 0, AAB for 1, AAZ for 25, ABA for
    // 26. Each batch has its own transaction, so a later failure or stop leaves the earlier
    // batches in the document.
    for (int i = 0; i <= n; ++i) {
        const auto failure = paster.pasteBatch(i, batchSourceKeys[i]);
        // Set before the failure is looked at, since a batch that failed in a later table has
        // still written its earlier ones.
        if (paster.rowsWritten() > 0)
            s.modified = true;
        if (failure)
            return fail(*failure);
        done = i + 1;
        // ESC is asked for only between batches, so stopping never cuts one in half.
        const bool stop = escapeHeld();
        host.setProgress(int(double(i + 1) / double(n + 1) * 99) + 1);
        if (stop) {
            common::myMsgBox(w, QStringLiteral("批粘贴运行到第") + QString::number(i) + QStringLiteral("条记录时被终止。"),
                             title, 64);
            break;
        }
    }

    setPanel(4, QStringLiteral("批粘贴完毕......"));
    QString answer;
    if (sourceVersion >= 5) {
        answer = common::myMsgBox(w,
                                  QString::number(done) + QStringLiteral("个批次导入完毕。\n凡批号以") + *stamp
                                      + QStringLiteral("开头并且以大写字母结尾的记录都是本次导入的。\n\n是否保留数据源以便继续批粘贴到其他文档？"),
                                  title, 68, {}, {}, {}, {}, {}, QStringLiteral("保留 &Y"), QStringLiteral("不保留 &N"));
    } else {
        common::myMsgBox(w,
                         QStringLiteral("自动转换为新格式文档：\n") + s.fullPath
                             + QStringLiteral("\n接下来新旧文档将同时打开，你可以关闭旧文档。"),
                         title, 64);
    }
    // For a source older than version 5 nothing was asked and answer is still empty, so the source
    // is dropped here as well.
    if (answer != QStringLiteral("6")) {
        m_host.focus().batchCopyVersion = 0;
        batchSourceKeys = QStringList {QString()};
    }
    // The paste is in the document already; a view that cannot be read again keeps its rows.
    w->requeryTableOrTell(title);
    // The first pasted batch becomes current; a look-up that fails is told
    // and the grid keeps its record.
    if (s.currentTable == 0)
        (void)w->tableView().findRow(QStringLiteral("汇总号"), QStringLiteral("like"), *stamp + u'%');
    host.refreshCommands();
    return true;
}

} // namespace editing
