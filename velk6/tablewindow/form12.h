#pragma once
// Form12, the grid window of one open record document: its grid DataGrid1
// over the record set of the shown table (Adodc1), opened on the document's
// working copy; the command label Label25; the administrator timer; the
// table views with their query and requery, the stored look and layout of
// each table kind and the batch line of the status bar.
//
// Activating the window makes its slot the current one and puts its copy of
// the per-document options into the option store; the grid holds the typing
// focus (editOrigin 1) while the window is active.
#include "velk6/documents/documentwindow.h"
#include "velk6/shell/windowservices.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QStringList>
#include <QRectF>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace velk6 {
class Velk6App;
}

namespace documents {
struct DocSlot;
}

namespace tablewindow {

class GridWindows;
class RecordGrid;

class Form12 : public documents::DocumentWindow, public velk6::WheelTarget {
    Q_OBJECT
public:
    Form12(documents::RecordDocuments& documents, velk6::Velk6App& app, GridWindows& windows);
    ~Form12() override;

    // ---- window -------------------------------------------------------------
    bool load() override;
    void activate() override;
    void rebind() override;
    // The command channel Label25, synchronous: the command has run when this returns.
    void command(const QString& text) override;
    std::optional<PendingCell> pendingCell() const override;
    void resumeCellEdit() override;

    RecordGrid* DataGrid1 = nullptr;
    QLabel* Label25 = nullptr;
    QTimer* TimerAdmin = nullptr;
    QWidget* Frame2 = nullptr;
    QListWidget* List1 = nullptr;

    // The record set of the shown table (its current record is the grid's
    // current row); nullptr while none is open.
    db::Recordset* recordset();
    db::Connection& connection() { return m_conn; }
    // The error of the last query the window ran (0 = none).
    int lastQueryError() const { return m_lastError; }
    QString lastQueryErrorText() const { return m_lastErrorText; }

    // ---- public methods ---------------------------------------------------------
    void gridToText();
    // What is selected: selectedBookmarks, the selection text and statistics.
    void selectionStats();
    void reRowCol(bool changeList, bool addCombo, bool noSelectRows, bool noSelectRanges, int intC, int intR,
                  bool activeListing, bool noSelectCols);
    // The text of column 0 of the current row; nullopt without a row.
    std::optional<QString> currentKey() const;
    bool wholeColumnsSelected() const { return m_colSelFirst >= 0 && m_colSelLast >= 0; }
    // The first and last selected whole column, -1 when none.
    int colSelFirst() const { return m_colSelFirst; }
    int colSelLast() const { return m_colSelLast; }

    // ---- table views -------------------------------------------------------------
    bool openTableView(int table, bool takeMainBatch, double bookmark, QString tableText, const QString& filterText);
    // Runs the shown table's query again keeping record, column and layout;
    // the error number (0 = none).
    int requeryTable();
    void sortCaption();
    void applyGridLayout(int kind, int layoutOnly);
    void showBatchSummary();
    void updateCurrentID();
    // After the user changed the row height: the fonts follow it (and the
    // column widths with switch 21).
    void fitFontsToRowHeight();

    // ---- state the Parts name ------------------------------------------------------
    // Set by a header sort: the grid's next selection change is cancelled.
    bool cancelNextSelChange = false;
    bool rowColPaused() const { return m_rowColPaused; }
    int rowSelUpper() const { return m_rowSelUpper; }
    const QList<double>& rowSelBookmarks() const { return m_rowSelBookmarks; }
    int tableRowHeight(int kind) const { return m_tableRowHeights[size_t(qAbs(kind) + 1)]; }
    const documents::DocumentSettings& viewCopy() const { return viewSettings(); }
    // The window is minimised (its sub-window in the main window's document
    // area, or the window itself standing alone).
    bool minimised() const;
    bool wasMinimised() const { return m_wasMinimised; }
    // Every change of the window's size or state (minimised, restored), with
    // whether it is minimised now: after a minimised state the activation
    // runs once. Resize and state events of the window call it.
    void windowResized(bool minimisedNow);

    // WheelTarget
    QRect gridRect() const override;
    int visibleRows() const override;
    void scroll(int columns, int rows) override;
    bool rangeFrame() const override;
    void reDrawRange() override;

    // ---- following the cell, frame, keys, mouse, selection, layout -----------
    // (gridfollow.cpp, gridframe.cpp, gridkeys.cpp, gridmouse.cpp,
    // gridselect.cpp, gridlayout.cpp)
    // The four bars of the selection frame: 0 top, 1 left, 2 bottom, 3 right.
    std::array<QWidget*, 4> Text11 {};
    // The visible part of the framed range, twips in the grid's coordinates.
    QRectF rangeFrameRect() const { return {m_rangeFrameLeft, m_rangeFrameTop, m_rangeFrameWidth, m_rangeFrameHeight}; }
    void grid1ColResize();
    bool cellEditing() const { return m_cellEditing; }
    // The corner and anchor of the cell range (row = record position).
    int cellAnchorRow() const { return m_cellAnchorRow; }
    int cellAnchorCol() const { return m_cellAnchorCol; }
    int cellEndRow() const { return m_cellEndRow; }
    int cellEndCol() const { return m_cellEndCol; }
    // The grid's event handlers.
    void DataGrid1_KeyDown(int keyCode, int shift);
    void DataGrid1_KeyUp(int keyCode, int shift);
    void DataGrid1_Change();
    void DataGrid1_AfterUpdate();
    void DataGrid1_MouseDown(int button, int shift, double x, double y);
    void DataGrid1_MouseMove(int button, int shift, double x, double y);
    void DataGrid1_MouseUp(int button, int shift, double x, double y);
    void DataGrid1_ColResize(int col);
    void DataGrid1_RowResize();
    void DataGrid1_Scroll();
    void DataGrid1_SplitChange();
    // selectionHitTest: 0 nothing selected under the point, 1 a selected
    // whole row, 2 the cell range or a selected column.
    int selectionHitTest(double x, double y) const;

    // ---- record information panel (infopanel.cpp) -------------------------------
    std::array<QLabel*, 6> Label9 {};            // 4 title bar, 5 size handle
    std::array<QPushButton*, 5> Command1 {};     // × 复制 清除 算法提示 设备信息
    void Command1_Click(int index);
    void Label9_MouseDown(int index, double x, double y);
    void Label9_MouseMove(int index, int button, double x, double y);
    void Label9_MouseUp(int index);
    // Shows or hides the panel with the check marks of its menu items.
    void showInfoPanel(bool on);

    // ---- serial numbers and highlighting (serialnumbers.cpp, highlighting.cpp) ----
    struct SerialSettings {
        int serialStep = 0;
        QString serialFormat;
        qint64 serialCounter = 0;
        int serialTable = 0;
    };
    SerialSettings serialSettings;
    void IDReMark(int index);
    void highlightBatch(QString batchKey);
    void highlightLastEdit();
    // A numbering or highlighting run is under way: the window and its
    // document may not be closed or left meanwhile.
    bool busyRunning() const { return m_busyRunning; }
    // Called between two records of a numbering run (tests stop it there).
    std::function<void(int done)> betweenRecords;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    documents::DocSlot& docSlot() const;
    bool openQuery(const QString& sql);
    void syncRecordToGrid();
    bool moveTo(qint64 bookmark);
    qint64 findRow(const QString& column, const QString& op, const QString& value, bool last = false);
    void addEmptyRecord();
    void addFirstBatch();
    void formatGrid(int table);
    void rememberLayout();
    QString appearanceOfGrid() const;
    QString layoutOfGrid() const;
    bool addRows(const QString& list);
    void takeOverSelection(const QString& word);
    void onRowColChange(const QVariant& last);
    void onSelChange(int* cancel);
    void wireGridWork();
    void buildFrameBars();
    void hideFrameBars();
    void buildInfoPanel();
    QString columnCaption(int col) const;
    void markEdited();
    // Another window's run is under way: it stays the active one.
    bool refuseWhileBusy();
    bool acceptCellEdit(int column, const QVariant& value);
    void selectMemoryGroup(int step);
    void timerAdminTick();
    void failLoad(const QString& description);
    void setPanel(int panel, const QString& text);
    void tellUser(const QString& text, const QString& title, int style, const QString& button = {});

    velk6::Velk6App& m_app;
    GridWindows& m_windows;
    db::Connection m_conn;
    std::unique_ptr<db::Recordset> m_rs;
    QString m_label25;
    bool m_rowColPaused = true;
    int m_rowSelUpper = -1;
    QList<double> m_rowSelBookmarks;
    int m_colSelFirst = -1, m_colSelLast = -1;
    double m_anchorBookmark = 1;
    std::array<int, 6> m_tableRowHeights {0, 300, 300, 300, 300, 300};
    int m_baseRowHeight = 300;
    bool m_wasResized = false;
    bool m_wasMinimised = false;
    bool m_loading = false;   // activation waits until the load has run
    int m_lastError = 0;
    QString m_lastErrorText;
    // The colour numbers the look was given, so that a system colour is
    // stored back as the system colour.
    int m_foreValue = -2147483640;   // window text
    int m_backValue = -2147483643;   // window background
    QString m_fontName;

    // following the cell
    int m_cellAnchorRow = 0, m_cellAnchorCol = 0;
    int m_cellEndRow = -1, m_cellEndCol = -1;
    bool m_cellEditing = false;
    double m_rangeFrameTop = 0, m_rangeFrameLeft = 0, m_rangeFrameHeight = 0, m_rangeFrameWidth = 0;
    // information panel drag
    double m_dragStartX = 0, m_dragStartY = 0;
    bool m_busyRunning = false;
};

} // namespace tablewindow
