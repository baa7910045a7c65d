#pragma once
// The command state of velk6: refreshCommands recomputes, in one pass, the
// Enabled state of the menu items, context-menu items, toolbar buttons and
// edit-bar controls, and whether the edit box is locked, from the state of the
// active document and of the editing focus.
#include <QString>
#include <QStringList>
#include <optional>

namespace velk6 {

class Velk6App;
class MDIForm1;

// What one pass reads.
struct CommandInputs {
    bool documentOpen = false;         // stateFlags 12
    bool slotActive = false;           // stateFlags 12 + currentSlot
    int currentTable = 0;
    QString statusText;
    QString adminLetter = QStringLiteral(" ");
    int rangeFrameState = 0;
    bool columnRange = false;          // the cell range spans rows of one column
    bool cellEditorActive = false;
    bool wholeColumnsSelected = false;
    std::optional<QString> currentKey;
    bool adminRequired = false;        // optionFlags 23
    QString customFunctions;           // optionTexts 61 + |currentTable|
    int funcEditItem = 0;
    int editOrigin = 0;
    int selectedUpper = -1;
    int currentColumn = 0;
    int currentItem = 0;
    QStringList itemFields;
    bool editBoxBusy = false;
    int batchCopyVersion = 0;
    bool clipboardHasText = false;
    bool editBarShown = false;         // View_编辑栏 checked
    bool entryBarShown = false;        // View_记录清单 checked
};

// The conditions derived from them, in the order they are made.
struct CommandConditions {
    bool docOpen = false;
    bool noFuncEdit = false;
    bool funcItem = false;
    bool slotActive = false;
    bool gridBusy = false;
    bool singleCell = false;
    bool gridFocus = false;
    bool cellEditable = false;
    // cellEditable, or whole rows selected: a whole-row paste never writes
    // the key column, so the key column's cursor does not stop it.
    bool rowsEditable = false;
    bool batchView = false;
    bool itemBound = false;
    bool notSwitching = false;
    bool clipText = false;
    bool entryAllowed = false;
    bool editBoxIdle = false;
};

CommandInputs gatherCommandInputs(Velk6App& app, const MDIForm1& form);
CommandConditions deriveConditions(const CommandInputs& in);
// Sets the states of the controls of the form.
void applyCommandStates(MDIForm1& form, const CommandInputs& in, const CommandConditions& c);

// The whole pass on the application's main window.
void refreshCommands();

} // namespace velk6
