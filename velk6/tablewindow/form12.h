#pragma once
// Form12, the grid window of one open record document: its grid DataGrid1
// over the record set of the shown table (Adodc1), opened on the document's
// working copy; the command label Label25; the administrator timer.
//
// The window keeps its loading, activation, closing and the command channel;
// each job on the grid is a part of its own, owning its state:
//   TableView        the record set, the table views, query and requery, the batch line
//   GridLayout       the stored look and layout of each table kind, row heights, splits
//   GridSelection    selected rows and columns and their statistics
//   CellFollower     following the current cell (reRowCol) and the cell range
//   SelectionFrame   the four bars around the cell range
//   GridInput        the grid's keys, mouse and in-place editing
//   InfoPanel        the record information panel
//   SerialNumbers, Highlighting   the runs over selected records
//
// Activating the window makes its slot the current one and puts its copy of
// the per-document options into the option store; the grid holds the typing
// focus (editOrigin 1) while the window is active.
#include "velk6/documents/documentwindow.h"
#include "velk6/program/wheeltarget.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QStringList>
#include <memory>

class QLabel;
class QListWidget;
class QTimer;

namespace documents {
struct DocSlot;
}

namespace tablewindow {

class BusyRun;
class CellFollower;
class GridInput;
class GridLayout;
class GridSelection;
class GridView;
class GridWindows;
class Highlighting;
class InfoPanel;
class RecordGrid;
class SelectionFrame;
class SerialNumbers;
class TableView;
class TableWindowHost;

class Form12 : public documents::DocumentWindow, public velk6::WheelTarget {
    Q_OBJECT
public:
    Form12(documents::RecordDocuments& documents, TableWindowHost& host, GridWindows& windows);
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
    QWidget* Frame2 = nullptr;        // the record information panel
    QListWidget* List1 = nullptr;     // its message list

    // ---- the parts ----------------------------------------------------------------
    TableView& tableView() const { return *m_tableView; }
    GridLayout& gridLayout() const { return *m_gridLayout; }
    GridSelection& selection() const { return *m_selection; }
    CellFollower& cellFollower() const { return *m_follower; }
    SelectionFrame& selectionFrame() const { return *m_frame; }
    InfoPanel& infoPanel() const { return *m_infoPanel; }
    SerialNumbers& serialNumbers() const { return *m_serials; }

    // What the parts share: the slot, the status bar, the document commands.
    documents::DocSlot& docSlot() const;
    void setPanel(int panel, const QString& text);
    documents::RecordDocuments& records() const { return m_documents; }

    // ---- the record set and the table views (TableView) ----------------------------
    // The record set of the shown table (its current record is the grid's
    // current row); nullptr while none is open.
    db::Recordset* recordset();
    db::Connection& connection();
    // The text of the last query error (empty = none).
    QString lastQueryErrorText() const;
    bool openTableView(int table, bool takeMainBatch, double bookmark, QString tableText, const QString& filterText);
    // Runs the shown table's query again keeping record, column and layout;
    // the error number (0 = none).
    int requeryTable();
    // The same, a failure told in the usual box titled title (the table's
    // name when empty) while the grid keeps the rows it showed.
    int requeryTableOrTell(const QString& title = QString());
    void showBatchSummary();
    void updateCurrentID();
    void applyGridLayout(int kind, int layoutOnly);

    // ---- the current cell and the selection ----------------------------------------
    // The grid given back after the entry bar or the edit box held the
    // focus (they disable it): enabled, typing going to it, the focus in
    // the split (none: the focus stays where it is).
    void takeGridBack(GridView* split, Qt::FocusReason reason);
    void gridToText();
    void reRowCol(bool changeList, bool addCombo, bool noSelectRows, bool noSelectRanges, int intC, int intR,
                  bool activeListing, bool noSelectCols);
    // The text of column 0 of the current row; nullopt without a row.
    std::optional<QString> currentKey() const;
    bool wholeColumnsSelected() const;
    // The first and last selected whole column, -1 when none.
    int colSelFirst() const;
    int colSelLast() const;
    // Set by a header sort: the grid's next selection change is cancelled.
    bool cancelNextSelChange = false;
    // The grid's row and column changes are not followed (exitRowColChange).
    bool rowColPaused() const { return m_rowColPaused; }
    void setRowColPaused(bool paused) { m_rowColPaused = paused; }

    // ---- runs over the selected records ------------------------------------------------
    void IDReMark(int index);
    void highlightBatch(const QString& batchKey);
    void highlightLastEdit();
    // A numbering or highlighting run is under way: the window and its
    // document may not be closed or left meanwhile.
    bool busyRunning() const { return m_busyRunning; }
    BusyRun busyRun();

    // ---- window state ---------------------------------------------------------------------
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
    // A column width changed: the range frame is drawn again.
    void grid1ColResize();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void addFirstBatch();
    void wireGridWork();
    // Another window's run is under way: it stays the active one.
    bool refuseWhileBusy();
    void timerAdminTick();
    // The working copy another program held is free again.
    void fileFreed();
    void failLoad(const QString& description);

    TableWindowHost& m_host;
    GridWindows& m_windows;
    std::unique_ptr<TableView> m_tableView;
    std::unique_ptr<GridLayout> m_gridLayout;
    std::unique_ptr<GridSelection> m_selection;
    std::unique_ptr<SelectionFrame> m_frame;
    std::unique_ptr<CellFollower> m_follower;
    std::unique_ptr<GridInput> m_input;
    std::unique_ptr<SerialNumbers> m_serials;
    std::unique_ptr<Highlighting> m_highlighting;
    InfoPanel* m_infoPanel = nullptr;   // a child object of the window
    QString m_label25;
    bool m_rowColPaused = true;
    bool m_wasMinimised = false;
    bool m_loading = false;   // activation waits until the load has run
    bool m_busyRunning = false;
};

} // namespace tablewindow
