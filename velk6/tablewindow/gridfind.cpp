// Find in the current column of the current document window: the next cell
// with the current cell's text, the next cell containing a given text, or
// every such cell above or below, selected.
#include "velk6/tablewindow/tablecommands.h"

#include "common/msgbox.h"
#include "platform/db/jetvalue.h"
#include "platform/db/recordset.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include <algorithm>

namespace tablewindow {

QString shownText(db::Recordset& rs, qint64 bookmark, int col)
{
    const auto v = rs.valueAt(double(bookmark), col);
    return v ? db::value::vbText(*v) : QString();
}

db::Result<QStringList> readShownColumn(db::Recordset& rs, int col)
{
    // The rows in the set's own order (its bookmarks), as the grid shows
    // them; the current row with its edit in progress.
    const auto values = rs.columnValues(col);
    if (!values)
        return values.error();
    QStringList out;
    out.reserve(values->size());
    for (const QVariant& v : *values)
        out << db::value::vbText(v);
    return out;
}

QStringList shownColumn(db::Recordset& rs, int col) { return readShownColumn(rs, col).valueOr(QStringList()); }

void TableCommands::findContent(double direction, int mode)
{
    Form12* w = current();
    db::Recordset* rs = w ? w->recordset() : nullptr;
    if (!w)
        return;
    const QChar lf(10);
    const qint64 limit = (rs ? rs->recordCount() : 0) + 1;
    setPanel(1, QString());
    // 2-3: the direction
    if (direction == 1)
        find.direction = QStringLiteral("向下");
    else if (direction == -1 || find.direction.isEmpty())
        find.direction = QStringLiteral("向上");
    const int step = direction == 0 ? (find.direction == QStringLiteral("向下") ? 1 : -1) : (direction > 0 ? 1 : -1);
    // 4-5: column and target
    const int col = m_host.focus().currentColumn;
    const QString caption = w->DataGrid1->model()->columnNames().value(col);
    const QString cellText = w->DataGrid1->cellText(0, col);
    const QString title = find.direction + QStringLiteral("查找指定内容");
    QString target;
    auto ask = [&](const QString& prompt) -> std::optional<QString> {
        const QString answer = common::myMsgBox(w, prompt, title, -1, {}, {}, {}, {}, {}, {}, {}, cellText);
        if (answer == QString(QChar(0)) || answer.isEmpty())
            return std::nullopt;
        return answer;
    };
    if (mode == 0) {
        target = cellText;
    } else if (mode == 1 && w->DataGrid1->bookmark() == find.bookmark && find.column == col + 1) {
        target = find.text;
    } else if (mode == 1 || mode == -1) {
        const QString hint = mode == 1 ? QStringLiteral("(只要不离开找到的单元格，即可按Ctrl-F7、Ctrl-F8继续模糊查找)")
                                       : QStringLiteral("(只要不离开找到的单元格，即可按Ctrl-F7或Ctrl-F8继续模糊查找)");
        const auto answer = ask(QStringLiteral("即将") + find.direction + QStringLiteral("查找") + caption
                                + QStringLiteral("中包含指定内容的记录") + lf + hint + lf + lf
                                + QStringLiteral("请输入指定内容："));
        if (!answer)
            return;
        target = *answer;
        find.text = target;
        find.column = col + 1;
    } else if (mode == 2) {
        const auto answer = ask(QStringLiteral("即将") + find.direction + QStringLiteral("查找所有") + caption
                                + QStringLiteral("中包含指定内容的记录。") + lf + QStringLiteral("请输入指定内容："));
        if (!answer)
            return;
        target = *answer;
    } else {
        return;
    }
    // The window may have given its document back while a box was up.
    if (w != current())
        return;
    rs = w->recordset();
    // 6-7: the scan, no wrap-around
    QList<qint64> hits;
    const qint64 from = w->DataGrid1->bookmark() + (mode == 2 ? 0 : step);
    // Every row containing the target: a text column the table can search
    // names its rows; others are read whole.
    const auto containing = rs && col >= 0 && mode == 2 ? rs->positionsContaining(col, target)
                                                         : db::Result<QList<qint64>>(db::Error::make(db::err::NotSupported));
    // A search that could not read the rows (the copy locked) is told as the
    // error it is, never as "not found"; the grid stays where it was.
    auto tellFailure = [&](const db::Error& e) {
        w->tableView().tellFailure(e.number, e.description, find.direction + QStringLiteral("寻找"));
    };
    if (!containing && containing.error().number != db::err::NotSupported) {
        tellFailure(containing.error());
        return;
    }
    if (containing) {
        for (qint64 row : *containing)
            if (row < limit && (step > 0 ? row >= from : row <= from))
                hits << row;
        if (step < 0)
            std::reverse(hits.begin(), hits.end());
    } else if (rs && col >= 0) {
        const auto shown = readShownColumn(*rs, col);
        if (!shown) {
            tellFailure(shown.error());
            return;
        }
        const QStringList& texts = *shown;
        qint64 row = from;
        for (; row > 0 && row < limit && row <= texts.size(); row += step) {
            const QString& t = texts[row - 1];
            if (t == target || (mode != 0 && t.contains(target))) {
                hits << row;
                if (mode != 2)
                    break;
            }
        }
    }
    // 8: found
    if (!hits.isEmpty()) {
        if (mode == 2) {
            w->DataGrid1->setBookmark(hits.first());
            w->DataGrid1->addSelBookmarks(hits);
            w->command(QStringLiteral("addSel"));
            setPanel(4, find.direction + QStringLiteral("找到") + QString::number(hits.size())
                                            + QStringLiteral("个") + caption + QStringLiteral("含有“") + target
                                            + QStringLiteral("”的记录"));
        } else {
            w->DataGrid1->setBookmark(hits.first());
        }
        find.bookmark = w->DataGrid1->bookmark();
        return;
    }
    // 9: not found
    const QString notFound = find.direction + QStringLiteral("没找到") + caption;
    const QString boxTitle = find.direction + QStringLiteral("寻找");
    if (mode == 0) {
        common::myMsgBox(w, notFound + QStringLiteral("为“") + target + QStringLiteral("”的记录"), boxTitle, 16,
                         QStringLiteral("知道了"));
    } else if (mode == 2) {
        common::myMsgBox(w, notFound + QStringLiteral("含有“") + target + QStringLiteral("”的记录"), boxTitle, 16,
                         QStringLiteral("知道了"));
    } else {
        const QString answer = common::myMsgBox(
            w, notFound + QStringLiteral("含有“") + target + QStringLiteral("”的记录") + lf + QStringLiteral("要查找其它内容吗？"),
            boxTitle, common::YesNo | common::Critical | common::DefaultButton2, QStringLiteral("找"),
            QStringLiteral("不找了"));
        if (answer == QStringLiteral("6")) {
            find.column = 0;
            findContent(step, mode);
        }
    }
}

} // namespace tablewindow
