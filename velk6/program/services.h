#pragma once
// What the shell calls in the other subsystems of velk6 (record documents,
// grid window, computation, entry bar, dialogs). Every member of these
// interfaces is pure: a subsystem's implementation fills each of them, and
// assembleVelk6 puts one implementation of every service into the
// application object. Until it does, a service is its stand-in
// (standins.h), which answers as if nothing were there; missingHooks()
// names each stand-in and each hook a subsystem reports empty, and the start
// reports them. Nothing stays empty unseen.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <memory>
#include <optional>

class QListWidget;
class QWidget;

namespace db {
class Connection;
class Recordset;
}

namespace workbook {
class Workbook;
}

namespace documents {
enum class StateFlag : int;   // velk6/program/stateflags.h
}

namespace velk6 {

namespace entrybar {
class EntryCellEvents;   // velk6/program/entrycellevents.h
}

// Writes "<hook> was called but nobody filled it" to the log as an error.
void hookMissing(const char* hook);

// A condition on the rows of a record table and the values of its "?" markers.
struct RowFilter {
    QString condition;        // "" = every row; else continues a WHERE ("a = ? and b like ?")
    QVariantList values;
};

// One closed opening of a document in the history table of flist.dat.
struct HistoryOpening {
    QString fullName;      // 文件全名
    QString cacheNumber;   // 缓存号 as text
    QDateTime closedAt;    // 文件关闭时间
    QDateTime openedAt;    // 文件打开时间: with the name and number, the row
    // Whether the files of its number are this opening's (the newest row of
    // the number); else they went before a later opening took the number.
    bool ownsCache = false;
};

// Record documents: the document slots and the commands on documents.
class DocumentServices {
public:
    virtual ~DocumentServices() = default;
    // stateFlags: 1 filter, 2 sort, 4 password, 5 print, 6 password-change
    // dialog open; 12 a document window is open; 12 + k slot k in use. They
    // belong to the document slots; the shell only reads and sets them here.
    virtual bool stateFlag(documents::StateFlag flag) const = 0;
    virtual void setStateFlag(documents::StateFlag flag, bool on) = 0;
    virtual int currentSlot() const = 0;
    virtual void setCurrentSlot(int) = 0;
    virtual int slotCount() const = 0;
    virtual QWidget* window(int) const = 0;   // Form12 of the slot
    virtual QString fullPath(int) const = 0;
    virtual QString adminLetter(int) const = 0;
    virtual void setAdminLetter(int, const QString&) = 0;
    virtual QString passwordField(int) const = 0;
    virtual void setModified(int, bool) = 0;
    // Whether closing the slot's document would ask the user (unsaved
    // changes, or another user saved the file since this opening).
    virtual bool closeAsks(int) const = 0;
    virtual int currentTable(int) const = 0;
    virtual QString tableName(int) const = 0;
    virtual QString statusText(int) const = 0;
    virtual int rangeFrameState(int) const = 0;
    virtual QString lockPath(int) const = 0;
    virtual int formatVersion(int) const = 0;

    // mode 0 = the program-wide default share mode, 1 exclusive, 2 shared.
    virtual void openRecordFile(const QString& path, int mode) = 0;
    virtual void loadCommonFileList(bool documents, bool schemes) = 0;
    // flist.dat at start: a sound list fills the menus (Ready), a missing
    // one is created and the menus stay as designed (Created), one that
    // cannot be read is reported and left as it stands (Damaged).
    enum class ListStart { Ready, Created, Damaged };
    virtual ListStart startListDatabase() = 0;
    virtual void updateLockFile(const QString& path, bool allEntries, bool rename) = 0;
    virtual void saveDocument(bool saveAs, bool headerOnly) = 0;
    // The File menu's 保存 (saveRequest), 另存为 and 新建 commands, and the
    // slot's default print task.
    virtual void saveRequest() = 0;
    virtual void saveAs() = 0;
    virtual void newDocument() = 0;
    virtual QString printTask(int) const = 0;
    virtual QString sortClause(int) const = 0;
    // Unloads the slot's window, which asks and closes its document; a
    // refusal leaves stateFlags 12 + slot set.
    virtual void closeWindow(int slot) = 0;

    // A document of the common-documents list: its print task from the list
    // (empty when none), its loading (6 = an early format the user agreed to
    // convert), and that conversion.
    virtual QString listedPrintTask(const QString& folder, const QString& name) = 0;
    virtual int loadDocument(const QString& path, const QString& printTask, bool shared, bool newDocument) = 0;
    virtual void convertEarlyFormat(int slot) = 0;

    // flist.dat, table 历史: every row of a document that has a close time
    // after 1900-1-1, newest first within a document, documents in the order
    // the database gives them; nullopt when the database cannot be read.
    virtual std::optional<QList<HistoryOpening>> closedOpenings() = 0;
    // Deletes the rows of these openings, and no other row.
    virtual void deleteHistoryRows(const QList<HistoryOpening>& openings) = 0;
};

// The grid window of a slot (Form12), its grid and the record set bound to it.
class GridServices {
public:
    virtual ~GridServices() = default;
    virtual bool cellEditorActive(int) const = 0;
    virtual bool wholeColumnsSelected(int) const = 0;
    // Column 0 of the current row (the record key); nullopt without a row.
    virtual std::optional<QString> currentKey(int) const = 0;
    virtual void setGridEnabled(int, bool) = 0;
    virtual void setGridVisible(int, bool) = 0;
    // A field of the current record of the table shown; nullopt when there
    // is no record or no such field.
    virtual std::optional<QString> recordField(int, const QString&) const = 0;
    virtual bool setRecordField(int, const QString&, const QString&) = 0;
    virtual bool commitRecord(int) = 0;
    // The record set bound to the slot's grid (the current record is its
    // current row) and its lock type; nullptr while no table is shown.
    virtual db::Recordset* recordSet(int) const = 0;
    // The connection of the slot's window to its working copy (a wait for
    // the file another program holds goes through the window's busy gate);
    // nullptr without a window.
    virtual db::Connection* connection(int) const = 0;
    // A command on the slot's document that failed with the error given:
    // when the failure is the busy file, it is told in the window's one busy
    // notice titled title (once while the file stays busy) and true comes
    // back; false: the caller tells the failure.
    virtual bool tellBusy(int slot, const QString& title, int number, const QString& description) = 0;
    // The slot's grid shows its rows as the record set now holds them: a
    // writer other than the grid (the computation) changed them.
    virtual void rereadRows(int) = 0;
    virtual void viewG2m(int) = 0;
    virtual void reRowCol(int slot, bool changeList, bool addCombo, bool noSelectRows, bool noSelectRanges,
                          int column, int row, bool activeListing, bool noSelectCols) = 0;
    // updateCurrentID of the slot's window: in the summary table or a view
    // of all batches, the batch of the current record becomes the main batch.
    virtual void updateCurrentID(int slot) = 0;
    // Writes a command into the window's command label Label25.
    virtual void windowCommand(int slot, const QString& command) = 0;
    virtual QListWidget* messageList(int) const = 0;   // List1
    virtual void applyGridLayout(int) = 0;
    // requeryTable of the current window: the shown table's query again,
    // keeping record, column and layout; the number of the error met (0 none),
    // told to the user in the usual box.
    virtual int requeryTable() = 0;
    // showBatchSummary of the slot's window: status panel 5 (and the slot's
    // batchSummaryText) for the batch of its current record.
    virtual void showBatchSummary(int slot) = 0;
    // The grids of the activated windows stop (false) or go back to (true)
    // accepting in-place edits.
    virtual void setGridsEditable(bool editable) = 0;
    // Binds the table window's menu items once the main window exists.
    virtual void connectMenu() = 0;

    // ---- commands of the record table window ------------------------------
    // 查看表: 0 汇总, k the detail table k of the selected batches, -k of all batches.
    // False when the table stays as it was (a busy file, told).
    virtual bool showTable(int table) = 0;
    virtual void filterDialog() = 0;
    virtual void cancelFilter() = 0;
    virtual void sortDialog() = 0;
    virtual void customQuery() = 0;

    // ---- what the export of the window's rows reads ----------------------
    // The rows the window shows: its batch filter and user filter together.
    virtual std::optional<RowFilter> shownRows(int) const = 0;
    // The user filter alone (continues a condition: " and ...", or "").
    virtual std::optional<RowFilter> userFilter(int) const = 0;
    // The caption of the grid's column 0 (汇总号 or 明细号) and column 0 of
    // each selected whole row, in selection order.
    virtual QString keyColumn(int) const = 0;
    virtual QStringList selectedKeys(int) const = 0;
};

// Record computation.
class ComputationServices {
public:
    virtual ~ComputationServices() = default;
    virtual int computeRecord(const QString& schemeName, int schemeIndex) = 0;
    virtual int writeBackRecord(int a, int b) = 0;

    // Run_明细计算_Click: -1 the automatic choice (F5), 0 当前方案 ...
    virtual void detailCalc(int index) = 0;
    virtual void summaryCalc(int classIndex, int totalMode) = 0;
    virtual QString schemeInfoText() = 0;
    // tankFilingText: the filing data of the vessel looked up last, lines
    // separated by line feeds; empty before any look-up.
    virtual QString tankFilingText() const = 0;
    // Connects the 计算 menu's items once the main window exists.
    virtual void connectMenu() = 0;
    // The hooks of the computation that the other subsystems fill and that
    // are still empty, by name.
    virtual QStringList unfilledHooks() const = 0;
};

// Record editing.
class EditingServices {
public:
    virtual ~EditingServices() = default;
    // addRecord(waitForUpdate, numberSummary): a new record in the table the
    // active window shows; waitForUpdate (non-zero) commits it before the
    // call returns; numberSummary on the summary view numbers the new batch
    // afterwards. 1 when it was added, 0 when not.
    virtual int addRecord(int waitForUpdate, bool numberSummary) = 0;
    // detailTime(timeText, checkUnique, key): the time text "yyyy-m-d h:n:s"
    // a time cell takes; nullopt while record editing does not stand. With
    // checkUnique the typed time moved on past the other records' times (key
    // = the current record's key), else the next of the batch's start, its
    // end and the present (Ctrl+T); an empty text after a failure the user
    // was shown.
    virtual std::optional<QString> detailTime(const QString& timeText, bool checkUnique, const QString& key) = 0;
    // The same made unique for the record keyed `key` of a table of the
    // working copy: the typed time moved on past the times of the table's
    // other records, when option 32 asks so.
    virtual std::optional<QString> uniqueDetailTime(const QString& workPath, const QString& table,
                                                    const QString& timeText, const QString& key) = 0;
    // carryForward(item, currentBatchOnly): 沿袭前期 with item 0; item >= 1
    // fills the empty entry cell `item` from the latest earlier record of the
    // same vessel without asking.
    virtual void carryForward(int item, bool currentBatchOnly) = 0;
    // The reading connection the automatic fill keeps open between fills is
    // closed (the Enter fill was switched off).
    virtual void closeFillConnection() = 0;
    // 向下填充: the current column of the row above into the current record.
    virtual void fillDown() = 0;
    // Connects the 编辑 menu's items once the main window exists.
    virtual void connectMenu() = 0;
    // The hooks of record editing that others fill and that are still empty.
    virtual QStringList unfilledHooks() const = 0;
};

// Batch copy and batch paste of record editing, through which the document
// commands convert an early-format document (direction -1 copy, 0 paste;
// 0 = nothing done).
class BulkEditServices {
public:
    virtual ~BulkEditServices() = default;
    virtual bool batchCopyPasteAvailable() const = 0;
    virtual int batchCopyPaste(int direction, int version) = 0;
    // Connects the 编辑 commands once the main window exists.
    virtual void connectMenu() = 0;
};

// Report output.
class ReportServices {
public:
    virtual ~ReportServices() = default;
    // File_打印_Click: the print dialog, or with printMode 0 the print of
    // printTaskChoice at once.
    virtual void printReport() = 0;
};

// The printer the pages of a report go to.
class PrinterServices {
public:
    virtual ~PrinterServices() = default;
    // Whether there is a printer to print on; without one the print dialog's
    // 打印 writes a PDF file.
    virtual bool installed() const = 0;
    // Prints `copies` copies of the sheet of the workbook: the failure's
    // text, or "" when printed.
    virtual QString print(workbook::Workbook& book, int sheet, int copies) = 0;
};

// Entry bar and edit bar of the main window.
class EntryBarServices {
public:
    virtual ~EntryBarServices() = default;
    // Lays out the edit bar for the window's present width; false: the shell
    // lays it out itself (sizes, group captions and tips, the check box).
    virtual bool edittingFormat() = 0;
    virtual int layoutListing(int mode, bool a, bool b) = 0;
    virtual void refreshListing(const QString& tableName, int kind) = 0;
    // Index of the entry cell Text1 that last had the focus (0 = none), and
    // moving the focus to a cell.
    virtual int focusedCell() const = 0;
    virtual void focusCell(int) = 0;
    // What the grid window asks of the entry bar and the edit bar as its
    // current cell moves: the memory list refilled for a column
    // (MDIForm1.combo1AddMemItem), the edit box's text stored in the memory
    // list (MDIForm1.combo1Save), the editing focus moved on (changeEditter),
    // an entry-bar item's border (single line or none), a cell's text sent
    // into the custom function being edited (sendTextToFun).
    virtual void combo1AddMemItem(const QString& caption, int column) = 0;
    virtual void combo1Save() = 0;
    virtual bool changeEditter() = 0;
    virtual void setItemBorder(int item, bool on) = 0;
    virtual void sendTextToFun(const QString& text) = 0;
    // The handlers of the entry cells' and the edit bar's events (null: none).
    // The entry bar keeps the pointer and does not own it.
    virtual void setCellEvents(entrybar::EntryCellEvents* events) = 0;

    // What the document windows tell the bar: a window activated (the bar
    // loads the binding of its table kind), deactivated (with its caption),
    // a table shown, and a document closing (a lock held on it ends).
    virtual void windowActivated(int slot) = 0;
    virtual void windowDeactivated(int slot, const QString& caption) = 0;
    virtual void tableShown(int slot) = 0;
    virtual void documentClosing(int slot) = 0;
    // The bar is locked to one record.
    virtual bool locked() const = 0;
    // Connects the entry bar's menu items once the main window exists.
    virtual void connectMenu() = 0;
    // The hooks of the entry bar that others fill and that are still empty.
    virtual QStringList unfilledHooks() const = 0;
};

// Modal dialogs of the other subsystems (filter, sort, password, print,
// password change), by their stateFlags entry.
class DialogServices {
public:
    virtual ~DialogServices() = default;
    virtual QWidget* dialog(documents::StateFlag) const = 0;
    virtual void closeDialog(documents::StateFlag) = 0;
    // The password prompt Form_openPWD with its caption ("用户口令" or
    // "权限口令" + the stored password text): true accepted, false refused or
    // cancelled, nullopt while the prompt does not exist.
    virtual std::optional<bool> askPassword(const QString& caption) = 0;
    // The password-change dialog opened for an administrator (letter locked).
    virtual void showPasswordChange(const QString& adminLetter) = 0;
};

struct Services {
    // Every service starts as its stand-in (standins.h); the record documents
    // and the dialogs are put in by the application object, the rest by
    // assembleVelk6.
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    std::unique_ptr<DocumentServices> documents;
    std::unique_ptr<GridServices> grid;
    std::unique_ptr<ComputationServices> computation;
    std::unique_ptr<EntryBarServices> entryBar;
    std::unique_ptr<DialogServices> dialogs;
    std::unique_ptr<EditingServices> editing;
    std::unique_ptr<ReportServices> reports;
    std::unique_ptr<BulkEditServices> bulkEdit;
    std::unique_ptr<PrinterServices> printer;

    // The hooks velk6 needs that are not filled: each service that is
    // missing or still its stand-in (named by its interface), and the empty
    // hooks a subsystem reports itself. Empty when velk6 is whole.
    QStringList missingHooks() const;
};

} // namespace velk6
