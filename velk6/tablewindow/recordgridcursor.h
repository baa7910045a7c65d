#pragma once
// The grid's record set and its current cell, shared by the splits: the
// model on the record set, the current row by bookmark (0 when none), the
// current column (-1 when none) and the texts of the cells.
#include <QModelIndex>
#include <QString>
#include <QVariant>

class QItemSelectionModel;

namespace db {
class Recordset;
}

namespace tablewindow {

class RecordGrid;
class RecordModel;

class RecordGridCursor {
public:
    RecordModel* model() const { return m_model; }
    void setRecordset(db::Recordset* rs);
    db::Recordset* recordset() const;
    qint64 recordCount() const;
    int columnCount() const;
    int columnIndex(const QString& name) const;

    // The bookmark of the current row, 0 when none; the current column, -1 when none.
    qint64 bookmark() const;
    bool setBookmark(qint64 bookmark);
    int col() const;
    void setCol(int col);
    // The text of a cell (Null gives ""); the current row when bookmark is 0.
    QString cellText(qint64 bookmark, int col) const;
    QVariant cellValue(qint64 bookmark, int col) const;

    // The current cell and the selection the splits share.
    QItemSelectionModel* selectionModel() const { return m_selection; }

protected:
    explicit RecordGridCursor(RecordGrid& grid);
    // Moves the current cell without scrolling the splits sideways.
    void setCurrent(const QModelIndex& index);
    // RowColChange, with the previous bookmark (Null when there was none).
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    // A press on a row's header, until its release, moves the current row
    // and keeps the current column (the view alone would put the cell on the
    // first column in view).
    void rowHeaderPressed();
    void rowHeaderReleased() { m_keptColumn = -1; }

private:
    int m_keptColumn = -1;
    QModelIndex m_movedFrom;
    RecordGrid& m_grid;
    RecordModel* m_model;
    QItemSelectionModel* m_selection;
};

} // namespace tablewindow
