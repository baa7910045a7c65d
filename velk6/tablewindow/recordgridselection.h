#pragma once
// What is selected in the grid as whole rows and whole columns: the selected
// rows by bookmark in the order they were selected (SelBookmarks) and the
// first and last whole column selected (SelStartCol, SelEndCol; -1 = none).
// A change of either is the grid's SelChange, whose cancel undoes it.
#include <QList>
#include <utility>

namespace tablewindow {

class RecordGrid;

class RecordGridSelection {
public:
    const QList<qint64>& selBookmarks() const { return m_selBookmarks; }
    void addSelBookmark(qint64 bookmark);
    // Many rows at once (in the order given, after those selected already).
    void addSelBookmarks(const QList<qint64>& bookmarks);
    void clearSelBookmarks();
    // Every row, 1 to the record count, in one step.
    void selectAllRows();

    int selStartCol() const;
    int selEndCol() const;
    void clearSelCols();
    // The selection under way began on a column header.
    bool headerSelecting() const { return m_headerSelecting; }

protected:
    explicit RecordGridSelection(RecordGrid& grid) : m_grid(grid) {}
    // The shared selection changed: the rows and columns read anew.
    void onSelectionChanged();
    // The rows were read anew: no row is selected any more.
    void forgetSelBookmarks();
    // The next selection begins on a column header (or not).
    void setHeaderSelecting(bool on)
    {
        m_headerSelecting = on;
        if (on)
            m_cellSelecting = false;
    }
    // The next selection is made on the cells (a press or a drag over them,
    // Shift with the arrow keys): cells selected down a whole column are a
    // cell range, not a selected column.
    void setCellSelecting(bool on) { m_cellSelecting = on; }

private:
    friend class GridView;
    bool columnsSelectable() const;
    // Selects the given rows again without reporting it.
    void reselectRows(const QList<qint64>& bookmarks);

    RecordGrid& m_grid;
    QList<qint64> m_selBookmarks;
    std::pair<int, int> m_colsBefore {-1, -1};
    bool m_headerSelecting = false;   // the last selection began on a column header
    bool m_cellSelecting = false;     // the last selection began on the cells
    bool m_selecting = false;
};

} // namespace tablewindow
