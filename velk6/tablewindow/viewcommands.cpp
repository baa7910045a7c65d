// The 视图 commands on the current document window's grid: scroll tracking,
// the cell cursor's style, split panes and the record information panel.
#include "velk6/tablewindow/tablecommands.h"

#include "velk6/program/docslot.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/infopanel.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>

namespace tablewindow {

void TableCommands::scrollTracking()
{
    bool& on = m_host.options().flag(velk6::flagScrollTracking);
    on = !on;
    tick({"View_记录表行首显示", "RK_Format_首列跟踪"}, on);
    m_host.options().optionsChanged = true;
}

void TableCommands::cursorStyle()
{
    // 1, 3, 5, 2, 4 and back to 1.
    if (Form12* w = current())
        w->DataGrid1->setMarqueeStyle((w->DataGrid1->marqueeStyle() + 1) % 5 + 1);
}

void TableCommands::splits(int index)
{
    Form12* w = current();
    if (!w)
        return;
    RecordGrid& g = *w->DataGrid1;
    const int n = g.splitCount();
    const int s = g.currentSplit();
    switch (index) {
    case 0: {
        g.addSplit(s);
        const int c = g.currentSplit();
        if (n == 1) {
            g.setSplitSize(c, 1);
            g.setSplitSize(c + 1, 1);
        } else if (c + 1 < g.splitCount()) {
            g.setSplitSize(c, g.splitSize(c + 1));
        }
        break;
    }
    case 1: {
        if (n == 1) {
            g.addSplit(0);
            g.setSplitSize(0, 1);
            g.setSplitSize(1, 1);
        }
        const int next = (s + 1) % n;
        g.setCurrentSplit(next);
        g.setCol(g.leftCol(next));
        // The typing goes with the current pane: a pane keeping the focus
        // would take the current split back when the focus returns to it
        // (a menu or a box closing). From an entry cell or the edit box
        // (the grid disabled while they hold the focus) the grid is given
        // back first, as a click on it does.
        QWidget* focus = QApplication::focusWidget();
        if (!g.isEnabled()) {
            w->takeGridBack(g.split(next), Qt::ShortcutFocusReason);
            if (m_host.focus().editOrigin == 2)
                m_host.focus().editOrigin = 1;
        } else if (focus && g.isAncestorOf(focus))
            if (GridView* v = g.split(next))
                v->setFocus();
        break;
    }
    case 2:
        if (n > 1)
            g.removeSplit(s);
        break;
    default:
        break;
    }
}

void TableCommands::recordInfo()
{
    Form12* w = current();
    if (!w || !m_host.docTable().inUse(w->slotNumber()))
        return;
    w->infoPanel().moveToTop();
    const bool show = !w->Frame2->isVisible();
    w->Frame2->setVisible(show);
    tick({"qUery_计算信息", "RK_Format_计算信息r"}, show);
    if (show) {
        w->List1->setFocus();
        w->Frame2->raise();
    }
}

} // namespace tablewindow
