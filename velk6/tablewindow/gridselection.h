#pragma once
// What is selected in a grid window: whole rows (kept as a sorted list of
// bookmarks the activation selects again), whole columns, and the statistics
// of a selection in the status bar.
#include <QList>
#include <QString>

namespace tablewindow {

class Form12;
class TableWindowHost;

class GridSelection {
public:
    GridSelection(Form12& window, TableWindowHost& host);

    int rowSelUpper() const { return m_rowSelUpper; }
    const QList<double>& rowSelBookmarks() const { return m_rowSelBookmarks; }
    bool wholeColumnsSelected() const { return m_colSelFirst >= 0 && m_colSelLast >= 0; }
    int colSelFirst() const { return m_colSelFirst; }
    int colSelLast() const { return m_colSelLast; }

    // The grid's selection changed (cancel may refuse it).
    void selChanged(int* cancel);
    // selectedBookmarks, the selection text and statistics.
    void selectionStats();
    // addSel: the rows of the list ("" the current one, "=" those selected
    // already) are selected; false when the list does not read.
    bool addRows(const QString& list);
    // allSel: every row.
    void selectAllRows();
    // The rows selected become the window's selection, word ("共", "全选") its status text.
    void takeOverSelection(const QString& word);
    // The window's row selection goes back into the grid (activation).
    void restoreRowSelection();
    // The grid's selected columns are taken; every row selection goes.
    void dropRows();
    void reset();

private:
    Form12& m_window;
    TableWindowHost& m_host;
    int m_rowSelUpper = -1;
    QList<double> m_rowSelBookmarks;
    int m_colSelFirst = -1, m_colSelLast = -1;
    double m_anchorBookmark = 1;
};

} // namespace tablewindow
