#pragma once
// The entry cells' own state. Where typing goes, the focused item, the item
// of the last key, whether Ctrl or Alt was held then, the text to restore on
// Esc and the Enter fill are the main window's EditFocus (shellstate.h),
// which the record commands share; what only the cells, the edit box and the
// memory list keep between events is here.
#include "velk6/program/shellstate.h"

#include <QString>

#include <optional>

namespace velk6::entrycells {

// The colours an entry cell can have.
enum class CellColour { buttonFace, windowBackground, red, yellow };

struct EntryState {
    // The item a caption drag started on, 0 none. EditFocus::currentItem holds
    // minus it as well; the mark is kept here because focusing the dragged
    // item's cell sets currentItem.
    int draggedItem = 0;
    CellColour cellStatusColour = CellColour::buttonFace;
    bool editBoxClosing = false;  // Enter or Esc of the edit box is being carried out
    bool editChangeSeen = false;  // the commands were refreshed for this edit already
    int previewTipSlot = 0;       // 1 + balloon of the last preview, 0 none
    QString unitWarnings;         // entries of LF + message
    // The field value of the cell that took the focus last, and the key of
    // its record (nullopt: Null or no field): a time typed there that does
    // not read goes back to it.
    int focusValueItem = 0;
    QString focusValueKey;
    std::optional<QString> focusValue;
    // No edit was pending when that cell took the focus: whatever the record
    // holds unwritten since then is the cell's typing.
    bool focusEditFree = false;
    // The box of a key or paste the cell did not take whole was shown since
    // the cell took the focus: later keys beyond the size are not taken,
    // without a box.
    bool cutBoxShown = false;
    // The edit pending since a cell took the focus was told to be lost with
    // its record, which another program deleted: the next leaves judge
    // nothing and tell nothing more.
    bool goneTold = false;
    bool comboClickCommits = true; // a click on a memory-list entry commits it
    int resizeAnchorY = 0;        // twips; 0 = no drag of the edit bar's handle
    int popupGroup = 0;           // the group button right-clicked last
    double gripLastY = 0;         // twips; pointer height of the last grip move, 0 = none
};

// unitWarnings: adding appends LF + m unless m is there; removing deletes every LF + m.
void addUnitWarning(QString& warnings, const QString& message);
void removeUnitWarning(QString& warnings, const QString& message);

} // namespace velk6::entrycells
