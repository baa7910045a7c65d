#pragma once
// Whether a grid window takes in-place edits on its current cell.
#include <QString>

namespace documents {
struct DocSlot;
}

namespace velk6 {
class OptionStore;
}

namespace tablewindow {

// The grid takes in-place edits in column col of the record whose key is key
// exactly when the options allow editing cells in the grid (switch 25), col
// is not the key column and this login may edit the record: on a detail
// table when the key's 17th character is the login's administrator letter
// or a digit (a document without administrators), on the summary table when
// an administrator is signed in or entry asks for none (switch 23).
bool inPlaceEditAllowed(const documents::DocSlot& s, const QString& key, int col, const velk6::OptionStore& options);

} // namespace tablewindow
