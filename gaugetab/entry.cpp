// The entry point of the shared library gaugetab: objects of its one class,
// gaugetab.velktankRdqn, for the object factory. Each object works on
// tkdt6.tkb in the folder the library file lies in.
#include "gaugetab/tankdb.h"
#include "gaugetab/velktank.h"
#include "platform/winui/objectfactory.h"

#include <QFileInfo>
#include <cstring>
#include <dlfcn.h>

VELK_OBJECT_LIBRARY_EXPORT void* velkCreateObject(const char* progId, const char* interfaceId);

namespace {

QString libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&velkCreateObject), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

VELK_OBJECT_LIBRARY_EXPORT void* velkCreateObject(const char* progId, const char* interfaceId)
{
    if (!progId || !interfaceId || std::strcmp(progId, gaugetab::kProgId) != 0
        || std::strcmp(interfaceId, gaugetab::_velktankRdqn::interfaceId) != 0)
        return nullptr;
    gaugetab::_velktankRdqn* object = new gaugetab::velktankRdqn(
        libraryFolder() + QLatin1Char('/') + QLatin1String(gaugetab::kTankDatabaseFile));
    return object;
}
