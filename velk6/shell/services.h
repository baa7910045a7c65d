#pragma once
// What the shell calls in the other subsystems of velk6 (record documents,
// grid window, computation, entry bar, dialogs). Each subsystem puts its own
// implementation into the application object's Services when it is built;
// until then the defaults below stand in: nothing is there to call, and a
// dialog that does not exist yet answers nullopt. The record documents and
// the password windows are always there (documentadapters.h). The running
// program needs every subsystem: missingHooks() names each one that is not
// there, and the start reports it.
//
// A command a user can reach (a menu item, a toolbar button) goes through a
// seam that says whether it stands (has()); until it does, its controls stay
// disabled, and a call that still arrives is written to the log as an error
// and does nothing else.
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
class Recordset;
}

namespace documents {
enum class StateFlag : int;   // velk6/documents/stateflags.h
}

namespace velk6 {

class MDIForm1;

namespace entrybar {
class EntryCellEvents;   // velk6/entrybar/entrycellevents.h
}

// The commands of other subsystems that the main window's controls run.
enum class SeamCommand {
    ShowTable,        // MDIForm1.查看表 (grid window)
    FilterDialog,     // qUery_筛选条件_Click
    CancelFilter,     // qUery_取消筛选_Click
    SortDialog,       // qUery_记录排序_Click
    CustomQuery,      // qUery_自定义查询_Click
    DetailCalc,       // Run_明细计算_Click (computation)
    SummaryCalc,      // summaryCalc
    SchemeInfo,       // schemeInfoText
    AddRecord,        // addRecord (record editing)
    CarryForward,     // carryForward
    FillDown,         // fillDown
    Print,            // File_打印_Click (report output)
};

// Writes "<command> is not there yet" to the log as an error: a control that
// should have been disabled reached a seam nobody fills.
void seamMissing(SeamCommand command);
const char* seamName(SeamCommand command);
// The same for a hook that velk6 needs and nobody filled.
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
    virtual int currentSlot() const { return 0; }
    virtual void setCurrentSlot(int) {}
    virtual int slotCount() const { return 0; }
    virtual QWidget* window(int) const { return nullptr; }   // Form12 of the slot
    virtual QString fullPath(int) const { return {}; }
    virtual QString adminLetter(int) const { return QStringLiteral(" "); }
    virtual void setAdminLetter(int, const QString&) {}
    virtual QString passwordField(int) const { return {}; }
    virtual void setModified(int, bool) {}
    // Whether closing the slot's document would ask the user (unsaved
    // changes, or another user saved the file since this opening).
    virtual bool closeAsks(int) const { return false; }
    virtual int currentTable(int) const { return 0; }
    virtual QString tableName(int) const { return {}; }
    virtual QString statusText(int) const { return {}; }
    virtual int rangeFrameState(int) const { return 0; }
    virtual QString lockPath(int) const { return {}; }
    virtual int formatVersion(int) const { return 0; }

    // mode 0 = the program-wide default share mode, 1 exclusive, 2 shared.
    virtual void openRecordFile(const QString& path, int mode) { Q_UNUSED(path); Q_UNUSED(mode); }
    virtual void loadCommonFileList(bool documents, bool schemes) { Q_UNUSED(documents); Q_UNUSED(schemes); }
    // flist.dat at start: a sound list fills the menus (Ready), a missing
    // one is created and the menus stay as designed (Created), one that
    // cannot be read is reported and left as it stands (Damaged).
    enum class ListStart { Ready, Created, Damaged };
    virtual ListStart startListDatabase() { return ListStart::Damaged; }
    virtual void updateLockFile(const QString& path, bool allEntries, bool rename) { Q_UNUSED(path); Q_UNUSED(allEntries); Q_UNUSED(rename); }
    virtual void saveDocument(bool saveAs, bool headerOnly) { Q_UNUSED(saveAs); Q_UNUSED(headerOnly); }
    // The File menu's 保存 (saveRequest), 另存为 and 新建 commands, and the
    // slot's default print task.
    virtual void saveRequest() {}
    virtual void saveAs() {}
    virtual void newDocument() {}
    virtual QString printTask(int) const { return {}; }
    virtual QString sortClause(int) const { return {}; }
    // Unloads the slot's window, which asks and closes its document; a
    // refusal leaves stateFlags 12 + slot set.
    virtual void closeWindow(int slot) { Q_UNUSED(slot); }

    // A document of the common-documents list: its print task from the list
    // (empty when none), its loading (6 = an early format the user agreed to
    // convert), and that conversion.
    virtual QString listedPrintTask(const QString& folder, const QString& name) { Q_UNUSED(folder); Q_UNUSED(name); return {}; }
    virtual int loadDocument(const QString& path, const QString& printTask, bool shared, bool newDocument)
    {
        Q_UNUSED(path); Q_UNUSED(printTask); Q_UNUSED(shared); Q_UNUSED(newDocument);
        return 0;
    }
    virtual void convertEarlyFormat(int slot) { Q_UNUSED(slot); }

    // flist.dat, table 历史: every row of a document that has a close time
    // after 1900-1-1, newest first within a document, documents in the order
    // the database gives them; nullopt when the database cannot be read.
    virtual std::optional<QList<HistoryOpening>> closedOpenings() { return std::nullopt; }
    // Deletes the rows whose 缓存号 is in the list ("-1,12,15").
    virtual void deleteHistoryRows(const QString& numbers) { Q_UNUSED(numbers); }
};

// The grid window of a slot (Form12), its grid and the record set bound to it.
class GridServices {
public:
    virtual ~GridServices() = default;
    virtual bool cellEditorActive(int) const { return false; }
    virtual bool wholeColumnsSelected(int) const { return false; }
    // Column 0 of the current row (the record key); nullopt without a row.
    virtual std::optional<QString> currentKey(int) const { return std::nullopt; }
    virtual void setGridEnabled(int, bool) {}
    virtual void setGridVisible(int, bool) {}
    // A field of the current record of the table shown; nullopt when there
    // is no record or no such field.
    virtual std::optional<QString> recordField(int, const QString&) const { return std::nullopt; }
    virtual bool setRecordField(int, const QString&, const QString&) { return false; }
    virtual bool commitRecord(int) { return false; }
    // The record set bound to the slot's grid (the current record is its
    // current row) and its lock type; nullptr while no table is shown.
    virtual db::Recordset* recordSet(int) const { return nullptr; }
    // The slot's grid shows its rows as the record set now holds them: a
    // writer other than the grid (the computation) changed them.
    virtual void rereadRows(int) {}
    virtual void viewG2m(int) {}
    virtual void reRowCol(int slot, bool changeList, bool addCombo, bool noSelectRows, bool noSelectRanges,
                          int column, int row, bool activeListing, bool noSelectCols)
    {
        Q_UNUSED(slot); Q_UNUSED(changeList); Q_UNUSED(addCombo); Q_UNUSED(noSelectRows); Q_UNUSED(noSelectRanges);
        Q_UNUSED(column); Q_UNUSED(row); Q_UNUSED(activeListing); Q_UNUSED(noSelectCols);
    }
    // Makes a column of the current row the grid's current cell.
    virtual void setCurrentColumn(int slot, int column) { Q_UNUSED(slot); Q_UNUSED(column); }
    // Writes a command into the window's command label Label25.
    virtual void windowCommand(int slot, const QString& command) { Q_UNUSED(slot); Q_UNUSED(command); }
    virtual QListWidget* messageList(int) const { return nullptr; }   // List1
    virtual void applyGridLayout(int) {}
    // requeryTable of the current window: the shown table's query again,
    // keeping record, column and layout; the number of the error met (0 none).
    virtual int requeryTable() { return 0; }
    // showBatchSummary of the slot's window: status panel 5 (and the slot's
    // batchSummaryText) for the batch of its current record.
    virtual void showBatchSummary(int slot) { Q_UNUSED(slot); hookMissing("GridServices::showBatchSummary"); }
    // The grids of the activated windows stop (false) or go back to (true)
    // accepting in-place edits.
    virtual void setGridsEditable(bool editable) { Q_UNUSED(editable); hookMissing("GridServices::setGridsEditable"); }
    // Binds the table window's menu items once the main window exists.
    virtual void connectMenu() {}

    // ---- commands of the record table window ------------------------------
    virtual bool has(SeamCommand) const { return false; }
    // 查看表: 0 汇总, k the detail table k of the selected batches, -k of all batches.
    virtual void showTable(int table) { Q_UNUSED(table); seamMissing(SeamCommand::ShowTable); }
    virtual void filterDialog() { seamMissing(SeamCommand::FilterDialog); }
    virtual void cancelFilter() { seamMissing(SeamCommand::CancelFilter); }
    virtual void sortDialog() { seamMissing(SeamCommand::SortDialog); }
    virtual void customQuery() { seamMissing(SeamCommand::CustomQuery); }

    // ---- what the export of the window's rows reads ----------------------
    // The rows the window shows: its batch filter and user filter together.
    virtual std::optional<RowFilter> shownRows(int) const { return std::nullopt; }
    // The user filter alone (continues a condition: " and ...", or "").
    virtual std::optional<RowFilter> userFilter(int) const { return std::nullopt; }
    // The caption of the grid's column 0 (汇总号 or 明细号) and column 0 of
    // each selected whole row, in selection order.
    virtual QString keyColumn(int) const { return {}; }
    virtual QStringList selectedKeys(int) const { return {}; }
};

// Record computation.
class ComputationServices {
public:
    virtual ~ComputationServices() = default;
    virtual int computeRecord(const QString& schemeName, int schemeIndex) { Q_UNUSED(schemeName); Q_UNUSED(schemeIndex); return 0; }
    virtual int writeBackRecord(int a, int b) { Q_UNUSED(a); Q_UNUSED(b); return 0; }

    virtual bool has(SeamCommand) const { return false; }
    // Run_明细计算_Click: -1 the automatic choice (F5), 0 当前方案 ...
    virtual void detailCalc(int index) { Q_UNUSED(index); seamMissing(SeamCommand::DetailCalc); }
    virtual void summaryCalc(int classIndex, int totalMode)
    {
        Q_UNUSED(classIndex); Q_UNUSED(totalMode); seamMissing(SeamCommand::SummaryCalc);
    }
    virtual QString schemeInfoText() { seamMissing(SeamCommand::SchemeInfo); return {}; }
    // tankFilingText: the filing data of the vessel looked up last, lines
    // separated by line feeds; empty before any look-up.
    virtual QString tankFilingText() const { return {}; }
    // Connects the 计算 menu's items once the main window exists.
    virtual void connectMenu() {}
    // The hooks of the computation that the other subsystems fill and that
    // are still empty, by name.
    virtual QStringList unfilledHooks() const { return {}; }
};

// Record editing.
class EditingServices {
public:
    virtual ~EditingServices() = default;
    virtual bool has(SeamCommand) const { return false; }
    // addRecord(waitForUpdate, numberSummary): a new record in the table the
    // active window shows; waitForUpdate (non-zero) commits it before the
    // call returns; numberSummary on the summary view numbers the new batch
    // afterwards. 1 when it was added, 0 when not.
    virtual int addRecord(int waitForUpdate, bool numberSummary)
    {
        Q_UNUSED(waitForUpdate); Q_UNUSED(numberSummary); seamMissing(SeamCommand::AddRecord); return 0;
    }
    // detailTime(timeText, checkUnique, key): the time text "yyyy-m-d h:n:s"
    // a time cell takes; nullopt while record editing does not stand. With
    // checkUnique the typed time moved on past the other records' times (key
    // = the current record's key), else the next of the batch's start, its
    // end and the present (Ctrl+T); an empty text after a failure the user
    // was shown.
    virtual std::optional<QString> detailTime(const QString& timeText, bool checkUnique, const QString& key)
    {
        Q_UNUSED(timeText); Q_UNUSED(checkUnique); Q_UNUSED(key);
        return std::nullopt;
    }
    // carryForward(item, currentBatchOnly): 沿袭前期 with item 0; item >= 1
    // fills the empty entry cell `item` from the latest earlier record of the
    // same vessel without asking.
    virtual void carryForward(int item, bool currentBatchOnly)
    {
        Q_UNUSED(item); Q_UNUSED(currentBatchOnly); seamMissing(SeamCommand::CarryForward);
    }
    // The reading connection the automatic fill keeps open between fills is
    // closed (the Enter fill was switched off).
    virtual void closeFillConnection() {}
    // 向下填充: the current column of the row above into the current record.
    virtual void fillDown() { seamMissing(SeamCommand::FillDown); }
    // Connects the 编辑 menu's items once the main window exists.
    virtual void connectMenu() {}
    // The hooks of record editing that others fill and that are still empty.
    virtual QStringList unfilledHooks() const { return {}; }
};

// Batch copy and batch paste of record editing, through which the document
// commands convert an early-format document (direction -1 copy, 0 paste;
// 0 = nothing done).
class BulkEditServices {
public:
    virtual ~BulkEditServices() = default;
    virtual bool batchCopyPasteAvailable() const { return false; }
    virtual int batchCopyPaste(int direction, int version) { Q_UNUSED(direction); Q_UNUSED(version); return 0; }
    // Connects the 编辑 commands once the main window exists.
    virtual void connectMenu() {}
};

// Report output.
class ReportServices {
public:
    virtual ~ReportServices() = default;
    virtual bool has(SeamCommand) const { return false; }
    // File_打印_Click: the print dialog, or with printMode 0 the print of
    // printTaskChoice at once.
    virtual void printReport() { seamMissing(SeamCommand::Print); }
};

// Entry bar and edit bar of the main window.
class EntryBarServices {
public:
    virtual ~EntryBarServices() = default;
    // Lays out the edit bar for the window's present width; false: the shell
    // lays it out itself (sizes, group captions and tips, the check box).
    virtual bool edittingFormat() { return false; }
    virtual int layoutListing(int mode, bool a, bool b) { Q_UNUSED(mode); Q_UNUSED(a); Q_UNUSED(b); return 0; }
    virtual void refreshListing(const QString& tableName, int kind) { Q_UNUSED(tableName); Q_UNUSED(kind); }
    // Index of the entry cell Text1 that last had the focus (0 = none), and
    // moving the focus to a cell.
    virtual int focusedCell() const { return 0; }
    virtual void focusCell(int) {}
    // What the grid window asks of the entry bar and the edit bar as its
    // current cell moves: the memory list refilled for a column
    // (MDIForm1.combo1AddMemItem), the edit box's text stored in the memory
    // list (MDIForm1.combo1Save), the editing focus moved on (changeEditter),
    // an entry-bar item's border (single line or none), a cell's text sent
    // into the custom function being edited (sendTextToFun).
    virtual void combo1AddMemItem(const QString& caption, int column) { Q_UNUSED(caption); Q_UNUSED(column); }
    virtual void combo1Save() {}
    virtual bool changeEditter() { return false; }
    virtual void setItemBorder(int item, bool on) { Q_UNUSED(item); Q_UNUSED(on); }
    virtual void sendTextToFun(const QString& text) { Q_UNUSED(text); }
    // The handlers of the entry cells' and the edit bar's events (null: none).
    // The entry bar keeps the pointer and does not own it.
    virtual void setCellEvents(entrybar::EntryCellEvents* events) { Q_UNUSED(events); }

    // What the document windows tell the bar: a window activated (the bar
    // loads the binding of its table kind), deactivated (with its caption),
    // a table shown, and a document closing (a lock held on it ends).
    virtual void windowActivated(int slot) { Q_UNUSED(slot); }
    virtual void windowDeactivated(int slot, const QString& caption) { Q_UNUSED(slot); Q_UNUSED(caption); }
    virtual void tableShown(int slot) { Q_UNUSED(slot); }
    virtual void documentClosing(int slot) { Q_UNUSED(slot); }
    // The bar is locked to one record.
    virtual bool locked() const { return false; }
    // Connects the entry bar's menu items once the main window exists.
    virtual void connectMenu() {}
    // The hooks of the entry bar that others fill and that are still empty.
    virtual QStringList unfilledHooks() const { return {}; }
};

// Modal dialogs of the other subsystems (filter, sort, password, print,
// password change), by their stateFlags entry.
class DialogServices {
public:
    virtual ~DialogServices() = default;
    virtual QWidget* dialog(documents::StateFlag) const { return nullptr; }
    virtual void closeDialog(documents::StateFlag) {}
    // The password prompt Form_openPWD with its caption ("用户口令" or
    // "权限口令" + the stored password text): true accepted, false refused or
    // cancelled, nullopt while the prompt does not exist.
    virtual std::optional<bool> askPassword(const QString& caption) { Q_UNUSED(caption); return std::nullopt; }
    // The password-change dialog opened for an administrator (letter locked).
    virtual void showPasswordChange(const QString& adminLetter) { Q_UNUSED(adminLetter); }
};

struct Services {
    std::unique_ptr<DocumentServices> documents;   // set by the application object
    std::unique_ptr<GridServices> grid = std::make_unique<GridServices>();
    std::unique_ptr<ComputationServices> computation = std::make_unique<ComputationServices>();
    std::unique_ptr<EntryBarServices> entryBar = std::make_unique<EntryBarServices>();
    std::unique_ptr<DialogServices> dialogs = std::make_unique<DialogServices>();
    std::unique_ptr<EditingServices> editing = std::make_unique<EditingServices>();
    std::unique_ptr<ReportServices> reports = std::make_unique<ReportServices>();
    std::unique_ptr<BulkEditServices> bulkEdit = std::make_unique<BulkEditServices>();

    // Whether the command stands in the subsystem that owns it.
    bool has(SeamCommand command) const;
    // The hooks velk6 needs that are not filled: a subsystem whose services
    // are still the empty defaults above (named by its interface), and the
    // empty hooks a subsystem reports itself. Empty when velk6 is whole.
    QStringList missingHooks() const;
};

} // namespace velk6
