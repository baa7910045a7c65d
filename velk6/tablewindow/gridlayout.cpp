// Layout events of the grid (column width, row height, split, scroll): the
// widths of the other selected columns, the header lines, the fonts and the
// selection frame follow, and the command channel remembers the layout of
// the shown table kind. Cancelling the filter of the shown table.
#include "velk6/tablewindow/form12.h"

#include "velk6/documents/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QAction>

#include <cmath>

namespace tablewindow {

namespace {
constexpr int flagFitGridToFont = 21;
} // namespace

void Form12::DataGrid1_ColResize(int col)
{
    const int split = DataGrid1->currentSplit();
    const double w = std::round(DataGrid1->columnWidth(split, col));
    if (m_colSelFirst > -1)
        for (int c = m_colSelFirst; c <= m_colSelLast; ++c)
            DataGrid1->setColumnWidth(split, c, w);
    grid1ColResize();
    command(QStringLiteral("行高列宽记忆"));
    // From now on the first split scrolls its rows on its own; the second
    // (when there is one) and those that share its group scroll together.
    (void)DataGrid1->setScrollGroup(0, 0);
    (void)DataGrid1->setScrollGroup(1, 1);
}

void Form12::DataGrid1_RowResize()
{
    documents::DocSlot& s = docSlot();
    const int h = DataGrid1->rowHeight();
    m_tableRowHeights[size_t(qAbs(s.currentTable) + 1)] = h;
    if (m_app.options.optionFlags[flagFitGridToFont])
        fitFontsToRowHeight();
    DataGrid1->setHeadLines(h / 300 + 1);
    if (s.rangeFrameState >= 1) {
        m_rangeFrameHeight = h;
        m_rangeFrameTop = DataGrid1->rowTop(int(DataGrid1->bookmark() - DataGrid1->firstRow()));
    }
    reDrawRange();
    command(QStringLiteral("行高列宽记忆"));
}

void Form12::DataGrid1_Scroll() { reDrawRange(); }

void Form12::DataGrid1_SplitChange()
{
    if (DataGrid1->isVisible())
        command(QStringLiteral("行高列宽记忆"));
}

void GridWindows::取消筛选()
{
    Form12* w = current();
    if (!w)
        return;
    documents::DocSlot& s = m_host->docTable().current();
    const int k = qAbs(s.currentTable);
    // 1-4: only the mode of the shown table kind goes back to 0; a state of
    // fewer than four parts stays as it is.
    QString& state = m_host->options().text(velk6::textTableFilterState);
    QStringList parts = state.split(QChar(4));
    if (parts.size() >= 4) {
        QStringList modes = parts[3].split(QChar(1));
        while (modes.size() < 5)
            modes << QString();
        if (k < modes.size())
            modes[k] = QStringLiteral("0");
        parts[3] = modes.mid(0, 5).join(QChar(1));
        state = parts.mid(0, 4).join(QChar(4));
    }
    // 5-10
    w->view_g2m();
    for (const char16_t* name : {u"qUery_筛选条件", u"qUery_高级筛选", u"RK_Format_筛选条件r", u"RK_Format_高级筛选r"})
        if (QAction* a = m_host->action(QString::fromUtf16(name)))
            a->setChecked(false);
    s.userFilter.clear();
    s.modified = true;
    w->requeryTable();
    QFont head = w->DataGrid1->headFont();
    head.setItalic(false);
    w->DataGrid1->setHeadFont(head);
}

} // namespace tablewindow
