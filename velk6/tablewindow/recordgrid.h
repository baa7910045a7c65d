#pragma once
// The data grid of a document window (DataGrid1): one table view per split
// over one model on the window's record set. Row r of the model is the
// record with bookmark r + 1; rows are read as they are painted; Null shows
// empty and stays distinct from "" (kNullRole). The splits share the model,
// the current cell and the selection, and keep their own left column, column
// widths and hidden columns; a split's size is a weight (1 each by default).
// Splits of one scroll group scroll their rows together; a new split is in
// group 1, so until the program says otherwise every split scrolls as one.
// Geometry the grid reports or takes is in twips.
//
// Events come in the grid's own order: KeyDown before the view acts on the
// key (the key is never swallowed), RowColChange after the current cell moved
// (with the previous bookmark, Null when there was none), KeyUp last;
// SelChange with a cancel that undoes the change; Change while a cell is
// typed in and AfterUpdate when an edited row was written; HeadClick,
// ColResize, RowResize, Scroll, SplitChange and the mouse. Keys and clicks
// the window sends its own grid go through sendKey and sendClick, never
// through the desktop's input.
#include <QAbstractTableModel>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QHash>
#include <QList>
#include <QTableView>
#include <QVariant>
#include <QWidget>
#include <functional>

class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QSplitter;

namespace db {
class Recordset;
}

namespace tablewindow {

inline constexpr int kNullRole = Qt::UserRole + 1;

class RecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordModel(QObject* parent = nullptr);
    // Binds the model to a record set (nullptr: no rows); the rows are read anew.
    void setRecordset(db::Recordset* rs);
    db::Recordset* recordset() const { return m_rs; }
    // The record set changed under the model: counts and rows read anew.
    void reload();
    // Rows that were read are read again when painted.
    void forgetRows();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Asked before an edited cell is written; false keeps the old value.
    void setAcceptEdit(std::function<bool(int column, const QVariant& value)> accept) { m_accept = std::move(accept); }
    void setEditable(bool on) { m_editable = on; }
    bool editable() const { return m_editable; }
    // Display formats by column name ("时间" -> "yyyy-m-d h:n:s" is how the
    // record tables give their time columns already).
    QStringList columnNames() const { return m_columns; }

signals:
    // A row was written through setData (the grid's AfterUpdate).
    void rowWritten(int row);

private:
    const QVariantList& row(int r) const;
    db::Recordset* m_rs = nullptr;
    QStringList m_columns;
    int m_rows = 0;
    bool m_editable = false;
    std::function<bool(int, const QVariant&)> m_accept;
    mutable QHash<int, QVariantList> m_cache;
};

class RecordGrid;

// One split of the grid.
class GridView : public QTableView {
    Q_OBJECT
public:
    GridView(RecordGrid& grid, QWidget* parent);
    // A cell editor is open in this split.
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // The line editor of the current cell while one is open.
    QLineEdit* cellEditor() const;
    // Writes the open editor's text into the model and closes it.
    void commitEdit();
    // Scroll ranges for the present size, also before the view was shown.
    void refreshGeometry() { updateGeometries(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    RecordGrid& m_grid;
};

class RecordGrid : public QWidget {
    Q_OBJECT
public:
    explicit RecordGrid(QWidget* parent = nullptr);
    ~RecordGrid() override;

    RecordModel* model() const { return m_model; }
    void setRecordset(db::Recordset* rs);
    db::Recordset* recordset() const { return m_model->recordset(); }
    qint64 recordCount() const { return m_model->rowCount(); }
    int columnCount() const { return m_model->columnCount(); }
    int columnIndex(const QString& name) const;

    // ---- current cell (shared by the splits) -----------------------------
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

    // ---- selected whole rows (SelBookmarks) ---------------------------------
    const QList<qint64>& selBookmarks() const { return m_selBookmarks; }
    void addSelBookmark(qint64 bookmark);
    // Many rows at once (in the order given, after those selected already).
    void addSelBookmarks(const QList<qint64>& bookmarks);
    void clearSelBookmarks();
    // Every row, 1 to the record count, in one step.
    void selectAllRows();

    // ---- splits -------------------------------------------------------------
    int splitCount() const { return m_views.size(); }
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
    // Every column as wide as its caption and the rows in view (at most 480 pixels).
    void fitColumnsToContents();

    // ---- look ------------------------------------------------------------------
    int rowHeight() const;   // twips
    void setRowHeight(int twips);
    QFont gridFont() const { return m_font; }
    // rowsFollow: the row height follows the font.
    void setGridFont(const QFont& font, bool rowsFollow = true);
    QFont headFont() const { return m_headFont; }
    // Lines of text the column headers have room for (HeadLines).
    int headLines() const { return m_headLines; }
    void setHeadLines(int lines);
    void setHeadFont(const QFont& font);
    QColor foreColor() const { return m_fore; }
    QColor backColor() const { return m_back; }
    void setForeColor(const QColor& c);
    void setBackColor(const QColor& c);
    QString caption() const;
    void setCaption(const QString& caption);
    QLabel* captionLabel() const { return m_caption; }
    // The cell cursor's style (MarqueeStyle): 1 a solid border round the
    // current cell, 2 the cell highlighted, 3 its row highlighted, 4 the row
    // highlighted and the cell raised, 5 no cursor.
    int marqueeStyle() const { return m_marqueeStyle; }
    void setMarqueeStyle(int style);
    // The grid's cells may be edited in place.
    void setAllowUpdate(bool on);
    // The first visible row and the number of rows shown.
    qint64 firstRow() const;
    int visibleRows() const;
    void scrollRows(int rows);
    void scrollColumns(int columns);

    // ---- geometry in the grid's own coordinates (twips from its top left) -----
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

    // ---- whole columns selected (SelStartCol, SelEndCol; -1 = none) ------------
    int selStartCol() const;
    int selEndCol() const;
    void clearSelCols();

    // ---- in-place editing (EditActive) -----------------------------------------
    bool editActive() const;
    // On: an editor opens on the current cell (when the grid allows updates);
    // off: the open editor is written and closed.
    void setEditActive(bool on);
    bool allowUpdate() const { return m_model->editable(); }
    // The text of the open editor; setting it changes the editor's text.
    QString editText() const;
    void setEditText(const QString& text);

    // Set by a MouseDown handler: the grid leaves this press alone.
    bool ignorePress = false;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class GridView;
    void wireView(GridView* v);
    // A mouse event of a part of the grid, in grid twips.
    void emitMouse(QEvent::Type type, int button, Qt::KeyboardModifiers modifiers, QPointF gridPos);
    GridView* viewAt(double x) const;
    void setCurrent(const QModelIndex& index);
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void onSelectionChanged();
    void onSectionResized(GridView* v, int col, int oldSize, int newSize);
    void onRowResized(int oldSize, int newSize);
    void applyLook(GridView* v);
    void applyLookToAll();
    static void setRowsHeight(GridView* v, int px);
    void syncRows(GridView* source, int value);
    void applySplitSizes();

    RecordModel* m_model = nullptr;
    QItemSelectionModel* m_selection = nullptr;
    QLabel* m_caption = nullptr;
    QSplitter* m_splitter = nullptr;
    QList<GridView*> m_views;
    QList<double> m_weights;
    QList<int> m_scrollGroups;
    QList<qint64> m_selBookmarks;
    QList<qint64> m_selBefore;

    std::pair<int, int> m_colsBefore {-1, -1};
    bool m_headerSelecting = false;   // the last selection began on a column header
    bool columnsSelectable() const;
public:
    // The key event the cell editor reported last (internal to the grid).
    const QEvent* m_reportedKey = nullptr;
    int m_currentSplit = 0;
    int m_rowHeightPx = 20;
    int m_headLines = 1;
    QFont m_font, m_headFont;
    QColor m_fore, m_back;
    bool m_syncing = false;
    bool m_selecting = false;
    int m_marqueeStyle = 2;
};

} // namespace tablewindow
