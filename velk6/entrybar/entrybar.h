#pragma once
// The entry bar in the running program: the services the shell, the document
// windows and the computation call (layout, binding, refresh, the lock, the
// editing focus cycle, completion), over the program's model of the bar
// (EntryBarHost::listing) and the item controls on the main window's bar.
#include "velk6/entrybar/autoinput.h"
#include "velk6/entrybar/entrycellrouter.h"
#include "velk6/program/services.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace computation {
class CustomFunctions;
class AppCalculation;
}

namespace velk6::entrybar {

class EntryBarHost;
class EntryBarItems;
class FunctionItems;
struct EntryBarState;
struct Questions;

class EntryBar : public EntryBarServices {
public:
    explicit EntryBar(std::unique_ptr<EntryBarHost> host);
    ~EntryBar() override;

    // ---- services ------------------------------------------------------------
    bool edittingFormat() override;
    int layoutListing(int mode, bool presetCount, bool noRefresh) override;
    void refreshListing(const QString& tableName, int kind) override;
    int focusedCell() const override { return m_focusedCell; }
    void focusCell(int item) override;
    void setCellEvents(EntryCellEvents* events) override { m_router.setEvents(events); }
    // The memory list's fill and store, an item's border and an operand
    // sent into the function being edited: carried out by the entry cells'
    // host once it is installed.
    void combo1AddMemItem(const QString& caption, int column) override
    {
        if (memoryListFill)
            memoryListFill(caption, column);
    }
    void combo1Save() override
    {
        if (memoryListSave)
            memoryListSave();
    }
    void setItemBorder(int item, bool on) override
    {
        if (itemBorder)
            itemBorder(item, on);
    }
    void sendTextToFun(const QString& text) override
    {
        if (functionOperand)
            functionOperand(text);
    }
    std::function<void(const QString& caption, int column)> memoryListFill;
    std::function<void()> memoryListSave;
    std::function<void(int item, bool single)> itemBorder;
    std::function<void(const QString& text)> functionOperand;
    QStringList unfilledHooks() const override;
    void windowActivated(int slot) override;
    void windowDeactivated(int slot, const QString& caption) override;
    void tableShown(int slot) override;
    void documentClosing(int slot) override;
    bool locked() const override;

    // ---- the bar ---------------------------------------------------------------
    EntryBarState& state();
    // The item controls, made on the main window's bar on first use.
    EntryBarItems& items();
    EntryCellRouter& router() { return m_router; }
    // The items as the custom functions address them.
    FunctionItems& functionItems();

    // bindListingItem(assign, fieldName, itemPos).
    void bindListingItem(bool assign, const QString& fieldName, int item);
    // The captions of items 0 .. itemCount as they stand.
    QStringList captions();

    // The lock toggle (锁定) and the click on the lock mark.
    void lockToggle();
    void labelLockClick();
    // Puts the lock mark at an item, its font the caption's size + sizeBonus
    // (5 when locking, 9 - 2 x lockMarkStyle when a cell gets the focus).
    void placeLockMark(int item, double sizeBonus);

    // changeEditter: true when the focus moved from the grid to an entry
    // cell or to the edit box.
    bool changeEditter() override;
    // commitEditText: a confirmed text into the grid cell, the entry cell
    // and the edit box of the current record.
    void commitEditText(const QString& fieldCaption, const QString& text, bool alreadyEntered);
    // textAutoInput on an entry cell or the edit box.
    void textAutoInput(QLineEdit* cell);
    void textAutoInput(QPlainTextEdit* box);

    // The commands of the bar's menus (entrybarcommands.cpp).
    void connectMenu() override;
    // The menu items of the memory-list groups, handed to the installed cell
    // events; without them the items keep no command and stay disabled.
    void connectCellCommands();
    void addListLoad();
    void setListingShape(int mode);
    void fontSizeCommand();
    void fullGridCommand();
    void itemWidthCommand();
    void refreshCommand();
    void insertFunctionCommand();
    void nameFunctionCommand();
    void switchListingIO();
    void enterFillToggle();
    // The six insert and delete operations (0 .. 5: row, column, item in the
    // row, item in the column, delete row, delete column, item in the row,
    // item in the column as listed in the View menu).
    enum class Reshape { InsertRow, InsertColumn, InsertInRow, InsertInColumn, DeleteRow, DeleteColumn,
                         DeleteInRow, DeleteInColumn };
    void reshape(Reshape operation);
    void addListingItem(int column, int item, int span);
    void cancelListingItem(int item, bool quiet);

    // The balloon tips of the vessel: the filing summary on the vessel-number
    // cell (balloon 4) and the floating-roof warning on the roof cell (balloon 5).
    void showFilingTip();
    void floatingRoofTip(const QString& tankNumberText, const QString& levelText);
    // tankVolume: index 1 selects tank `name` (empty: the vessel-number
    // cell's text) on the capacity-table object for the date ("yyyy-m-d",
    // today when empty); index 2 loads compartment table `name` of the
    // current record's vehicle.
    void tankVolume(int index, const QString& name, const QString& dateText);

    // Marks the active document modified and copies the options into its window.
    void documentChanged();
    Questions questions();

private:
    QWidget* owner();
    int slot() const;
    int kind() const;
    QStringList columns();
    bool refuseLocked(const QString& action);
    void showLocked(bool on);
    void refreshSteps(const QString& tableName, int kind);
    AutoInputSource autoInputSource(const QString& head);
    QString cellText(int item);

    std::unique_ptr<EntryBarHost> m_hostObject;
    EntryBarHost& m_host;
    QPointer<EntryBarItems> m_items;
    EntryCellRouter m_router;
    std::unique_ptr<FunctionItems> m_functionItems;
    int m_focusedCell = 0;
    int m_fieldMenuKind = 0;
    // The record set, column and current record a completion read for.
    struct ReadFor {
        const void* recordSet = nullptr;
        QString source;
        int column = 0;
        int count = 0;
        int current = 0;
        bool operator==(const ReadFor&) const = default;
    };
    // The texts of the column completion searches, read for one current record.
    struct ColumnTexts {
        bool valid = false;
        ReadFor at;
        QStringList texts;
    } m_columnTexts;
    // The rows that can complete the text typed (head), by position.
    struct Candidates {
        bool valid = false;
        ReadFor at;
        QString head;
        QHash<int, QString> texts;
    } m_candidates;
    int m_activeSlot = 0;         // the window activated last
    // A completion is being put into its control: the change it raises is
    // handled (written into the record) but completes nothing again.
    bool m_completing = false;
    bool m_menusConnected = false;
    bool m_cellCommandsConnected = false;
};

// Installs the entry bar into the host's services and hands its items to
// the computation. The bar keeps its host.
void installEntryBar(std::unique_ptr<EntryBarHost> host);

} // namespace velk6::entrybar
