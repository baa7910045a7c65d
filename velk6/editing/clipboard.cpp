// 剪切, 复制 and 粘贴 of records: the grid's selection to the clipboard as
// RecordClipText, and clipboard text into existing records.
#include "velk6/editing/bulkediting.h"
#include "velk6/editing/bulkframe.h"
#include "velk6/editing/recordclip.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "platform/text/vbdate.h"
#include "velk6/program/docslot.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <optional>

namespace editing {

namespace {

// What the selection covers: rows by bookmark, columns first to last.
struct ClipTarget {
    bool wholeRows = false;
    bool columns = false;   // whole columns selected
    QList<qint64> rows;
    int first = 0;
    int last = 0;
};

ClipTarget clipTarget(const velk6::EditFocus& focus, tablewindow::Form12& w, const documents::DocSlot& s)
{
    tablewindow::RecordGrid* g = w.DataGrid1;
    ClipTarget t;
    if (focus.selectedUpper >= 0) {
        t.wholeRows = true;
        for (double bm : focus.selectedBookmarks)
            if (bm >= 1)
                t.rows << qint64(bm);
        std::sort(t.rows.begin(), t.rows.end());
        t.first = 0;
        t.last = g->columnCount() - 1;
    } else if (s.rangeLastRow >= 1) {
        for (qint64 r = s.rangeFirstRow; r <= s.rangeLastRow; ++r)
            t.rows << r;
        t.first = s.rangeFirstCol;
        t.last = s.rangeLastCol;
    } else if (w.colSelFirst() >= 0 && w.colSelLast() >= 0) {
        t.columns = true;
        for (qint64 r = 1; r <= g->recordCount(); ++r)
            t.rows << r;
        t.first = w.colSelFirst();
        t.last = w.colSelLast();
    } else {
        t.rows << g->bookmark();
        t.first = t.last = g->col();
    }
    return t;
}

bool isTimeColumn(const QString& name) { return name.contains(QStringLiteral("时间")); }

// The error a failing step leaves for the box of its command.
struct StepError {
    int number = 0;
    QString description;
};
StepError stepError(const db::Error& e) { return {e.number, e.description}; }

} // namespace

enum class Ending { Done, Stopped, Failed };

QString endingText(const QString& op, Ending ending, QString before)
{
    // The panel held the ending of an earlier cut or copy: it is said once.
    static const QStringList endings {QStringLiteral("剪切完毕 —— "), QStringLiteral("复制完毕 —— "),
                                      QStringLiteral("剪切被终止 —— "), QStringLiteral("复制被终止 —— "),
                                      QStringLiteral("剪切失败 —— "), QStringLiteral("复制失败 —— ")};
    for (bool found = true; found;) {
        found = false;
        for (const QString& e : endings)
            if (before.startsWith(e)) {
                before.remove(0, e.size());
                found = true;
            }
    }
    switch (ending) {
    case Ending::Failed:
        return op + QStringLiteral("失败 —— ") + before;
    case Ending::Stopped:
        return op + QStringLiteral("被终止 —— ") + before;
    case Ending::Done:
        break;
    }
    return op + QStringLiteral("完毕 —— ") + before;
}

void BulkEditing::cutCopyRecords(bool isCut)
{
    tablewindow::Form12* w = window();
    if (!w)
        return;
    documents::DocSlot& s = m_host.docTable().current();
    const QString op = isCut ? QStringLiteral("剪切") : QStringLiteral("复制");
    const QString before = panel(4);
    if (isCut)
        s.modified = true;
    db::Recordset* rs = w->recordset();
    const ClipTarget t = clipTarget(m_host.focus(), *w, s);
    std::optional<StepError> error;
    std::optional<BulkFrame> frame;
    frame.emplace(m_host, *w,
                  BulkFrame::Look {{op + QStringLiteral("......"), QStringLiteral("按 [Esc] 键可中止操作。")},
                                   op + QStringLiteral("(按 ESC 终止)......"), 1, isCut, true});
    QGuiApplication::clipboard()->clear();
    const double saved = rs ? rs->bookmark() : 0;
    const qsizetype n = t.rows.size();

    // The values of the row at bookmark bm, columns first to last. Rows that
    // follow one another are read by walking the set, a run in one pass.
    qint64 at = -1;
    auto rowValues = [&](qint64 bm, int first, int last) -> std::optional<QVariantList> {
        const db::Status moved = bm == at + 1 && at > 0 ? rs->moveNext() : rs->setBookmark(double(bm));
        if (!moved || rs->eof()) {
            error = stepError(moved ? db::Error::make(3021) : moved.error());
            return std::nullopt;
        }
        at = bm;
        QVariantList values;
        values.reserve(last - first + 1);
        for (int c = first; c <= last; ++c) {
            auto v = rs->field(c).read();
            if (!v) {
                error = stepError(v.error());
                return std::nullopt;
            }
            values << *v;
        }
        return values;
    };

    bool onClipboard = false;
    bool stopped = false;
    [&] {
        if (!rs) {
            error = StepError {3021, db::errorDescription(3021)};
            return;
        }
        if (t.wholeRows) {
            QList<ClipRun> runs;
            qint64 previous = -1;
            int step = 0;
            for (qint64 bm : t.rows) {
                if (runs.isEmpty() || bm > previous + 1)
                    runs << ClipRun {};
                auto values = rowValues(bm, 0, rs->fieldCount() - 1);
                if (!values)
                    return;
                runs.last() << *values;
                previous = bm;
                frame->progress(1 + int(90.0 * ++step / double(n)));
            }
            const WholeRowText text = wholeRowText(runs);
            if (text.surplusBreaks)
                common::myMsgBox(w,
                                 op + QStringLiteral("的内容可能有问题：\n记录中有多余的回车符，导致整行记录被分断，可能不是您希望的内容。\n"
                                                     "粘贴时务必慎重！建议先粘贴到Excel文档中查看一下。"),
                                 op, 48);
            QGuiApplication::clipboard()->setText(text.text);
        } else {
            QList<QVariantList> rows;
            for (qsizetype k = 0; k < n; ++k) {
                auto values = rowValues(t.rows[k], t.first, t.last);
                if (!values)
                    return;
                rows << *values;
                frame->progress(1 + int(double(k) / double(n) * 95));
            }
            QGuiApplication::clipboard()->setText(cellText(rows));
        }
        onClipboard = true;
        if (!isCut)
            return;
        const QStringList names = rs->fieldNames();
        const QString now = text::plainDateTimeText(text::clock::now());
        for (qsizetype k = 0; k < n; ++k) {
            if (escapeHeld()) {
                // The rows cleared so far stay cleared: written here, so that
                // a write that fails is told rather than dropped by the ending.
                if (auto st = rs->updateBatch(); !st)
                    error = stepError(st.error());
                common::myMsgBox(w, QStringLiteral("剪切被终止。"), QStringLiteral("剪切"), 64);
                stopped = true;
                return;
            }
            const qint64 bm = n == 1 && !t.columns && saved > 0 ? qint64(saved) : t.rows[k];
            if (auto st = rs->setBookmark(double(bm)); !st) {
                error = stepError(st.error());
                return;
            }
            for (int c = std::max(1, t.first); c <= t.last && c < names.size(); ++c) {
                if (auto st = rs->setValue(c, isTimeColumn(names[c]) ? now : QString()); !st) {
                    error = stepError(st.error());
                    return;
                }
            }
            frame->progress(std::max(1, int(double(k + 1) / double(n) * 100)));
        }
        if (auto st = rs->updateBatch(); !st)
            error = stepError(st.error());
    }();
    Q_UNUSED(onClipboard);

    // Ending, whatever happened before.
    // Back on the record the command started from; a record since gone leaves
    // the set where the run ended, and the run's own error is told below.
    if (rs && saved >= 1 && saved <= double(rs->recordCount()))
        (void)rs->setBookmark(saved);
    if (error)
        w->tableView().tellFailure(error->number, error->description, op);
    frame.reset();
    if (isCut) {
        m_host.services().entryBar->refreshListing(s.tableName, s.currentTable);
        markEdited();
    }
    w->setFocus();
    w->command(QStringLiteral("Form_Activate"));
    w->command(QStringLiteral("重画选定区域"));
    // A step that failed is reported as such, never as done.
    setPanel(4, endingText(op, error ? Ending::Failed : stopped ? Ending::Stopped : Ending::Done, before));
}

// ---- paste ---------------------------------------------------------------------------

void BulkEditing::pasteRecords()
{
    tablewindow::Form12* w = window();
    if (!w)
        return;
    documents::DocSlot& s = m_host.docTable().current();
    tablewindow::RecordGrid* g = w->DataGrid1;
    const QString title = QStringLiteral("粘贴");
    auto refuse = [&](const QString& text) { common::myMsgBox(w, text, title, 16, QStringLiteral("知道了")); };

    // 1. the target
    if (w->colSelLast() > -1 || s.rangeLastRow > 0 || m_host.focus().selectedUpper > 0) {
        refuse(QStringLiteral("请选择粘贴目标的起始单元格或整行。\n多选行、整列、区域不能作为粘贴目标。"));
        return;
    }
    db::Recordset* rs = w->recordset();
    if (!rs || rs->bookmark() < 1) {
        refuse(QStringLiteral("粘贴出错：3021\n") + db::errorDescription(3021));
        return;
    }
    // 2-3
    const int start = m_host.focus().selectedUpper == 0 ? 0 : g->col();
    const qint64 b = qint64(rs->bookmark());
    // Text from other programs ends its lines with CR LF: the CR is no part
    // of the value before it.
    QString clip = QGuiApplication::clipboard()->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (clip.endsWith(u'\n'))
        clip.chop(1);
    const QStringList names = rs->fieldNames();
    const int fields = int(names.size());

    // A line's cells are checked before any of them is written: the field
    // takes the text (its size in GBK bytes, a date for a time column).
    auto checkCell = [&](int field, const QString& value) -> std::optional<StepError> {
        if (field <= 0 || field >= fields)
            return std::nullopt;
        if (isTimeColumn(names[field])) {
            if (!value.isEmpty() && !text::isDate(value))
                return StepError {-2147352571, db::errorDescription(-2147352571)};
        } else if (text::gbkLength(value) > rs->field(field).definedSize()) {
            return StepError {3163, QStringLiteral("字段太小而不能接受所要添加的数据的数量。试着插入或粘贴较少的数据。")};
        }
        return std::nullopt;
    };
    bool failed = false;   // a step failed: the paste is not reported done
    auto errorBox = [&](const StepError& e) {
        failed = true;
        if (e.number != 5)
            refuse(QStringLiteral("粘贴出错：") + QString::number(e.number) + u'\n' + e.description);
    };
    // Fields written into records; a paste that wrote none (every cell on
    // the key column, stopped or failed before its first value) says so
    // instead of reporting a paste done.
    int written = 0;
    auto ending = [&] {
        // Back on the first pasted record; a record since gone leaves the set
        // where the paste ended, and the paste's own error is told before.
        if (b >= 1 && b <= rs->recordCount())
            (void)rs->setBookmark(double(b));
        g->setFocus();
        m_host.services().entryBar->refreshListing(s.tableName, s.currentTable);
        markEdited();
        // Every pasted line is written by now: no edit is left pending, and
        // the menus that wait for one come back.
        s.statusText.clear();
        setPanel(4, failed        ? QStringLiteral(" ... 粘贴失败")
                    : written > 0 ? QStringLiteral(" ... 粘贴完毕")
                                  : QStringLiteral(" ... 没有粘贴任何内容"));
        s.clipboardBusy = 0;
        m_host.refreshCommands();
    };

    // 4. one value into the current cell
    if (start > 0 && !clip.contains(u'\t') && !clip.contains(u'\n')) {
        if (auto e = checkCell(start, clip)) {
            errorBox(*e);
        } else if (auto st = rs->setValue(start, clip); !st) {
            errorBox(stepError(st.error()));
        } else if (auto up = rs->update(); !up) {
            errorBox(stepError(up.error()));
        } else {
            written = 1;
        }
        s.modified = true;
        g->model()->forgetRows();
        ending();
        return;
    }

    // 5-9
    const QList<QStringList> lines = clipLines(clip);
    const qsizetype n = lines.size();
    const qint64 count = rs->recordCount();
    if (s.currentTable != 0) {
        const QChar admin = s.adminLetter;
        for (qint64 k = b; k < b + n && k <= count; ++k) {
            const QString key = g->cellText(k, 0);
            const QChar c = key.size() >= 17 ? key[16] : QChar(u' ');
            if (c != admin && !c.isDigit()) {
                refuse(QStringLiteral("目标第") + QString::number(k - b + 1) + QStringLiteral("行有管理员【") + c
                       + QStringLiteral("】的数字签名，不能粘贴!"));
                return;
            }
        }
    }
    if (n > 1 && m_host.focus().selectedUpper == 0) {
        const QString answer = common::myMsgBox(w,
                                                QStringLiteral("粘贴内容共") + QString::number(n)
                                                    + QStringLiteral("行，从当前行开始粘贴？！"),
                                                title, 49, QStringLiteral("确定"), QStringLiteral("取消"));
        if (answer != QStringLiteral("1"))
            return;
    }
    const qint64 after = count - b;
    if (after < n - 1) {
        refuse(QStringLiteral("目标行不足(只有") + QString::number(after + 1) + QStringLiteral("行)，")
               + QStringLiteral("不能粘贴所有复制信息(共") + QString::number(n) + QStringLiteral("行)。\n请先建立足够的空记录"));
        return;
    }
    const qsizetype m = lines.first().size();
    if (m > fields - start) {
        refuse(QStringLiteral("目标列不足(只有") + QString::number(fields - start) + QStringLiteral("列)，")
               + QStringLiteral("不能粘贴所有复制信息(共") + QString::number(m) + QStringLiteral("列)。"));
        return;
    }

    // Writing.
    std::optional<StepError> error;
    {
        BulkFrame frame(m_host, *w,
                        BulkFrame::Look {{QStringLiteral("粘贴......"), QStringLiteral("按 ESC 中止......")},
                                         QStringLiteral("粘贴(按 ESC 终止)......"), 2, true, true});
        frame.setEndColumn(start);
        for (qsizetype j = 0; j < n; ++j) {
            if (escapeHeld()) {
                common::myMsgBox(w, QStringLiteral("粘贴被终止"), title, 64);
                break;
            }
            const QStringList& cells = lines[j];
            if (cells.size() < m) {
                error = StepError {9, QStringLiteral("下标越界")};
                break;
            }
            for (qsizetype i = 0; i < m && !error; ++i)
                error = checkCell(start + int(i), cells[i]);
            if (error)
                break;
            if (auto st = rs->setBookmark(double(b + j)); !st) {
                error = stepError(st.error());
                break;
            }
            int inLine = 0;
            for (qsizetype i = 0; i < m && !error; ++i)
                if (start + i != 0) {
                    if (auto st = rs->setValue(start + int(i), cells[i]); !st)
                        error = stepError(st.error());
                    else
                        ++inLine;
                }
            if (error) {
                // The line's values are dropped; dropping fails only on a closed set.
                (void)rs->cancelUpdate();
                break;
            }
            written += inLine;
            frame.progress(int(double(j + 1) / double(n) * 99) + 1);
        }
        if (auto st = rs->updateBatch(); !st && !error) {
            error = stepError(st.error());
            // The unwritten lines are dropped (the error above is told); a paste
            // deletes no rows, so the cancel reads nothing again and cannot fail.
            (void)rs->cancelBatch();
            written = 0;
        }
        s.modified = true;
    }
    if (error)
        errorBox(*error);
    ending();
}

} // namespace editing
