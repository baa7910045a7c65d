#include "platform/winui/objectfactory.h"

#include "platform/winui/programfolder.h"

#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

namespace winui {
namespace {

QMutex& factoryMutex()
{
    static QMutex mutex;
    return mutex;
}

struct Loaded {
    VelkCreateObjectFn entry = nullptr;
    CreateFailure failure = CreateFailure::None;
    QString message;
};

// Loads the library file (a no-op for one already loaded; QLibrary never
// unloads on destruction) and resolves its entry point.
Loaded loadLibrary(const QString& library)
{
    Loaded l;
    const QString path = programFile(libraryFileName(library));
    if (library.isEmpty() || !QFileInfo(path).isFile()) {
        l.failure = CreateFailure::LibraryMissing;
        l.message = QStringLiteral("找不到文件 ") + path;
        return l;
    }
    QLibrary lib(path);
    if (!lib.load()) {
        l.failure = CreateFailure::LibraryBroken;
        l.message = lib.errorString();
        return l;
    }
    l.entry = reinterpret_cast<VelkCreateObjectFn>(lib.resolve(VELK_CREATE_OBJECT_SYMBOL));
    if (!l.entry) {
        l.failure = CreateFailure::LibraryBroken;
        l.message = lib.errorString();
    }
    return l;
}

} // namespace

QString libraryFileName(const QString& library)
{
    return library + QStringLiteral(".so");
}

RawObject createRawObject(const QString& progId, const char* interfaceId)
{
    QMutexLocker lock(&factoryMutex());
    RawObject r;
    const qsizetype dot = progId.indexOf(QLatin1Char('.'));
    const Loaded l = loadLibrary(dot > 0 ? progId.left(dot) : QString());
    if (!l.entry) {
        r.failure = l.failure;
        r.message = l.message;
        return r;
    }
    r.object = l.entry(progId.toUtf8().constData(), interfaceId);
    if (!r.object) {
        r.failure = CreateFailure::ClassNotFound;
        r.message = QStringLiteral("没有类 ") + progId;
    }
    return r;
}

CreateFailure registerLibrary(const QString& library, QString* message)
{
    QMutexLocker lock(&factoryMutex());
    const Loaded l = loadLibrary(library);
    if (message)
        *message = l.message;
    return l.failure;
}

} // namespace winui
