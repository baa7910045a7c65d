#include "gaugetab/tankselect.h"

#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"

#include <limits>
#include <optional>

namespace gaugetab {
namespace {

const QString kNoDate = QStringLiteral("1900-1-1");

std::optional<double> serial(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        return text::toOleDate(dt);
    }
    const std::optional<QDateTime> dt = text::parseDate(v.toString());
    if (!dt)
        return std::nullopt;
    return text::toOleDate(*dt);
}

// The text of a field's value; Null leaves the target as it was.
void copyText(const QVariant& v, QString& target)
{
    if (v.isNull())
        return;
    switch (v.metaType().id()) {
    case QMetaType::Double:
        target = text::numberText(v.toDouble());
        break;
    case QMetaType::QDateTime:
        target = shortDateText(v);
        break;
    case QMetaType::Bool:
        target = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        break;
    default:
        target = v.toString();
    }
}

// A step field as a whole number; a step without a value counts as 1.
int stepOf(const QVariant& v)
{
    if (v.isNull())
        return 1;
    const double d = v.metaType().id() == QMetaType::QString ? storedNumber(v.toString()) : v.toDouble();
    const double r = text::roundEven(d);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        return 1;
    return int(r);
}

bool isOne(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (v.metaType().id() == QMetaType::QString)
        return storedNumber(v.toString()) == 1.0;
    return v.toDouble() == 1.0;
}

bool isTrue(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (v.metaType().id() == QMetaType::QString)
        return storedNumber(v.toString()) != 0.0;
    return v.toBool();
}

void loadTables(const TankRecord& r, TankTables& t)
{
    const QString vb1 = r.Vb1.isNull() ? QString() : r.Vb1.toString();
    if (isOne(r.Vb1Mod))
        t.table = completeTable(vb1, stepOf(r.Hb1Step), stepOf(r.Vb1Step));
    else
        t.table = summaryTable(vb1, stepOf(r.Hb1Step), stepOf(r.Vb1Step));

    if (isOne(r.Vb2Mod)) {
        t.pressure = pressureTable(r.Vb2.isNull() ? QString() : r.Vb2.toString(), stepOf(r.Hb2Step),
                                   stepOf(r.Vb2Step));
    } else {
        t.pressure.volumes = pressurePoint(r.HdP.isNull() ? QString() : r.HdP.toString(),
                                           r.VdP.isNull() ? QString() : r.VdP.toString());
    }
}

void copyRecord(const TankRecord& r, const QString& expiryNote, TankTables& t)
{
    TankData& d = t.data;
    d.Abstract = expiryNote;
    if (!r.msg.isNull())
        d.Abstract += r.msg.toString();
    copyText(r.Vmax, d.Vmax);
    copyText(r.CZGD, d.Hreference);
    copyText(r.Hmax, d.Hmax);
    copyText(r.FHmax, d.HmaxUncertain);
    copyText(r.FHmin, d.HminUncertain);
    copyText(r.FD, d.FloatLid);
    d.TankShell = isTrue(r.BaoWen) ? QStringLiteral("保温") : QString();
    copyText(r.Pin, d.OilType);
    copyText(r.sfHmax, d.HmaxSafety);
    copyText(r.sfHmin, d.HminSafety);
    copyText(r.dateA, d.DateA);
    copyText(r.dateZ, d.DateZ);
    loadTables(r, t);
}

void zeroFigures(TankData& d)
{
    d.Hreference = d.Hmax = d.HmaxUncertain = d.HminUncertain = d.FloatLid = QStringLiteral("0");
}

} // namespace

QString shortDateText(const QVariant& date)
{
    if (date.isNull())
        return {};
    if (date.metaType().id() == QMetaType::QDateTime)
        return text::generalDateText(date.toDateTime());
    const std::optional<QDateTime> dt = text::parseDate(date.toString());
    return dt ? text::generalDateText(*dt) : date.toString();
}

void resetTankData(TankData& d)
{
    d.Abstract.clear();
    d.Vmax = d.Hmax = d.Hreference = d.HmaxSafety = d.HminSafety = d.HmaxUncertain = d.HminUncertain
        = d.FloatLid = QStringLiteral("0");
    d.TankShell.clear();
    d.OilType.clear();
    d.DateA = d.DateZ = kNoDate;
}

void loadStandby(TankTables& t)
{
    t.table = standbyTable();
    t.pressure.volumes = standbyPressureVolumes();
}

void selectRecord(const std::vector<TankRecord>& records, const QDateTime& workDate, TankTables& t)
{
    TankData& d = t.data;
    if (records.empty()) {
        d.DateA = QStringLiteral("2006-8-1");
        d.DateZ = QStringLiteral("2010-7-31");
        loadStandby(t);
        d.Abstract = QStringLiteral("☆错误☆ 无此计量容器号");
        zeroFigures(d);
        return;
    }

    const double when = text::toOleDate(workDate);
    std::vector<const TankRecord*> before;   // calibrated before the measurement, by dateA
    for (const TankRecord& r : records) {
        const std::optional<double> a = serial(r.dateA);
        if (a && *a < when)
            before.push_back(&r);
    }

    if (before.empty()) {
        QString earliest;
        for (const TankRecord& r : records) {
            if (!r.dateA.isNull()) {
                earliest = shortDateText(r.dateA);
                break;
            }
        }
        d.Abstract = QStringLiteral("☆错误☆ 容积表最早检定时间") + earliest;
        zeroFigures(d);
        d.TankShell.clear();
        d.OilType = QStringLiteral("汽油");
        loadStandby(t);
        return;
    }

    for (const TankRecord* r : before) {
        const std::optional<double> z = serial(r->dateZ);
        if (z && *z > when) {
            copyRecord(*r, QString(), t);
            return;
        }
    }
    const TankRecord& last = *before.back();
    const QString note = QStringLiteral("☆注意☆ 罐容积表过期！检定期自 ") + shortDateText(before.front()->dateA)
        + QStringLiteral(" 到 ") + shortDateText(last.dateZ) + QStringLiteral("\n\n");
    copyRecord(last, note, t);
}

void selectionFailed(const QString& description, TankTables& t)
{
    loadStandby(t);
    t.data.Abstract = QStringLiteral("☆错误☆ 无法读取罐容积表数据库") + (description.isEmpty() ? QString() : QStringLiteral("：") + description);
}

} // namespace gaugetab
