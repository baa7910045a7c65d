#include "velk6/shell/capacitytables.h"

#include "gaugetab/velktankrdqn.h"
#include "platform/winui/objectfactory.h"

namespace velk6 {

CapacityTableLibrary::CapacityTableLibrary() = default;
CapacityTableLibrary::~CapacityTableLibrary() = default;

bool CapacityTableLibrary::create()
{
    m_object.reset();
    auto created = winui::createObject<gaugetab::_velktankRdqn>(QString::fromLatin1(gaugetab::kProgId));
    m_object = std::move(created.object);
    return m_object != nullptr;
}

bool CapacityTableLibrary::registerLibrary()
{
    winui::registerLibrary(QStringLiteral("gaugetab"));
    return true;   // the tool itself has started; whether it helped shows in the next create()
}

QString CapacityTableLibrary::vision() const
{
    return m_object ? m_object->vision() : QString();
}

void CapacityTableLibrary::release()
{
    m_object.reset();
}

} // namespace velk6
