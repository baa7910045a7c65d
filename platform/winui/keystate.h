#pragma once
// Key state the system asks for: which keys are held now, Shift and Ctrl at a
// click, and an Esc latch that long operations poll between items.
#include <Qt>

namespace winui::keys {

Qt::KeyboardModifiers modifiers();    // Shift/Ctrl/Alt held now
bool isKeyDown(int qtKey);             // tracked through an application event filter
// The Esc latch: set when Esc is pressed while a long operation runs.
void armEscape();                       // clears the latch; call at the start of an operation
bool escapePressed();                   // polled between items (processes pending events first)
void installKeyTracker();               // call once after QApplication exists

// Test seam: fixed keys / Esc. Shift and Ctrl are pressed for real: a
// modifier key pressed in one of our windows counts until it is released.
void setTestKeyDown(int qtKey, bool down);
void setTestEscape(bool pressed);
void clearTestState();

} // namespace winui::keys
