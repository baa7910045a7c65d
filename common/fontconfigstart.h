#pragma once
// Fontconfig's own start, on a thread begun before the application object is
// made. Reading its configuration files and font caches takes some 10 ms;
// Qt does it on the main thread the first time a text is measured. Begun
// here, it runs while Qt starts, and Qt's first call finds it done. The
// configuration read is the same one: fontconfig keeps the first it makes,
// and a call from Qt before the thread is done only reads it once more.
#include <thread>

namespace common {

class FontconfigStart {
public:
    FontconfigStart();
    ~FontconfigStart();
    FontconfigStart(const FontconfigStart&) = delete;
    FontconfigStart& operator=(const FontconfigStart&) = delete;
    // Before the first text is measured, so that Qt does not read it again.
    void wait();

private:
    std::thread m_thread;
};

// The programs' texts are Simplified Chinese. Under a locale that names no
// Chinese (C, English), fontconfig ranks the CJK faces by their names and
// Han characters come out in the Japanese forms of the first (Noto Sans CJK
// JP), found only after every Latin face was tried for each of them. Unless
// the locale is Chinese or FC_LANG is set, fontconfig is told the texts'
// language, as a zh_CN desktop tells it. Called first in main, before any
// thread and before fontconfig starts; the companions started from the
// program inherit it.
void useSimplifiedChineseFonts();

} // namespace common
