/*
 * Paints entry cells in their state colours, remembers which state each painted cell has, and
 * loads the memory list into its combo box with a drop-down width measured from the entries.
 */
#include "velk6/entrycells/controls.h"

#include "common/syscolours.h"
#include "velk6/entrybar/memorylistbox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace velk6::entrycells {

QColor cellColour(CellColour colour)
{
    switch (colour) {
    case CellColour::buttonFace:
        return common::colourFromValue(int32_t(0x8000000F));
    case CellColour::windowBackground:
        return common::colourFromValue(int32_t(0x80000005));
    case CellColour::red:
        return QColor(255, 0, 0);
    case CellColour::yellow:
        return QColor(255, 255, 0);
    }
    return {};
}

void applyCellColour(QLineEdit* cell, CellColour colour)
{
    if (!cell)
        return;
    QPalette p = cell->palette();
    p.setColor(QPalette::Base, cellColour(colour));
    cell->setPalette(p);
    // The palette holds only the resulting colour, so the state itself is kept as a property for
    // cellColourOf to read back; a cell never painted here reads as buttonFace.
    cell->setProperty("cellColour", int(colour));
}

CellColour cellColourOf(const QLineEdit* cell)
{
    if (!cell)
        return CellColour::buttonFace;
    const QVariant v = cell->property("cellColour");
    return v.isValid() ? CellColour(v.toInt()) : CellColour::buttonFace;
}

void fillMemoryList(QComboBox* combo, const QStringList& entries, int editBoxWidthPx)
{
    if (!combo)
        return;
    combo->clear();
    combo->addItems(entries);
    // The callback captures its own copy of the entries, so it can still measure them after this
    // function has returned.
    if (auto* box = dynamic_cast<entrybar::MemoryListBox*>(combo))
        box->setDropDownWidth([entries, editBoxWidthPx] { return dropDownWidth(entries, editBoxWidthPx); });
    else if (combo->view())
        combo->view()->setMinimumWidth(dropDownWidth(entries, editBoxWidthPx));
}

} // namespace velk6::entrycells
