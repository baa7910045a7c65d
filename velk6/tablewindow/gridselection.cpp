// selectionStats: what is selected in the window's grid, into
// selectedBookmarks, the slot's status text and the status bar.
#include "velk6/tablewindow/form12.h"

#include "velk6/documents/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/selectionstats.h"
#include "velk6/tablewindow/tablecommands.h"

#include <QComboBox>

#include <algorithm>

namespace tablewindow {

void Form12::selectionStats()
{
    documents::DocSlot& s = docSlot();
    velk6::EditFocus& focus = m_app.focus;
    QList<double> rows;
    if (focus.selectedUpper >= 0) {
        // whole rows
        for (qint64 bm : DataGrid1->selBookmarks())
            rows << double(bm);
        std::sort(rows.begin(), rows.end());
        if (!rows.isEmpty())
            s.statusText = rowsSelectionText(rows);
    } else if (s.rangeLastRow >= 1) {
        // a cell range, read as the grid shows it
        const qint64 first = s.rangeFirstRow, last = s.rangeLastRow;
        for (qint64 r = first; r <= last; ++r)
            rows << double(r);
        const qint64 cells = (last - first + 1) * qint64(s.rangeLastCol - s.rangeFirstCol + 1);
        s.statusText = rangeSelectionText(cells);
        CellStats stats;
        if (db::Recordset* rs = m_rs && m_rs->isOpen() ? m_rs.get() : nullptr)
            for (int c = s.rangeFirstCol; c <= s.rangeLastCol; ++c)
                for (qint64 r = first; r <= last; ++r)
                    addRangeCell(stats, shownText(*rs, r, c));
        setPanel(6, statsText(stats));
    } else if (wholeColumnsSelected()) {
        const qint64 n = DataGrid1->recordCount();
        rows.reserve(n);
        for (qint64 r = 1; r <= n; ++r)
            rows << double(r);
    }
    // No selection leaves one entry 0.
    if (rows.isEmpty())
        rows << 0;
    focus.selectedBookmarks = rows;
    if (m_app.hasMainWindow() && m_app.mainWindow().Combo1)
        m_app.mainWindow().Combo1->setEnabled(s.rangeLastRow < 1 && focus.selectedUpper < 0);
    setPanel(4, s.statusText);
    setPanel(1, QString());
}

} // namespace tablewindow
