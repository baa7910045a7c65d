#include "platform/workbook/ziplib.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>
#include <dlfcn.h>

namespace workbook::ziplib {

namespace {

// The box text: the file's name and what to do, in Chinese.
QString loadFailureText(const char* soname, bool missingFunction)
{
    const QString file = QString::fromLocal8Bit(soname);
    if (missingFunction)
        return QStringLiteral("压缩库 %1 的版本不对，缺少读写工作簿所需的功能，无法读写工作簿。请重新安装压缩库。").arg(file);
    return QStringLiteral("无法加载压缩库 %1：找不到这个库文件，或它已损坏，无法读写工作簿。请重新安装压缩库。").arg(file);
}

struct Library {
    Functions functions;
    bool ok = false;
    QString why;
};

Library load(const char* soname)
{
    Library lib;
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The loader's own words are English: they go to the program's
        // error output, the box says it in Chinese.
        qWarning("%s", ::dlerror());
        lib.why = loadFailureText(soname, false);
        return lib;
    }
    bool all = true;
#define VELK_ZIP_RESOLVE(name)                                                                                         \
    lib.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                                  \
    if (!lib.functions.name && all) {                                                                                  \
        all = false;                                                                                                   \
        qWarning("%s: %s", soname, #name);                                                                             \
        lib.why = loadFailureText(soname, true);                                                                       \
    }
    VELK_ZIP_FUNCTIONS(VELK_ZIP_RESOLVE)
#undef VELK_ZIP_RESOLVE
    // The library stays loaded for the life of the program.
    lib.ok = all;
    if (!all)
        ::dlclose(handle);
    return lib;
}

const Library& library()
{
    static const Library lib = load(VELK_LIBZIP_SONAME);
    return lib;
}

} // namespace

QString loadFailure(const char* soname)
{
    return load(soname).why;
}

const Functions* functions(QString* why)
{
    const Library& lib = library();
    if (!lib.ok && why)
        *why = lib.why;
    return lib.ok ? &lib.functions : nullptr;
}

const Functions& loaded()
{
    const Library& lib = library();
    if (!lib.ok)
        std::abort();   // only reached from libzip's own callbacks
    return lib.functions;
}

} // namespace workbook::ziplib
