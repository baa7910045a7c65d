#pragma once
// The user's custom functions: defining, cleaning and moving them in the
// custom-function table of the current record kind (functiontable.h),
// evaluating their formulas and showing the values in their entry-bar items,
// and the function edit mode of the main window.
//
// Formulas come from any document's header, so they run only on our own
// evaluator, which creates no objects and starts nothing (CreateObject gives
// an error text). One evaluator serves every evaluation of the program.
#include "velk6/computation/entrybaritems.h"
#include "velk6/computation/workvalues.h"

#include "platform/script/evaluator.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <array>

class QWidget;

namespace computation {

// One field of the current record: its name and value (QVariant() = Null).
struct RecordField {
    QString name;
    QVariant value;
};

// What the edit mode saves when it starts and puts back when it ends.
struct FuncEditState {
    int slot = 0;             // funcEditSlot
    QString table;            // funcEditTable: currentTable as text
    QString tableName;        // funcEditTableName
    QString batch;            // funcEditBatch
};

// The main window and the current document as the custom functions use them.
class FunctionHost {
public:
    virtual ~FunctionHost() = default;
    virtual QWidget* mainWindow() const = 0;
    // Of the current slot.
    virtual int formatVersion() const = 0;
    virtual int currentTable() const = 0;
    // The entry bar is locked to one record (lockSqlHead not blank).
    virtual bool entryBarLocked() const = 0;
    // The fields of the current record of the current slot's window, in field order.
    virtual QList<RecordField> currentRecord() const = 0;
    virtual void messageListAdd(const QString& tag, const QString& text) = 0;
    // optionTexts 61 + kind (the table) and 47 + 3 kind (listingItems).
    virtual QString optionText(int index) const = 0;
    virtual void setOptionText(int index, const QString& text) = 0;
    // itemSpans(position) of the entry bar.
    virtual int itemSpan(int position) const = 0;
    // saveDocument with headerOnly.
    virtual void saveHeader() = 0;
    // Form12.view_g2m of the current slot and its modified = True.
    virtual void documentChanged() = 0;

    virtual int funcEditItem() const = 0;
    virtual void setFuncEditItem(int item) = 0;
    // The current slot, its currentTable, tableName and mainBatch.
    virtual FuncEditState currentState() const = 0;
    virtual void restoreState(const FuncEditState& state) = 0;
    // The slot's mainBatch = the first 15 characters of the current record's key.
    virtual void takeBatchOfCurrentRecord() = 0;
    virtual void showBatchSummary() = 0;
    // The grids of every activated document window: in-place edits as
    // optionFlags 25 says (true), or none (false).
    virtual void setGridsEditable(bool editable) = 0;
    virtual void processEvents() = 0;
};

class CustomFunctions {
public:
    CustomFunctions(FunctionHost& host, EntryBarItems& items);

    // myFunSet(blnReName, Index, sCap, sFun, strToolTip).
    void myFunSet(bool rename, int index, QString caption, const QString& formula, QString toolTip);
    // myFunReset: cleans and orders the table; saves the header only when it changed.
    void myFunReset();
    // myFunRePlace(oldID, newID, strName).
    void myFunRePlace(int oldId, int newId, const QString& name);

    // myFunEval(formula, functionName, inCompute).
    QString myFunEval(const QString& formula, const QString& functionName, bool inCompute);
    // myFunRefresh(strCap, inCompute): the item number of the function strCap
    // names, -1 for an inline "{...}" expression (its value in Text1(0)), 0 when none.
    int myFunRefresh(const QString& caption, bool inCompute);

    // myFunEdit(Index, KeyCode): starts the edit mode on an empty or function item.
    void myFunEdit(int index, int keyCode);
    // sendTextToFun(strSend): the operand at the caret of the edited text.
    void sendTextToFun(const QString& operand);

    // The working values a computation reads formulas with (inCompute).
    void setWorkValues(const WorkValues* values) { m_workValues = values; }
    const FuncEditState& editState() const { return m_editState; }
    script::Evaluator& evaluator() { return m_evaluator; }

    static const QStringList& templates();

private:
    QString table(int kind) const;
    int kind() const;
    bool cycleFound(const QString& reference, const QString& formula, QString& culprit) const;
    bool renameItem(int index, QString& caption, QString& toolTip, QString& namePart);
    bool diagnose(const QString& text, const QString& functionName);

    FunctionHost& m_host;
    EntryBarItems& m_items;
    script::Evaluator m_evaluator;
    const WorkValues* m_workValues = nullptr;
    FuncEditState m_editState;
};

// The working value a record column takes during a computation, -1 for none.
int workIndexOfColumn(const QString& column);

} // namespace computation
