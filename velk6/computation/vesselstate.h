#pragma once
// The filed data of the vessel looked up last (tankVolume): one state object
// of the main window that the entry cells, the balloon tip, the computation
// and the compartment look-ups read. It names the vessel it describes; a
// tank look-up leaves the compartment table as it was and a compartment
// look-up leaves the tank's values as they were.
#include "velk6/computation/compartments.h"

#include <QDate>
#include <QString>
#include <cstdint>

namespace gaugetab {
class _velktankRdqn;
}

namespace computation {

struct VesselState {
    enum class Kind { none, tank, cabin };
    Kind kind = Kind::none;
    QString vesselName;             // the name the look-up was asked for

    int32_t tankReferenceHeight = 0;   // mm
    int32_t tankUncertainTop = 0;      // mm; 0 for a fixed roof
    int32_t tankUncertainBottom = 0;   // mm
    int32_t tankRoofWeight = 0;        // kg; > 0 marks a floating roof
    QString tankFilingText;            // holds "☆错误☆" without a usable table
    int32_t vesselMaxVolume = 0;       // L
    int32_t vesselMaxLevel = 0;        // mm
    QString vesselTableName;
    CabinTable cabin;                  // cabinMatrix, cabinTrimCount, cabinLevelCount

    bool noUsableTable() const { return tankFilingText.contains(QStringLiteral("☆错误☆")); }
};

// Index 1: selects the tank on the capacity-table object for the date (today
// when invalid): WorkDate first, then TankName. Without an object the values
// stay as they were and the filing text says that no table can be read.
void lookupTank(VesselState& state, gaugetab::_velktankRdqn* tables, const QString& name, const QDate& date);

// Index 2: loads the compartment table tableNo from folder: the vehicle's own
// file <vehicle>_<tableNo>.cc.dat when vehicle is not empty and it exists,
// else the generic <tableNo>.cc.dat. A missing or damaged file leaves an
// empty table and a "☆错误☆" filing text.
void lookupCabin(VesselState& state, const QString& folder, const QString& vehicle, const QString& tableNo);

} // namespace computation
