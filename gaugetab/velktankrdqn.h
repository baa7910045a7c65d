#pragma once
// The capacity-table class of the library gaugetab, as its callers see it.
//
// Callers include this header only and create objects through the object
// factory by the class name "gaugetab.velktankRdqn":
//
//   auto created = winui::createObject<gaugetab::_velktankRdqn>(gaugetab::kProgId);
//   if (!created) ... created.message ...
//   created.object->setWorkDate(date);
//   created.object->setTankName(QStringLiteral("1#罐"));
//   created.object->setHy(QStringLiteral("8500"));
//   if (created.object->getV().isEmpty()) use(created.object->Vy());
//
// Values cross the interface as text in millimetres, litres and kilograms;
// only WorkDate is a date. getV, getH and getVp report every failure in their
// text result (a result containing "错误" is a failure, and every failure text
// holds "★错误！"); setting TankName reports through Abstract, which begins
// with "☆错误☆" when the tank has no usable table and with "☆注意☆" when its
// calibration has expired. getVals and getAllTanksName throw text::VbError
// when a step of their own fails.
//
// An object is used only on the thread that created it. All objects of one
// thread share that thread's connection to tkdt6.tkb: each new object opens a
// new connection that replaces the thread's earlier one.
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

namespace gaugetab {

inline constexpr char kProgId[] = "gaugetab.velktankRdqn";

// One member of the class in slot order with its help string.
struct MemberHelp {
    QString name;
    QString kind;   // "method", "property", "property (read only)"
    QString help;
};

class _velktankRdqn {
public:
    static constexpr const char* interfaceId = "gaugetab._velktankRdqn/1";

    virtual ~_velktankRdqn() = default;

    // Level (or ullage expression "tape-wet") H to Vy and Vp; free-water
    // layers Hs ("a/b-c/...") to Vw. intCmm converts the numbers of an ullage
    // expression and of Hs to millimetres. Returns the remark lines.
    virtual QString getVals(const QString& H, const QString& Hs, int16_t intCmm = 1) = 0;
    virtual QString getV() = 0;   // Hy -> Vy
    // ",name1,name2,...,": the enabled tanks holding a product named in strKind
    // ("all", "All" or "全部": every tank).
    virtual QString getAllTanksName(const QString& strKind = QStringLiteral("全部")) = 0;
    virtual QString getH() = 0;   // Vy -> Hy
    virtual QString getVp() = 0;  // Hy -> Vp

    virtual QString TankName() const = 0;
    virtual void setTankName(const QString& name) = 0;   // selects the tank valid at WorkDate
    virtual QDateTime WorkDate() const = 0;
    virtual void setWorkDate(const QDateTime& datJLRQ) = 0;
    virtual QString Hy() const = 0;
    virtual void setHy(const QString& value) = 0;
    virtual QString Vy() const = 0;
    virtual void setVy(const QString& value) = 0;
    virtual QString Hw() const = 0;
    virtual void setHw(const QString& value) = 0;
    virtual QString Vw() const = 0;
    virtual void setVw(const QString& value) = 0;
    virtual QString Vp() const = 0;
    virtual void setVp(const QString& value) = 0;

    virtual QString Abstract() const = 0;
    virtual QString Vmax() const = 0;
    virtual QString Hreference() const = 0;
    virtual QString HmaxUncertain() const = 0;
    virtual QString HminUncertain() const = 0;
    virtual QString FloatLid() const = 0;
    virtual QString OilType() const = 0;
    virtual QString TankShell() const = 0;
    virtual QString Hmax() const = 0;
    virtual QString HmaxSafety() const = 0;
    virtual QString HminSafety() const = 0;
    virtual QString DateA() const = 0;
    virtual QString DateZ() const = 0;
    virtual QString vision() const = 0;

    // The members in slot order with the help strings of the type library.
    virtual QList<MemberHelp> members() const = 0;
};

} // namespace gaugetab
