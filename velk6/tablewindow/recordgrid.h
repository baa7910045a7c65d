#pragma once
// The data grid of a document window (DataGrid1): one table view per split
// over one model on the window's record set (recordmodel.h). The grid's jobs
// stand in classes of their own, each owning its state: the record set and
// the current cell (RecordGridCursor), the whole rows and columns selected
// (RecordGridSelection), the splits, columns and geometry (RecordGridSplits),
// the look (RecordGridLook) and the painting and editing of a cell
// (RecordGridDelegate). The grid itself is the widget: it wires the splits,
// opens and closes the cell editor and reports the events.
//
// Events come in the grid's own order: KeyDown before the view acts on the
// key (the key is never swallowed), RowColChange after the current cell moved
// (with the previous bookmark, Null when there was none), KeyUp last;
// SelChange with a cancel that undoes the change; Change while a cell is
// typed in and AfterUpdate when an edited row was written; HeadClick,
// ColResize, RowResize, Scroll, SplitChange and the mouse. Keys and clicks
// the window sends its own grid go through sendKey and sendClick, never
// through the desktop's input.
#include "velk6/tablewindow/recordgridcursor.h"
#include "velk6/tablewindow/recordgridlook.h"
#include "velk6/tablewindow/recordgridselection.h"
#include "velk6/tablewindow/recordgridsplits.h"
#include "velk6/tablewindow/recordmodel.h"

#include <QEvent>
#include <QTableView>
#include <QWidget>

class QLineEdit;

namespace tablewindow {

class RecordGrid;
class KeyColumn;

// One split of the grid. The first split scrolled sideways keeps its key
// column (column 0) in view at its left, between the record selectors and
// the columns scrolled to: a view of its own over the same model and
// selection, shown only while column 0 is scrolled out of the split. The
// split's left column, its widths and its current cell are those of the
// split alone, as if the key column were not shown twice; a click on the
// key column shows the split from its first column and lands there.
class GridView : public QTableView {
    Q_OBJECT
public:
    GridView(RecordGrid& grid, QWidget* parent);
    using QTableView::edit;
    // A cell editor is open in this split.
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // The line editor of the current cell while one is open.
    QLineEdit* cellEditor() const;
    // Writes the open editor's text into the model and closes it.
    void commitEdit();
    // Scroll ranges for the present size, also before the view was shown.
    void refreshGeometry() { updateGeometries(); }
    // A whole column selected, as a click on its header selects it.
    void selectColumn(int column);
    // The key column shown at the left while the split is scrolled sideways;
    // null while it is not shown.
    QTableView* keyColumn() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // Typing on a cell is the cell's: the view's search of a row whose text
    // begins with the keys typed never moves the current row.
    void keyboardSearch(const QString&) override {}
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    // A record the busy file kept from being read opens no editor: its
    // cells show the mark, no value to edit. The record is read again
    // first; while it still cannot be, the grid's UnreadEdit tells why.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // The rows kept are checked against the file before they are painted.
    void paintEvent(QPaintEvent* e) override;
    // The rows' room changed size: a current record that stood whole in view
    // before stays in view after it.
    void resizeEvent(QResizeEvent* e) override;
    // Room for the key column beside the record selectors.
    void updateGeometries() override;

private:
    // The width the key column takes at the left now; 0 when it is not shown.
    int keyColumnWidth() const;
    // At the end of the sideways scroll the first column shown stands whole.
    void keepFirstColumnWhole();

    RecordGrid& m_grid;
    KeyColumn* m_keyColumn = nullptr;
};

class RecordGrid : public QWidget,
                   public RecordGridCursor,
                   public RecordGridSelection,
                   public RecordGridSplits,
                   public RecordGridLook {
    Q_OBJECT
public:
    explicit RecordGrid(QWidget* parent = nullptr);
    ~RecordGrid() override;

    // The grid's cells may be edited in place.
    void setAllowUpdate(bool on);
    bool allowUpdate() const;

    // ---- in-place editing (EditActive) -----------------------------------------
    bool editActive() const;
    // On: an editor opens on the current cell (when the grid allows updates);
    // off: the open editor is written and closed.
    void setEditActive(bool on);
    // The text of the open editor; setting it changes the editor's text.
    QString editText() const;
    void setEditText(const QString& text);

    // Set by a MouseDown handler: the grid leaves this press alone.
    bool ignorePress = false;

    // Ctrl with a click on a row's header or with Space: the row joins the
    // whole rows selected, or leaves them when it was among them. A row that
    // joins becomes the current one (its row change reads the panels anew,
    // and the rows selected before stay); one that leaves changes nothing
    // else. One SelChange reports the rows selected after.
    void toggleSelectedRow(int row);

    // ---- the window's own keys and clicks --------------------------------------
    void sendKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Modifier sum of the grid's events: Shift 1 + Ctrl 2 + Alt 4.
    static int shiftSum(Qt::KeyboardModifiers m);

signals:
    void KeyDown(int keyCode, int shift);
    void KeyUp(int keyCode, int shift);
    void RowColChange(QVariant lastBookmark, int lastCol);
    void SelChange(int* cancel);
    void Change();
    void AfterUpdate();
    void HeadClick(int col);
    void ColResize(int col, int* cancel);
    void RowResize(int* cancel);
    void Scroll(int* cancel);
    void SplitChange();
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    // An edit of a record that could not be read (the file busy) was refused.
    void UnreadEdit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The focus given to the grid goes on to its current split.
    void focusInEvent(QFocusEvent* e) override;

private:
    friend class GridView;
    friend class RecordGridDelegate;
    friend class RecordGridSplits;
    // A new split: the shared model and selection, the look, the events.
    void wireView(GridView* v);
    // A mouse event of a part of the grid, in grid twips.
    void emitMouse(QEvent::Type type, int button, Qt::KeyboardModifiers modifiers, QPointF gridPos);

    // The key event the cell editor reported last.
    const QEvent* m_reportedKey = nullptr;
};

} // namespace tablewindow
