// Levels and volumes: the table volume from the level and back, the free
// water (in layers) from its level and back, a flow meter's readings.
#include "velk6/computation/rulegroups.h"

#include "gaugetab/velktankrdqn.h"
#include "platform/text/vbconv.h"

#include <cmath>

namespace computation {
namespace {

using W = WorkIndex;

// Passed to c.rounded together with the volume just before it is stored.
constexpr int tableVolumeDecimals = 10;   // 总体积小数位
constexpr int waterVolumeDecimals = 11;   // 明水体积小数位
constexpr double pipeArea = 3.14159265 / 4;   // the constant the pipeline formula has always used

// A tank or compartment with a filed table: its maxima tell a unit slip. A
// vessel without one keeps the maxima of the vessel looked up before it.
bool tankOrVehicle(EngineContext& c)
{
    return (c.kind == RecordKind::tank || c.kind == RecordKind::vehicle) && !c.vessel().noUsableTable();
}

// Only collects text: each warning starts on a new line of c.unitWarnings, and the caller goes on
// computing with the value as entered.
void warnUnit(EngineContext& c, const QString& value, const QString& unit)
{
    c.unitWarnings += QLatin1Char('\n') + value + QStringLiteral("的单位应为“") + unit + QStringLiteral("”");
}

// A capacity-table error text goes to the list as a line of its own.
void listTableError(EngineContext& c)
{
    if (c.lastTableError.isEmpty())
        return;
    c.note(c.lastTableError, QString());
    c.host.showRecordInfoPanel();
}

// height is in millimetres, like c.lookupHeight. A deduction of exactly 0 counts as unknown: with
// tankUncertainTop at 1800, a height of 2500 is blocked, while 1800 itself or any height with a
// nonzero deduction passes.
bool roofBlocksLevel(EngineContext& c, double height)
{
    return c.tank() && c.scheme.method(10) && c.vessel().tankUncertainTop > 0
        && height > c.vessel().tankUncertainTop && c.roofVolumeDeduction == 0;
}

const QString roofParameterTag = QStringLiteral("★浮顶体积计算参数(即油品的实际密度g/cm^3)");

} // namespace

// Turns c.lookupHeight into c.lookupVolume, both held at 1000 times the metre and cubic metre
// values of the record, so callers scale by 1000 before and after. Callers must test for a
// negative volume, which is how a failed look-up shows.
void volumeLookup(EngineContext& c)
{
    switch (c.kind) {
    case RecordKind::tank: {
        gaugetab::_velktankRdqn* tables = c.host.capacityTables();
        if (c.vessel().noUsableTable() || !tables) {
            c.lookupVolume = outsideVessel;
            return;
        }
        tables->setHy(text::numberText(c.lookupHeight));
        c.lastTableError = tables->getV();
        // An error text is listed but does not end the look-up: the volume is still read from the
        // tables, and the text is cleared so that it is not listed twice.
        if (!c.lastTableError.isEmpty()) {
            listTableError(c);
            c.lastTableError.clear();
        }
        c.lookupVolume = text::val(tables->Vy());
        return;
    }
    case RecordKind::pipeline:
        // With a level of 100 and a factor of 0.5, 100000 × 0.785398 × 0.25 gives about 19635,
        // which the caller divides to 19.635.
        c.lookupVolume = c.lookupHeight * pipeArea * c.vesselFactor * c.vesselFactor;
        return;
    case RecordKind::flowMeter:
        c.lookupVolume = c.lookupHeight * c.vesselFactor;
        return;
    case RecordKind::vehicle: {
        // The cabin functions work in unscaled values, hence the division here and the
        // multiplication of the result; no result becomes outsideVessel.
        const auto v = cabinVolume(c.vessel().cabin, c.lookupHeight / 1000, c.values.number(W::trim),
                                   [&](const QString& text, const QString& title) {
                                       c.host.msgBox(BoxOwner::slotWindow, text, title, 16, QStringLiteral("知道了"));
                                   });
        c.lookupVolume = v ? *v * 1000 : outsideVessel;
        return;
    }
    }
}

// The inverse of volumeLookup, from c.lookupVolume to c.lookupHeight. Flow::stop comes only from a
// tank whose tables report an error together with a negative height; other failures return goOn,
// so callers must also test the height.
Flow heightLookup(EngineContext& c)
{
    switch (c.kind) {
    case RecordKind::tank: {
        gaugetab::_velktankRdqn* tables = c.host.capacityTables();
        if (c.vessel().noUsableTable() || !tables) {
            c.lookupHeight = outsideVessel;
            return Flow::goOn;
        }
        tables->setVy(text::numberText(c.lookupVolume));
        c.lastTableError = tables->getH();
        c.lookupHeight = text::val(tables->Hy());
        if (!c.lastTableError.isEmpty()) {
            listTableError(c);
            // A negative height ends the computation after a message, and lastTableError keeps its
            // text. With a usable height the error is only listed and cleared.
            if (c.lookupHeight < 0) {
                c.host.msgBox(BoxOwner::mainWindow, c.lastTableError, QStringLiteral("用容积反求液高错误"), 16,
                              QStringLiteral("知道了"));
                c.host.hideProgress();
                return Flow::stop;
            }
            c.lastTableError.clear();
        }
        return Flow::goOn;
    }
    case RecordKind::pipeline:
        c.lookupHeight = divide(c.lookupVolume, pipeArea * c.vesselFactor * c.vesselFactor);
        return Flow::goOn;
    case RecordKind::flowMeter:
        c.lookupHeight = divide(c.lookupVolume, c.vesselFactor);
        return Flow::goOn;
    case RecordKind::vehicle: {
        const auto h = cabinLevel(c.vessel().cabin, c.lookupVolume / 1000, c.values.number(W::trim),
                                  [&](const QString& text, const QString& title) {
                                      c.host.msgBox(BoxOwner::slotWindow, text, title, 16, QStringLiteral("知道了"));
                                  });
        c.lookupHeight = h ? *h * 1000 : outsideVessel;
        return Flow::goOn;
    }
    }
    return Flow::goOn;
}

// Derives whichever of level and table volume is missing from the other. A value whose input flag
// is set is never filled in, even when it is unknown. The two directions exclude each other, since
// one needs the level known and the other needs it unknown.
Flow levelVolumeRule(EngineContext& c)
{
    WorkValues& v = c.values;
    if (!v.known(W::tableVolume) && !c.inputFlag(W::tableVolume) && v.known(W::level)) {
        c.lookupHeight = v.number(W::level) * 1000;
        // A level of 5230 typed in millimetres becomes 5230000 here, far above the vessel's
        // maximum, and draws the warning.
        if (tankOrVehicle(c) && c.lookupHeight > c.vessel().vesselMaxLevel)
            warnUnit(c, v[W::level], QStringLiteral("米"));
        volumeLookup(c);
        if (c.lookupVolume >= 0) {
            if (roofBlocksLevel(c, c.lookupHeight))
                c.note(roofParameterTag, QStringLiteral("未知，无法用液高计算总体积。请补足已知条件或改变算法"));
            else
                v[W::tableVolume] = c.rounded(c.lookupVolume / 1000 - c.roofVolumeDeduction, tableVolumeDecimals);
        }
    }
    if (!v.known(W::level) && !c.inputFlag(W::level) && v.known(W::tableVolume)) {
        // The table counts the volume before the roof deduction, so the deduction taken off in the
        // other direction is added back first: 1000 with a deduction of 5 is looked up as 1005000.
        c.lookupVolume = v.number(W::tableVolume) * 1000 + c.roofVolumeDeduction * 1000;
        if (tankOrVehicle(c) && c.lookupVolume > c.vessel().vesselMaxVolume)
            warnUnit(c, v[W::tableVolume], QStringLiteral("立方米"));
        if (heightLookup(c) == Flow::stop)
            return Flow::stop;
        if (c.lookupHeight < 0)
            return Flow::goOn;
        // This test has to follow the look-up, because the height is not known before it.
        if (roofBlocksLevel(c, c.lookupHeight)) {
            c.note(roofParameterTag, QStringLiteral("未知，无法用总体积反推液高。请补足已知条件或改变算法"));
            return Flow::goOn;
        }
        v[W::level] = text::numberText(c.lookupHeight / 1000);
        c.note(QStringLiteral("★总体积反推液高"), v[W::level] + QStringLiteral("m"));
    }
    return Flow::goOn;
}

// Works like levelVolumeRule for free water, except that the level may be a text of several
// layers. A pipeline's water volume is set to 0 whatever was loaded.
Flow waterRule(EngineContext& c)
{
    WorkValues& v = c.values;
    if (c.kind == RecordKind::pipeline) {
        v[W::waterVolume] = QStringLiteral("0");
        return Flow::goOn;
    }
    if (!v.known(W::waterVolume) && !c.inputFlag(W::waterVolume) && c.inputFlag(W::waterLevel)) {
        // A water level that is an input but left empty means no water, so the volume is 0 and not
        // unknown.
        if (!v.known(W::waterLevel)) {
            v[W::waterVolume] = QStringLiteral("0");
            return Flow::goOn;
        }
        // "-" separates the two boundaries of a layer and "/" ends the layer. For
        // "0.2-0.5/1.0-1.1" with look-ups of 400, 1000, 2000 and 2200, the sum is 600 + 200 = 800,
        // stored as 0.8. A plain "0.12" is one layer measured from volume 0.
        const QString layers = v[W::waterLevel];
        QString piece;
        double lower = 0;
        double sum = 0;
        // A piece closed by "-" or "/" is a layer boundary; a height above
        // 4990 mm there is taken for a unit slip.
        auto lookUp = [&](bool checked) {
            c.lookupHeight = text::val(piece) * 1000;
            if (checked && c.lookupHeight > 4.99 * 1000)
                warnUnit(c, layers, QStringLiteral("米"));
            volumeLookup(c);
            return c.lookupVolume >= 0;
        };
        for (QChar ch : layers) {
            if (ch == u'-') {
                // A flow meter's piece is a reading and not a height, so the height limit is not
                // applied. One failed look-up abandons the whole sum and leaves the water volume
                // unset.
                if (!lookUp(c.kind != RecordKind::flowMeter))
                    return Flow::goOn;
                lower = c.lookupVolume;
                piece.clear();
            } else if (ch == u'/') {
                if (!lookUp(c.kind != RecordKind::flowMeter))
                    return Flow::goOn;
                // The absolute difference lets the two boundaries of a layer come in either order.
                sum += std::fabs(c.lookupVolume - lower);
                piece.clear();
                // Without this reset a following layer given by a single height would be measured
                // from the previous layer's boundary.
                lower = 0;
            } else {
                piece += ch;
            }
        }
        // The last layer needs no closing "/"; after a trailing "/" nothing is left to add.
        if (!piece.isEmpty()) {
            if (!lookUp(false))
                return Flow::goOn;
            sum += std::fabs(c.lookupVolume - lower);
        }
        v[W::waterVolume] = c.rounded(sum / 1000, waterVolumeDecimals);
        return Flow::goOn;
    }
    if (!v.known(W::waterLevel) && !c.inputFlag(W::waterLevel) && v.known(W::waterVolume)) {
        c.lookupVolume = v.number(W::waterVolume) * 1000;
        if (tankOrVehicle(c) && c.lookupVolume > c.vessel().vesselMaxVolume)
            warnUnit(c, v[W::waterVolume], QStringLiteral("立方米"));
        if (heightLookup(c) == Flow::stop)
            return Flow::stop;
        // Cuts the height down to 0.01 mm before converting to metres: 123.456 becomes 123.45 and
        // is stored as 0.12345.
        if (c.lookupVolume >= 0 && c.lookupHeight >= 0)
            v[W::waterLevel] = text::numberText(std::floor(c.lookupHeight * 100) / 100 / 1000);
        if (c.kind == RecordKind::flowMeter)
            c.note(QStringLiteral("★体积反推首次读数"), v[W::waterLevel] + QStringLiteral("m^3"));
        else
            c.note(QStringLiteral("★水体积反推水高"), v[W::waterLevel] + QStringLiteral("m"));
    }
    return Flow::goOn;
}

} // namespace computation
