#pragma once
// Key state the system asks for: which keys are held now, Shift and Ctrl at a
// click, and an Esc latch that long operations poll between items.
#include <Qt>

namespace winui::keys {

Qt::KeyboardModifiers modifiers();    // Shift/Ctrl/Alt held now
// Held now: pressed in one of our windows and not released (an application
// event filter tracks them), or, for Esc, Delete and Backspace on X, down
// on the keyboard whichever window has the focus.
bool isKeyDown(int qtKey);
// The Esc latch: set when Esc is pressed while a long operation runs.
void armEscape();                       // clears the latch; call at the start of an operation
bool escapePressed();                   // polled between items (processes pending events first)
void installKeyTracker();               // call once after QApplication exists

} // namespace winui::keys
