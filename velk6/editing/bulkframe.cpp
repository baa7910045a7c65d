/*
 * Holds a document window still while a bulk change moves through its records, then restores it.
 * The constructor remembers the grid's position before hiding it and switching the record set's
 * lock type; the destructor settles the record set first, then columns and layout, then the scroll
 * position, and shows the grid last. The window is held by a QPointer, so if it closes during the
 * run only the main window, the progress bar and the slot are restored.
 */
#include "velk6/editing/bulkframe.h"

#include "velk6/program/docslot.h"
#include "velk6/editing/editinghost.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"
#include "platform/db/recordset.h"

#include <QFont>
#include <QLabel>

#include <algorithm>
#include <cstdlib>

namespace editing {

// The slot number is fixed here, so the destructor resets the same slot even if another has become
// current.
BulkFrame::BulkFrame(EditingHost& host, tablewindow::Form12& w, const Look& look)
    : m_host(host), m_window(&w), m_look(look), m_slot(host.docTable().currentSlot())
{
    tablewindow::RecordGrid* g = w.DataGrid1;
    m_col = g->col();
    m_split = g->currentSplit();
    m_firstRow = g->firstRow();
    // Each split scrolls sideways by itself, so one left column is kept per split.
    for (int i = 0; i < g->splitCount(); ++i)
        m_leftCols << g->leftCol(i);
    if (QWidget* main = host.mainWindow())
        main->setEnabled(false);
    g->hide();
    if (!look.notice.isEmpty()) {
        m_notice = new QLabel(look.notice.join(u'\n'), &w);
        m_notice->setObjectName(QStringLiteral("bulkNotice"));
        QFont f = m_notice->font();
        f.setBold(true);
        // The size follows the screen scale but stays at 9 points or more: scale 1 gives 21, scale
        // 0.4 would give 8.4 and is raised to 9.
        f.setPointSizeF(std::max(9.0, 28 * host.state().screenScaleY * 0.75));
        m_notice->setFont(f);
        m_notice->adjustSize();
        m_notice->move(8, 8);
        m_notice->show();
    }
    w.command(QStringLiteral("exitRowColChange"));
    host.docTable().slot(m_slot).clipboardBusy = look.clipboardBusy;
    host.setPanelText(1, QString());
    host.setPanelText(4, look.running);
    host.setProgress(1);
    host.setProgressVisible(true);
    if (look.batchLock)
        if (db::Recordset* rs = w.recordset())
            // Entering batch mode writes nothing, so it cannot fail.
            (void)rs->setLockType(db::LockType::BatchOptimistic);
}

BulkFrame::~BulkFrame()
{
    EditingHost& host = m_host;
    if (tablewindow::Form12* w = m_window.data()) {
        tablewindow::RecordGrid* g = w->DataGrid1;
        if (db::Recordset* rs = g->recordset(); rs && rs->isOpen()) {
            // A run that has already left batch mode itself is not touched.
            if (m_look.batchLock && rs->lockType() == db::LockType::BatchOptimistic) {
                // Rows left pending (a run stopped before its batch update)
                // are written now; rows that cannot be written are dropped
                // rather than held for a later, unrelated update.
                if (!rs->setLockType(db::LockType::Optimistic)) {
                    // Fails only on a closed set, which holds nothing pending.
                    (void)rs->cancelBatch();
                    // Nothing is pending after the cancel, so leaving batch mode writes nothing.
                    (void)rs->setLockType(db::LockType::Optimistic);
                }
            }
            // The grid reads the rows anew; its current row stays the record's.
            const double bm = rs->bookmark();
            // The bookmark is read before the rows are forgotten and set again after.
            g->model()->forgetRows();
            if (bm > 0)
                g->setBookmark(qint64(bm));
        }
        // The label is a child of the window and may already be gone; the QPointer is then null
        // and the delete does nothing.
        delete m_notice.data();
        // A negative column counts by its size: -3 becomes 3.
        const int col = std::max(0, std::abs(m_col));
        m_host.focus().currentColumn = col;
        g->setCol(col);
        const documents::DocSlot& s = m_host.docTable().slot(m_slot);
        if (s.currentTable != 0) {
            const int io = g->columnIndex(QStringLiteral("io"));
            const int opt = g->columnIndex(QStringLiteral("opt"));
            for (int i = 0; i < g->splitCount(); ++i) {
                // A negative index means the grid lacks the column.
                if (io >= 0)
                    g->setColumnHidden(i, io, true);
                if (opt >= 0)
                    g->setColumnHidden(i, opt, true);
            }
        }
        w->applyGridLayout(s.currentTable, 1);
        // The grid may have fewer splits than before: a remembered split 2 becomes 1 when two
        // remain.
        g->setCurrentSplit(std::min(m_split, g->splitCount() - 1));
        if (m_look.keepFirstRow) {
            // scrollRows takes a distance, not a row: from first row 1 back to 40 it is 39.
            if (m_firstRow > 0 && g->firstRow() != m_firstRow)
                g->scrollRows(int(m_firstRow - g->firstRow()));
            for (int i = 0; i < m_leftCols.size() && i < g->splitCount(); ++i)
                g->setLeftCol(i, std::abs(m_leftCols[i]));
        }
        g->show();
        // Clears "exitRowColChange" only now, so the cell and scroll changes above are still
        // ignored as row and column changes.
        w->command(QString());
    }
    // Stands outside the window test, so the program becomes usable again even when the document
    // window has closed.
    if (QWidget* main = host.mainWindow())
        main->setEnabled(true);
    host.setProgressVisible(false);
    m_host.docTable().slot(m_slot).clipboardBusy = 0;
}

// Keeps the bar within 1 to 100, so 0 shows as 1 and 130 as 100.
void BulkFrame::progress(int value) { m_host.setProgress(std::clamp(value, 1, 100)); }

} // namespace editing
