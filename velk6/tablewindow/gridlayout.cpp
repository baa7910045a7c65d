// Layout events of the grid (column width, row height, split, scroll): the
// widths of the other selected columns, the header lines, the fonts and the
// selection frame follow, and the command channel remembers the layout of
// the shown table kind. Cancelling the filter of the shown table.
#include "velk6/tablewindow/gridlayout.h"

#include "common/syscolours.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/gridframe.h"
#include "velk6/tablewindow/gridselection.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/viewtexts.h"

#include <QAction>

#include <cmath>

namespace tablewindow {

namespace {
// Index into optionFlags. While the flag is set, a new row height rescales fonts and column
// widths, and a stored row height is not put back.
constexpr int flagFitGridToFont = 21;
} // namespace

GridLayout::GridLayout(Form12& window, TableWindowHost& host) : m_window(window), m_host(host) {}

// Runs after the grid has taken the new width: that width is read back and copied to the selected
// columns, and only then is the layout command sent, so the remembered layout holds the copied
// widths too.
void GridLayout::colResized(int col)
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    const GridSelection& selection = m_window.selection();
    const int split = DataGrid1->currentSplit();
    const double w = std::round(DataGrid1->columnWidth(split, col));
    // A first selected column of -1 means no column selection. With columns 2 to 4 selected,
    // dragging any column gives 2, 3 and 4 its width, in the current split only.
    if (selection.colSelFirst() > -1)
        for (int c = selection.colSelFirst(); c <= selection.colSelLast(); ++c)
            DataGrid1->setColumnWidth(split, c, w);
    m_window.grid1ColResize();
    m_window.command(QStringLiteral("行高列宽记忆"));
    // From now on the first split scrolls its rows on its own; the second
    // (when there is one) and those that share its group scroll together.
    // False only for a split the grid does not have: a grid of one split
    // has nothing to group.
    (void)DataGrid1->setScrollGroup(0, 0);
    (void)DataGrid1->setScrollGroup(1, 1);
}

void GridLayout::rowResized()
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    documents::DocSlot& s = m_window.docSlot();
    const int h = DataGrid1->rowHeight();
    // Kinds may be negative, so the absolute value counts, and the index is one higher: kind 0
    // uses entry 1 and kind -3 entry 4. The array has six entries, which limits this to kinds -4
    // to 4.
    m_tableRowHeights[size_t(qAbs(s.currentTable) + 1)] = h;
    if (m_host.options().optionFlags[flagFitGridToFont])
        fitFontsToRowHeight();
    // Integer division: a height of 299 gives 1 header line, 300 gives 2 and 650 gives 3.
    DataGrid1->setHeadLines(h / 300 + 1);
    SelectionFrame& frame = m_window.selectionFrame();
    // The frame moves with the current row. The bookmark is a record number, so subtracting
    // firstRow gives the row's place on screen: bookmark 12 with first row 10 is row 2.
    if (s.rangeFrameState >= 1)
        frame.followRow(DataGrid1->rowTop(int(DataGrid1->bookmark() - DataGrid1->firstRow())), h);
    frame.reDrawRange();
    m_window.command(QStringLiteral("行高列宽记忆"));
}

// Split changes made while the grid is hidden do not send the command, so they leave the
// remembered layout alone.
void GridLayout::splitChanged()
{
    if (m_window.DataGrid1->isVisible())
        m_window.command(QStringLiteral("行高列宽记忆"));
}

// The base height comes from the grid itself rather than from the default 300, because
// fitFontsToRowHeight measures its ratio against it.
void GridLayout::resetRowHeights()
{
    m_tableRowHeights = {0, 300, 300, 300, 300, 300};
    m_baseRowHeight = m_window.DataGrid1->rowHeight();
}

void GridLayout::restoreRowHeight(int kind)
{
    if (!m_host.options().optionFlags[flagFitGridToFont])
        m_window.DataGrid1->setRowHeight(m_tableRowHeights[size_t(qAbs(kind) + 1)]);
}

// Scales by the ratio of the new row height to the height at the last fit. The order matters: the
// ratio is taken first, and the base is replaced only after the font size has been worked out.
void GridLayout::fitFontsToRowHeight()
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    const int height = DataGrid1->rowHeight();
    const double ratio = m_baseRowHeight > 0 ? double(height) / m_baseRowHeight : 1.0;
    // The size is rounded before and after scaling. At 9 points, going from height 300 to 400
    // gives 12 points.
    const double scaled = std::nearbyint(std::nearbyint(DataGrid1->gridFont().pointSizeF()) * ratio);
    // Only the font is limited; the column widths below use the full ratio. At 9 points, a tenfold
    // height would give 90 and is held at 50.
    const double size = std::clamp(scaled, 5.0, 50.0);
    QFont f = DataGrid1->gridFont();
    f.setPointSizeF(size);
    DataGrid1->setGridFont(f, false);
    QFont head = DataGrid1->headFont();
    head.setPointSizeF(size);
    DataGrid1->setHeadFont(head);
    // The next call must start from this height. With the old base kept, a second call at the same
    // height would scale the fonts again.
    m_baseRowHeight = height;
    if (m_host.options().optionFlags[flagFitGridToFont])
        for (int s = 0; s < DataGrid1->splitCount(); ++s)
            for (int c = 0; c < DataGrid1->columnCount(); ++c)
                DataGrid1->setColumnWidth(s, c, DataGrid1->columnWidth(s, c) * ratio);
}

QString GridLayout::appearanceOfGrid() const
{
    const RecordGrid* DataGrid1 = m_window.DataGrid1;
    const QFont f = DataGrid1->gridFont();
    // The remembered number is written only while it still yields the grid's colour; if the colour
    // was changed by other means, the number is derived from the grid.
    const int fore = common::colourFromValue(m_foreValue) == DataGrid1->foreColor()
                         ? m_foreValue
                         : common::valueFromColour(DataGrid1->foreColor());
    const int back = common::colourFromValue(m_backValue) == DataGrid1->backColor()
                         ? m_backValue
                         : common::valueFromColour(DataGrid1->backColor());
    const QString name = m_fontName.isEmpty() ? f.family() : m_fontName;
    return appearanceText(fore, back, f.pointSizeF(), name, f.bold(), f.italic(), f.underline(), f.strikeOut());
}

QString GridLayout::layoutOfGrid() const
{
    const RecordGrid* DataGrid1 = m_window.DataGrid1;
    QList<SplitState> splits;
    for (int i = 0; i < DataGrid1->splitCount(); ++i) {
        SplitState s;
        s.size = DataGrid1->splitSize(i);
        s.leftCol = DataGrid1->leftCol(i);
        for (int c = 0; c < DataGrid1->columnCount(); ++c)
            s.widths << DataGrid1->columnWidth(i, c);
        splits << s;
    }
    return layoutText(splits);
}

// Look and layout go into separate option texts, 10 + k and 22 + k. applyGridLayout reads the same
// places, so the offsets must change together.
QString GridLayout::rememberLayout()
{
    const int k = qAbs(m_window.docSlot().currentTable);
    m_tableRowHeights[size_t(k + 1)] = m_window.DataGrid1->rowHeight();
    m_host.options().optionTexts[size_t(10 + k)] = appearanceOfGrid();
    const QString layout = layoutOfGrid();
    m_host.options().optionTexts[size_t(22 + k)] = layout;
    if (k <= 4) {
        // Kept as the exact text, since applyGridLayout compares strings to tell whether the
        // stored layout is still this window's own.
        m_ownLayouts[size_t(k)] = layout;
        QList<bool>& fitted = m_ownFitted[size_t(k)];
        fitted.clear();
        for (int c = 0; c < m_window.DataGrid1->columnCount(); ++c)
            fitted << m_window.DataGrid1->fittedColumn(c);
    }
    return layout;
}

// The kind argument selects only the look. The splits and widths come from the slot's current
// table, so that must be set before the call.
void GridLayout::applyGridLayout(int kind, int layoutOnly)
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    kind = qAbs(kind);
    if (layoutOnly == 0 && kind <= 4) {
        const GridAppearance a = parseAppearance(m_host.options().optionTexts[size_t(10 + kind)]);
        // Read before the font changes: it is either the divisor of the width factor or the height
        // put back at the end.
        const int rowHeight = DataGrid1->rowHeight();
        QFont f = DataGrid1->gridFont();
        QFont head = DataGrid1->headFont();
        // Each part of the look is optional, and one that is missing leaves the grid's present
        // value.
        if (a.fontSize) {
            f.setPointSizeF(*a.fontSize);
            head.setPointSizeF(*a.fontSize);
        }
        if (a.fontName) {
            f.setFamily(*a.fontName);
            head.setFamily(*a.fontName);
            m_fontName = *a.fontName;
        }
        DataGrid1->setHeadFont(head);
        if (a.foreColour) {
            m_foreValue = *a.foreColour;
            DataGrid1->setForeColor(common::colourFromValue(*a.foreColour));
        }
        if (a.backColour) {
            m_backValue = *a.backColour;
            DataGrid1->setBackColor(common::colourFromValue(*a.backColour));
        }
        if (a.bold)
            f.setBold(*a.bold);
        if (a.italic)
            f.setItalic(*a.italic);
        if (a.underline)
            f.setUnderline(*a.underline);
        if (a.strikeOut)
            f.setStrikeOut(*a.strikeOut);
        const bool fit = m_host.options().optionFlags[flagFitGridToFont];
        DataGrid1->setGridFont(f, fit);
        if (fit && rowHeight > 0) {
            // Going from height 300 to 360 gives 1.2, and the current split's columns widen by a
            // fifth. Stored widths, if there are any, replace these further down.
            const double factor = double(DataGrid1->rowHeight()) / rowHeight;
            const int sp = DataGrid1->currentSplit();
            for (int c = 0; c < DataGrid1->columnCount(); ++c)
                DataGrid1->setColumnWidth(sp, c, DataGrid1->columnWidth(sp, c) * factor);
        } else {
            DataGrid1->setRowHeight(rowHeight);
        }
    }
    const int layoutKind = qAbs(m_window.docSlot().currentTable);
    const QString& stored = m_host.options().optionTexts[size_t(22 + layoutKind)];
    const QList<SplitLayout> entries = parseLayout(stored);
    const bool own = layoutKind <= 4 && stored == m_ownLayouts[size_t(layoutKind)];
    if (entries.isEmpty())
        return;   // no stored layout: the grid stays as it is
    // n is the index of the last split, not the count. Three entries give n = 2, and a grid with
    // one split gains two.
    const int n = int(entries.size()) - 1;
    while (DataGrid1->splitCount() < n + 1)
        DataGrid1->addSplit(0);
    while (DataGrid1->splitCount() > n + 1)
        DataGrid1->removeSplit(0);
    for (int i = 0; i <= n; ++i) {
        const SplitLayout& e = entries[i];
        if (e.size)
            DataGrid1->setSplitSize(i, *e.size);
        for (int j = 0; j < e.widths.size(); ++j) {
            if (!e.widths[j])
                continue;
            // Needs all three: the layout is this window's own, the column was fitted when stored,
            // and it is fitted now. The wider width then wins: 900 stored against 1200 shown keeps
            // 1200.
            if (own && m_ownFitted[size_t(layoutKind)].value(j) && DataGrid1->fittedColumn(j))
                DataGrid1->keepFitted(j, std::max(*e.widths[j], DataGrid1->columnWidth(i, j)));
            else
                DataGrid1->setColumnWidth(i, j, *e.widths[j]);
        }
        if (e.leftCol)
            DataGrid1->setLeftCol(i, *e.leftCol);
    }
    DataGrid1->setCurrentSplit(n);
}

// Only hides, in every split; a call with table 0 does not show the columns again. A grid without
// one of the columns is left as it is.
void GridLayout::formatGrid(int table)
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    if (table != 0)
        for (int s = 0; s < DataGrid1->splitCount(); ++s)
            for (const char16_t* name : {u"io", u"opt"})
                if (const int c = DataGrid1->columnIndex(QString::fromUtf16(name)); c >= 0)
                    DataGrid1->setColumnHidden(s, c, true);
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
    // Copies, because state refers to the option text itself and is overwritten below; a failed
    // requery puts all three values back.
    const QString stateBefore = state, filterBefore = s.userFilter;
    const bool modifiedBefore = s.modified;
    QStringList parts = state.split(QChar(4));
    if (parts.size() >= 4) {
        // Character 4 separates the parts and character 1 the modes within the fourth. Modes "2"
        // and "1" with kind 3 are padded to five, and become 2, 1, empty, 0, empty.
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
    // Cleared before the requery.
    s.userFilter.clear();
    s.modified = true;
    if (w->requeryTableOrTell(QStringLiteral("取消筛选")) != 0) {
        // The rows shown are still the filtered ones (a busy file): the
        // filter stays in force, stored and shown as it was.
        state = stateBefore;
        s.userFilter = filterBefore;
        s.modified = modifiedBefore;
        w->tableView().sortCaption();
        return;
    }
    // Reached only when the requery returned 0, so a failed cancel leaves the header font
    // unchanged.
    QFont head = w->DataGrid1->headFont();
    head.setItalic(false);
    w->DataGrid1->setHeadFont(head);
}

} // namespace tablewindow
