// The 编辑 menu: opening it ends the grid's cell edit and brings the
// commands up to date; 选整行 selects whole rows by their numbers.
#include "velk6/editing/recordediting.h"

#include "common/msgbox.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QAbstractItemDelegate>

namespace editing {

namespace {

// Ends an in-place edit of the grid's current cell: the typed text is
// written into the record, the cell editor closes.
void endCellEdit(tablewindow::RecordGrid& grid)
{
    for (int i = 0; i < grid.splitCount(); ++i) {
        tablewindow::GridView* view = grid.split(i);
        if (!view || !view->editing())
            continue;
        if (QWidget* editor = view->indexWidget(view->currentIndex())) {
            QAbstractItemDelegate* delegate = view->itemDelegateForIndex(view->currentIndex());
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

const QString rowSelectionPrompt = QStringLiteral("用鼠标点击行标可选择一个整行；\n"
                                                  "Ctrl + 鼠标点击行标可选多个整行；\n"
                                                  "Shift  + 鼠标点击行标可选连续整行。\n"
                                                  "\n"
                                                  "这里可用键盘代替鼠标选择一个整行或多个整行。\n"
                                                  "键入多个行号时用逗号间隔，连续行用减号连接。(例:1,3-5)。\n"
                                                  "请输入要选的行：");

} // namespace

void RecordEditing::Edit_编辑_Click()
{
    if (tablewindow::Form12* w = activeWindow())
        endCellEdit(*w->DataGrid1);
    m_host.refreshCommands();
}

void RecordEditing::Edit_选整行_Click()
{
    tablewindow::Form12* w = activeWindow();
    if (!w)
        return;
    const QString answer = common::msgDialogLog(w, rowSelectionPrompt, QStringLiteral("整行选择"),
                                                QString::number(w->DataGrid1->bookmark()), true);
    if (answer.isEmpty() || answer == QString(QChar(0)))
        return;
    w->command(QStringLiteral("addSel") + answer);
    // A list the window cannot read ends the selection where it stood; the
    // grid stays usable.
    w->DataGrid1->setEnabled(true);
}

} // namespace editing
