// The menu items of the grid work: serial numbers (编辑 > 标记 > 序号 and the
// cell menu's 标记序号), highlighting (查询 and the cell menu's 定位), the
// last edited record.
#include "velk6/tablewindow/gridwindows.h"

#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/tablewindowhost.h"
#include "velk6/tablewindow/form12.h"


namespace tablewindow {

void GridWindows::connectGridWorkMenus()
{
    TableWindowHost& host = *m_host;
    auto onCurrent = [this](auto run) {
        return [this, run] {
            if (Form12* w = current())
                run(*w);
        };
    };
    for (int i = 0; i <= 4; ++i)
        host.setCommand(QStringLiteral("Edit_标记_序号(%1)").arg(i), onCurrent([i](Form12& w) { w.IDReMark(i); }));
    host.setCommand(QStringLiteral("RK_Cell_cell标记序号"), onCurrent([](Form12& w) { w.IDReMark(0); }));
    auto mainBatch = onCurrent([this](Form12& w) {
        documents::DocSlot& s = m_host->docTable().slot(w.slotNumber());
        const QString before = s.mainBatch;
        w.highlightBatch(s.mainBatch);
        s.mainBatch = before;
    });
    auto sameBatch = onCurrent([](Form12& w) { w.highlightBatch(QString()); });
    auto lastEdit = onCurrent([](Form12& w) { w.highlightLastEdit(); });
    host.setCommand(QStringLiteral("qUery_突出显示当前批次"), mainBatch);
    host.setCommand(QStringLiteral("RK_Cell_突出显示当前批次r"), mainBatch);
    host.setCommand(QStringLiteral("qUery_突出显示相同批次"), sameBatch);
    host.setCommand(QStringLiteral("RK_Cell_突出显示相同批次r"), sameBatch);
    host.setCommand(QStringLiteral("qUery_突出显示上次编辑"), lastEdit);
    host.setCommand(QStringLiteral("RK_Cell_突出显示上次编辑r"), lastEdit);
}

} // namespace tablewindow
