/*
 * Declares the six slice classes, each overriding one interface that it inherits virtually, so
 * that the joined host holds a single copy of each interface. The slices hold no pointers to one
 * another: they share a WindowContext by reference and reach a neighbour through its host member,
 * as pointGrid does to fill the memory list. Most state lives in the application, the bar or the
 * document; a slice keeps only the entry state, the memory lists or a stand-by vessel state. The
 * context must therefore outlive the slices.
 */
#pragma once
// The entry cells' host in the running velk6, one class per slice of
// EntryCellHost, each over the controls and the state its slice serves.
// WindowHost joins them.
#include "velk6/shell/entry/windowcontext.h"

#include "velk6/entrycells/memorylists.h"

#include "velk6/computation/vesselstate.h"

#include <array>
#include <optional>

namespace velk6::entrycells {

// The main window and the program-wide state: the options, the status bar,
// the menus, the sounds, the edit bar's button borders, the bars' docking
// and the custom functions; the cells' own state.
class WindowProgram : public virtual ProgramHost {
public:
    // Only binds the reference and calls nothing on the context, whose host is still under
    // construction at this point.
    explicit WindowProgram(const WindowContext& context) : m_ctx(context) {}

    QWidget* owner() const override;
    QString programFolder() const override;
    // An index outside the stored flags reads as false, the same as a flag that is off.
    bool optionFlag(int index) const override;
    // The application's one focus state, not a copy: a change made here is seen by the record
    // slice, which takes its current column from it.
    velk6::EditFocus& focus() override;
    // Hands out the slice's own state by reference, so the cells that work on one host share it.
    EntryState& entry() override { return m_state; }
    // 0 means that no function is being edited.
    int funcEditItem() const override;
    void refreshCommands() override;
    void setPanel(int panel, const QString& text) override;
    QString panel(int panel) const override;
    QString optionText(int index) const override;
    void setOptionText(int index, const QString& text) override;
    // Stores the flag and no more; call setOptionsChanged as well when the change is to be marked.
    // The same holds for setOptionText.
    void setOptionFlag(int index, bool on) override;
    void setOptionsChanged() override;
    void setMenuChecked(const QString& name, bool on) override;
    void setMenuCaption(const QString& name, const QString& caption) override;
    void setMenuVisible(const QString& name, bool on) override;
    // Opens at the mouse position and returns only after the menu has closed. An empty defaultItem
    // shows the menu with no default entry.
    void popupMenu(const QString& name, const QString& defaultItem) override;
    void playSound(int kind) override;
    void setEditButtonBorder(int index) override;
    void dockBar(int bar, int alignment) override;
    void myFunEdit(int item, int keyCode) override;
    QString myFunEval(const QString& formula, const QString& name) override;
    // An empty formula or "=" takes the function off the bar instead of showing an empty one.
    void myFunSet(int item, const QString& caption, const QString& formula) override;
    void myFunResetRefresh() override;
    void endFunctionEdit() override;

private:
    // Lives exactly as long as the host, across changes of document.
    EntryState m_state;
    // Const here does not protect what lies behind it: the context's app, bar and host are
    // references, so slices change them freely through it.
    const WindowContext& m_ctx;
};

// The active document window: its slot, the current record of its record
// set, its grid and the moves between records.
class WindowRecord : public virtual RecordHost {
public:
    explicit WindowRecord(const WindowContext& context) : m_ctx(context) {}

    bool slotActive() const override;
    int currentTable() const override;
    QString tableName() const override;
    QString statusText() const override;
    void setStatusText(const QString& text) override;
    void setModified() override;
    QString adminLetter() const override;
    QString mainProduct() const override;
    void setRecordProduct(const QString& product, bool insulated) override;
    void markEdited() override;
    // No value means Null, an unknown column or no current record; empty text is a real value.
    std::optional<QString> field(const QString& column) const override;
    // Returns false when the field refuses the value or there is no current record. The record is
    // not written by this; that is left to updateRecord.
    bool setField(const QString& column, const QVariant& value) override;
    int definedSize(const QString& column) const override;
    QString fieldName(int column) const override;
    QString currentKey() const override;
    // Also true when there was nothing to write, so callers may use it before leaving a record
    // without first asking for a pending edit.
    bool updateRecord() override;
    bool cancelRecordEdit() override;
    bool recordGone() const override;
    bool tellBusy(const QString& title) override;
    bool readRecordAgain() override;
    int currentColumn() const override;
    void setCurrentColumn(int column) override;
    // Counts from 0 and gives -1 when the name is not found, so test the result before using it as
    // a position.
    int columnOf(const QString& field) const override;
    void setGridEnabled(bool enabled) override;
    int gridBookmark() const override;
    void windowCommand(const QString& command) override;
    // Takes its column from the focus state, so setCurrentColumn has to be called first for the
    // grid to go to a new column.
    void pointGrid(bool scrollTrack) override;
    void toggleHeaderItalic() override;
    bool userFilterSet() const override;
    // Asks about the current row only; the current column may still be scrolled out of view.
    bool currentRecordVisible() const override;
    QString detailTime(const QString& timeText, bool checkUnique, const QString& key) override;
    void carryForward(int item, bool currentBatchOnly) override;
    void tableSwitch(int keyCode) override;
    // Refuses a step beyond the first or last row and returns false; the position then stays where
    // it was.
    bool moveRecord(int by) override;
    void moveToEnd(bool last) override;
    // The same number as gridBookmark: the row counted from 1, or 0 when there is no grid window.
    int recordBookmark() const override;
    int recordCount() const override;
    // 0 when nothing is selected; rows count from 1, so 0 cannot be mistaken for one.
    double firstSelectedBookmark() const override;

private:
    const WindowContext& m_ctx;
};

// The entry bar: its item controls, their arrangement and its lock.
class WindowBar : public virtual BarHost {
public:
    explicit WindowBar(const WindowContext& context) : m_ctx(context) {}

    // Also the number of the last item: items are numbered from 1, and endFunctionEdit walks from
    // 1 up to and including this count.
    int itemCount() const override;
    int listingColumns() const override;
    int listingMode() const override;
    QString itemField(int item) const override;
    int fieldSlot(int category) const override;
    QString caption(int item) const override;
    bool captionStruck(int item) const override;
    void setCaptionItalic(int item, bool italic) override;
    void showNullMark(int item) override;
    bool isInputItem(int item) const override;
    QString cellText(int item) const override;
    void setCellText(int item, const QString& text) override;
    QString cellTip(int item) const override;
    CellColour cellColour(int item) const override;
    void setCellColour(int item, CellColour colour) override;
    void setCellBorder(int item, bool single) override;
    void setCellLocked(int item, bool locked) override;
    bool cellUnread(int item) const override;
    void setCellMaxLength(int item, int length) override;
    void setCellInputMethod(int item, bool on) override;
    bool focusCell(int item) override;
    void selectCellText(int item) override;
    void setCellTip(int item, const QString& tip) override;
    bool fullGrid() const override;
    int itemSpan(int item) const override;
    void setItemSpan(int item, int span) override;
    void setCaptionUnderline(int item, bool underline) override;
    void cancelListingItem(int item, bool quiet) override;
    void addListingItem(int column, int item, int span) override;
    void moveFunctionItem(int from, int to) override;
    void refreshBar() override;
    void sendTextToFun(const QString& text) override;
    void popupEntryMenu() override;
    QWidget* captionWidget(int item) const override;
    bool barLocked() const override;
    bool barShowsCurrentTable() const override;
    bool currentRecordLocked() const override;
    bool writeThrough(int item, const QString& text) override;
    QString lockedTable() const override;
    QString lockedKey() const override;
    QString lockedField(int item) const override;
    std::optional<QString> lockedValue(const QString& column) override;
    bool writeLocked(const QString& column, const QString& text) override;
    QString uniqueLockedTime(const QString& timeText) override;
    void refreshListing() override;
    void commitEditText(const QString& caption, const QString& text, int keepFocus) override;
    bool changeEditter() override;
    void textAutoInput(int item) override;

private:
    // The bar itself is reached through the context's bar member, so this slice stores no control
    // of its own.
    const WindowContext& m_ctx;
};

// The edit bar: the edit box Text2, its buttons and its size.
class WindowEditBar : public virtual EditBarHost {
public:
    explicit WindowEditBar(const WindowContext& context) : m_ctx(context) {}

    QString editBoxText() const override;
    void setEditBoxText(const QString& text) override;
    void setEditBoxMaxLength(int length) override;
    int cellMaxLength(int item) const override;
    void setEditBoxColour(CellColour colour) override;
    void setEditButtonsEnabled(bool enabled) override;
    void setEditHelpCaption(const QString& caption) override;
    void setDocumentsEnabled(bool enabled) override;
    void focusEditBox() override;
    void focusGrid() override;
    bool autoHeight() const override;
    void setAutoHeight(bool on) override;
    void autoSize() override;
    void edittingFormat() override;
    void insertLineBreak() override;
    EditBarSizes editBarSizes() const override;
    void growEditBar(double delta) override;
    void setEditBarExtraHeight(double twips) override;
    void setInsertFunctionEnabled(bool enabled) override;
    void insertIntoEditBox(const QString& text) override;
    QString gridColumnCaption() const override;

private:
    const WindowContext& m_ctx;
};

// The memory list Combo1 and its groups; the stored lists.
class WindowMemory : public virtual MemoryHost {
public:
    explicit WindowMemory(const WindowContext& context) : m_ctx(context) {}

    void setMemoryListCaption(bool entryCell) override;
    void clearMemoryList() override;
    QString memoryListText() const override;
    void setMemoryListText(const QString& text) override;
    void showMemoryListDropDown(bool open) override;
    void combo1Save() override;
    // Called by the record slice's pointGrid with the field name and position of the focus column,
    // while the edit bar is shown and no function is being edited.
    void combo1AddMemItem(const QString& caption, int column) override;
    void focusMemoryList() override;
    int selectedGroup() const override;
    void selectGroup(int group) override;
    int memoryGroupOf(const QString& product) const override;
    bool autoGroup() const override;
    QString recordProduct() const override;
    void setMemoryGroup(int group) override;
    QString groupName(int group) const override;
    void setGroupName(int group, const QString& name, const QString& caption) override;
    void setAutoGroup(bool on) override;

private:
    // Returned by value: altering the array changes no stored name, which takes setGroupName.
    std::array<QString, kGroups> groupNames() const;
    QString groupCaption(int group) const;
    // Not const, since m_lists may have to be filled on the way; the const methods of this class
    // therefore cannot call it.
    MemoryLists& lists();

    std::optional<MemoryLists> m_lists;   // on the program folder, made on first use
    const WindowContext& m_ctx;
};

// The vessel: the capacity-table object, the computation's vessel state
// and the balloon tips.
class WindowVessel : public virtual VesselHost {
public:
    explicit WindowVessel(const WindowContext& context) : m_ctx(context) {}

    // The computation's state when one is installed, otherwise m_ownVessel. Values written to the
    // one are not carried over to the other.
    computation::VesselState& vessel() override;
    // Returns nothing, even on failure: the result is to be read from vessel() afterwards, where
    // an exception during the look-up may have left the earlier vessel in place.
    void tankVolume(int kind, const QString& name, const QString& date) override;
    // Like oilType and tankShell, gives empty text when the capacity tables have no object or the
    // look-up throws.
    QString tankName() const override;
    QString oilType() const override;
    QString tankShell() const override;
    void selectTank(const QString& name) override;
    void showFilingTip() override;
    void floatingRoofTip(const QString& vessel, const QString& level) override;
    // index picks one of the main window's tips, counted from 0; anchor is an entry item counted
    // from 1, or 0 for the edit box. The call is dropped when either does not exist.
    void showBalloon(int index, const QString& title, const QString& text, const QColor& colour, int icon,
                     int anchor) override;
    void destroyBalloon(int index) override;

private:
    // Keeps vessel() able to return a reference at any time, so callers need no null test.
    computation::VesselState m_ownVessel;   // while no computation stands
    const WindowContext& m_ctx;
};

} // namespace velk6::entrycells
