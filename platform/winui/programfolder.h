#pragma once
// The program folder: the folder of the executables, holding every data file.
// VELK_PROGRAM_FOLDER overrides it (tests make a temporary one).
#include <QString>

namespace winui {

// Folder without a trailing separator.
QString programFolder();
// programFolder() + "/" + name.
QString programFile(const QString& name);
// Tests: use this folder from now on (empty: back to the default rule).
void setProgramFolder(const QString& folder);
// The executable name of this program as it stands on disk ("velk6").
QString executableName();

} // namespace winui
