#pragma once
// The hover tip of a list box: while the mouse moves over the list with no
// button pressed, the list's tooltip is the whole text of the item under it,
// and empty over the part below the last item. Items wider than the list
// are thus read in full.
class QAbstractItemView;

namespace common {

// Installs the tip on the view (it lives as long as the view).
void installListHoverTip(QAbstractItemView* view);

} // namespace common
