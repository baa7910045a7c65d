#include "velk6/editing/bulkediting.h"

#include "velk6/documents/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/documentadapters.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"
#include "platform/winui/keystate.h"

#include <QCoreApplication>

namespace editing {

BulkEditing::BulkEditing(velk6::Velk6App& app) : m_app(app) {}

tablewindow::Form12* BulkEditing::window() const
{
    return qobject_cast<tablewindow::Form12*>(m_app.records().window(m_app.docTable.currentSlot()));
}

QWidget* BulkEditing::owner() const
{
    if (tablewindow::Form12* w = window())
        return w;
    return m_app.hasMainWindow() ? &m_app.mainWindow() : nullptr;
}

void BulkEditing::setPanel(int panel, const QString& text) { m_app.documentsHost().setPanelText(panel, text); }

QString BulkEditing::panel(int panel) const
{
    return m_app.hasMainWindow() ? m_app.mainWindow().panelText(panel) : QString();
}

bool BulkEditing::escapeHeld()
{
    QCoreApplication::processEvents();
    if (escapeProbe)
        return escapeProbe();
    return winui::keys::isKeyDown(Qt::Key_Escape);
}

QList<double> BulkEditing::selection() const
{
    const QList<double>& list = m_app.focus.selectedBookmarks;
    return list.isEmpty() ? QList<double> {0} : list;
}

void BulkEditing::markEdited()
{
    m_app.records().markEdited();
    documents::DocSlot& s = m_app.docTable.current();
    if (tablewindow::Form12* w = window())
        s.lastEditKey = w->currentKey().value_or(QString());
    s.lastEditTable = s.currentTable;
}

void BulkEditing::connectMenus()
{
    if (m_menusConnected || !m_app.hasMainWindow())
        return;
    m_menusConnected = true;
    velk6::MDIForm1& form = m_app.mainWindow();
    auto allSel = [this] {
        if (tablewindow::Form12* w = window())
            w->command(QStringLiteral("allSel"));
    };
    form.setCommand(QStringLiteral("Edit_全选"), allSel);
    form.setCommand(QStringLiteral("RK_Cell_全选单元格"), allSel);
    form.setCommand(QStringLiteral("Edit_剪切"), [this] { cutCopyRecords(true); });
    form.setCommand(QStringLiteral("RK_Cell_剪切单元格"), [this] { cutCopyRecords(true); });
    form.setCommand(QStringLiteral("Edit_复制"), [this] { cutCopyRecords(false); });
    form.setCommand(QStringLiteral("RK_Cell_复制单元格"), [this] { cutCopyRecords(false); });
    form.setCommand(QStringLiteral("Edit_粘贴"), [this] { pasteRecords(); });
    form.setCommand(QStringLiteral("RK_Cell_粘贴单元格"), [this] { pasteRecords(); });
    form.setCommand(QStringLiteral("Edit_记录导出"), [this] { batchCopyPaste(true, 5); });
    form.setCommand(QStringLiteral("Edit_记录导入"), [this] { batchPasteCommand(); });
    form.setCommand(QStringLiteral("Edit_删除记录"), [this] { deleteRecords(); });
    for (int i : {0, 2, 3, 4})
        form.setCommand(QStringLiteral("Edit_标记(%1)").arg(i), [this, i] { markRecords(i); });
    for (int i : {0, 1, 3, 4, 6, 8})
        form.setCommand(QStringLiteral("Edit_clsNull(%1)").arg(i), [this, i] { cleanUp(i); });
    form.setCommand(QStringLiteral("Edit_还原"), [this] { restoreRecord(); });
    form.setCommand(QStringLiteral("RK_Cell_还原单元格"), [this] { restoreRecord(); });
}

void installBulkEditing(velk6::Velk6App& app)
{
    // The menus are connected when the main window is made (connectMenu).
    app.services.bulkEdit = std::make_unique<BulkEditing>(app);
}

} // namespace editing
