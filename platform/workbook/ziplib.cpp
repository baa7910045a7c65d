#include "platform/workbook/ziplib.h"

#include <QByteArray>

#include <cstdlib>
#include <dlfcn.h>

namespace workbook::ziplib {

namespace {

struct Library {
    Functions functions;
    bool ok = false;
    QString why;
};

Library load()
{
    Library lib;
    void* handle = ::dlopen(VELK_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        lib.why = QStringLiteral("无法加载压缩库 %1：%2")
                      .arg(QStringLiteral(VELK_LIBZIP_SONAME), QString::fromLocal8Bit(::dlerror()));
        return lib;
    }
    bool all = true;
#define VELK_ZIP_RESOLVE(name)                                                                                         \
    lib.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                                  \
    if (!lib.functions.name && all) {                                                                                  \
        all = false;                                                                                                   \
        lib.why = QStringLiteral("压缩库 %1 缺少函数 %2").arg(QStringLiteral(VELK_LIBZIP_SONAME), QLatin1String(#name)); \
    }
    VELK_ZIP_FUNCTIONS(VELK_ZIP_RESOLVE)
#undef VELK_ZIP_RESOLVE
    // The library stays loaded for the life of the program.
    lib.ok = all;
    return lib;
}

const Library& library()
{
    static const Library lib = load();
    return lib;
}

} // namespace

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
