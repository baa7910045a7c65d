#pragma once
// The splits of the grid and where things lie in them: each split is a view
// of its own over the shared model, with its own left column, column widths
// and hidden columns; a split's size is a weight (1 each by default). Splits
// of one scroll group scroll their rows together; a new split is in group 1,
// so until the program says otherwise every split scrolls as one. Geometry
// is in twips from the grid's top left.
#include <QList>

class QSplitter;

namespace tablewindow {

class GridView;
class RecordGrid;

class RecordGridSplits {
public:
    int splitCount() const { return int(m_views.size()); }
    GridView* split(int i) const { return m_views.value(i); }
    int currentSplit() const { return m_currentSplit; }
    void setCurrentSplit(int i);
    void addSplit(int at);
    void removeSplit(int at);
    double splitSize(int i) const;
    void setSplitSize(int i, double weight);
    // The split's scroll group; setting it on a split that does not exist
    // fails. A split that joins a group takes the group's rows at once.
    int scrollGroup(int split) const { return m_scrollGroups.value(split, 1); }
    bool setScrollGroup(int split, int group);
    int leftCol(int split) const;
    void setLeftCol(int split, int col);
    double columnWidth(int split, int col) const;   // twips
    void setColumnWidth(int split, int col, double twips);
    bool columnHidden(int split, int col) const;
    void setColumnHidden(int split, int col, bool hidden);
    // Every column as wide as its caption and the rows in view (at most 480
    // pixels). A column that keeps the width the fit gave it (no stored
    // layout, no hand on its border) widens as wider values come into view:
    // a view opened on an empty record shows its results whole once they
    // are computed.
    void fitColumnsToContents();
    // Whether the column still has the width the fit gave it, in every split.
    bool fittedColumn(int col) const;
    // A fitted column put at a width (twips) in every split: it stays
    // fitted and widens on from there.
    void keepFitted(int col, double twips);

    // The first visible row and the number of rows shown.
    qint64 firstRow() const;
    int visibleRows() const;
    void scrollRows(int rows);
    void scrollColumns(int columns);

    // The caption band ends at captionBottom, the column headers at
    // headerBottom; the record-selector strip lies left of selectorRight.
    double captionBottom() const;
    double headerBottom() const;
    double selectorRight() const;
    double gridWidth() const;
    // The visible row under y (0 = the first row shown) and the column under
    // x; -1 when none (RowContaining, ColContaining).
    int rowContaining(double y) const;
    int colContaining(double x) const;
    // Top of visible row i and left edge of a column, in the current split.
    double rowTop(int visibleRow) const;
    double colLeft(int col) const;
    // Columns shown (also in part) from the current split's left column on.
    int visibleCols() const;

protected:
    explicit RecordGridSplits(RecordGrid& grid) : m_grid(grid) {}
    // The row scroll of a split reaches the other splits of its group.
    void syncRows(GridView* source, int value);
    void onSectionResized(int col, int oldSize, int newSize);
    // The user drew a split's border: the weights follow the sizes.
    void onSplitterMoved();
    // Values came into view (valuesShown) or changed (valuesChanged): the
    // fitted columns widen to them once the events of the moment are done.
    void valuesShown();
    void valuesChanged();

    QSplitter* m_splitter = nullptr;

private:
    friend class GridView;
    friend class RecordGridLook;
    GridView* viewAt(double x) const;
    void applySplitSizes();
    void nameSplits();

    RecordGrid& m_grid;
    QList<GridView*> m_views;
    QList<double> m_weights;
    QList<int> m_scrollGroups;
    int m_currentSplit = 0;
    // The program itself moves rows and columns: no Scroll, ColResize or RowResize.
    bool m_syncing = false;
    // The width the fit gave each column, 0 once something else set it.
    QList<int> m_fitted;
    // The rows whose values the fitted widths have measured, as they stand.
    int m_measuredFirst = 0, m_measuredEnd = 0;
    bool m_widenPending = false;
    void widenFittedColumns();
};

} // namespace tablewindow
