#pragma once
// A box that tells and waits for nothing, beside the message boxes of
// common/msgbox.h.
#include <QString>

class QWidget;

namespace common {

// A box that tells and asks nothing (its one button OK, whatever buttons the
// style names), shown as myMsgBox shows, counts and logs it, but left
// standing beside the owner's window, which goes on taking keys and clicks:
// it returns at once. The box takes the focus as it comes up; Enter, Space
// or Esc pressed on it answer it, a key held down since before answers
// nothing, and any other key goes to the window it stands beside, which
// gets the focus back.
void noticeBox(QWidget* owner, const QString& text, const QString& title, int style);

} // namespace common
