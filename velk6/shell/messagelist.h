#pragma once
// The message list of a document window (List1 of its 记录信息 panel).
#include <QString>

class QListWidget;

namespace velk6 {

// The separator line between runs: 84 × "-".
QString messageSeparator();

// Adds text + value to the list of the current document's window; "-" with
// no value asks for a separator. Nothing happens without a current window.
void messageListAdd(const QString& text, const QString& value);

// The same on a given list: a line starting like the last one replaces it, a
// ★ line already in the trailing block of ★ lines is not added again, and the
// list holds at most 50 lines after an ordinary add.
void messageListAdd(QListWidget* list, const QString& text, const QString& value);

} // namespace velk6
