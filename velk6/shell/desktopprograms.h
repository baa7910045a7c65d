#pragma once
// The desktop's own programs velk6 starts in place of the system calculator,
// the on-screen keyboard, the text editor, the help viewer and the
// spreadsheet program: one command line each in the settings store
// (application velkX, section "programs"), with shipped defaults. A file to
// open is given as one more argument.
#include <QString>

namespace velk6 {

enum class DesktopProgram { Calculator, Keyboard, TextViewer, HelpViewer, Spreadsheet };

// The command line as configured, or the default.
QString desktopCommand(DesktopProgram program);
// Starts it (with file as the last argument unless empty) without waiting;
// the task id, or 0 with *error set when it could not be started.
qint64 startDesktopProgram(DesktopProgram program, const QString& file, QString* error = nullptr);

} // namespace velk6
