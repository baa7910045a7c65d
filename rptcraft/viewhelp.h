#pragma once
// Small commands of the main window: the list's big or small font, the help
// file and the about window.
#include <QString>

class QWidget;

namespace rptcraft {

// 9 points become 12; any other size becomes 9.
void toggleListFont(QWidget* list);
// Opens diruru.CHM of the program folder with the desktop's viewer; nothing
// happens when the file or a viewer is missing. True when it was handed over.
bool openHelp();
// The about text for a version.
QString aboutText(int major, int minor, int revision);
// Shows the about window (not modal) over owner.
QWidget* showAbout(QWidget* owner);

} // namespace rptcraft
