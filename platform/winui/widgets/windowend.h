#pragma once
// The end of a window's own part. A window connects the signals of its
// controls (a line box's editingFinished, a list's current row, a page
// change) to its own member slots or to functions that use its members. When
// the window is destroyed, QWidget's part of the destruction hides it and
// then deletes its controls: the focus leaves the box that had it, a page
// list changes its current page, and so on, and each of these signals would
// reach a member of a window whose own part is already gone. A window's
// destructor calls endWindowConnections(this) first: every connection from
// one of its controls (or from the application, whose focus changes then
// too) to the window itself ends there.
class QWidget;

namespace winui {

void endWindowConnections(QWidget* window);

} // namespace winui
