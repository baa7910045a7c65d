// Selection change. SelChange keeps the window's sorted list of selected
// rows, extends a row selection with Shift and, for whole columns, counts and
// sums their shown texts into status panel 6 in one pass over the record set.
#include "velk6/tablewindow/gridselection.h"

#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include "common/msgbox.h"
#include "platform/db/jetvalue.h"
#include "platform/winui/keystate.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/gridfollow.h"
#include "velk6/tablewindow/gridframe.h"
#include "velk6/tablewindow/gridstats.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tableviews.h"

#include <algorithm>
#include <utility>

namespace tablewindow {

void GridSelection::selChanged(int* cancel)
{
    velk6::EditFocus& f = m_host.focus();
    documents::DocSlot& s = m_window.docSlot();
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    auto setPanel = [this](int panel, const QString& text) { m_window.setPanel(panel, text); };
    // 1-2
    if (cancel)
        *cancel = m_window.cancelNextSelChange ? 1 : 0;
    m_window.cancelNextSelChange = false;
    m_colSelFirst = DataGrid1->selStartCol();
    m_colSelLast = DataGrid1->selEndCol();
    // 3-5
    const qint64 bm = DataGrid1->bookmark();
    // Shift extends a selection of rows; Shift on a second column header
    // selects the columns between, and no row joins them.
    if (winui::keys::modifiers().testFlag(Qt::ShiftModifier) && m_colSelFirst < 0) {
        const qint64 from = std::min<qint64>(qint64(m_anchorBookmark), bm), to = std::max<qint64>(qint64(m_anchorBookmark), bm);
        for (qint64 r = std::max<qint64>(from, 1); r <= to; ++r)
            DataGrid1->addSelBookmark(r);
    } else {
        m_anchorBookmark = double(bm);
    }
    if (m_rowSelUpper == 0 && m_colSelFirst < 0)
        DataGrid1->addSelBookmark(bm);
    const qint64 current = bm;
    m_rowSelUpper = int(DataGrid1->selBookmarks().size()) - 1;
    // A Ctrl+click on a column header sorts by the column (its HeadClick
    // follows): the column it selects on the way is no selection to count.
    if (m_rowSelUpper < 0 && DataGrid1->headerSelecting()
        && winui::keys::modifiers().testFlag(Qt::ControlModifier)) {
        f.selectedUpper = m_rowSelUpper;
        return;
    }
    if (m_rowSelUpper < 0) {
        // 6: whole columns, one pass over the rows of the record set
        ColumnStats stats;
        // Totals of part of the rows would pass for the columns' own: a pass
        // that fails shows none and says why.
        db::Status counted;
        db::Recordset* rs = m_window.tableView().recordset();
        if (rs && m_colSelFirst >= 0) {
            QList<int> columns;
            for (int c = m_colSelFirst; c <= m_colSelLast; ++c)
                columns << c;
            counted = rs->forEachRow(columns, [&stats](qint64, const QVariantList& values) {
                for (const QVariant& v : values)
                    stats.add(db::value::vbText(v));
            });
        }
        m_window.cellFollower().reRowCol(false, true, true, true, -1, -1, true, false);
        selectionStats();
        const QString prefix = DataGrid1->splitCount() > 1
                                   ? QStringLiteral("分窗口") + QString::number(DataGrid1->currentSplit()) + u' '
                                   : QString();
        setPanel(1, QString());
        setPanel(4, prefix + QString::number(m_colSelLast - m_colSelFirst + 1) + QStringLiteral("列（")
                        + QString::number(m_colSelFirst + 1) + u'-' + QString::number(m_colSelLast + 1)
                        + QStringLiteral("）"));
        setPanel(6, counted ? columnStatsText(stats) : QString());
        if (!counted)
            m_window.tableView().tellFailure(counted.number(), counted.error().description, QStringLiteral("记录表"));
    } else {
        // 7: whole rows, kept ascending
        QList<double> before = std::exchange(m_rowSelBookmarks, {});
        std::sort(before.begin(), before.end());
        bool among = false, joined = false;
        for (qint64 r : DataGrid1->selBookmarks()) {
            m_rowSelBookmarks << double(r);
            among = among || r == current;
            joined = joined || !std::binary_search(before.begin(), before.end(), double(r));
        }
        std::sort(m_rowSelBookmarks.begin(), m_rowSelBookmarks.end());
        // Rows that joined the selection bring the current record onto it;
        // a row that only left it (Ctrl with a click or Space) leaves the
        // current record where it is.
        if (!among && joined) {
            m_window.setRowColPaused(true);
            DataGrid1->setBookmark(qint64(m_rowSelBookmarks.first()));
        }
        f.selectedUpper = m_rowSelUpper;
        m_window.cellFollower().reRowCol(true, false, false, true, -1, -1, true, false);
        selectionStats();
        setPanel(4, s.statusText);
    }
    // 8
    if (f.selectedUpper >= 0) {
        s.rangeFirstRow = int(DataGrid1->bookmark());
        s.rangeFirstCol = DataGrid1->col();
        s.rangeLastRow = -1;
        s.rangeLastCol = -1;
        s.rangeFrameState = 0;
        m_window.selectionFrame().hideFrameBars();
    }
}

} // namespace tablewindow
