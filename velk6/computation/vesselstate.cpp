/*
 * Fills a VesselState with the filed data of a tank or a compartment table and composes the text
 * that describes it. lookupTank selects the tank on the capacity-table object and reads its
 * properties; lookupCabin picks a file, has it parsed and keeps the table. Both set kind and
 * vesselName first, so a failed look-up still names the vessel asked for. A missing table is
 * signalled by ☆错误☆ in tankFilingText, which noUsableTable() searches for.
 */
#include "velk6/computation/vesselstate.h"

#include "gaugetab/velktankrdqn.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

namespace computation {
namespace {

const QString lf = QStringLiteral("\n");

// A property read into a 32-bit integer; one that is no number, or does not
// fit, keeps the previous value.
void readInto(int32_t& target, const QString& property)
{
    // The range is tested before the cast, because converting a double that does not fit int32_t
    // is undefined. A text of 3000000000 therefore leaves target as it was.
    const auto v = text::parseNumber(property);
    if (!v || std::fabs(*v) > double(std::numeric_limits<int32_t>::max()))
        return;
    target = int32_t(text::roundEven(*v));
}

// Digits grouped by thousands. Never padded to four digits: "0,000 kg" and
// "0,500 kg" read as decimal fractions.
QString thousands(double v)
{
    return text::formatNumber(v, u"#,##0");
}

} // namespace

void lookupTank(VesselState& s, gaugetab::_velktankRdqn* tables, const QString& name, const QDate& date)
{
    s.kind = VesselState::Kind::tank;
    s.vesselName = name.trimmed();
    if (!tables) {
        s.tankFilingText = QStringLiteral("☆错误☆ 油罐容积表组件未能创建，无法读取") + s.vesselName + QStringLiteral("的容积表。");
        return;
    }
    // Date and name must both be set before a property is read, since the properties describe the
    // tank selected by them.
    tables->setWorkDate(QDateTime(date.isValid() ? date : QDate::currentDate(), QTime(0, 0)));
    tables->setTankName(s.vesselName);
    readInto(s.tankReferenceHeight, tables->Hreference());
    readInto(s.tankUncertainTop, tables->HmaxUncertain());
    readInto(s.tankUncertainBottom, tables->HminUncertain());
    readInto(s.tankRoofWeight, tables->FloatLid());

    readInto(s.vesselMaxVolume, tables->Vmax());
    readInto(s.vesselMaxLevel, tables->Hmax());
    s.vesselTableName = tables->TankName();
    // A tank without a usable calibration (not on file, or none before the
    // date) has no particulars: what the object holds then are stand-ins.
    const QString abstract = tables->Abstract();
    // The numbers above are already stored by now, so after this return the filing text alone
    // tells that they describe no usable table.
    if (abstract.contains(QStringLiteral("☆错误☆"))) {
        s.tankFilingText = abstract;
        return;
    }
    // A total volume beyond the range of a number fails the statement, as
    // any read here does: the filing text keeps what it held.
    const std::optional<double> total = text::valInRange(tables->Vmax());
    if (!total)
        return;
    const QString star = QStringLiteral("☆");
    s.tankFilingText = abstract + lf + lf + star + tables->OilType() + star + tables->TankShell() + star
        + (s.tankRoofWeight > 0 ? QStringLiteral("浮顶罐") : QStringLiteral("固顶罐")) + lf + lf
        + QStringLiteral("总容量　　：　") + thousands(*total) + QStringLiteral(" L") + lf + lf
        + QStringLiteral("最大液位　：　") + tables->Hmax() + QStringLiteral(" mm") + lf + lf
        + QStringLiteral("参照高度　：　") + tables->Hreference() + QStringLiteral(" mm") + lf + lf
        + QStringLiteral("安全液位　：　") + tables->HminSafety() + QLatin1Char('-') + tables->HmaxSafety()
        + QStringLiteral(" mm") + lf + lf
        + QStringLiteral("禁用区间　：　") + tables->HminUncertain() + QLatin1Char('-') + tables->HmaxUncertain()
        + QStringLiteral(" mm") + lf + lf
        + QStringLiteral("浮顶重量　：　") + thousands(s.tankRoofWeight) + QStringLiteral(" kg") + lf + lf
        + QStringLiteral("检定有效期：　") + tables->DateA() + QStringLiteral("　——　") + tables->DateZ();
}

void lookupCabin(VesselState& s, const QString& folder, const QString& vehicle, const QString& tableNo)
{
    s.kind = VesselState::Kind::cabin;
    s.vesselName = tableNo;
    // Emptied before the file is looked for, so that neither error return below leaves the
    // previous compartment table in place.
    s.cabin = CabinTable();

    QString stem = tableNo;
    QString mark = QStringLiteral(" (通用)");
    auto pathOf = [&](const QString& st) { return folder + QLatin1Char('/') + st + QStringLiteral(".cc.dat"); };
    // With vehicle K1 and table 5, K1_5.cc.dat is tried first; if it exists, the stem becomes K1_5
    // and the mark is emptied. Otherwise 5.cc.dat is used and the text carries (通用).
    if (!vehicle.isEmpty() && QFileInfo::exists(pathOf(vehicle + QLatin1Char('_') + tableNo))) {
        stem = vehicle + QLatin1Char('_') + tableNo;
        mark.clear();
    }
    s.vesselTableName = stem;
    const QString missing = QStringLiteral("表号　：　") + stem + QStringLiteral("　　　　　　　　☆错误☆") + lf + lf;

    QFile file(pathOf(stem));
    // The empty number is tested first, so no file is opened for it.
    if (tableNo.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        s.tankFilingText = missing + QStringLiteral("这个表号没有容积表，请使用菜单“工具.数据维护.编辑”建立该容积表。");
        return;
    }
    QString why;
    const auto table = readCabinTable(file.readAll(), &why);
    if (!table) {
        s.tankFilingText = missing + QStringLiteral("容积表文件已损坏（") + why + QStringLiteral("），请使用菜单“工具.数据维护.编辑”重建该容积表。");
        return;
    }
    s.cabin = *table;
    // The counts double as the indexes of the last trim and level, which means that both are
    // counted from 1. The last cell and the last level are taken as the maximum.
    const int T = table->trimCount();
    const int L = table->levelCount();
    // The factor 1000 turns m3 into L and m into mm: a cell of 12.5 gives 12500. The number goes
    // through text because readInto takes text and applies its range check.
    readInto(s.vesselMaxVolume, text::numberText(table->cell(L, T) * 1000));
    readInto(s.vesselMaxLevel, text::numberText(table->level(L) * 1000));
    s.tankFilingText = QStringLiteral("容积表名称　：　") + stem + mark + lf + lf
        + QStringLiteral("最大容量　　：　") + thousands(s.vesselMaxVolume) + QStringLiteral(" L") + lf + lf
        + QStringLiteral("最大液位　　：　") + thousands(s.vesselMaxLevel) + QStringLiteral(" mm") + lf + lf
        + QStringLiteral("吃水差总数　：　") + QString::number(T) + lf + lf
        + QStringLiteral("最大吃水差　：　") + text::numberText(table->trim(T)) + QStringLiteral(" m");
}

} // namespace computation
