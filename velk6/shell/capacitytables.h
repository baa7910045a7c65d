#pragma once
// The capacity-table object velk6 keeps for the whole run (capacityTables),
// created by class name from the library gaugetab in the program folder.
#include <QString>
#include <memory>

namespace gaugetab {
class _velktankRdqn;
}

namespace velk6 {

class CapacityTableLibrary {
public:
    CapacityTableLibrary();
    virtual ~CapacityTableLibrary();
    // Creates the object anew (the old one is released first); false when
    // the class cannot be created.
    virtual bool create();
    // The registration tool in place of regsvr32: loads the library file
    // afresh; false when it cannot be started.
    virtual bool registerLibrary();
    // The object's version text ("6.0.3").
    virtual QString vision() const;
    gaugetab::_velktankRdqn* object() const { return m_object.get(); }
    void release();

protected:
    std::unique_ptr<gaugetab::_velktankRdqn> m_object;
};

} // namespace velk6
