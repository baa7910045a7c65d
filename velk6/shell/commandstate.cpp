#include "velk6/shell/commandstate.h"

#include "velk6/documents/recorddocuments.h"

#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace velk6 {

CommandInputs gatherCommandInputs(Velk6App& app, const MDIForm1& form)
{
    CommandInputs in;
    const DocumentServices& docs = *app.services.documents;
    const GridServices& grid = *app.services.grid;
    const int cur = docs.currentSlot();
    in.documentOpen = docs.stateFlag(flagDocumentOpen);
    in.slotActive = cur > 0 && docs.stateFlag(documentFlag(cur));
    in.currentTable = docs.currentTable(cur);
    if (in.slotActive) {
        in.statusText = docs.statusText(cur);
        in.adminLetter = docs.adminLetter(cur);
        in.rangeFrameState = docs.rangeFrameState(cur);
        const documents::DocSlot& slot = app.docTable.slot(cur);
        in.columnRange = in.rangeFrameState != 0 && slot.rangeFirstRow >= 1 && slot.rangeLastRow > slot.rangeFirstRow
                         && slot.rangeFirstCol == slot.rangeLastCol;
        in.cellEditorActive = grid.cellEditorActive(cur);
        in.wholeColumnsSelected = grid.wholeColumnsSelected(cur);
        in.currentKey = grid.currentKey(cur);
    }
    in.adminRequired = app.options.flag(flagAdminRequired);
    const int kind = std::abs(in.currentTable);
    if (kind <= 4)
        in.customFunctions = app.options.text(customFunctionsText(kind));
    const EditFocus& f = app.focus;
    in.funcEditItem = f.funcEditItem;
    in.editOrigin = f.editOrigin;
    in.selectedUpper = f.selectedUpper;
    in.currentColumn = f.currentColumn;
    in.currentItem = f.currentItem;
    in.itemFields = app.listing.itemFields;
    in.editBoxBusy = f.editBoxBusy;
    in.batchCopyVersion = f.batchCopyVersion;
    in.clipboardHasText = app.clipboardHasText();
    if (const QAction* a = form.action(QStringLiteral("View_编辑栏")))
        in.editBarShown = a->isChecked();
    if (const QAction* a = form.action(QStringLiteral("View_记录清单")))
        in.entryBarShown = a->isChecked();
    return in;
}

CommandConditions deriveConditions(const CommandInputs& in)
{
    CommandConditions c;
    c.docOpen = in.documentOpen;
    c.noFuncEdit = in.funcEditItem == 0;
    const QString item = in.currentItem >= 0 && in.currentItem < 10 ? QStringLiteral("0%1").arg(in.currentItem)
                                                                     : QString::number(in.currentItem);
    c.funcItem = in.customFunctions.contains(QLatin1Char('{') + item + QLatin1Char('['));
    c.slotActive = in.slotActive;
    if (c.slotActive) {
        c.gridBusy = in.cellEditorActive || in.statusText == QLatin1String("...") || in.funcEditItem > 0;
        c.singleCell = in.editOrigin != 1
            || (in.rangeFrameState == 0 && in.selectedUpper < 0 && !in.wholeColumnsSelected);
        c.gridFocus = in.editOrigin == 1;
        c.cellEditable = in.currentColumn != 0 || c.funcItem;
        c.rowsEditable = c.cellEditable || in.selectedUpper >= 0;
        // A detail key signed by an administrator carries the letter at position 17.
        if (in.currentKey && in.currentKey->size() >= 17) {
            const QChar letter = in.currentKey->at(16);
            if (!(letter.unicode() >= '0' && letter.unicode() <= '9')) {
                c.cellEditable = c.cellEditable && in.adminLetter == QString(letter);
                c.rowsEditable = c.rowsEditable && in.adminLetter == QString(letter);
            }
        }
        c.batchView = in.currentTable > 0;
        c.itemBound = in.currentItem >= 0 && in.currentItem < in.itemFields.size()
            && !in.itemFields[in.currentItem].isEmpty();
        c.notSwitching = in.statusText != QStringLiteral("切换记录表");
        c.clipText = in.clipboardHasText;
        c.entryAllowed = !in.adminLetter.trimmed().isEmpty() || !in.adminRequired;
    }
    c.editBoxIdle = !c.docOpen || in.editOrigin > 0;
    return c;
}

void applyCommandStates(MDIForm1& form, const CommandInputs& in, const CommandConditions& c)
{
    // Items whose subsystem does not stand yet stay disabled.
    static const QStringList pending = documents::RecordDocuments::pendingFileCommands();
    // An item or button whose command does nothing stays disabled.
    auto set = [&form](const QString& name, bool on) {
        if (QAction* a = form.action(name))
            a->setEnabled(on && !pending.contains(name) && (a->menu() || a->property("velkCommand").toBool()));
    };
    auto setButton = [&form](int index, bool on) {
        if (QAction* a = form.toolbarButton(index))
            a->setEnabled(on);
    };
    const bool itemFocused = in.currentItem != 0;
    const bool oneRowSelected = in.selectedUpper == 0;
    const bool detailView = in.currentTable != 0;
    const bool busy = c.gridBusy || in.editBoxBusy;
    const bool sameBatch = oneRowSelected || (c.docOpen && c.singleCell);
    const bool boundOrFunc = c.itemBound || c.funcItem;

    // Menu bar.
    set(QStringLiteral("File_文件"), c.editBoxIdle && c.noFuncEdit);
    set(QStringLiteral("File_保存"), c.docOpen && c.editBoxIdle && c.entryAllowed);
    set(QStringLiteral("File_另存为"), c.docOpen && c.editBoxIdle);
    set(QStringLiteral("File_打印"), c.docOpen && c.editBoxIdle);
    set(QStringLiteral("File_加密码"), c.docOpen);
    set(QStringLiteral("File_管理员"), c.docOpen && c.editBoxIdle);
    set(QStringLiteral("Edit_编辑"), c.docOpen && !busy && c.editBoxIdle && c.noFuncEdit && c.entryAllowed);
    set(QStringLiteral("Edit_删除记录"), c.docOpen && (in.adminLetter == QLatin1String("A") || c.cellEditable));
    set(QStringLiteral("Edit_记录导出"), !c.batchView);
    set(QStringLiteral("Edit_记录导入"), in.batchCopyVersion > 0 && !c.batchView);
    set(QStringLiteral("Edit_全选"), c.gridFocus);
    set(QStringLiteral("Edit_选整行"), c.gridFocus);
    set(QStringLiteral("Edit_剪切"), c.gridFocus && c.notSwitching && c.cellEditable);
    set(QStringLiteral("Edit_复制"), c.gridFocus && c.notSwitching);
    set(QStringLiteral("Edit_粘贴"), c.clipText && c.gridFocus && c.notSwitching && c.rowsEditable);
    set(QStringLiteral("Edit_标记(2)"), detailView);
    set(QStringLiteral("Edit_还原"), c.notSwitching && !c.funcItem && c.cellEditable);
    const bool carry = c.singleCell && c.cellEditable && c.notSwitching && !c.funcItem;
    // Fill down also takes cells of one column spanned from the grid: the
    // records below the first take its text.
    const bool columnRange = c.gridFocus && in.columnRange && in.selectedUpper < 0 && !in.wholeColumnsSelected;
    set(QStringLiteral("Edit_搜索上次数据"), carry);
    set(QStringLiteral("Edit_沿用上行数据"), (c.singleCell || columnRange) && c.cellEditable && c.notSwitching && !c.funcItem);
    set(QStringLiteral("View_焦点填空"), c.itemBound && itemFocused);
    set(QStringLiteral("View_切换输入输出属性"), c.itemBound && itemFocused && c.cellEditable && c.entryAllowed);
    set(QStringLiteral("Run_计算运行"), c.docOpen && !busy && c.editBoxIdle && c.noFuncEdit && c.entryAllowed);
    set(QStringLiteral("Run_自动计算"), c.docOpen && c.cellEditable);
    set(QStringLiteral("Run_分类汇总"), !c.batchView && c.cellEditable);
    set(QStringLiteral("Run_汇总合计"), !c.batchView && c.cellEditable);
    for (int i = 0; i <= 3; ++i)
        set(QStringLiteral("Run_明细计算(%1)").arg(i), c.batchView && c.cellEditable);
    // The scheme-file items behind 备用2方案 (index 5 and up).
    if (const QMenu* run = form.menu(QStringLiteral("Run_计算运行"))) {
        const QString prefix = QStringLiteral("Run_明细计算(");
        for (QAction* a : run->actions()) {
            const QString name = a->objectName();
            if (name.startsWith(prefix) && name.mid(prefix.size()).chopped(1).toInt() >= 5)
                a->setEnabled(c.batchView && c.cellEditable);
        }
    }
    set(QStringLiteral("qUery_查看"), c.docOpen && !busy && c.editBoxIdle && c.noFuncEdit);
    set(QStringLiteral("qUery_明细浏览切换"), c.docOpen && detailView);
    for (int i = 0; i <= 6; ++i)
        set(QStringLiteral("qUery_光标定位(%1)").arg(i), c.singleCell && !c.funcItem);
    set(QStringLiteral("qUery_突出显示当前批次"), c.docOpen);
    set(QStringLiteral("qUery_突出显示相同批次"), sameBatch);
    set(QStringLiteral("qUery_Excel分析"), true);
    set(QStringLiteral("qUery_计算信息"), c.docOpen);
    set(QStringLiteral("View_视图"), !busy && c.editBoxIdle && c.noFuncEdit);
    set(QStringLiteral("View_下拉列表设置"), in.editBarShown);
    set(QStringLiteral("View_自动分组"), c.docOpen);
    set(QStringLiteral("View_列表排序"), c.docOpen);
    set(QStringLiteral("View_清单项目设置"), in.entryBarShown);
    set(QStringLiteral("View_行数设定"), c.docOpen && c.entryAllowed);
    set(QStringLiteral("View_列数设定"), c.docOpen && c.entryAllowed);
    set(QStringLiteral("View_清单样式"), c.docOpen);
    set(QStringLiteral("View_显示无名项"), c.docOpen);
    set(QStringLiteral("View_宽度倍数"), c.docOpen && boundOrFunc && itemFocused);
    set(QStringLiteral("View_插入项目"), c.docOpen && itemFocused && c.entryAllowed);
    set(QStringLiteral("View_删除项目"), c.docOpen && itemFocused && c.entryAllowed);
    set(QStringLiteral("View_添加项目"), c.docOpen && !c.itemBound && !c.funcItem && itemFocused && c.entryAllowed);
    set(QStringLiteral("View_取消项目"), c.docOpen && boundOrFunc && itemFocused && c.entryAllowed);
    set(QStringLiteral("View_插入函数"), c.docOpen && !c.itemBound && itemFocused && c.entryAllowed);
    set(QStringLiteral("View_函数命名"), c.docOpen && !c.itemBound && itemFocused && c.entryAllowed);
    for (const char* name : {"View_刷新清单", "View_锁定清单", "View_清单字号", "View_最大列宽", "View_自动列宽",
                             "View_改变记录表光标", "View_拆分窗口"})
        set(QString::fromUtf8(name), c.docOpen);
    set(QStringLiteral("View_记录表行首显示"), in.entryBarShown && c.docOpen);
    set(QStringLiteral("Tool_工具"), !busy && c.editBoxIdle && c.noFuncEdit);

    // Context menus.
    set(QStringLiteral("RK_Cell_单元格编辑"), c.docOpen && !c.gridBusy);
    set(QStringLiteral("RK_Cell_剪切单元格"), c.gridFocus && c.notSwitching && c.cellEditable && c.entryAllowed);
    set(QStringLiteral("RK_Cell_复制单元格"), c.gridFocus && c.notSwitching);
    set(QStringLiteral("RK_Cell_粘贴单元格"),
        c.clipText && c.gridFocus && c.notSwitching && c.rowsEditable && c.entryAllowed);
    set(QStringLiteral("RK_Cell_还原单元格"), c.notSwitching && c.cellEditable && c.entryAllowed);
    const bool cellCarry = c.singleCell && c.cellEditable && c.notSwitching && c.entryAllowed;
    set(QStringLiteral("RK_Cell_搜索上次数据单元格"), cellCarry);
    set(QStringLiteral("RK_Cell_沿用上行数据单元格"),
        (c.singleCell || columnRange) && c.cellEditable && c.notSwitching && c.entryAllowed);
    set(QStringLiteral("RK_Cell_向上找"), c.singleCell);
    set(QStringLiteral("RK_Cell_向下找"), c.singleCell);
    set(QStringLiteral("RK_Cell_突出显示当前批次r"), c.docOpen);
    set(QStringLiteral("RK_Cell_突出显示相同批次r"), sameBatch);
    set(QStringLiteral("RK_Cell_cell标记序号"), cellCarry);
    set(QStringLiteral("RK_Format_格式"), c.docOpen && !c.gridBusy);
    set(QStringLiteral("RK_Format_切换"), c.docOpen && detailView);
    set(QStringLiteral("RK_Format_首列跟踪"), in.entryBarShown && c.docOpen);
    set(QStringLiteral("RK_Format_格式用Excel分析"), true);
    set(QStringLiteral("RK_Listing_切换IOr"), c.itemBound && itemFocused && c.cellEditable && c.entryAllowed);
    set(QStringLiteral("RK_Listing_锁定清单"), c.docOpen);
    set(QStringLiteral("RK_Listing_行数设定r"), c.docOpen && c.entryAllowed);
    set(QStringLiteral("RK_Listing_列数设定r"), c.docOpen && c.entryAllowed);
    set(QStringLiteral("RK_Listing_显示无名项r"), c.docOpen);
    set(QStringLiteral("RK_Listing_宽度倍数r"), c.docOpen && boundOrFunc && itemFocused);
    set(QStringLiteral("RK_Listing_插入项目r"), c.docOpen && c.entryAllowed);
    set(QStringLiteral("RK_Listing_删除项目r"), c.docOpen && c.entryAllowed);
    set(QStringLiteral("RK_Listing_添加内容r"), !c.itemBound && !c.funcItem && itemFocused && c.entryAllowed);
    set(QStringLiteral("RK_Listing_清除内容r"), boundOrFunc && itemFocused && c.entryAllowed);
    set(QStringLiteral("RK_Listing_插入函数r"), !c.itemBound && itemFocused && c.entryAllowed);
    set(QStringLiteral("RK_Listing_函数命名r"), !c.itemBound && c.entryAllowed);

    // Toolbar.
    setButton(2, c.editBoxIdle && c.noFuncEdit);
    setButton(3, c.docOpen && c.editBoxIdle && c.noFuncEdit && c.entryAllowed);
    setButton(4, c.docOpen && c.editBoxIdle && c.noFuncEdit);
    setButton(5, c.docOpen && !c.gridBusy && c.editBoxIdle && c.entryAllowed);
    setButton(6, c.docOpen && !c.gridBusy && c.editBoxIdle && c.cellEditable && c.entryAllowed);
    for (int b = 7; b <= 9; ++b)
        setButton(b, c.docOpen && !c.gridBusy && c.editBoxIdle);
    for (int b = 11; b <= 15; ++b)
        setButton(b, c.docOpen && (c.editBoxIdle || c.funcItem));

    // Edit bar.
    for (QLabel* l : form.Label2)
        l->setEnabled(c.docOpen);
    form.Label5->setEnabled(c.docOpen);
    for (int i : {0, 1, 3})
        form.Label4[i]->setEnabled(c.docOpen && in.editOrigin < 0);
    form.Label4[2]->setEnabled(form.Label4[2]->isEnabled() && c.docOpen && in.editOrigin > 0 && c.entryAllowed);
    for (QRadioButton* option : form.Option1)
        option->setEnabled(c.docOpen);
    form.Check1->setEnabled(c.docOpen);
    form.Combo1->setEnabled(c.docOpen && c.cellEditable);
    form.Text2->setReadOnly(!c.docOpen || !c.cellEditable || (c.funcItem && c.noFuncEdit)
                            || (c.gridFocus && c.funcItem == c.itemBound));
}

void refreshCommands()
{
    Velk6App* a = Velk6App::instance();
    if (!a || !a->hasMainWindow())
        return;
    MDIForm1& form = a->mainWindow();
    const CommandInputs in = gatherCommandInputs(*a, form);
    applyCommandStates(form, in, deriveConditions(in));
}

} // namespace velk6
