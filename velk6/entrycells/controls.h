#pragma once
// The entry state on the controls: an entry cell's colour, and the memory
// list filled with its entries and its drop-down widened to the longest.
#include "velk6/entrycells/entrystate.h"
#include "velk6/entrycells/memorylists.h"

#include <QColor>

class QComboBox;
class QLineEdit;

namespace velk6::entrycells {

// Button face and window background are the system colours; red 255, 0, 0;
// yellow marks a filed-data notice.
QColor cellColour(CellColour colour);
void applyCellColour(QLineEdit* cell, CellColour colour);
CellColour cellColourOf(const QLineEdit* cell);

// Empties Combo1, adds the entries and sets the drop-down's minimum width
// (dropDownWidth against the edit box's width); velk6's own memory list
// measures it as it opens.
void fillMemoryList(QComboBox* combo, const QStringList& entries, int editBoxWidthPx);

} // namespace velk6::entrycells
