#pragma once
// Qt's own Chinese translations: the standard file, input, colour and font
// dialogs and the standard buttons (确定, 取消, 打开 ...) speak the system's
// language whatever the desktop's locale. Every program loads them at start.
class QCoreApplication;

namespace common {

// Installs the Chinese translations of Qt's base module on the application
// and makes Chinese (China) the default locale of Qt's widgets.
// False when the translation file cannot be found or read (the dialogs then
// keep Qt's English texts; nothing else changes).
bool loadQtTranslations(QCoreApplication& application);

} // namespace common
