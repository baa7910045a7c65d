/*
 * Binds the menu commands to the bulk record operations and gives those operations their shared
 * helpers: the active window, the parent for boxes, the status panels, the Esc test, the selection
 * and the edited mark. The helpers ask the host for the current slot at the moment of the call, so
 * a command acts on the document that is active when it is chosen. installBulkEditing stores the
 * object in the host's own services, and connectMenus takes effect once a main window exists.
 */
#include "velk6/editing/bulkediting.h"

#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/tableviews.h"
#include "common/msgbox.h"
#include "platform/winui/keystate.h"

#include <QCoreApplication>

namespace editing {

// m_host refers to the object m_hostObject owns, so m_hostObject must stay declared before m_host.
BulkEditing::BulkEditing(std::unique_ptr<EditingHost> host) : m_hostObject(std::move(host)), m_host(*m_hostObject) {}

tablewindow::Form12* BulkEditing::window() const
{
    // The cast gives null when the slot's window is missing or of another type, so callers test
    // the result.
    return qobject_cast<tablewindow::Form12*>(m_host.records().window(m_host.docTable().currentSlot()));
}

QWidget* BulkEditing::owner() const
{
    if (tablewindow::Form12* w = window())
        return w;
    return m_host.mainWindow();
}

void BulkEditing::setPanel(int panel, const QString& text) { m_host.setPanelText(panel, text); }

QString BulkEditing::panel(int panel) const
{
    return m_host.panelText(panel);
}

bool BulkEditing::escapeHeld()
{
    // Delivers waiting key events before the key is read; other handlers can run here too, so a
    // caller's earlier readings may be out of date afterwards.
    QCoreApplication::processEvents();
    return winui::keys::isKeyDown(Qt::Key_Escape);
}

QList<double> BulkEditing::selection() const
{
    const QList<double>& list = m_host.focus().selectedBookmarks;
    return list.isEmpty() ? QList<double> {0} : list;
}

void BulkEditing::markEdited()
{
    m_host.records().markEdited();
    documents::DocSlot& s = m_host.docTable().current();
    // Without a window the former lastEditKey stays; with one but no current key it becomes empty.
    if (tablewindow::Form12* w = window())
        s.lastEditKey = w->currentKey().value_or(QString());
    s.lastEditTable = s.currentTable;
}

void BulkEditing::connectMenus()
{
    // Returning before the flag is set lets a call made too early be repeated later.
    if (m_menusConnected || !m_host.mainWindow())
        return;
    m_menusConnected = true;
    auto allSel = [this] {
        if (tablewindow::Form12* w = window())
            w->command(QStringLiteral("allSel"));
    };
    m_host.setCommand(QStringLiteral("Edit_全选"), allSel);
    m_host.setCommand(QStringLiteral("RK_Cell_全选单元格"), allSel);
    m_host.setCommand(QStringLiteral("Edit_剪切"), [this] { cutCopyRecords(true); });
    m_host.setCommand(QStringLiteral("RK_Cell_剪切单元格"), [this] { cutCopyRecords(true); });
    m_host.setCommand(QStringLiteral("Edit_复制"), [this] { cutCopyRecords(false); });
    m_host.setCommand(QStringLiteral("RK_Cell_复制单元格"), [this] { cutCopyRecords(false); });
    m_host.setCommand(QStringLiteral("Edit_粘贴"), [this] { pasteRecords(); });
    m_host.setCommand(QStringLiteral("RK_Cell_粘贴单元格"), [this] { pasteRecords(); });
    // The literal true selects the bool overload; an int here would go through the service
    // override instead.
    m_host.setCommand(QStringLiteral("Edit_记录导出"), [this] { batchCopyPaste(true, 5); });
    m_host.setCommand(QStringLiteral("Edit_记录导入"), [this] { batchPasteCommand(); });
    m_host.setCommand(QStringLiteral("Edit_删除记录"), [this] { deleteRecords(); });
    // i is captured by value, since the loop variable is gone when the item is chosen.
    for (int i : {0, 2, 3, 4})
        m_host.setCommand(QStringLiteral("Edit_标记(%1)").arg(i), [this, i] { markRecords(i); });
    for (int i : {0, 1, 3, 4, 6, 8})
        m_host.setCommand(QStringLiteral("Edit_clsNull(%1)").arg(i), [this, i] { cleanUp(i); });
    m_host.setCommand(QStringLiteral("Edit_还原"), [this] { restoreRecord(); });
    m_host.setCommand(QStringLiteral("RK_Cell_还原单元格"), [this] { restoreRecord(); });
}

void installBulkEditing(std::unique_ptr<EditingHost> host)
{
    // The menus are connected when the main window is made (connectMenu).
    velk6::Services& services = host->services();
    // The services reference is taken before the move, because host is null after it.
    services.bulkEdit = std::make_unique<BulkEditing>(std::move(host));
}

} // namespace editing
