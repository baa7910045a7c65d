#pragma once
// Objects of the shared libraries in the program folder (gaugetab, askbox),
// created by class name ("gaugetab.velktankRdqn") in place of COM.
//
// The part before the dot names the library file in the program folder
// (libraryFileName: "gaugetab" -> "gaugetab.so"). The library exports one C
// entry point, velkCreateObject(progId, interfaceId), that returns a new
// object cast to the asked interface, or null for a class or interface it does
// not have. The caller owns the object and deletes it through the interface's
// virtual destructor. A loaded library stays loaded for the life of the
// process, so its objects and their code never outlive it.
//
//   auto created = winui::createObject<gaugetab::_velktankRdqn>(gaugetab::kProgId);
//   if (!created) { registerLibrary("gaugetab"); created = createObject<...>(...); }
//   if (!created) show the program's own failure message (created.message for a log)
//
// An interface class names itself with `static constexpr const char*
// interfaceId`, changed whenever its layout changes, so that an old library
// file refuses to hand out an object the caller would misread.
#include <QString>
#include <memory>

namespace winui {

enum class CreateFailure {
    None,
    LibraryMissing,   // no such file in the program folder
    LibraryBroken,    // the file cannot be loaded, or has no entry point
    ClassNotFound,    // the library has no such class (or interface)
};

template <class Interface>
struct Created {
    std::unique_ptr<Interface> object;
    CreateFailure failure = CreateFailure::None;
    QString message;   // what failed, for logs; the callers show their own texts
    explicit operator bool() const { return object != nullptr; }
};

// The file name of a library as it stands in the program folder.
QString libraryFileName(const QString& library);

struct RawObject {
    void* object = nullptr;
    CreateFailure failure = CreateFailure::None;
    QString message;
};
RawObject createRawObject(const QString& progId, const char* interfaceId);

template <class Interface>
Created<Interface> createObject(const QString& progId)
{
    RawObject raw = createRawObject(progId, Interface::interfaceId);
    Created<Interface> c;
    c.object.reset(static_cast<Interface*>(raw.object));
    c.failure = raw.failure;
    c.message = raw.message;
    return c;
}

// "Registering" a library: loads it (again) from the program folder and
// reports whether it can create objects now. A library that failed to load
// before is tried afresh.
CreateFailure registerLibrary(const QString& library, QString* message = nullptr);

} // namespace winui

// Name and type of the entry point every object library exports.
extern "C" {
typedef void* (*VelkCreateObjectFn)(const char* progId, const char* interfaceId);
}
#define VELK_CREATE_OBJECT_SYMBOL "velkCreateObject"
#define VELK_OBJECT_LIBRARY_EXPORT extern "C" __attribute__((visibility("default")))
