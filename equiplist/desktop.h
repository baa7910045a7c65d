#pragma once
// Opening a file in the desktop's own program (the spreadsheet program for a
// workbook, the text editor for a text file), without waiting for it.
#include <QString>
#include <functional>

namespace equiplist {

// Starts the desktop's program for the file; false when none could be started.
bool openInDesktop(const QString& path);
// Tests: record the paths instead of starting anything (an empty function restores the default).
void setDesktopOpener(std::function<bool(const QString&)> opener);

} // namespace equiplist
