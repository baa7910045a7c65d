#pragma once
// The entry state of the main window: where typing goes, which item took the
// last key, whether Ctrl or Alt was held then, the text to restore on Esc and
// the edit box's switches. One object for the whole program, shared by the
// entry cells, the edit box, the memory list and the record commands.
#include <QString>

namespace velk6::entrycells {

// The colours an entry cell can have.
enum class CellColour { buttonFace, windowBackground, red, yellow };

struct EntryState {
    int currentItem = 0;          // focused item; -n while item n is dragged
    // The item a caption drag started on, 0 none. The drag mark is kept here
    // as well, because focusing the dragged item's cell sets currentItem.
    int draggedItem = 0;
    int editOrigin = 0;           // 1 grid, 2 entry bar, -1/-2 the edit box on those, 0 none
    int keyItem = 0;              // item of the last key-down (negative editOrigin in the edit box)
    bool modifierKeyDown = false; // Ctrl or Alt held at that key-down: changes are not written
    QString originalCellText;     // the text at focus, for Esc
    bool enterPressed = false;    // Enter in a cell; the next focus performs the Enter fill
    bool editBoxBusy = false;     // the edit box holds an unconfirmed edit
    CellColour cellStatusColour = CellColour::buttonFace;
    bool editBoxClosing = false;  // Enter or Esc of the edit box is being carried out
    bool editChangeSeen = false;  // the commands were refreshed for this edit already
    int previewTipSlot = 0;       // 1 + balloon of the last preview, 0 none
    QString unitWarnings;         // entries of LF + message
    bool comboClickCommits = true; // a click on a memory-list entry commits it
};

// unitWarnings: adding appends LF + m unless m is there; removing deletes every LF + m.
void addUnitWarning(QString& warnings, const QString& message);
void removeUnitWarning(QString& warnings, const QString& message);

} // namespace velk6::entrycells
