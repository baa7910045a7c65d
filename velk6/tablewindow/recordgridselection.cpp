#include "velk6/tablewindow/recordgridselection.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QItemSelectionModel>
#include <algorithm>
#include <vector>

namespace tablewindow {

void RecordGridSelection::addSelBookmark(qint64 bm)
{
    if (bm < 1 || bm > m_grid.model()->rowCount())
        return;
    const int row = int(bm - 1);
    if (m_selBookmarks.contains(bm)) {
        // Selecting it again would change nothing, yet cost a comparison of
        // the whole selection (slow with many separate runs of rows).
        if (m_grid.selectionModel()->isRowSelected(row))
            return;
    } else {
        m_selBookmarks << bm;
    }
    m_selecting = true;
    m_grid.selectionModel()->select(m_grid.model()->index(int(bm - 1), 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_selecting = false;
}

void RecordGridSelection::addSelBookmarks(const QList<qint64>& bookmarks)
{
    RecordModel* model = m_grid.model();
    // The rows selected so far, one flag a row (cheaper than a set when a
    // find selects hundreds of thousands).
    const int rowCount = model->rowCount();
    std::vector<bool> have(size_t(rowCount) + 1, false);
    for (qint64 bm : m_selBookmarks)
        if (bm >= 1 && bm <= rowCount)
            have[size_t(bm)] = true;
    m_selBookmarks.reserve(m_selBookmarks.size() + bookmarks.size());
    QItemSelection rows;
    const int lastCol = std::max(0, model->columnCount() - 1);
    qint64 runFirst = -1, runLast = -1;
    auto closeRun = [&] {
        if (runFirst > 0)
            rows.select(model->index(int(runFirst - 1), 0), model->index(int(runLast - 1), lastCol));
    };
    for (qint64 bm : bookmarks) {
        if (bm < 1 || bm > rowCount || have[size_t(bm)])
            continue;
        have[size_t(bm)] = true;
        m_selBookmarks << bm;
        if (runFirst > 0 && (bm == runLast + 1 || bm == runFirst - 1)) {
            runLast = std::max(runLast, bm);
            runFirst = std::min(runFirst, bm);
        } else {
            closeRun();
            runFirst = runLast = bm;
        }
    }
    closeRun();
    m_selecting = true;
    m_grid.selectionModel()->select(rows, QItemSelectionModel::Select);
    m_selecting = false;
}

void RecordGridSelection::clearSelBookmarks()
{
    m_selBookmarks.clear();
    RecordModel* model = m_grid.model();
    QItemSelectionModel* selection = m_grid.selectionModel();
    // Whole rows are selected when a range spans every column (asking for
    // the selected rows themselves would visit every row of the table).
    const int lastCol = model->columnCount() - 1;
    const QItemSelection ranges = selection->selection();
    if (std::none_of(ranges.begin(), ranges.end(),
                     [lastCol](const QItemSelectionRange& r) { return r.left() == 0 && r.right() == lastCol; }))
        return;
    // Whole columns selected stay selected.
    const int first = selStartCol(), last = selEndCol();
    m_selecting = true;
    selection->clearSelection();
    if (first >= 0 && model->rowCount() > 0)
        selection->select(QItemSelection(model->index(0, first), model->index(model->rowCount() - 1, last)),
                          QItemSelectionModel::Select);
    m_selecting = false;
}

void RecordGridSelection::forgetSelBookmarks()
{
    m_selBookmarks.clear();
}

bool RecordGridSelection::columnsSelectable() const
{
    // Cells selected down a whole column (in a one-row table a single cell)
    // are cells: a column counts as selected only when its header selected it.
    const int rows = m_grid.model()->rowCount();
    return (rows > 1 && !m_cellSelecting) || (rows == 1 && m_headerSelecting);
}

int RecordGridSelection::selStartCol() const
{
    if (!columnsSelectable())
        return -1;
    for (int c = 0; c < m_grid.model()->columnCount(); ++c)
        if (m_grid.selectionModel()->isColumnSelected(c))
            return c;
    return -1;
}

int RecordGridSelection::selEndCol() const
{
    if (!columnsSelectable())
        return -1;
    for (int c = m_grid.model()->columnCount() - 1; c >= 0; --c)
        if (m_grid.selectionModel()->isColumnSelected(c))
            return c;
    return -1;
}

void RecordGridSelection::reselectRows(const QList<qint64>& bookmarks)
{
    for (qint64 bm : bookmarks)
        m_grid.selectionModel()->select(m_grid.model()->index(int(bm - 1), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void RecordGridSelection::clearSelCols()
{
    const int first = selStartCol();
    if (first < 0)
        return;
    const int last = selEndCol();
    RecordModel* model = m_grid.model();
    m_selecting = true;
    m_grid.selectionModel()->select(QItemSelection(model->index(0, first), model->index(model->rowCount() - 1, last)),
                                    QItemSelectionModel::Deselect);
    reselectRows(m_selBookmarks);
    m_selecting = false;
    m_colsBefore = {-1, -1};
}

void RecordGridSelection::selectAllRows()
{
    RecordModel* model = m_grid.model();
    const int n = model->rowCount();
    m_selBookmarks.clear();
    m_selBookmarks.reserve(n);
    for (int r = 1; r <= n; ++r)
        m_selBookmarks << r;
    if (n > 0 && model->columnCount() > 0) {
        m_selecting = true;
        m_grid.selectionModel()->select(QItemSelection(model->index(0, 0), model->index(n - 1, model->columnCount() - 1)),
                                        QItemSelectionModel::Select);
        m_selecting = false;
    }
}

void RecordGridSelection::onSelectionChanged()
{
    if (m_selecting)
        return;
    QItemSelectionModel* selection = m_grid.selectionModel();
    // The selected whole rows: those kept in their order, then new ones ascending.
    QList<qint64> now;
    for (qint64 bm : m_selBookmarks)
        if (bm <= m_grid.model()->rowCount() && selection->isRowSelected(int(bm - 1)))
            now << bm;
    QList<int> added;
    for (const QModelIndex& i : selection->selectedRows())
        if (!now.contains(i.row() + 1))
            added << i.row();
    std::sort(added.begin(), added.end());
    for (int r : added)
        now << r + 1;
    const QList<qint64> before = m_selBookmarks;
    const std::pair<int, int> cols {selStartCol(), selEndCol()};
    // Only a change of the whole rows or whole columns selected is a SelChange.
    // (Compared element by element: QList's own == hands an empty list's null
    // data to memcmp.)
    if (std::ranges::equal(now, before) && cols == m_colsBefore)
        return;
    m_selBookmarks = now;
    const std::pair<int, int> colsBefore = m_colsBefore;
    m_colsBefore = cols;
    int cancel = 0;
    emit m_grid.SelChange(&cancel);
    if (cancel != 0) {
        m_selecting = true;
        selection->clearSelection();
        reselectRows(before);
        m_selecting = false;
        m_selBookmarks = before;
        m_colsBefore = colsBefore;
    }
}

} // namespace tablewindow
