#pragma once
// Opening a file in the desktop's own program (the spreadsheet program for a
// workbook, the text editor for a text file), without waiting for it.
#include <QString>

namespace equiplist {

// Starts the desktop's program for the file; false when none could be started.
bool openInDesktop(const QString& path);

} // namespace equiplist
