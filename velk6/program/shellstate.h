#pragma once
// Module-level data of the application shell: what Main sets up at start and
// the shell's own bookkeeping of dialogs, companions and passwords.
// One copy per process, owned by the application object, user-interface
// thread only.
#include "velk6/program/stateflags.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace velk6 {

// ToolId: a companion's number in runTool and its index in toolTasks.
enum ToolId : int {
    toolPlanbay = 0,
    toolKeyboard = 1,
    toolCalculator = 2,
    toolEquiplist = 3,
    toolSafekeep = 4,
    toolDocshelf = 5,
    toolSqlbench = 6,
    toolRptcraft = 7,
    toolDocwarden = 8,
};
inline constexpr int toolCount = 9;

// stateFlags entries under the shell's names; the slots keep the flags.
inline constexpr documents::StateFlag flagClosingAll = documents::ClosingAll;
inline constexpr documents::StateFlag flagFilterDialog = documents::FilterDialog;
inline constexpr documents::StateFlag flagSortDialog = documents::SortDialog;
inline constexpr documents::StateFlag flagPasswordDialog = documents::PasswordPrompt;
inline constexpr documents::StateFlag flagPrintDialog = documents::PrintDialog;
inline constexpr documents::StateFlag flagPasswordChangeDialog = documents::PasswordChange;
inline constexpr documents::StateFlag flagDocumentOpen = documents::WindowOpen;
using documents::documentFlag;

struct ShellState {
    // Folder of the programs and data files, without a trailing separator.
    QString programFolder;
    // "REOPEN" while this copy ends without doing anything more.
    QString reopenMarker;
    // The command line as the system passed it: a document path or nothing.
    QString commandLine;

    // Task id (process id) of the last start of each tool; 0 = none, or closed.
    std::array<qint64, toolCount> toolTasks {};

    // The stored user password as d0.dll holds it: one character per byte,
    // still scrambled; empty when none is stored.
    QString userPasswordText;
    std::array<int, 10> userPasswordKey {};
    bool passwordAccepted = false;

    // Set by every options return: the scheme switches changed since the
    // current record was computed.
    bool schemeChanged = false;
    // The current record's scheme note and the user name as they were when
    // the options editor was started.
    QString schemeNoteBefore;
    QString previousUserName;

    int printMode = 1;
    QString printTaskChoice;
    QString textFieldList;
    QStringList tableNames;
    double screenScaleX = 1.0;
    double screenScaleY = 1.0;
    QString rsUpdatePending;
};

// Where the editing focus stands: kept by the grid window, the entry bar,
// the entry cells, the edit box and the record editing; read by the shell's
// command state.
struct EditFocus {
    int editOrigin = 0;          // 1 grid cell, 2 entry-bar item; negative while the edit box edits it
    int selectedUpper = -1;      // selected whole rows - 1
    QList<double> selectedBookmarks;
    int currentColumn = 0;       // grid column of the cursor (0 = key column)
    int currentItem = 0;         // focused entry-bar item, 0 = none
    bool editBoxBusy = false;    // the edit box holds an unconfirmed compound input
    int funcEditItem = 0;        // entry-bar item whose custom function is being edited
    QString originalCellText;    // the grid cell's or item's text when its editing began; Esc puts it back
    int batchCopyVersion = 0;    // format version of the batches copied by 批复制, 0 = none
    int tabIndex = 0;            // equiplist tab and list of the last memory list
    int listInTab = 0;
    // Keys and focus of the entry cells.
    int keyItem = 0;             // item of the last key-down in a cell; negative editOrigin in the edit box
    bool modifierKeyDown = false;   // Ctrl or Alt held at that key-down: the cell's change is not written
    bool enterPressed = false;   // Enter in a cell; the next cell focus performs the Enter fill
};

} // namespace velk6
