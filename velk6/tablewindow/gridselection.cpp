// What is selected in the window's grid: the rows the command channel
// selects, and selectionStats into selectedBookmarks, the slot's status text
// and the status bar.
#include "velk6/tablewindow/gridselection.h"

#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include "velk6/program/docslot.h"
#include "velk6/tablewindow/gridfollow.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/selectionstats.h"
#include "velk6/tablewindow/tablecommands.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/viewtexts.h"

#include <QComboBox>

#include <algorithm>

namespace tablewindow {

GridSelection::GridSelection(Form12& window, TableWindowHost& host) : m_window(window), m_host(host) {}

// The value -1 means no row in the upper index and no column in either bound. The bookmark list is
// not emptied here.
void GridSelection::reset()
{
    m_rowSelUpper = -1;
    m_colSelFirst = m_colSelLast = -1;
    m_anchorBookmark = 1;
}

void GridSelection::restoreRowSelection()
{
    // in one step however many rows
    QList<qint64> rows;
    rows.reserve(m_rowSelBookmarks.size());
    // The list holds whole row numbers as doubles, so the cast back drops no fraction.
    for (double bm : m_rowSelBookmarks)
        rows << qint64(bm);
    m_window.DataGrid1->addSelBookmarks(rows);
}

// Clears the row selection on both sides, in the grid and in the members. The column bounds kept
// here are what wholeColumnsSelected tests afterwards.
void GridSelection::dropRows()
{
    RecordGrid* grid = m_window.DataGrid1;
    m_colSelFirst = grid->selStartCol();
    m_colSelLast = grid->selEndCol();
    grid->clearSelBookmarks();
    m_rowSelUpper = -1;
    m_rowSelBookmarks.clear();
}

void GridSelection::selectAllRows()
{
    RecordGrid* grid = m_window.DataGrid1;
    const qint64 n = grid->recordCount();
    grid->clearSelBookmarks();
    grid->selectAllRows();
    // Index of the last selected row, counted from 0: 5 records give 4, and an empty table gives
    // -1, the value for no rows.
    m_rowSelUpper = int(n - 1);
}

bool GridSelection::addRows(const QString& list)
{
    RecordGrid* grid = m_window.DataGrid1;
    if (list.isEmpty()) {
        grid->addSelBookmark(grid->bookmark());
    } else if (list != QLatin1String("=")) {
        // Row numbers serve as bookmarks and count from 1. The record is moved to the first listed
        // row before any row is selected.
        const auto rows = expandRowList(list, grid->recordCount());
        grid->setEnabled(false);
        if (!rows || !m_window.tableView().moveTo(rows->first()))
            return false;
        for (qint64 r : *rows) {
            if (r < 1 || r > grid->recordCount())
                return false;
            grid->addSelBookmark(r);
        }
        grid->setEnabled(true);
    }
    // Counted from the grid, not from the list, so rows selected earlier are included and "="
    // needs no branch of its own.
    m_rowSelUpper = int(grid->selBookmarks().size()) - 1;
    return true;
}

void GridSelection::takeOverSelection(const QString& word)
{
    if (m_rowSelUpper >= 0) {
        m_rowSelBookmarks.clear();
        for (qint64 bm : m_window.DataGrid1->selBookmarks())
            m_rowSelBookmarks << double(bm);
    }
    // Must be set before selectionStats, which picks its branch by this value.
    m_host.focus().selectedUpper = m_rowSelUpper;
    selectionStats();
    m_window.cellFollower().reRowCol(true, true, false, true, -1, -1, true, false);
    documents::DocSlot& s = m_window.docSlot();
    // Replaces the text selectionStats has just written. An upper index of 2 with 共 gives 共3行.
    s.statusText = word + QString::number(m_host.focus().selectedUpper + 1) + QStringLiteral("行");
    m_window.setPanel(1, QString());
    m_window.setPanel(4, s.statusText);
}

// Looks for one kind of selection in a fixed order: whole rows first, then a cell range, then
// whole columns. The first one found fills the row list.
void GridSelection::selectionStats()
{
    documents::DocSlot& s = m_window.docSlot();
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    auto setPanel = [this](int panel, const QString& text) { m_window.setPanel(panel, text); };
    velk6::EditFocus& focus = m_host.focus();
    QList<double> rows;
    if (focus.selectedUpper >= 0) {
        // whole rows
        for (qint64 bm : DataGrid1->selBookmarks())
            rows << double(bm);
        // Ascending order is set here, so neither the text nor selectedBookmarks depends on the
        // order in which the grid lists its rows.
        std::sort(rows.begin(), rows.end());
        if (!rows.isEmpty())
            s.statusText = rowsSelectionText(rows);
    } else if (s.rangeLastRow >= 1) {
        // a cell range, read as the grid shows it
        const qint64 first = s.rangeFirstRow, last = s.rangeLastRow;
        for (qint64 r = first; r <= last; ++r)
            rows << double(r);
        // Both ends count: rows 2 to 4 in columns 1 to 2 are 3 * 2 = 6 cells. The product is taken
        // in 64 bits.
        const qint64 cells = (last - first + 1) * qint64(s.rangeLastCol - s.rangeFirstCol + 1);
        s.statusText = rangeSelectionText(cells);
        CellStats stats;
        if (db::Recordset* rs = m_window.tableView().rs())
            for (int c = s.rangeFirstCol; c <= s.rangeLastCol; ++c)
                for (qint64 r = first; r <= last; ++r)
                    addRangeCell(stats, shownText(*rs, r, c));
        setPanel(6, statsText(stats));
    } else if (wholeColumnsSelected()) {
        // Whole columns cover every record, so the list becomes 1 to n. The status text stays as
        // it was.
        const qint64 n = DataGrid1->recordCount();
        rows.reserve(n);
        for (qint64 r = 1; r <= n; ++r)
            rows << double(r);
    }
    // No selection leaves one entry 0.
    if (rows.isEmpty())
        rows << 0;
    focus.selectedBookmarks = rows;
    // Only rows or a cell range disable the list; whole columns leave it enabled.
    if (QComboBox* list = m_host.memoryList())
        list->setEnabled(s.rangeLastRow < 1 && focus.selectedUpper < 0);
    setPanel(4, s.statusText);
    setPanel(1, QString());
}

} // namespace tablewindow
