#pragma once
// What the filter and sort dialogs share as modeless tool windows: staying
// above all windows while asked (best effort; place and size stay), shrinking
// to the title bar when they lose the focus, and the busy mark (their
// stateFlags entry and tool.tmp) they hold while loaded.
#include "velk6/program/stateflags.h"

class QWidget;

namespace documents {
class DocTable;
}

namespace tablewindow {

void keepOnTop(QWidget& w, bool on);
// Sizes in twips: the full size when active, the shrunk one when not and
// autoSize is ticked.
void followActivation(QWidget& w, bool autoSize, int fullWidth, int fullHeight, int shrunkWidth, int shrunkHeight);
// Clears the dialog's stateFlags entry and deletes tool.tmp once.
void releaseBusyMark(documents::DocTable& docTable, documents::StateFlag flag, bool& held);

} // namespace tablewindow
