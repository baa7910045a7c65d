/*
 * Decides from the record's key, the table shown, the login's letter and two option switches
 * whether a cell may be edited.
 */
#include "velk6/tablewindow/inplaceedit.h"

#include "velk6/program/docslot.h"
#include "velk6/program/optionstore.h"

namespace tablewindow {

namespace {
constexpr int flagAdminForEntry = 23;
constexpr int flagCellsEditable = 25;
} // namespace

bool inPlaceEditAllowed(const documents::DocSlot& s, const QString& key, int col, const velk6::OptionStore& options)
{
    // A key of 16 characters or fewer leaves k empty, matching neither letter nor digit, so a
    // detail record is refused.
    const QString k = key.mid(16, 1);
    const bool digit = k.size() == 1 && k[0] >= u'0' && k[0] <= u'9';
    const bool editable = s.currentTable != 0 ? (k == QString(s.adminLetter) || digit)
                                              : (s.adminLetter != u' ' || !options.optionFlags[flagAdminForEntry]);
    return options.optionFlags[flagCellsEditable] && col != 0 && editable;
}

} // namespace tablewindow
