// Following the current cell: reRowCol brings the status bar, the edit bar,
// the entry bar, the in-place edit right and the cell range up to date after
// the grid's current cell moved. Every step is tried on its own: a step that
// finds nothing to work on (no row, no such column) leaves its part as it was
// and the next step still runs.
#include "velk6/tablewindow/form12.h"

#include "platform/winui/keystate.h"
#include "velk6/documents/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QAction>
#include <QLabel>

namespace tablewindow {

namespace {
constexpr int flagAdminForEntry = 23;
constexpr int flagCellsEditable = 25;

bool menuTicked(velk6::Velk6App& app, const char16_t* name)
{
    if (!app.hasMainWindow())
        return false;
    const QAction* a = app.mainWindow().action(QString::fromUtf16(name));
    return a && a->isChecked();
}
} // namespace

void Form12::wireGridWork()
{
    connect(DataGrid1, &RecordGrid::RowColChange, this, [this](const QVariant& last, int) { onRowColChange(last); });
    connect(DataGrid1, &RecordGrid::SelChange, this, [this](int* cancel) { onSelChange(cancel); });
    connect(DataGrid1, &RecordGrid::KeyDown, this, &Form12::DataGrid1_KeyDown);
    connect(DataGrid1, &RecordGrid::KeyUp, this, &Form12::DataGrid1_KeyUp);
    connect(DataGrid1, &RecordGrid::Change, this, &Form12::DataGrid1_Change);
    connect(DataGrid1, &RecordGrid::AfterUpdate, this, &Form12::DataGrid1_AfterUpdate);
    connect(DataGrid1, &RecordGrid::MouseDown, this, &Form12::DataGrid1_MouseDown);
    connect(DataGrid1, &RecordGrid::MouseMove, this, &Form12::DataGrid1_MouseMove);
    connect(DataGrid1, &RecordGrid::MouseUp, this, &Form12::DataGrid1_MouseUp);
    connect(DataGrid1, &RecordGrid::ColResize, this, [this](int col, int*) { DataGrid1_ColResize(col); });
    connect(DataGrid1, &RecordGrid::RowResize, this, [this](int*) { DataGrid1_RowResize(); });
    connect(DataGrid1, &RecordGrid::Scroll, this, [this](int*) { DataGrid1_Scroll(); });
    connect(DataGrid1, &RecordGrid::SplitChange, this, &Form12::DataGrid1_SplitChange);
    DataGrid1->model()->setAcceptEdit([this](int column, const QVariant& value) { return acceptCellEdit(column, value); });
    buildFrameBars();
    buildInfoPanel();
}


QString Form12::columnCaption(int col) const { return DataGrid1->model()->columnNames().value(col); }

void Form12::markEdited()
{
    // The pending edit of the current record ("..." until it is written);
    // the frame of a cell range goes with the range.
    m_documents.markEdited();
    hideFrameBars();
}

void Form12::reRowCol(bool changeList, bool addCombo, bool noSelectRows, bool noSelectRanges, int intC, int intR,
                      bool activeListing, bool noSelectCols)
{
    velk6::EditFocus& f = m_app.focus;
    documents::DocSlot& s = docSlot();
    // 1-3
    setPanel(1, QString());
    if (f.funcEditItem > 0)
        return;
    const bool locked = m_app.listing.lock.isLocked();
    // 4
    if (intC == -1)
        intC = DataGrid1->col();
    if (intR == -1)
        intR = int(DataGrid1->bookmark()) - 1;
    if (intC >= 0)
        f.currentColumn = intC;
    // 5
    if (m_app.hasMainWindow()) {
        velk6::MDIForm1& form = m_app.mainWindow();
        if (QLabel* l = form.Label2[1]) {
            l->setText(QStringLiteral("文档内容替换："));
            l->setToolTip(QStringLiteral("可用记忆列表内容覆盖记录表当前单元格"));
        }
        if (QLabel* l = form.Label2[2]) {
            l->hide();
            l->clear();
        }
    }
    // 6: the edit of the cell just left is written
    if (s.statusText == QLatin1String("...")) {
        if (GridView* v = DataGrid1->split(DataGrid1->currentSplit()))
            v->commitEdit();
        if (m_rs && m_rs->isOpen() && m_rs->editMode() != db::EditMode::None)
            (void)m_rs->update();
    }
    s.statusText.clear();
    // 7-8
    if (addCombo && menuTicked(m_app, u"View_编辑栏") && !m_cellEditing && f.currentColumn >= 0
        && f.currentColumn < DataGrid1->columnCount())
        m_app.services.entryBar->combo1AddMemItem(columnCaption(f.currentColumn), f.currentColumn);
    if (changeList && menuTicked(m_app, u"View_记录清单") && !locked)
        m_app.services.entryBar->refreshListing(s.tableName, s.currentTable);
    // 9-10: may this login edit the record in place?
    if (DataGrid1->bookmark() > 0) {
        const QString k = DataGrid1->cellText(0, 0).mid(16, 1);
        const bool digit = k.size() == 1 && k[0] >= u'0' && k[0] <= u'9';
        const bool editable = s.currentTable != 0
                                  ? (k == QString(s.adminLetter) || digit)
                                  : (s.adminLetter != u' ' || !m_app.options.optionFlags[flagAdminForEntry]);
        DataGrid1->setAllowUpdate(m_app.options.optionFlags[flagCellsEditable] && intC != 0 && editable);
    }
    // 11-13
    if (changeList)
        showBatchSummary();
    if (noSelectRows) {
        m_colSelFirst = DataGrid1->selStartCol();
        m_colSelLast = DataGrid1->selEndCol();
        DataGrid1->clearSelBookmarks();
        m_rowSelUpper = -1;
        m_rowSelBookmarks.clear();
        f.selectedUpper = -1;
        f.selectedBookmarks = {0};
    }
    if (noSelectCols)
        DataGrid1->clearSelCols();
    // 14-15: the cell range
    ++intR;
    const Qt::KeyboardModifiers mods = winui::keys::modifiers();
    if (mods.testFlag(Qt::ShiftModifier) && !mods.testFlag(Qt::ControlModifier) && !m_cellEditing
        && m_rowSelUpper == -1) {
        m_cellEndRow = intR;
        m_cellEndCol = intC;
        s.rangeFirstRow = std::min(m_cellAnchorRow, m_cellEndRow);
        s.rangeLastRow = std::max(m_cellAnchorRow, m_cellEndRow);
        s.rangeFirstCol = std::min(m_cellAnchorCol, m_cellEndCol);
        s.rangeLastCol = std::max(m_cellAnchorCol, m_cellEndCol);
        reDrawRange();
        selectionStats();
    } else if (noSelectRanges) {
        s.rangeFirstRow = intR;
        s.rangeFirstCol = intC;
        s.rangeLastRow = -1;
        s.rangeLastCol = -1;
        m_cellAnchorRow = intR;
        m_cellAnchorCol = intC;
        m_cellEndRow = -1;
        m_cellEndCol = -1;
        s.rangeFrameState = 0;
        hideFrameBars();
        setPanel(6, sortDescription(s.sortClause));
    }
    // 16-17
    const QString prefix = DataGrid1->splitCount() > 1
                               ? QStringLiteral("分窗口") + QString::number(DataGrid1->currentSplit()) + u' '
                               : QString();
    if (m_cellEndRow > -1 && m_cellEndCol > -1) {
        setPanel(4, prefix + s.statusText + QString::number(m_cellAnchorRow) + QStringLiteral("行")
                        + QString::number(m_cellAnchorCol + 1) + QStringLiteral("列 - ") + QString::number(m_cellEndRow)
                        + QStringLiteral("行") + QString::number(m_cellEndCol + 1) + QStringLiteral("列"));
    } else if (m_rowSelUpper < 0) {
        QString text = prefix + QStringLiteral("第 ") + QString::number(intR) + QStringLiteral("行 ")
                       + QString::number(intC + 1) + QStringLiteral("列");
        const qint64 bm = DataGrid1->bookmark();
        if (bm > 0 && intC >= 0 && intC < DataGrid1->columnCount()
            && DataGrid1->model()->data(DataGrid1->model()->index(int(bm - 1), intC), kNullRole).toBool())
            text += QStringLiteral(" 【Null】");
        setPanel(4, text);
    }
    // 18-21
    m_documents.host().refreshCommands();
    if (f.funcEditItem > 0)
        return;
    f.currentItem = 0;
    if (activeListing && !locked) {
        const QString caption = columnCaption(intC);
        for (int i = 0; i < m_app.listing.itemFields.size(); ++i) {
            const bool bound = !caption.isEmpty() && m_app.listing.itemFields[i] == caption;
            m_app.services.entryBar->setItemBorder(i, bound);
            if (bound)
                f.currentItem = i;
        }
    }
    gridToText();
}

} // namespace tablewindow
