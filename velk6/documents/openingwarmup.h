#pragma once
// What the first opening of a document in a process pays once and a later
// opening does not, paid ahead while the clerk has not opened one yet: the
// first document window's classes polished and painted (the sub-window's
// title bar, its font and pictures, the list inside), the first queries of a
// database (the translation's tables, SQLite's page cache), the GBK encoder's
// table the lock and fopen.use lines are written with, the local time zone.
//
// It starts once the main window has painted for the first time (or a second
// after it was shown, when no paint comes): the start and its first window
// never wait for it. The database and text work runs on a thread of its own;
// the widgets are made on the window's thread in one turn of its event loop,
// never shown on the screen and gone before that turn ends. Nothing of it is
// written, shown or recorded, and it changes no state of the program: an
// opening that starts before it, or while its thread runs, is the same
// opening.
#include <functional>

class QWidget;

namespace documents {

// window: the main window, shown. done, when given, is called on the
// window's thread once all of it has ended.
// The work is owned by the window: ending the window waits for its thread.
void warmUpOpeningAfterFirstPaint(QWidget* window, std::function<void()> done = {});

} // namespace documents
