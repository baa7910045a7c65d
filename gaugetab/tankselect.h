#pragma once
// Choosing the calibration record of a tank valid at a measurement date, and
// the tank data and tables a selection leaves on the capacity-table object.
#include "gaugetab/captables.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

namespace gaugetab {

// One enabled row of table tk as the selection reads it; Null is QVariant().
struct TankRecord {
    QVariant msg, dateA, dateZ, Vmax, Hmax, CZGD, FD, FHmin, FHmax, Pin, sfHmin, sfHmax, HdP, VdP;
    QVariant Vb1Mod, Vb2Mod, Vb1, Hb1Step, Vb1Step, Vb2, Hb2Step, Vb2Step, BaoWen;
};

// The read-only texts of the selected tank.
struct TankData {
    QString Abstract, Vmax, Hreference, HmaxUncertain, HminUncertain, FloatLid, OilType, TankShell,
        Hmax, HmaxSafety, HminSafety, DateA, DateZ;
};

// What a selection replaces: the data, the capacity table and the hydrostatic
// store. pressure.heights are kept where a selection leaves them unchanged.
struct TankTables {
    TankData data;
    CapacityTable table;
    PressureStore pressure;
};

// The reset that every setting of TankName starts with.
void resetTankData(TankData& data);
// Stand-by tables (no usable record).
void loadStandby(TankTables& t);

// Selects among the enabled records of one tank, in order of dateA: the first
// calibrated before workDate whose dateZ lies after it, else the latest
// calibrated before it (flagged as expired); none on file, or none calibrated
// before workDate, give the stand-by tables and an error in Abstract.
// Expects t.data reset.
void selectRecord(const std::vector<TankRecord>& records, const QDateTime& workDate, TankTables& t);

// Stand-by tables and an error in Abstract after the database could not be read.
void selectionFailed(const QString& description, TankTables& t);

// The short date text of a database date ("2008-5-1", with the time of day
// only when it is not midnight).
QString shortDateText(const QVariant& date);

} // namespace gaugetab
