// The entry point of the shared library askbox: objects of its one class,
// askbox.velkDialog, for the object factory.
#include "askbox/velkdialogimpl.h"
#include "platform/winui/objectfactory.h"

#include <cstring>

VELK_OBJECT_LIBRARY_EXPORT void* velkCreateObject(const char* progId, const char* interfaceId);

VELK_OBJECT_LIBRARY_EXPORT void* velkCreateObject(const char* progId, const char* interfaceId)
{
    if (!progId || !interfaceId || std::strcmp(progId, askbox::kProgId) != 0
        || std::strcmp(interfaceId, askbox::_velkDialog::interfaceId) != 0)
        return nullptr;
    askbox::_velkDialog* object = new askbox::VelkDialog;
    return object;
}
