#pragma once
// What the entry cells and the edit box need of the main window, the active
// document window and its record, in slices by job: the program-wide state
// and the main window's menus, sounds and bars; the record of the active
// window; the entry bar's items and its lock; the edit bar; the memory lists
// and their groups; the filed vessels. A class of the cells takes the slices
// it uses; EntryCellHost joins them for the cells that use them all. The
// shell implements each slice over its controls; the tests implement
// EntryCellHost with plain values.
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

    virtual QWidget* owner() const { return nullptr; }   // the message boxes' owner
    virtual QString programFolder() const = 0;
    virtual bool optionFlag(int index) const = 0;
    virtual velk6::EditFocus& focus() = 0;   // editOrigin, currentItem, keyItem ...
    virtual EntryState& entry() = 0;
    virtual int funcEditItem() const { return 0; }
    virtual void refreshCommands() {}
    // Status-bar panel 1 to 7.
    virtual void setPanel(int panel, const QString& text) { (void)panel; (void)text; }
    virtual QString panel(int panel) const { (void)panel; return {}; }
    virtual QString optionText(int index) const { (void)index; return {}; }
    virtual void setOptionText(int index, const QString& text) { (void)index; (void)text; }
    virtual void setOptionFlag(int index, bool on) { (void)index; (void)on; }
    virtual void setOptionsChanged() {}
    // Menu items by control name ("View_列表排序"): check mark, caption, shown.
    virtual void setMenuChecked(const QString& name, bool on) { (void)name; (void)on; }
    virtual void setMenuCaption(const QString& name, const QString& caption) { (void)name; (void)caption; }
    virtual void setMenuVisible(const QString& name, bool on) { (void)name; (void)on; }
    // Pops a menu up at the pointer ("RK_分组右键", "View_视图") and returns when
    // it closes; defaultItem names the item shown as the default one.
    virtual void popupMenu(const QString& name, const QString& defaultItem) { (void)name; (void)defaultItem; }
    virtual void playSound(int kind) { (void)kind; }
    // The single border of the edit bar's button Label4(index); -1 none.
    virtual void setEditButtonBorder(int index) { (void)index; }
    // Docks bar 0 (toolbar), 1 (edit bar) or 2 (entry bar) at the top (1) or
    // the bottom (2) of the main window.
    virtual void dockBar(int bar, int alignment) { (void)bar; (void)alignment; }
    // The custom-function operations of the computation (myFunEdit ...).
    virtual void myFunEdit(int item, int keyCode) { (void)item; (void)keyCode; }
    virtual QString myFunEval(const QString& formula, const QString& name) { (void)name; return formula; }
    virtual void myFunSet(int item, const QString& caption, const QString& formula) { (void)item; (void)caption; (void)formula; }
    virtual void myFunResetRefresh() {}
    virtual void endFunctionEdit() {}   // funcEditItem 0, slot and table put back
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
    virtual QString adminLetter() const { return QStringLiteral(" "); }
    virtual QString mainProduct() const { return {}; }
    virtual void setRecordProduct(const QString& product, bool insulated) { (void)product; (void)insulated; }
    // RecordDocuments::markEdited: the record and the document have a pending edit.
    virtual void markEdited() = 0;
    // A field's value as text (nullopt: no record, no such field, or Null).
    virtual std::optional<QString> field(const QString& column) const = 0;
    // A pending change; a text the field's type refuses leaves it unchanged (false).
    virtual bool setField(const QString& column, const QVariant& value) = 0;
    // The defined size of a text field in characters; 0 for long texts and times.
    virtual int definedSize(const QString& column) const = 0;
    virtual QString fieldName(int column) const { (void)column; return {}; }   // record-set field by index
    // Column 0 of the current record.
    virtual QString currentKey() const = 0;
    // Update: writes the pending changes of the current record; false when
    // the database refuses them (busy, full disk ...), the changes stay pending.
    virtual bool updateRecord() = 0;
    // The grid's current column index (currentColumn) and the column of a field.
    virtual int currentColumn() const { return -1; }
    virtual void setCurrentColumn(int column) { (void)column; }
    virtual int columnOf(const QString& field) const { (void)field; return -1; }
    virtual void setGridEnabled(bool enabled) { (void)enabled; }
    virtual int gridBookmark() const { return 0; }
    virtual void windowCommand(const QString& command) { (void)command; }   // Label25
    // Points the grid at currentColumn and, with scrollTrack, shows the row.
    virtual void pointGrid(bool scrollTrack) { (void)scrollTrack; }
    virtual void toggleHeaderItalic() {}
    virtual bool userFilterSet() const { return false; }
    // Whether the grid shows the current record among its visible rows.
    virtual bool currentRecordVisible() const { return true; }
    virtual QString detailTime(const QString& timeText, bool checkUnique, const QString& key)
    {
        (void)checkUnique; (void)key; return timeText;
    }
    virtual void carryForward(int item, bool currentBatchOnly) { (void)item; (void)currentBatchOnly; }
    virtual void tableSwitch(int keyCode) { (void)keyCode; }   // 表切换
    // Record set moves: by d records, to the first or the last; false when not moved.
    virtual bool moveRecord(int by) { (void)by; return false; }
    virtual void moveToEnd(bool last) { (void)last; }
    virtual int recordBookmark() const { return 0; }
    virtual int recordCount() const { return 0; }
    virtual double firstSelectedBookmark() const { return 0; }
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
    virtual bool captionStruck(int item) const { (void)item; return false; }
    virtual void setCaptionItalic(int item, bool italic) { (void)item; (void)italic; }
    // The Null mark of an item whose field is Null: struck-through caption, and
    // "【Null】" after the status text.
    virtual void showNullMark(int item) { (void)item; }
    // Caption not empty and green or in the window-text colour.
    virtual bool isInputItem(int item) const = 0;
    virtual QString cellText(int item) const = 0;
    // Setting a cell's text runs Text1_Change for it, as the control does.
    virtual void setCellText(int item, const QString& text) = 0;
    virtual QString cellTip(int item) const { (void)item; return {}; }
    virtual CellColour cellColour(int item) const = 0;
    virtual void setCellColour(int item, CellColour colour) = 0;
    virtual void setCellBorder(int item, bool single) { (void)item; (void)single; }
    virtual void setCellLocked(int item, bool locked) { (void)item; (void)locked; }
    virtual void setCellMaxLength(int item, int length) { (void)item; (void)length; }
    // Input method on for text fields, off for numbers, times and percentages.
    virtual void setCellInputMethod(int item, bool on) { (void)item; (void)on; }
    // Focuses the cell; false when it does not exist, is hidden or disabled.
    virtual bool focusCell(int item) = 0;
    virtual void selectCellText(int item) { (void)item; }
    virtual void setCellTip(int item, const QString& tip) { (void)item; (void)tip; }
    virtual bool fullGrid() const { return false; }            // 视图 > 录入栏设置 > 全网格
    virtual int itemSpan(int item) const { (void)item; return 0; }
    virtual void setItemSpan(int item, int span) { (void)item; (void)span; }
    virtual void setCaptionUnderline(int item, bool underline) { (void)item; (void)underline; }
    virtual void cancelListingItem(int item, bool quiet) { (void)item; (void)quiet; }
    virtual void addListingItem(int column, int item, int span) { (void)column; (void)item; (void)span; }
    // A custom-function item moves: tool tip, text and caption, and myFunRePlace.
    virtual void moveFunctionItem(int from, int to) { (void)from; (void)to; }
    virtual void refreshBar() {}                                 // the bar refresh (layoutListing 4)
    virtual void sendTextToFun(const QString& text) { (void)text; }
    virtual void popupEntryMenu() {}                             // 录入栏右键
    virtual QWidget* captionWidget(int item) const { (void)item; return nullptr; }   // Label1(item)
    virtual bool barLocked() const { return false; }
    virtual bool barShowsCurrentTable() const { return true; }
    virtual bool currentRecordLocked() const { return false; }
    // Writes the item's text into the locked record; false when nothing was written.
    virtual bool writeThrough(int item, const QString& text) { (void)item; (void)text; return false; }
    virtual void refreshListing() {}
    // commitEditText(caption, text, keepFocus).
    virtual void commitEditText(const QString& caption, const QString& text, int keepFocus)
    {
        (void)caption; (void)text; (void)keepFocus;
    }
    virtual bool changeEditter() { return false; }
    virtual void textAutoInput(int item) { (void)item; }
};

// The edit bar: the edit box Text2, its buttons and its size.
class EditBarHost {
public:
    virtual ~EditBarHost() = default;

    virtual QString editBoxText() const { return {}; }
    virtual void setEditBoxText(const QString& text) { (void)text; }
    virtual void setEditBoxMaxLength(int length) { (void)length; }
    virtual int cellMaxLength(int item) const { (void)item; return 0; }
    virtual void setEditBoxColour(CellColour colour) { (void)colour; }
    virtual void setEditButtonsEnabled(bool enabled) { (void)enabled; }   // Label4(0), (1), (3)
    virtual void setEditHelpCaption(const QString& caption) { (void)caption; }   // Label2(2), shown
    // The window of every open document and the entry bar Picture3(2).
    virtual void setDocumentsEnabled(bool enabled) { (void)enabled; }
    virtual void focusEditBox() {}
    virtual void focusGrid() {}   // enables the grid and gives it the focus
    virtual bool autoHeight() const { return false; }   // △ shows its border
    virtual void setAutoHeight(bool on) { (void)on; }   // △'s border and tool tip
    virtual void autoSize() {}
    virtual void edittingFormat() {}
    // Inserts a line break at the edit box's caret (as Ctrl+Enter does).
    virtual void insertLineBreak() {}
    // The edit bar's sizes in twips: the box's top and height, the handle's
    // top, the bar's height, the main window's height; screenScaleY.
    struct EditBarSizes {
        double boxTop = 0, boxHeight = 0, handleTop = 0, barHeight = 0, mainHeight = 0, scaleY = 1;
        bool minimised = false;
    };
    virtual EditBarSizes editBarSizes() const { return {}; }
    // Adds delta twips to the heights of Picture3(1), Label2(0), Text2,
    // Label3(2), Label3(3) and to the top of Label2(3).
    virtual void growEditBar(double delta) { (void)delta; }
    virtual void setEditBarExtraHeight(double twips) { (void)twips; }
    virtual void setInsertFunctionEnabled(bool enabled) { (void)enabled; }   // Label4(2) "＝"
    // Replaces the edit box's selection by text, input method off, caret after it.
    virtual void insertIntoEditBox(const QString& text) { (void)text; }
    virtual QString gridColumnCaption() const { return {}; }       // caption of the current grid column
};

// The memory list Combo1 of the edit bar and its groups (Option1, Check1).
class MemoryHost {
public:
    virtual ~MemoryHost() = default;

    virtual void setMemoryListCaption(bool entryCell) { (void)entryCell; }  // Label2(1) and Label2(2)
    virtual void clearMemoryList() {}
    virtual QString memoryListText() const { return {}; }          // Combo1's text part
    virtual void setMemoryListText(const QString& text) { (void)text; }
    // Opens or closes the memory list's drop-down part.
    virtual void showMemoryListDropDown(bool open) { (void)open; }
    virtual void combo1Save() {}
    // combo1AddMemItem(caption, column): an empty caption is the grid column's,
    // a column of -1 the one captioned so.
    virtual void combo1AddMemItem(const QString& caption, int column) { (void)caption; (void)column; }
    virtual void focusMemoryList() {}
    virtual int selectedGroup() const { return 0; }             // Option1 pressed, -1 none
    virtual void selectGroup(int group) { (void)group; }        // runs the group click
    virtual int memoryGroupOf(const QString& product) const { (void)product; return 0; }
    virtual bool autoGroup() const { return false; }            // Check1 ticked
    virtual QString recordProduct() const { return {}; }
    virtual void setMemoryGroup(int group) { (void)group; }    // the active document's memoryGroup
    // Group g's name (the tool tip of Option1(g)) and its caption.
    virtual QString groupName(int group) const { (void)group; return {}; }
    virtual void setGroupName(int group, const QString& name, const QString& caption)
    {
        (void)group; (void)name; (void)caption;
    }
    virtual void setAutoGroup(bool on) { (void)on; }            // ticks or clears Check1; its Click follows
};

// The filed data of the vessel: the capacity tables, the vessel state of the
// computation and the balloon tips on the cells.
class VesselHost {
public:
    virtual ~VesselHost() = default;

    virtual computation::VesselState& vessel() = 0;
    // tankVolume(kind, name, date text).
    virtual void tankVolume(int kind, const QString& name, const QString& date) { (void)kind; (void)name; (void)date; }
    virtual QString tankName() const { return {}; }
    virtual QString oilType() const { return {}; }
    virtual QString tankShell() const { return {}; }
    // TankName let: selects the tank on the capacity-table object.
    virtual void selectTank(const QString& name) { (void)name; }
    virtual void showFilingTip() {}
    virtual void floatingRoofTip(const QString& vessel, const QString& level) { (void)vessel; (void)level; }
    // balloonTips(index): a tip on an entry cell (anchor > 0) or on the edit box (anchor 0).
    virtual void showBalloon(int index, const QString& title, const QString& text, const QColor& colour, int icon,
                             int anchor)
    {
        (void)index; (void)title; (void)text; (void)colour; (void)icon; (void)anchor;
    }
    virtual void destroyBalloon(int index) { (void)index; }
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
