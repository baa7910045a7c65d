/*
 * Answers host calls with fixed values and takes commands without effect, so a derived test host
 * overrides only what its tests use. The class has no fields: a setter's value is dropped, and the
 * matching getter gives the same answer before and after. Members such as entry(), focus(),
 * field() and cellText() are not answered here and are left to the derived class. The answers fit
 * together as one resting state: no lock, no current column, group 0, no tank.
 */
#pragma once
// The entry cells' host with nothing behind it: every member of the slices
// that a plain-value test host does not set answers as if nothing were
// there (no menu, no sound, no grid, no memory list, no vessel). FakeHost
// builds on it and fills what the tests look at.
#include "velk6/entrycells/entrycellhost.h"

namespace velk6::entrycells::test {

class QuietHost : public EntryCellHost {
public:
    // ---- ProgramHost
    QWidget* owner() const override { return nullptr; }
    // 0 stands for no item here, as items count from 1; FakeHost answers from its funcItem field
    // instead.
    int funcEditItem() const override { return 0; }
    void refreshCommands() override {}
    void setPanel(int panel, const QString& text) override { (void)panel; (void)text; }
    // Stays empty even after setPanel, so a test that checks status panels needs an override of
    // both.
    QString panel(int panel) const override { (void)panel; return {}; }
    QString optionText(int index) const override { (void)index; return {}; }
    void setOptionText(int index, const QString& text) override { (void)index; (void)text; }
    // FakeHost answers optionFlag from its flags table but leaves this setter as it is, so a flag
    // switched through the host doesn't reach that table.
    void setOptionFlag(int index, bool on) override { (void)index; (void)on; }
    void setOptionsChanged() override {}
    void setMenuChecked(const QString& name, bool on) override { (void)name; (void)on; }
    void setMenuCaption(const QString& name, const QString& caption) override { (void)name; (void)caption; }
    void setMenuVisible(const QString& name, bool on) override { (void)name; (void)on; }
    void popupMenu(const QString& name, const QString& defaultItem) override { (void)name; (void)defaultItem; }
    void playSound(int kind) override { (void)kind; }
    void setEditButtonBorder(int index) override { (void)index; }
    void dockBar(int bar, int alignment) override { (void)bar; (void)alignment; }
    void myFunEdit(int item, int keyCode) override { (void)item; (void)keyCode; }
    // Gives the formula back unevaluated: 1+2 stays the text 1+2. A test of computed results has
    // to override it.
    QString myFunEval(const QString& formula, const QString& name) override { (void)name; return formula; }
    void myFunSet(int item, const QString& caption, const QString& formula) override { (void)item; (void)caption; (void)formula; }
    void myFunResetRefresh() override {}
    void endFunctionEdit() override {}
    // ---- RecordHost
    QString adminLetter() const override { return QStringLiteral(" "); }
    QString mainProduct() const override { return {}; }
    void setRecordProduct(const QString& product, bool insulated) override { (void)product; (void)insulated; }
    QString fieldName(int column) const override { (void)column; return {}; }
    // -1 means no column, because 0 would be a real one; columnOf gives the same for every name,
    // even one that FakeHost has in its record.
    int currentColumn() const override { return -1; }
    void setCurrentColumn(int column) override { (void)column; }
    int columnOf(const QString& field) const override { (void)field; return -1; }
    void setGridEnabled(bool enabled) override { (void)enabled; }
    // Bookmarks and the record count are 0 throughout, which matches a grid without rows.
    int gridBookmark() const override { return 0; }
    void windowCommand(const QString& command) override { (void)command; }
    void pointGrid(bool scrollTrack) override { (void)scrollTrack; }
    void toggleHeaderItalic() override {}
    bool userFilterSet() const override { return false; }
    // The current record counts as visible by default; FakeHost makes this switchable through
    // recordVisible.
    bool currentRecordVisible() const override { return true; }
    // The time comes back as it was given, even with checkUnique true, so a duplicate time is not
    // moved on here.
    QString detailTime(const QString& timeText, bool checkUnique, const QString& key) override
    {
        (void)checkUnique; (void)key; return timeText;
    }
    void carryForward(int item, bool currentBatchOnly) override { (void)item; (void)currentBatchOnly; }
    void tableSwitch(int keyCode) override { (void)keyCode; }
    // False says that no move took place, and the current key of a derived host stays what it was.
    bool moveRecord(int by) override { (void)by; return false; }
    void moveToEnd(bool last) override { (void)last; }
    int recordBookmark() const override { return 0; }
    int recordCount() const override { return 0; }
    double firstSelectedBookmark() const override { return 0; }
    // Reports success without reading anything, so values a test has put into FakeHost's record
    // stay in place.
    bool readRecordAgain() override { return true; }
    // ---- BarHost
    bool captionStruck(int item) const override { (void)item; return false; }
    void setCaptionItalic(int item, bool italic) override { (void)item; (void)italic; }
    void showNullMark(int item) override { (void)item; }
    QString cellTip(int item) const override { (void)item; return {}; }
    void setCellBorder(int item, bool single) override { (void)item; (void)single; }
    void setCellLocked(int item, bool locked) override { (void)item; (void)locked; }
    bool cellUnread(int item) const override { (void)item; return false; }
    // The limit is dropped and cellMaxLength goes on answering 0; FakeHost's setCellText likewise
    // stores a text of any length.
    void setCellMaxLength(int item, int length) override { (void)item; (void)length; }
    void setCellInputMethod(int item, bool on) override { (void)item; (void)on; }
    void selectCellText(int item) override { (void)item; }
    void setCellTip(int item, const QString& tip) override { (void)item; (void)tip; }
    bool fullGrid() const override { return false; }
    int itemSpan(int item) const override { (void)item; return 0; }
    void setItemSpan(int item, int span) override { (void)item; (void)span; }
    void setCaptionUnderline(int item, bool underline) override { (void)item; (void)underline; }
    void cancelListingItem(int item, bool quiet) override { (void)item; (void)quiet; }
    void addListingItem(int column, int item, int span) override { (void)column; (void)item; (void)span; }
    void moveFunctionItem(int from, int to) override { (void)from; (void)to; }
    void refreshBar() override {}
    void sendTextToFun(const QString& text) override { (void)text; }
    void popupEntryMenu() override {}
    QWidget* captionWidget(int item) const override { (void)item; return nullptr; }
    // Goes with the empty lockedTable, lockedKey and lockedField, the nullopt of lockedValue and
    // the false of writeLocked below. A test of the locked bar has to override these together, or
    // the lock would have no record behind it.
    bool barLocked() const override { return false; }
    bool barShowsCurrentTable() const override { return true; }
    bool currentRecordLocked() const override { return false; }
    // False reports that nothing was written through; no text is kept anywhere.
    bool writeThrough(int item, const QString& text) override { (void)item; (void)text; return false; }
    QString lockedTable() const override { return {}; }
    QString lockedKey() const override { return {}; }
    QString lockedField(int item) const override { (void)item; return {}; }
    std::optional<QString> lockedValue(const QString& column) override { (void)column; return std::nullopt; }
    bool writeLocked(const QString& column, const QString& text) override { (void)column; (void)text; return false; }
    // Unchanged like detailTime, since there are no other records to compare the time with.
    QString uniqueLockedTime(const QString& timeText) override { return timeText; }
    void refreshListing() override {}
    // The text is dropped here; FakeHost overrides this to list each commit.
    void commitEditText(const QString& caption, const QString& text, int keepFocus) override
    {
        (void)caption; (void)text; (void)keepFocus;
    }
    bool changeEditter() override { return false; }
    void textAutoInput(int item) override { (void)item; }
    // ---- EditBarHost
    QString editBoxText() const override { return {}; }
    void setEditBoxText(const QString& text) override { (void)text; }
    void setEditBoxMaxLength(int length) override { (void)length; }
    int cellMaxLength(int item) const override { (void)item; return 0; }
    void setEditBoxColour(CellColour colour) override { (void)colour; }
    void setEditButtonsEnabled(bool enabled) override { (void)enabled; }
    void setEditHelpCaption(const QString& caption) override { (void)caption; }
    void setDocumentsEnabled(bool enabled) override { (void)enabled; }
    void focusEditBox() override {}
    void focusGrid() override {}
    // Remains false after setAutoHeight(true), as the setter keeps nothing.
    bool autoHeight() const override { return false; }
    void setAutoHeight(bool on) override { (void)on; }
    void autoSize() override {}
    void edittingFormat() override {}
    void insertLineBreak() override {}
    // Returns a default-made EditBarSizes, and growEditBar doesn't alter what the next call
    // returns.
    EditBarSizes editBarSizes() const override { return {}; }
    void growEditBar(double delta) override { (void)delta; }
    void setEditBarExtraHeight(double twips) override { (void)twips; }
    void setInsertFunctionEnabled(bool enabled) override { (void)enabled; }
    void insertIntoEditBox(const QString& text) override { (void)text; }
    QString gridColumnCaption() const override { return {}; }
    // ---- MemoryHost
    void setMemoryListCaption(bool entryCell) override { (void)entryCell; }
    void clearMemoryList() override {}
    // Empty whatever setMemoryListText was given, so filling the list can't be seen through this
    // host.
    QString memoryListText() const override { return {}; }
    void setMemoryListText(const QString& text) override { (void)text; }
    void showMemoryListDropDown(bool open) override { (void)open; }
    void combo1Save() override {}
    void combo1AddMemItem(const QString& caption, int column) override { (void)caption; (void)column; }
    void focusMemoryList() override {}
    // Group 0 whatever selectGroup was given. FakeHost overrides the pair with its group field, so
    // there a selection does stick.
    int selectedGroup() const override { return 0; }
    void selectGroup(int group) override { (void)group; }
    // Every product falls into group 0, so automatic grouping can't be told apart from no grouping
    // without an override.
    int memoryGroupOf(const QString& product) const override { (void)product; return 0; }
    bool autoGroup() const override { return false; }
    // FakeHost has a field of this name, which hides the function when used on a FakeHost
    // directly; a call through the host interface still lands here and gets an empty text.
    QString recordProduct() const override { return {}; }
    void setMemoryGroup(int group) override { (void)group; }
    QString groupName(int group) const override { (void)group; return {}; }
    void setGroupName(int group, const QString& name, const QString& caption) override
    {
        (void)group; (void)name; (void)caption;
    }
    void setAutoGroup(bool on) override { (void)on; }
    // ---- VesselHost
    void tankVolume(int kind, const QString& name, const QString& date) override { (void)kind; (void)name; (void)date; }
    QString tankName() const override { return {}; }
    QString oilType() const override { return {}; }
    QString tankShell() const override { return {}; }
    // Doesn't change what tankName() answers; in FakeHost the tank is set through its own field.
    void selectTank(const QString& name) override { (void)name; }
    void showFilingTip() override {}
    void floatingRoofTip(const QString& vessel, const QString& level) override { (void)vessel; (void)level; }
    // Balloons are dropped here along with destroyBalloon; FakeHost lists both, so a test can
    // check which were shown and which were taken away.
    void showBalloon(int index, const QString& title, const QString& text, const QColor& colour, int icon, int anchor) override
    {
        (void)index; (void)title; (void)text; (void)colour; (void)icon; (void)anchor;
    }
    void destroyBalloon(int index) override { (void)index; }
};

} // namespace velk6::entrycells::test
