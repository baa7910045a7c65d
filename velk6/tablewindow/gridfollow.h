#pragma once
// Following the current cell: reRowCol brings the status bar, the edit bar,
// the entry bar, the in-place edit right and the cell range up to date after
// the grid's current cell moved.
#include <QString>

class QVariant;

namespace tablewindow {

class Form12;
class TableWindowHost;
class RecordGrid;

// The caption of the grid's column col ("" for none).
QString columnCaption(const RecordGrid& grid, int col);

class CellFollower {
public:
    CellFollower(Form12& window, TableWindowHost& host);

    void reRowCol(bool changeList, bool addCombo, bool noSelectRows, bool noSelectRanges, int intC, int intR,
                  bool activeListing, bool noSelectCols);
    // The grid's current row or column changed (last: the former row, Null without one).
    void rowColChanged(const QVariant& last);
    // A cell is being edited in place.
    bool cellEditing() const { return m_cellEditing; }
    void setCellEditing(bool on) { m_cellEditing = on; }
    // A drag across cells is under way: the current cell it reaches extends
    // the range from the cell where it began, as Shift does.
    void setDragging(bool on) { m_dragging = on; }
    // The corner and anchor of the cell range (row = record position).
    int cellAnchorRow() const { return m_cellAnchorRow; }
    int cellAnchorCol() const { return m_cellAnchorCol; }
    int cellEndRow() const { return m_cellEndRow; }
    int cellEndCol() const { return m_cellEndCol; }

private:
    Form12& m_window;
    TableWindowHost& m_host;
    int m_cellAnchorRow = 0, m_cellAnchorCol = 0;
    int m_cellEndRow = -1, m_cellEndCol = -1;
    bool m_cellEditing = false;
    bool m_dragging = false;
};

} // namespace tablewindow
