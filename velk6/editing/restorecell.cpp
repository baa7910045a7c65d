// 还原: the current cell or the whole current record gets back the values
// the saved document file holds for it.
#include "velk6/editing/bulkediting.h"

#include "common/containerwaiting.h"
#include "common/msgbox.h"
#include "platform/db/container.h"
#include "platform/db/jetreader.h"
#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"
#include "velk6/program/docslot.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QFileInfo>

namespace editing {

void BulkEditing::restoreRecord()
{
    tablewindow::Form12* w = window();
    if (!w)
        return;
    documents::DocSlot& s = m_host.docTable().current();
    const QString title = QStringLiteral("还原");
    auto box = [&](const QString& text) { common::myMsgBox(w, text, title, 16, QStringLiteral("知道了")); };
    // 1-2
    if (s.rangeLastRow > 0 || w->wholeColumnsSelected()) {
        box(QStringLiteral("不能还原选择区域或整列，只能还原一个单元格或一整行记录。"));
        return;
    }
    if (m_host.focus().selectedUpper > 0) {
        box(QStringLiteral("不能还原多行记录，只能还原一个单元格或一整行记录。"));
        return;
    }
    db::Recordset* rs = w->recordset();
    if (!rs || rs->bookmark() < 1)
        return;
    // 3
    const QString keyColumn = s.tableName.right(2) + QStringLiteral("号");
    const QString key = rs->text(0);
    const int columns = rs->fieldCount();

    // 5-6: the saved image replaces restoreCell.tmp whole, or nothing is
    // written when the saved file does not hold a sound one.
    // A document never saved has no saved values to give back.
    if (!QFileInfo::exists(s.fullPath)) {
        box(QStringLiteral("本文档尚未保存过，没有可还原的内容。"));
        return;
    }
    const QString temp = winui::programFile(QStringLiteral("restoreCell.tmp"));
    // A saved document of the Windows system is read off the window's thread
    // (取消 leaves restoreCell.tmp and the record as they were).
    if (auto h = common::extractContainerWaiting(w, title, s.fullPath, temp); !h) {
        if (h.error().number == db::err::JetReadCancelled)
            return;
        box(common::namedOnce(QStringLiteral("无法读取已保存的文档：\n"), s.fullPath, h.error().description));
        return;
    }
    // 7
    db::Connection saved;
    db::Recordset found(saved);
    if (auto st = saved.open(temp, db::Connection::Mode::ReadOnly); !st) {
        box(QStringLiteral("无法读取已保存的文档：\n") + s.fullPath + u'\n' + st.error().description);
        return;
    }
    if (auto st = found.open(QStringLiteral("select * from ") + s.tableName + QStringLiteral(" where ") + keyColumn
                                 + QStringLiteral(" = ?"),
                             {key}, db::CursorType::Static, db::LockType::ReadOnly);
        !st) {
        box(QStringLiteral("无法读取已保存的文档：\n") + s.fullPath + u'\n' + st.error().description);
        return;
    }
    // 8-9: the saved values become the record's pending edit, written to
    // the working copy as any typed value is.
    // A value the record cannot take is passed over; the first such failure
    // is told, so that a record not given back is not taken as restored.
    const int column = std::clamp(m_host.focus().currentColumn, 0, columns - 1);
    db::Status restored;
    const auto restore = [&](int c) {
        if (db::Status st = rs->setValue(c, found.value(c)); !st && restored)
            restored = st;
    };
    if (found.eof()) {
        box(QStringLiteral("没找到以下记录号:\n") + key + QStringLiteral("\n  (也许该记录未曾保存)"));
    } else if (m_host.focus().selectedUpper < 0 || m_host.focus().editOrigin == 2) {
        restore(column);
        // The entry bar shows the value the record got back, in every cell
        // bound to the field (the focused one included).
        m_host.services().entryBar->refreshListing(s.tableName, s.currentTable);
    } else {
        for (int c = 0; c < columns && c < found.fieldCount(); ++c)
            restore(c);
        // The entry bar takes the restored record's scheme from its opt and IO.
        m_host.state().schemeChanged = false;
        m_host.services().entryBar->refreshListing(s.tableName, s.currentTable);
    }
    found.close();
    saved.close();
    if (!restored && !w->tableView().tellBusy(restored.error(), title))
        common::errorNumberBox(w, restored.number(), restored.error().description, title);
    // 10
    w->DataGrid1->model()->forgetRows();
    w->gridToText();
    markEdited();
}

} // namespace editing
