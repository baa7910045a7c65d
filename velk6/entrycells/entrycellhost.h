#pragma once
// What the entry cells and the edit box need of the main window, the active
// document window and its record, in slices by job: the program-wide state
// and the main window's menus, sounds and bars; the record of the active
// window; the entry bar's items and its lock; the edit bar; the memory lists
// and their groups; the filed vessels. A class of the cells takes the slices
// it uses; EntryCellHost joins them for the cells that use them all. Every
// member is pure: the shell implements each slice over its controls, every
// member filled; the tests implement EntryCellHost with plain values.
// Everything refers to the active document window (currentSlot).
#include "velk6/entrycells/entrystate.h"

#include <QColor>
#include <QString>
#include <QVariant>
#include <optional>

class QWidget;

namespace computation {
struct VesselState;
}

namespace velk6::entrycells {

// The main window and the program-wide state: the message boxes' owner, the
// options, the editing focus, the status bar, the menus, the sounds, the
// edit bar's button borders, the bars' docking and the custom functions.
class ProgramHost {
public:
    virtual ~ProgramHost() = default;

    virtual QWidget* owner() const = 0;   // the message boxes' owner
    virtual QString programFolder() const = 0;
    virtual bool optionFlag(int index) const = 0;
    virtual velk6::EditFocus& focus() = 0;   // editOrigin, currentItem, keyItem ...
    virtual EntryState& entry() = 0;
    virtual int funcEditItem() const = 0;
    virtual void refreshCommands() = 0;
    // Status-bar panel 1 to 7.
    virtual void setPanel(int panel, const QString& text) = 0;
    virtual QString panel(int panel) const = 0;
    virtual QString optionText(int index) const = 0;
    virtual void setOptionText(int index, const QString& text) = 0;
    virtual void setOptionFlag(int index, bool on) = 0;
    virtual void setOptionsChanged() = 0;
    // Menu items by control name ("View_列表排序"): check mark, caption, shown.
    virtual void setMenuChecked(const QString& name, bool on) = 0;
    virtual void setMenuCaption(const QString& name, const QString& caption) = 0;
    virtual void setMenuVisible(const QString& name, bool on) = 0;
    // Pops a menu up at the pointer ("RK_分组右键", "View_视图") and returns when
    // it closes; defaultItem names the item shown as the default one.
    virtual void popupMenu(const QString& name, const QString& defaultItem) = 0;
    virtual void playSound(int kind) = 0;
    // The single border of the edit bar's button Label4(index); -1 none.
    virtual void setEditButtonBorder(int index) = 0;
    // Docks bar 0 (toolbar), 1 (edit bar) or 2 (entry bar) at the top (1) or
    // the bottom (2) of the main window.
    virtual void dockBar(int bar, int alignment) = 0;
    // The custom-function operations of the computation (myFunEdit ...).
    virtual void myFunEdit(int item, int keyCode) = 0;
    virtual QString myFunEval(const QString& formula, const QString& name) = 0;
    virtual void myFunSet(int item, const QString& caption, const QString& formula) = 0;
    virtual void myFunResetRefresh() = 0;
    virtual void endFunctionEdit() = 0;   // funcEditItem 0, slot and table put back
};

// The active document window: its slot's state, the current record of its
// record set, its grid and the moves between records.
class RecordHost {
public:
    virtual ~RecordHost() = default;

    // stateFlags(12 + currentSlot): a document window is active.
    virtual bool slotActive() const = 0;
    virtual int currentTable() const = 0;
    virtual QString tableName() const = 0;
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual void setModified() = 0;
    virtual QString adminLetter() const = 0;
    virtual QString mainProduct() const = 0;
    virtual void setRecordProduct(const QString& product, bool insulated) = 0;
    // RecordDocuments::markEdited: the record and the document have a pending edit.
    virtual void markEdited() = 0;
    // A field's value as text (nullopt: no record, no such field, or Null).
    virtual std::optional<QString> field(const QString& column) const = 0;
    // A pending change; a text the field's type refuses leaves it unchanged (false).
    virtual bool setField(const QString& column, const QVariant& value) = 0;
    // The defined size of a text field in characters; 0 for long texts and times.
    virtual int definedSize(const QString& column) const = 0;
    virtual QString fieldName(int column) const = 0;   // record-set field by index
    // Column 0 of the current record.
    virtual QString currentKey() const = 0;
    // Update: writes the pending changes of the current record; false when
    // the database refuses them (busy, full disk ...), the changes stay pending.
    virtual bool updateRecord() = 0;
    // CancelUpdate of a written record: drops its pending changes, so every
    // field holds again exactly what is stored; false when that cannot be
    // done (a new record not written yet, a refusal). Nothing pending: true.
    virtual bool cancelRecordEdit() = 0;
    // The current record is gone from the working copy (another program
    // deleted it): no edit of it can ever be written.
    virtual bool recordGone() const = 0;
    // A write that failed because another program holds the working copy:
    // the busy file told, once while it stays busy, in a box titled title
    // (true); false for a failure of another kind, which the caller tells.
    virtual bool tellBusy(const QString& title) = 0;
    // The current record, which the busy working copy kept from being read,
    // read again now: true when it was (the bar then shows it once refreshed).
    virtual bool readRecordAgain() = 0;
    // The grid's current column index (currentColumn) and the column of a field.
    virtual int currentColumn() const = 0;
    virtual void setCurrentColumn(int column) = 0;
    virtual int columnOf(const QString& field) const = 0;
    virtual void setGridEnabled(bool enabled) = 0;
    virtual int gridBookmark() const = 0;
    virtual void windowCommand(const QString& command) = 0;   // Label25
    // Points the grid at currentColumn and, with scrollTrack, shows the row.
    virtual void pointGrid(bool scrollTrack) = 0;
    virtual void toggleHeaderItalic() = 0;
    virtual bool userFilterSet() const = 0;
    // Whether the grid shows the current record among its visible rows.
    virtual bool currentRecordVisible() const = 0;
    virtual QString detailTime(const QString& timeText, bool checkUnique, const QString& key) = 0;
    virtual void carryForward(int item, bool currentBatchOnly) = 0;
    virtual void tableSwitch(int keyCode) = 0;   // 表切换
    // Record set moves: by d records, to the first or the last; false when not moved.
    virtual bool moveRecord(int by) = 0;
    virtual void moveToEnd(bool last) = 0;
    virtual int recordBookmark() const = 0;
    virtual int recordCount() const = 0;
    virtual double firstSelectedBookmark() const = 0;
};

// The entry bar: its items (captions and cells), their arrangement, its lock
// to one record and the commands that write through it.
class BarHost {
public:
    virtual ~BarHost() = default;

    virtual int itemCount() const = 0;                 // items 1 .. itemCount
    virtual int listingColumns() const = 0;
    virtual int listingMode() const = 0;               // 1 row by row, 2 column by column
    virtual QString itemField(int item) const = 0;
    virtual int fieldSlot(int category) const = 0;
    virtual QString caption(int item) const = 0;
    virtual bool captionStruck(int item) const = 0;
    virtual void setCaptionItalic(int item, bool italic) = 0;
    // The Null mark of an item whose field is Null: struck-through caption, and
    // "【Null】" after the status text.
    virtual void showNullMark(int item) = 0;
    // Caption not empty and green or in the window-text colour.
    virtual bool isInputItem(int item) const = 0;
    virtual QString cellText(int item) const = 0;
    // Setting a cell's text runs Text1_Change for it, as the control does.
    virtual void setCellText(int item, const QString& text) = 0;
    virtual QString cellTip(int item) const = 0;
    virtual CellColour cellColour(int item) const = 0;
    virtual void setCellColour(int item, CellColour colour) = 0;
    virtual void setCellBorder(int item, bool single) = 0;
    virtual void setCellLocked(int item, bool locked) = 0;
    // The cell shows the mark of a record that could not be read, no value.
    virtual bool cellUnread(int item) const = 0;
    virtual void setCellMaxLength(int item, int length) = 0;
    // Input method on for text fields, off for numbers, times and percentages.
    virtual void setCellInputMethod(int item, bool on) = 0;
    // Focuses the cell; false when it does not exist, is hidden or disabled.
    virtual bool focusCell(int item) = 0;
    virtual void selectCellText(int item) = 0;
    virtual void setCellTip(int item, const QString& tip) = 0;
    virtual bool fullGrid() const = 0;            // 视图 > 录入栏设置 > 全网格
    virtual int itemSpan(int item) const = 0;
    virtual void setItemSpan(int item, int span) = 0;
    virtual void setCaptionUnderline(int item, bool underline) = 0;
    virtual void cancelListingItem(int item, bool quiet) = 0;
    virtual void addListingItem(int column, int item, int span) = 0;
    // A custom-function item moves: tool tip, text and caption, and myFunRePlace.
    virtual void moveFunctionItem(int from, int to) = 0;
    virtual void refreshBar() = 0;                                 // the bar refresh (layoutListing 4)
    virtual void sendTextToFun(const QString& text) = 0;
    virtual void popupEntryMenu() = 0;                             // 录入栏右键
    virtual QWidget* captionWidget(int item) const = 0;   // Label1(item)
    virtual bool barLocked() const = 0;
    virtual bool barShowsCurrentTable() const = 0;
    virtual bool currentRecordLocked() const = 0;
    // Writes the item's text into the locked record; false when nothing was written.
    virtual bool writeThrough(int item, const QString& text) = 0;
    // The locked record, for the bar while the grid's cursor stands on
    // another record: its table and key, the field item `item` showed when
    // the lock was set, a
    // field's value (nullopt: Null or not read), a field written by name (an
    // empty text empties a time), and a time moved on past the times of the
    // other records of its table (its key left out) when option 32 asks so.
    virtual QString lockedTable() const = 0;
    virtual QString lockedKey() const = 0;
    virtual QString lockedField(int item) const = 0;
    virtual std::optional<QString> lockedValue(const QString& column) = 0;
    virtual bool writeLocked(const QString& column, const QString& text) = 0;
    virtual QString uniqueLockedTime(const QString& timeText) = 0;
    virtual void refreshListing() = 0;
    // commitEditText(caption, text, keepFocus).
    virtual void commitEditText(const QString& caption, const QString& text, int keepFocus) = 0;
    virtual bool changeEditter() = 0;
    virtual void textAutoInput(int item) = 0;
};

// The edit bar: the edit box Text2, its buttons and its size.
class EditBarHost {
public:
    virtual ~EditBarHost() = default;

    virtual QString editBoxText() const = 0;
    virtual void setEditBoxText(const QString& text) = 0;
    virtual void setEditBoxMaxLength(int length) = 0;
    virtual int cellMaxLength(int item) const = 0;
    virtual void setEditBoxColour(CellColour colour) = 0;
    virtual void setEditButtonsEnabled(bool enabled) = 0;   // Label4(0), (1), (3)
    virtual void setEditHelpCaption(const QString& caption) = 0;   // Label2(2), shown
    // The window of every open document and the entry bar Picture3(2).
    virtual void setDocumentsEnabled(bool enabled) = 0;
    virtual void focusEditBox() = 0;
    virtual void focusGrid() = 0;   // enables the grid and gives it the focus
    virtual bool autoHeight() const = 0;   // △ shows its border
    virtual void setAutoHeight(bool on) = 0;   // △'s border and tool tip
    virtual void autoSize() = 0;
    virtual void edittingFormat() = 0;
    // Inserts a line break at the edit box's caret (as Ctrl+Enter does).
    virtual void insertLineBreak() = 0;
    // The edit bar's sizes in twips: the box's top and height, the handle's
    // top, the bar's height, the main window's height; screenScaleY.
    struct EditBarSizes {
        double boxTop = 0, boxHeight = 0, handleTop = 0, barHeight = 0, mainHeight = 0, scaleY = 1;
        bool minimised = false;
    };
    virtual EditBarSizes editBarSizes() const = 0;
    // Adds delta twips to the heights of Picture3(1), Label2(0), Text2,
    // Label3(2), Label3(3) and to the top of Label2(3).
    virtual void growEditBar(double delta) = 0;
    virtual void setEditBarExtraHeight(double twips) = 0;
    virtual void setInsertFunctionEnabled(bool enabled) = 0;   // Label4(2) "＝"
    // Replaces the edit box's selection by text, input method off, caret after it.
    virtual void insertIntoEditBox(const QString& text) = 0;
    virtual QString gridColumnCaption() const = 0;       // caption of the current grid column
};

// The memory list Combo1 of the edit bar and its groups (Option1, Check1).
class MemoryHost {
public:
    virtual ~MemoryHost() = default;

    virtual void setMemoryListCaption(bool entryCell) = 0;  // Label2(1) and Label2(2)
    virtual void clearMemoryList() = 0;
    virtual QString memoryListText() const = 0;          // Combo1's text part
    virtual void setMemoryListText(const QString& text) = 0;
    // Opens or closes the memory list's drop-down part.
    virtual void showMemoryListDropDown(bool open) = 0;
    virtual void combo1Save() = 0;
    // combo1AddMemItem(caption, column): an empty caption is the grid column's,
    // a column of -1 the one captioned so.
    virtual void combo1AddMemItem(const QString& caption, int column) = 0;
    virtual void focusMemoryList() = 0;
    virtual int selectedGroup() const = 0;             // Option1 pressed, -1 none
    virtual void selectGroup(int group) = 0;        // runs the group click
    virtual int memoryGroupOf(const QString& product) const = 0;
    virtual bool autoGroup() const = 0;            // Check1 ticked
    virtual QString recordProduct() const = 0;
    virtual void setMemoryGroup(int group) = 0;    // the active document's memoryGroup
    // Group g's name (the tool tip of Option1(g)) and its caption.
    virtual QString groupName(int group) const = 0;
    virtual void setGroupName(int group, const QString& name, const QString& caption) = 0;
    virtual void setAutoGroup(bool on) = 0;            // ticks or clears Check1; its Click follows
};

// The filed data of the vessel: the capacity tables, the vessel state of the
// computation and the balloon tips on the cells.
class VesselHost {
public:
    virtual ~VesselHost() = default;

    virtual computation::VesselState& vessel() = 0;
    // tankVolume(kind, name, date text).
    virtual void tankVolume(int kind, const QString& name, const QString& date) = 0;
    virtual QString tankName() const = 0;
    virtual QString oilType() const = 0;
    virtual QString tankShell() const = 0;
    // TankName let: selects the tank on the capacity-table object.
    virtual void selectTank(const QString& name) = 0;
    virtual void showFilingTip() = 0;
    virtual void floatingRoofTip(const QString& vessel, const QString& level) = 0;
    // balloonTips(index): a tip on an entry cell (anchor > 0) or on the edit box (anchor 0).
    virtual void showBalloon(int index, const QString& title, const QString& text, const QColor& colour, int icon,
                             int anchor) = 0;
    virtual void destroyBalloon(int index) = 0;
};

// All the slices: what EntryCells and the edit box use. The slices are
// virtual bases, so an implementation joins one class per slice.
class EntryCellHost : public virtual ProgramHost,
                      public virtual RecordHost,
                      public virtual BarHost,
                      public virtual EditBarHost,
                      public virtual MemoryHost,
                      public virtual VesselHost {
public:
    ~EntryCellHost() override = default;
};

} // namespace velk6::entrycells
