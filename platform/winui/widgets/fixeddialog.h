#pragma once
// A window of a fixed size whose title bar holds the close button alone, as
// the system's fixed dialogs and tool windows have it.
//
// Qt writes the buttons a window asks for into _MOTIF_WM_HINTS, which most
// window managers follow. Openbox does not: it draws iconify and maximise for
// every dialog or utility window whatever those hints say, and leaves them
// out only for the window types it keeps as helpers of their main window
// (toolbar and menu). Under Openbox the window therefore names the toolbar
// type first in _NET_WM_WINDOW_TYPE, before the dialog type Qt gives it (a
// window manager reads the first type it knows); under any other manager it
// keeps the dialog type. WM_NORMAL_HINTS carry the fixed
// size (minimum = maximum) for those that read the size.
class QWidget;

namespace winui {

enum class FixedFrame {
    Dialog,      // a normal title bar
    ToolWindow,  // a tool window's title bar (small where the desktop has one)
};

// Sets the window's flags (keeping its stay-on-top hint) and, on X, the
// window type each time the window is shown. The caller fixes the size.
void makeFixedDialog(QWidget* window, FixedFrame frame = FixedFrame::Dialog);

} // namespace winui
